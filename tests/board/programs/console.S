/* Console fixture: polls LSR before each THR store and counts the polls in s0, stores 'H',
   'i', the byte 0x8A sign-extended, LF, CR, then halts. Position-independent. */
    .set noreorder
    .text
    .globl _start
_start:
    lui     $t0, 0xb802
    move    $s0, $zero
    bal     next
    nop
next:
    addiu   $t1, $ra, text - next
loop:
    lb      $t2, 0($t1)
    beqz    $t2, done
    nop
poll:
    lw      $t3, 0x14($t0)
    andi    $t3, $t3, 0x20
    beqz    $t3, poll
    addiu   $s0, $s0, 1
    sw      $t2, 0($t0)
    b       loop
    addiu   $t1, $t1, 1
done:
    b       done
    nop
text:
    .byte   'H', 'i', 0x8a, '\n', '\r', 0
