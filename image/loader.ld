/* Link layout of the loader. The image builder passes link_address, static_data_size and
   stack_size with --defsym from the memory map and adds the compressed kernel stream as the
   input section .stream. */
OUTPUT_ARCH(mips)
ENTRY(startup)

SECTIONS
{
    . = link_address;

    /* Code with startup first, then the strings; gaps are zero-filled. */
    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
        . = ALIGN(4);
        strings_start = .;
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } =0

    /* The compressed kernel stream, the very last bytes of the image. */
    .stream ALIGN(4) : {
        stream_start = .;
        KEEP(*(.stream))
    }
    image_end = .;

    /* Behind the image, no bytes in it: static data, stack, probability_table. */
    static_data_start = ALIGN(static_data_start_alignment);
    payload_remaining   = static_data_start + 0;
    payload_cursor      = static_data_start + 4;
    decoder_setup       = static_data_start + 8;   /* lc, lp, pb, table_address */
    unpacked_size       = static_data_start + 24;
    kernel_load_address = static_data_start + 28;
    static_data_end   = static_data_start + static_data_size;
    stack_top         = static_data_end + stack_size;
    probability_table = stack_top;

    /* Nothing writable may lie in the image. */
    .writable (NOLOAD) : {
        *(.data .data.* .sdata .sdata.* .bss .bss.* .sbss .sbss.* .scommon COMMON)
    }
    ASSERT(SIZEOF(.writable) == 0, "the loader must have no .data or .bss")

    /DISCARD/ : {
        *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.comment) *(.pdr)
        *(.gnu.attributes) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.mdebug.*)
    }
}
