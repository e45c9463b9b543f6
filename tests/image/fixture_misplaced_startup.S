# A loader object whose startup is not its first code: in .text behind another routine, not in
# .startup. The image builder must refuse to make an image of it.
        .set    noreorder

        .text
        .globl  run_loader
run_loader:
        b       run_loader
        nop

        .globl  startup
startup:
        j       run_loader
        nop
