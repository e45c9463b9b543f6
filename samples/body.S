/* The body of the full sample kernel: real MIPS machine code, so that the kernel has a
   kernel's size and content. BODY_FILE names the file, set by the build. */
    .section .body, "a"
    .incbin BODY_FILE
