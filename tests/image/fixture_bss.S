# A loader object with a word of .bss: the link layout has no place for it.
        .section .startup, "ax", @progbits
        .globl  startup
startup:
        nop

        .bss
        .space  4
