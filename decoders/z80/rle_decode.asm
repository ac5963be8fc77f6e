; RleDecode: decodes one layer of a Dithora RLE stream (Z80, GNU as syntax).
;
; The stream has no header and no terminator. A byte v other than $91 is one
; layer byte of value v; the three bytes $91, v, c are c copies of v (c from 1
; to 255). Layers are encoded one after another and no run crosses a layer
; end, so a layer is decoded by producing exactly its size in bytes; the
; source pointer then rests on the first byte of the next layer.
;
; In:   HL = first stream byte of the layer
;       DE = destination buffer (room for BC bytes)
;       BC = bytes to produce: the layer size, width x height / 8 rounded up,
;            or ceil(width / 8) x height for data exported with --row-pad
;            (the equate NAME_layer_size of an export with --symbol NAME);
;            0 returns at once. The bit order does not matter here: the
;            decoder copies bytes.
; Out:  HL = the stream byte just past this layer (the next layer's start)
;       DE = just past the last byte written
;       BC = 0
; Uses: A, F; 4 bytes of stack besides the return address. IX, IY, the
;       shadow registers and interrupts are left alone.
;
; The stream must encode exactly BC bytes: a run that reaches past BC is not
; cut short. The destination must not overlap the part of the stream that is
; still to be read. Not position independent (two absolute JPs inside the
; routine): assemble it as part of your program.
;
; Timing (T-states, no wait states): 40 a literal byte; a run of c bytes
; 158 + 21 x c (LDIR spreads the value at 21 a byte), 189 for c = 1, one less
; when the count borrows from B; about 21.6 a byte for c = 255. Entering and
; leaving add 30 a call (the CALL not counted).

RleDecode:
        ld      a,b
        or      c
        ret     z
        ld      a,$91           ; A holds the marker for the whole literal loop
RleDecode_Loop:
        cp      (hl)
        jr      z,RleDecode_Run
        ldi                     ; (DE) <- (HL), HL+1, DE+1, BC-1; P/V = BC <> 0
        jp      pe,RleDecode_Loop
        ret

RleDecode_Run:
        inc     hl
        ld      a,(hl)          ; the run's value
        inc     hl
        ld      (de),a          ; its first copy; LDIR spreads it below
        ld      a,c             ; BC -= count, before BC is borrowed for LDIR
        sub     (hl)
        ld      c,a
        jr      nc,RleDecode_NoBorrow
        dec     b
RleDecode_NoBorrow:
        push    bc              ; bytes still to produce after this run
        ld      c,(hl)
        ld      b,0
        inc     hl
        push    hl              ; next stream byte
        ld      h,d             ; copy from the byte just written to the one
        ld      l,e             ; after it, count - 1 times: each LDI step
        inc     de              ; reads the copy the previous step made
        dec     c
        jr      z,RleDecode_Single
        ldir
RleDecode_Single:
        pop     hl
        pop     bc
        ld      a,b
        or      c
        ld      a,$91           ; LD leaves the flags of OR C alone
        jp      nz,RleDecode_Loop
        ret
