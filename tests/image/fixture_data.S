# A loader object with a word of .data: the link layout has no place for it.
        .section .startup, "ax", @progbits
        .globl  startup
startup:
        nop

        .data
        .word   1
