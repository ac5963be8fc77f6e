; Linux m68k test program for DrawGraySprite: reads a job from standard
; input, draws sprites of the exported sheet assembled in with it, and writes
; both planes to standard output. The test writes sprite_layout.inc (the
; SPR_ and SCREEN_ equates and ScreenBytes, the bytes of one plane) and
; sprite_data.inc (the exported text, symbol spr) beside it.
;
; Input (big-endian): the light plane, the dark plane (ScreenBytes each), the
; number of sprites to draw (long), then for each its table index, x and y
; (a long each). Output: the two planes as drawn. Exit status 0, or 1 when
; the input is short or a system call fails.

        include sprite_layout.inc

        section .text
        xdef    _start
_start:
        lea     Input,a3
        move.l  #InputSize,d4
ReadMore:
        moveq   #3,d0           ; read(0, a3, d4)
        moveq   #0,d1
        move.l  a3,d2
        move.l  d4,d3
        trap    #0
        tst.l   d0
        bmi     Fail
        beq.s   ReadDone
        add.l   d0,a3
        sub.l   d0,d4
        bne.s   ReadMore
        bra     Fail
ReadDone:
        lea     Input,a1        ; the light plane
        lea     ScreenBytes(a1),a2 ; the dark plane
        lea     ScreenBytes(a2),a4
        move.l  (a4)+,d7        ; sprites to draw
        beq.s   Drawn
NextSprite:
        move.l  (a4)+,d0        ; the table index
        lsl.l   #2,d0
        lea     spr_table,a0
        move.l  0(a0,d0.l),a0
        move.l  (a4)+,d0
        move.l  (a4)+,d1
        bsr     DrawGraySprite
        subq.l  #1,d7
        bne.s   NextSprite
Drawn:
        moveq   #4,d0           ; write(1, Input, 2 x ScreenBytes)
        moveq   #1,d1
        move.l  #Input,d2
        move.l  #2*ScreenBytes,d3
        trap    #0
        cmp.l   #2*ScreenBytes,d0
        bne.s   Fail
        moveq   #1,d0           ; exit(0)
        moveq   #0,d1
        trap    #0
Fail:
        moveq   #1,d0           ; exit(1)
        moveq   #1,d1
        trap    #0

        include gray_sprite.s
        include sprite_data.inc

        section .bss
InputSize   equ 2*ScreenBytes+4+12*64
Input:      ds.b    InputSize
        end
