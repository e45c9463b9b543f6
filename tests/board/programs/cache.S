/* Cache fixture: data writeback-invalidate then instruction invalidate on three lines from
   0x80100000, a sync, one more data-cache operation on 0x81800020 (not line-aligned address
   0x81800024), sync with stype 4, then a halt. */
    .set noreorder
    .text
    .globl _start
_start:
    lui     $t0, 0x8010
    li      $t1, 3
1:  cache   0x15, 0($t0)
    cache   0x10, 0($t0)
    addiu   $t1, $t1, -1
    bnez    $t1, 1b
    addiu   $t0, $t0, 32
    sync
    lui     $t2, 0x8180
    cache   0x15, 0x24($t2)
    sync    4
2:  b       2b
    nop
