/* Fault fixture: a0 selects the fault. 1: load from 0x84000000 (beyond 64 MiB of RAM),
   2: store there, 3: jump there, 4: break, 5: byte store to the UART THR, 6: load of the
   UART's register 1, 7: reserved instruction, 8 and 9: store to THR and load of LSR through
   KSEG0, 10: misaligned store in the delay slot of a branch to itself. Each faulting
   instruction has a label. */
    .set noreorder
    .text
    .globl _start
_start:
    lui     $t0, 0x8400
    lui     $t1, 0xb802
    li      $t2, 1
    beq     $a0, $t2, do_load
    li      $t2, 2
    beq     $a0, $t2, do_store
    li      $t2, 3
    beq     $a0, $t2, do_jump
    li      $t2, 4
    beq     $a0, $t2, do_break
    li      $t2, 5
    beq     $a0, $t2, do_uart_byte
    li      $t2, 6
    beq     $a0, $t2, do_uart_other
    li      $t2, 7
    beq     $a0, $t2, do_reserved
    lui     $t1, 0x9802
    li      $t2, 8
    beq     $a0, $t2, fault_cached_store
    li      $t2, 9
    beq     $a0, $t2, fault_cached_load
    li      $t2, 10
    beq     $a0, $t2, do_delay_slot
    lui     $t0, 0x8010
1:  b       1b
    nop
do_load:
    nop
    .globl fault_load
fault_load:
    lw      $t3, 8($t0)
    nop
do_store:
    nop
    .globl fault_store
fault_store:
    sw      $t2, 12($t0)
    nop
do_jump:
    jr      $t0
    nop
do_break:
    addiu   $t3, $t3, 1
    .globl fault_break
fault_break:
    break
    nop
do_uart_byte:
    li      $t3, 0x41
    .globl fault_uart_byte
fault_uart_byte:
    sb      $t3, 3($t1)
    nop
do_uart_other:
    nop
    .globl fault_uart_other
fault_uart_other:
    lw      $t3, 4($t1)
    nop
do_reserved:
    nop
    .globl fault_reserved
fault_reserved:
    .word   0xdeadbeef
    nop
    .globl fault_cached_store
fault_cached_store:
    sw      $t2, 0($t1)
    .globl fault_cached_load
fault_cached_load:
    lw      $t2, 0x14($t1)
do_delay_slot:
    b       do_delay_slot
    .globl fault_delay_slot
fault_delay_slot:
    sw      $zero, 1($t0)
