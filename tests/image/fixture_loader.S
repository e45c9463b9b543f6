# A stand-in for the loader's objects in the image tests: the same sections and the same
# link-time symbols that the real start-up and main routine use, in a few instructions.
        .set    noreorder
        .set    noat

        .section .startup, "ax", @progbits
        .globl  startup
        .type   startup, @function
startup:
        la      $t0, stream_start
        la      $t1, image_end
        la      $t2, static_data_start
        la      $sp, stack_top
        addiu   $sp, $sp, -16
        la      $t3, probability_table
        la      $t4, banner
        j       run_loader
        nop
        .size   startup, . - startup

        .text
        .globl  run_loader
        .type   run_loader, @function
run_loader:
        b       run_loader
        nop
        .size   run_loader, . - run_loader

        .section .rodata, "a", @progbits
banner:
        .asciz  "image test fixture loader\n"
