/* Link layout of the sample kernel: a memory image that runs from its first byte at the
   kernel address. The header at its start holds the checksum (the symbol kernel_checksum,
   given by the build) and the size. An optional body of machine code comes last. */
OUTPUT_ARCH(mips)
ENTRY(_start)

SECTIONS
{
    . = 0x80060000;
    kernel_start = .;
    .text : {
        KEEP(*(.start))
        *(.text .text.*)
        . = ALIGN(4);
        *(.rodata .rodata.*)
        . = ALIGN(4);
        KEEP(*(.body))
        . = ALIGN(4);
    } =0
    kernel_end = .;
    kernel_size = kernel_end - kernel_start;

    .writable (NOLOAD) : {
        *(.data .data.* .sdata .sdata.* .bss .bss.* .sbss .sbss.* .scommon COMMON)
    }
    ASSERT(SIZEOF(.writable) == 0, "the sample kernel must have no writable data")

    /DISCARD/ : {
        *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.comment) *(.pdr)
        *(.gnu.attributes) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.mdebug.*)
    }
}
