; Zx0Decode: decodes one layer of a Dithora ZX0 export (ZX0 format version 2;
; 68000, Motorola syntax; GNU as: m68k-linux-gnu-as --mri -m68000).
;
; Each layer is a stream of its own, ended by the format's end marker, and the
; streams of the layers follow one another: after a layer the source pointer
; rests on the first byte of the next layer's stream. The equates
; NAME_layer1_end ... of an export with --symbol NAME give the same offsets.
;
; The stream: blocks read through one bit reader (bits from the top of a byte
; fetched when the previous one is used up) that shares the byte stream with
; the literal and offset bytes.
;   literals         0, gamma(n), n bytes        (the first block: no 0 bit)
;   last offset      0, gamma(n)                  (only after literals)
;   new offset       1, gamma'(h + 1), byte, gamma(n - 1)
;   end              1, gamma'(256)
; gamma(v): for each bit of v below its leading one, a 0 then the bit; then
; a 1. gamma' has the value bits inverted. The offset is (h + 1) x 128 - the
; byte's upper seven bits; the byte's bit 0 is the first bit of gamma(n - 1).
; The last offset starts at 1.
;
; In:   A0 = first stream byte of the layer (any address, bytes are read one
;            at a time)
;       A1 = destination buffer (room for the layer: NAME_layer_size bytes,
;            at most 65535; any address)
; Out:  A0 = the stream byte just past this layer (the next layer's start)
;       A1 = just past the last byte written
; Uses: D0-D2, CCR. All other registers are kept: D3 and A2 are saved on the
;       stack, 16 bytes with two nested calls besides the return address.
;       D0-D2/A0-A1 are the scratch registers of the usual TI-89/TI-92+ C
;       convention, so C code can call it directly.
;
; The stream is trusted: it must be one the program exported for a layer of
; this size. The destination must not overlap the part of the stream still to
; be read. Position independent (PC-relative branches only).

Zx0Decode:
        movem.l d3/a2,-(sp)
        moveq   #-1,d3          ; the last offset, kept negated: an offset of 1
        moveq   #-128,d1        ; bit buffer $80: only the marker bit, no data
Zx0Decode_Literals:
        bsr.s   Zx0Decode_Gamma ; D2.W = how many literal bytes
        subq.w  #1,d2
Zx0Decode_LiteralLoop:
        move.b  (a0)+,(a1)+
        dbra    d2,Zx0Decode_LiteralLoop
        bsr.s   Zx0Decode_Bit
        bcs.s   Zx0Decode_NewOffset
        bsr.s   Zx0Decode_Gamma ; D2.W = length of the copy from the last offset
Zx0Decode_Copy:
        lea     0(a1,d3.l),a2   ; the byte offset back from A1
        subq.w  #1,d2
Zx0Decode_CopyLoop:
        move.b  (a2)+,(a1)+     ; forward, so a short offset repeats bytes
        dbra    d2,Zx0Decode_CopyLoop
        bsr.s   Zx0Decode_Bit
        bcc.s   Zx0Decode_Literals
Zx0Decode_NewOffset:
        bsr.s   Zx0Decode_GammaInverted ; D2.W = h + 1, 1..256
        cmp.w   #256,d2         ; the end marker
        beq.s   Zx0Decode_End
        lsl.w   #7,d2           ; (h + 1) x 128
        moveq   #0,d0
        move.b  (a0)+,d0        ; the offset byte
        move.l  d0,d3
        lsr.w   #1,d3
        sub.l   d2,d3           ; -offset = upper seven bits - (h + 1) x 128
        moveq   #1,d2           ; length - 1 is 1 when bit 0 is set
        btst    #0,d0
        bne.s   Zx0Decode_Length
        bsr.s   Zx0Decode_GammaRest
Zx0Decode_Length:
        addq.w  #1,d2
        bra.s   Zx0Decode_Copy

Zx0Decode_End:
        movem.l (sp)+,d3/a2
        rts

; D2.W = gamma(v) read from the bits.
Zx0Decode_Gamma:
        moveq   #1,d2
Zx0Decode_GammaLoop:
        bsr.s   Zx0Decode_Bit
        bcs.s   Zx0Decode_GammaDone ; a 1 ends the code
Zx0Decode_GammaRest:                ; entered with D2 = 1 after a first 0
        bsr.s   Zx0Decode_Bit
        addx.w  d2,d2
        bra.s   Zx0Decode_GammaLoop
Zx0Decode_GammaDone:
        rts

; D2.W = gamma'(v): the same with each value bit inverted.
Zx0Decode_GammaInverted:
        moveq   #1,d2
Zx0Decode_GammaInvertedLoop:
        bsr.s   Zx0Decode_Bit
        bcs.s   Zx0Decode_GammaDone
        bsr.s   Zx0Decode_Bit
        addx.w  d2,d2
        eori.w  #1,d2
        bra.s   Zx0Decode_GammaInvertedLoop

; The next bit into C and X. D1.B holds the bits still to come above a marker
; 1; when only the marker is left the next stream byte is fetched, and the X
; bit shifted out with the marker becomes the new marker.
Zx0Decode_Bit:
        add.b   d1,d1
        bne.s   Zx0Decode_BitDone
        move.b  (a0)+,d1
        addx.b  d1,d1
Zx0Decode_BitDone:
        rts
