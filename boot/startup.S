/* The loader's entry point, the first byte of the image. Until its final jump it runs where
   the boot firmware entered it, not where it was linked: branches are PC-relative, the running
   address comes only from the branch-and-link below, link-time addresses are used as data only
   (except run_loader's, after the copy), and no memory is read but the copy's source. It writes
   no general register but t0-t3, at, ra and sp, so a0-a3 and the rest reach run_loader as the
   firmware left them. */

#define CP0_WATCHLO  $18
#define CP0_WATCHHI  $19
#define CP0_CAUSE    $13
#define CP0_STATUS   $12
#define CP0_CONFIG   $16
#define CP0_COUNT    $9
#define CP0_COMPARE  $11

#define STATUS_CU0_AND_LOW_BITS 0x1000001F  /* CU0, and KSU, ERL, EXL, IE to be cleared */
#define STATUS_LOW_BITS         0x1F
#define CONFIG_K0_MASK          0xFFFFFFF8
#define CONFIG_K0_WRITEBACK     3

#define CACHE_D_HIT_WRITEBACK_INVALIDATE 0x15
#define CACHE_I_HIT_INVALIDATE           0x10

#include "boot/asm_constants.h"   /* CACHE_LINE, CACHE_LINE_MASK, FIRST_FRAME_OFFSET */

    .set    noreorder
    .set    noat
    .section .startup, "ax", @progbits
    .globl  startup
    .type   startup, @function
startup:
    /* Processor set-up: watchpoints, pending causes and the timer off; interrupts off,
       kernel mode, KSEG0 cacheable write-back. */
    mtc0    $zero, CP0_WATCHLO, 0
    mtc0    $zero, CP0_WATCHHI, 0
    mtc0    $zero, CP0_CAUSE, 0
    mfc0    $t0, CP0_STATUS, 0
    li      $t1, STATUS_CU0_AND_LOW_BITS
    or      $t0, $t0, $t1
    xori    $t0, $t0, STATUS_LOW_BITS
    mtc0    $t0, CP0_STATUS, 0
    ehb
    mfc0    $t0, CP0_CONFIG, 0
    li      $t1, CONFIG_K0_MASK
    and     $t0, $t0, $t1
    ori     $t0, $t0, CONFIG_K0_WRITEBACK
    mtc0    $t0, CP0_CONFIG, 0
    nop
    mtc0    $zero, CP0_COUNT, 0
    mtc0    $zero, CP0_COMPARE, 0
    ehb

    /* Position test: displacement = running address - link address of the return point. */
    la      $t0, return_point
    bal     return_point
    nop
return_point:
    subu    $t0, $ra, $t0
    beq     $t0, $zero, clear_static_data
    nop

    /* Copy the image word by word, ascending, up to the static data start. */
    la      $t1, link_address               /* destination */
    addu    $t2, $t1, $t0                   /* source: where the image runs now */
    la      $t3, static_data_start          /* end */
copy_word:
    lw      $t0, 0($t2)
    addiu   $t2, $t2, 4
    sw      $t0, 0($t1)
    addiu   $t1, $t1, 4
    slt     $at, $t1, $t3
    bne     $at, $zero, copy_word
    nop

    /* Write the copy back from the data cache and drop stale instruction-cache lines. */
    li      $at, CACHE_LINE_MASK
    la      $t1, link_address
    and     $t1, $t1, $at                   /* line */
    la      $t3, static_data_start
    and     $t3, $t3, $at                   /* end, excluded */
cache_line:
    beq     $t1, $t3, cache_done
    nop
    cache   CACHE_D_HIT_WRITEBACK_INVALIDATE, 0($t1)
    cache   CACHE_I_HIT_INVALIDATE, 0($t1)
    b       cache_line
    addiu   $t1, $t1, CACHE_LINE
cache_done:
    sync

clear_static_data:
    la      $t1, static_data_start
    la      $t3, static_data_end
clear_word:
    beq     $t1, $t3, static_data_clear
    nop
    sw      $zero, 0($t1)
    b       clear_word
    addiu   $t1, $t1, 4
static_data_clear:

    la      $sp, stack_top - FIRST_FRAME_OFFSET
    la      $t0, run_loader
    jr      $t0
    nop
    .size   startup, . - startup
