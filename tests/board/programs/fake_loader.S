/* A stand-in for the loader, linked at 0x81800000 with the loader's symbols: a
   position-independent start-up copies the image to the link address (with cache
   maintenance and a sync) unless it runs there, then run_loader writes the allowed regions,
   the writes selected by a2 outside them, a two-word kernel "b . ; nop" at 0x80060000,
   maintains two kernel lines and jumps there with a0 to a3 untouched.
   a2 bit 0: store 0x11111111 just past the kernel (0x80060040);
   a2 bit 1: store 0x22222222 just past probability_table's end;
   a2 bit 2: store 0x33 (a byte) at 0xa0001000 through KSEG1;
   a2 bit 3: store into the last word of its own stream. */
    .set noreorder
    .text
    .globl startup
startup:
    bal     1f
    nop
1:  lui     $t0, %hi(1b)
    addiu   $t0, $t0, %lo(1b)
    subu    $t1, $ra, $t0
    beqz    $t1, 3f
    nop
    lui     $t2, %hi(startup)
    addiu   $t2, $t2, %lo(startup)
    addu    $t3, $t2, $t1
    lui     $t0, %hi(static_data_start)
    addiu   $t0, $t0, %lo(static_data_start)
2:  lw      $t5, 0($t3)
    sw      $t5, 0($t2)
    addiu   $t3, $t3, 4
    addiu   $t2, $t2, 4
    bne     $t2, $t0, 2b
    nop
    lui     $t2, %hi(startup)
    addiu   $t2, $t2, %lo(startup)
    cache   0x15, 0($t2)
    cache   0x10, 0($t2)
    sync
3:  lui     $t0, %hi(run_loader)
    addiu   $t0, $t0, %lo(run_loader)
    jr      $t0
    nop

    .globl run_loader
run_loader:
    lui     $t0, %hi(static_data_start)
    addiu   $t0, $t0, %lo(static_data_start)
    li      $t1, 0x5a5a5a5a
    sw      $t1, 0($t0)                      /* static data: allowed */
    lui     $t0, %hi(stack_top)
    addiu   $t0, $t0, %lo(stack_top)
    sw      $t1, -4($t0)                     /* stack: allowed */
    li      $t3, 31960 - 4
    addu    $t3, $t0, $t3
    sw      $t1, 0($t3)                      /* last word of probability_table: allowed */
    andi    $t2, $a2, 1
    beqz    $t2, 4f
    lui     $t4, 0x8006
    li      $t1, 0x11111111
    .globl write_past_kernel
write_past_kernel:
    sw      $t1, 0x40($t4)
4:  andi    $t2, $a2, 2
    li      $t1, 0x22222222
    beqz    $t2, 5f
    nop
    .globl write_past_table
write_past_table:
    sw      $t1, 4($t3)
5:  andi    $t2, $a2, 4
    beqz    $t2, 6f
    lui     $t4, 0xa000
    li      $t1, 0x33
    .globl write_kseg1
write_kseg1:
    sb      $t1, 0x1000($t4)
6:  andi    $t2, $a2, 8
    beqz    $t2, 7f
    lui     $t4, %hi(image_end - 4)
    .globl write_own_stream
write_own_stream:
    sw      $t1, %lo(image_end - 4)($t4)
7:  lui     $t4, 0x8006
    lui     $t1, 0x1000
    ori     $t1, $t1, 0xffff
    sw      $t1, 0($t4)                      /* the kernel: b . */
    sw      $zero, 4($t4)                    /* nop */
    cache   0x15, 0($t4)
    cache   0x10, 0($t4)
    cache   0x15, 32($t4)
    cache   0x10, 32($t4)
    jr      $t4
    nop

    /* The stream header: lc 3, lp 0, pb 2 (0x5d), dictionary 64 KiB, 64 bytes unpacked. */
    .section .stream, "a"
    .byte   0x5d, 0x00, 0x00, 0x01, 0x00
    .byte   64, 0, 0, 0, 0, 0, 0, 0
    .byte   1, 2, 3
