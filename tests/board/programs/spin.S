/* Budget fixture: an endless loop that is no branch to itself. */
    .set noreorder
    .text
    .globl _start
_start:
    move    $t0, $zero
1:  addiu   $t0, $t0, 1
    b       1b
    nop
