# A loader object without startup: the image builder must refuse to make an image of it.
        .set    noreorder

        .text
        .globl  run_loader
run_loader:
        b       run_loader
        nop
