/* The loader's link layout, reduced to what the fake loader fixture needs. */
OUTPUT_ARCH(mips)
ENTRY(startup)
SECTIONS
{
    . = 0x81800000;
    .text : { *(.text .text.*) } =0
    .stream ALIGN(4) : { stream_start = .; KEEP(*(.stream)) }
    image_end = .;
    static_data_start = ALIGN(32);
    static_data_end = static_data_start + 32;
    stack_top = static_data_end + 8192;
    probability_table = stack_top;
    /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.comment) *(.pdr) *(.gnu.attributes) *(.note .note.*) }
}
