# A loader object that calls a library routine: the link must fail, since nothing provides
# libc or libgcc to the loader.
        .set    noreorder

        .section .startup, "ax", @progbits
        .globl  startup
startup:
        jal     memcpy
        nop
