/* Budget fixture: prints 'S', then an endless loop that is no branch to itself. */
    .set noreorder
    .text
    .globl _start
_start:
    lui     $t1, 0xb802
    li      $t0, 'S'
    sw      $t0, 0($t1)
1:  addiu   $t0, $t0, 1
    b       1b
    nop
