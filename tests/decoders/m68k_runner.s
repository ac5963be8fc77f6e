; Linux m68k test program: reads a job from standard input, decodes its layers
; one after another with RleDecode (or Zx0Decode when assembled with
; --defsym ZX0=1, ZX0=0 for RLE) and writes the result to standard output.
;
; Input (big-endian): layer size (long), layer count (long), the stream offset
; at the end of each layer (one long a layer), then the RLE stream. Layer n is
; decoded from the end offset of layer n - 1 (0 for the first layer); ZX0
; layers end by their own end marker, and the layer size only bounds the job.
; Output: the decoded layers, then for each layer the offset at which the
; decoder left A0 (one long a layer). Exit status 0, or 1 when the input does
; not fit or a system call fails.

InputSize   equ 65536
OutputSize  equ 32768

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
        bra     Fail            ; a full buffer may have cut the stream short
ReadDone:
        lea     Input,a2
        move.l  (a2)+,d5        ; layer size
        move.l  (a2)+,d6        ; layer count, 1..8
        beq     Fail
        cmp.l   #8,d6
        bhi     Fail
        move.l  d5,d0
        mulu    d6,d0
        cmp.l   #OutputSize,d0
        bhi     Fail
        move.l  d6,d0
        lsl.l   #2,d0
        lea     0(a2,d0.l),a4   ; the stream
        lea     Output,a1
        lea     EndOffsets,a5
        moveq   #0,d7           ; where the current layer starts
NextLayer:
        lea     0(a4,d7.l),a0
        ifne    ZX0
        bsr     Zx0Decode
        else
        move.w  d5,d0
        bsr     RleDecode
        endc
        move.l  a0,d1
        sub.l   a4,d1
        move.l  d1,(a5)+
        move.l  (a2)+,d7
        subq.l  #1,d6
        bne.s   NextLayer

        move.l  a1,d3           ; write(1, Output, decoded bytes)
        lea     Output,a0
        move.l  a0,d2
        sub.l   d2,d3
        bsr.s   WriteAll
        move.l  a5,d3           ; write(1, EndOffsets, 4 x layer count)
        lea     EndOffsets,a0
        move.l  a0,d2
        sub.l   d2,d3
        bsr.s   WriteAll
        moveq   #1,d0           ; exit(0)
        moveq   #0,d1
        trap    #0

; Writes d3 bytes from d2 to standard output.
WriteAll:
        tst.l   d3
        beq.s   WriteDone
        moveq   #4,d0
        moveq   #1,d1
        trap    #0
        tst.l   d0
        ble.s   Fail
        add.l   d0,d2
        sub.l   d0,d3
        bra.s   WriteAll
WriteDone:
        rts

Fail:
        moveq   #1,d0           ; exit(1)
        moveq   #1,d1
        trap    #0

        ifne    ZX0
        include zx0_decode.s
        else
        include rle_decode.s
        endc

        section .bss
Input:      ds.b    InputSize
Output:     ds.b    OutputSize
EndOffsets: ds.l    8
        end
