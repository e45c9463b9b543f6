/* Entry of the sample kernel, its first byte. Words 2 and 3 are the header that the build
   fills in: the checksum of the whole image (taken with word 2 as zero) and its size. */
    .set noreorder
    .section .start, "ax"
    .globl _start
_start:
    b       1f
    nop
    .globl sample_kernel_checksum
sample_kernel_checksum:
    .word   kernel_checksum
    .globl sample_kernel_size
sample_kernel_size:
    .word   kernel_size
1:
    /* The stack grows down from just below the kernel; a0 to a3 go on untouched. */
    lui     $sp, %hi(kernel_start - 16)
    addiu   $sp, $sp, %lo(kernel_start - 16)
    jal     sample_kernel_main
    nop
2:  b       2b
    nop
