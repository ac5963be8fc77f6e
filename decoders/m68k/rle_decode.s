; RleDecode: decodes one layer of a Dithora RLE stream (68000, Motorola
; syntax; GNU as: m68k-linux-gnu-as --mri -m68000).
;
; The stream has no header and no terminator. A byte v other than $91 is one
; layer byte of value v; the three bytes $91, v, c are c copies of v (c from 1
; to 255). Layers are encoded one after another and no run crosses a layer
; end, so a layer is decoded by producing exactly its size in bytes; the
; source pointer then rests on the first byte of the next layer.
;
; In:   A0 = first stream byte of the layer (any address, bytes are read one
;            at a time)
;       A1 = destination buffer (room for D0.W bytes, any address)
;       D0.W = bytes to produce: the layer size, width x height / 8 rounded
;            up, or ceil(width / 8) x height for data exported with
;            --row-pad (the equate NAME_layer_size of an export with
;            --symbol NAME); 0 to 32768 (0 returns at once; the upper word is
;            ignored). The bit order does not matter here: bytes are copied.
; Out:  A0 = the stream byte just past this layer (the next layer's start)
;       A1 = just past the last byte written
;       D0.W = $FFFF (the upper word is kept)
; Uses: D1 (low byte), D2, CCR. All other registers are kept; no stack beyond
;       the return address. D0-D2/A0-A1 are the scratch registers of the
;       usual TI-89/TI-92+ C convention, so C code can call it directly.
;
; The stream must encode exactly D0.W bytes: a run that reaches past them is
; not cut short. The destination must not overlap the part of the stream that
; is still to be read. Position independent (PC-relative branches only).
;
; Timing (68000 clock cycles, no wait states, counted from the instruction
; timing tables): a literal byte costs 38 (move.b 8, cmp.b 4, beq not taken
; 8, move.b 8, dbra 10). A run of c bytes costs 72 + 18 x c: 22 to find the
; marker (move.b 8, cmp.b 4, beq taken 10), 28 to read value and count and set
; the counters, 18 a copy (move.b 8, dbra 10) plus 4 where the copy loop ends
; (dbra falling through 14), and 18 to go back (moveq 4, tst.w 4, bpl 10);
; about 18.3 a byte for c = 255.

RleDecode:
        subq.w  #1,d0           ; D0.W = bytes left - 1: a DBRA counter
        bcs.s   RleDecode_Done
        moveq   #-$6F,d2        ; low byte $91: the marker
RleDecode_Loop:
        move.b  (a0)+,d1
        cmp.b   d2,d1
        beq.s   RleDecode_Run
        move.b  d1,(a1)+
        dbra    d0,RleDecode_Loop
RleDecode_Done:
        rts

RleDecode_Run:
        move.b  (a0)+,d1        ; the run's value
        moveq   #0,d2
        move.b  (a0)+,d2        ; its count, 1..255
        sub.w   d2,d0           ; bytes left - 1 after this run: -1 at the end
        subq.w  #1,d2
RleDecode_Fill:
        move.b  d1,(a1)+
        dbra    d2,RleDecode_Fill
        moveq   #-$6F,d2
        tst.w   d0
        bpl.s   RleDecode_Loop
        rts
