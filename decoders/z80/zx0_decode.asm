; Zx0Decode: decodes one layer of a Dithora ZX0 export (ZX0 format version 2;
; Z80, GNU as syntax).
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
; In:   HL = first stream byte of the layer
;       DE = destination buffer (room for the layer: NAME_layer_size bytes)
; Out:  HL = the stream byte just past this layer (the next layer's start)
;       DE = just past the last byte written
; Uses: A, F, BC; 6 bytes of stack besides the return address. IX, IY, the
;       shadow registers and interrupts are left alone.
;
; The stream is trusted: it must be one the program exported for a layer of
; this size. The destination must not overlap the part of the stream still to
; be read. Not position independent (CALLs inside the routine): assemble it as
; part of your program.

Zx0Decode:
        ld      bc,$ffff        ; the last offset, kept negated on the stack:
        push    bc              ; -1, an offset of 1
        ld      a,$80           ; bit buffer: only the marker bit, no data
Zx0Decode_Literals:
        call    Zx0Decode_Gamma ; BC = how many literal bytes
        ldir
        call    Zx0Decode_Bit
        jr      c,Zx0Decode_NewOffset
        call    Zx0Decode_Gamma ; BC = length of the copy from the last offset
Zx0Decode_Copy:
        ex      (sp),hl         ; HL = -offset; the stream pointer waits on
        push    hl              ; the stack under a copy of -offset
        add     hl,de           ; HL = the byte offset back from DE
        ldir                    ; forward, so a short offset repeats bytes
        pop     hl
        ex      (sp),hl         ; HL = stream again, -offset back on top
        call    Zx0Decode_Bit
        jr      nc,Zx0Decode_Literals
Zx0Decode_NewOffset:
        call    Zx0Decode_GammaInverted ; BC = h + 1, 1..256
        dec     b               ; 256 (B = 1) is the end marker
        jr      z,Zx0Decode_End
        push    af              ; A is the bit buffer
        xor     a
        sub     c
        ld      b,a             ; B = 256 - (h + 1)
        pop     af
        ld      c,(hl)          ; C = the offset byte
        inc     hl
        scf                     ; BC / 2 with the sign bit set:
        rr      b               ; -offset = (B x 256 + C) / 2 - 32768, and
        rr      c               ; the carry takes the length code's first bit
        inc     sp              ; the new -offset replaces the old one
        inc     sp
        push    bc
        ld      bc,1            ; length - 1 is 1 when that bit is set
        call    nc,Zx0Decode_GammaRest
        inc     bc
        jr      Zx0Decode_Copy

Zx0Decode_End:
        pop     bc              ; drop the last offset
        ret

; BC = gamma(v) read from the bits.
Zx0Decode_Gamma:
        ld      bc,1
Zx0Decode_GammaLoop:
        call    Zx0Decode_Bit
        ret     c               ; a 1 ends the code
Zx0Decode_GammaRest:            ; entered with BC = 1 after a first 0
        call    Zx0Decode_Bit
        rl      c
        rl      b
        jr      Zx0Decode_GammaLoop

; BC = gamma'(v): the same with each value bit inverted.
Zx0Decode_GammaInverted:
        ld      bc,1
Zx0Decode_GammaInvertedLoop:
        call    Zx0Decode_Bit
        ret     c
        call    Zx0Decode_Bit
        ccf
        rl      c
        rl      b
        jr      Zx0Decode_GammaInvertedLoop

; The next bit into the carry. A holds the bits still to come above a marker
; 1; when only the marker is left the next stream byte is fetched, and the
; carry shifted out with the marker becomes the new marker.
Zx0Decode_Bit:
        add     a,a
        ret     nz
        ld      a,(hl)
        inc     hl
        rla
        ret
