; DrawGraySprite: draws a masked 4-level sprite exported by dithora-convert
; --sprite --mask onto a two-plane gray screen buffer (Z80, GNU as syntax).
;
; Each screen plane is ANDed with the sprite's mask, then the sprite's layer
; for that plane is ORed in: light buffer = (light AND mask) OR layer1, dark
; buffer = (dark AND mask) OR layer2. The mask is the default AND mask (a 1
; bit transparent); every row of every plane starts on a new byte. Any x:
; the sprite is shifted right by x mod 8 into ceil(width / 8) + 1 bytes of
; each screen row (the extra byte only when x mod 8 is not 0).
;
; Define before including (the values for the layouts, with RB the row
; bytes, (NAME_width + 7) / 8, and H = NAME_height):
;   SPR_ROW_BYTES     RB
;   SPR_HEIGHT        H
;   SPR_STRIDE        bytes from a row of a plane to the next row of it:
;                     RB for --interleave plane, RB x 3 for --interleave row
;   SPR_MASK_OFFSET   from the sprite's start to row 0 of the mask, and
;   SPR_LIGHT_OFFSET  of layer 1 and
;   SPR_DARK_OFFSET   of layer 2: with --planes 1,2,mask and plane
;                     interleave 2 x RB x H, 0 and RB x H; with --planes
;                     mask,1,2 and row interleave 0, RB and 2 x RB
;   SCREEN_ROW_BYTES  bytes of one row of a screen plane (12 for 96 pixels)
;   SCREEN_LIGHT      address of the light plane's buffer
;   SCREEN_DARK       address of the dark plane's buffer
;
;
; Coded transparency (--mask --transparent-code 0, two layers, no mask
; plane): define SPR_CODED as well. Code 00 leaves the screen as it is, any
; other code writes its bits: the mask is made a byte at a time from both
; layers (a 1 bit where neither is set), SPR_MASK_OFFSET is not used, and the
; routine takes 2 bytes more of stack.
;
; In:   HL = the sprite (its label NAME_N, or an entry of NAME_table)
;       D = x, E = y of the sprite's top-left pixel
; Out:  both buffers drawn
; Uses: A, BC, DE, HL, IX, IY, F; 18 bytes of stack besides the return
;       address. No clipping: the sprite and its extra byte must lie inside
;       the buffers (at the right edge the extra byte is the next row's
;       first).

DrawGraySprite:
        ld      a,d
        and     7
        ld      c,a             ; C = x mod 8: the shift, kept to the end
        ld      a,d
        rrca
        rrca
        rrca
        and     $1f
        push    hl
        ld      l,a             ; HL = x / 8
        ld      h,0
        ld      a,e
        ld      de,SCREEN_ROW_BYTES
        or      a
        jr      z,Gs_Offset
Gs_Multiply:
        add     hl,de
        dec     a
        jr      nz,Gs_Multiply
Gs_Offset:
        ex      de,hl           ; DE = y x SCREEN_ROW_BYTES + x / 8
        pop     hl              ; HL = the sprite
        push    de
        push    hl
        push    bc
        ld      bc,SPR_LIGHT_OFFSET
        call    Gs_Pointers
        pop     bc
        ld      hl,SCREEN_LIGHT
        add     hl,de
        call    Gs_DrawPlane
        pop     hl
        pop     de
        push    bc
        ld      bc,SPR_DARK_OFFSET
        call    Gs_Pointers
        pop     bc
        ld      hl,SCREEN_DARK
        add     hl,de
        ; falls through into Gs_DrawPlane for the dark plane

; IX = the mask's row 0, IY = the layer's row 0, HL = its first screen
; byte, C = the shift (kept).
Gs_DrawPlane:
        ld      b,SPR_HEIGHT
Gs_Row:
        push    bc
        push    hl
        push    ix
        push    iy
        ld      d,$ff           ; shifted in from the left: transparent mask
        ld      e,0             ; and a clear layer
        ld      b,SPR_ROW_BYTES
Gs_Byte:
        ld      a,(ix+0)
.ifdef SPR_CODED
        or      (iy+0)          ; IX is the other layer: transparent where
        cpl                     ; neither layer has a bit
.endif
        call    Gs_Put
        inc     ix
        inc     iy
        inc     hl
        djnz    Gs_Byte
        ld      a,c
        or      a
        jr      z,Gs_NextRow
        ld      iy,Gs_Zero      ; the byte the shift spills into
        ld      a,$ff
        call    Gs_Put
Gs_NextRow:
        pop     iy
        pop     ix
        ld      bc,SPR_STRIDE
        add     ix,bc
        add     iy,bc
        pop     hl
        ld      bc,SCREEN_ROW_BYTES
        add     hl,bc
        pop     bc
        djnz    Gs_Row
        ret

; One screen byte: A = this byte of the mask, (IY) of the layer, D and E the
; previous ones, C the shift. (HL) = ((HL) AND mask) OR layer, each shifted
; right by C with the previous byte's low bits coming in. D, E become this
; byte's; BC kept.
Gs_Put:
        push    bc
        ld      b,c
        ld      c,a
        inc     b
        jr      Gs_MaskCount
Gs_MaskShift:
        srl     d
        rra
Gs_MaskCount:
        djnz    Gs_MaskShift
        ld      d,c
        and     (hl)
        ld      (hl),a
        pop     bc
        push    bc
        ld      b,c
        ld      a,(iy+0)
        ld      c,a
        inc     b
        jr      Gs_LayerCount
Gs_LayerShift:
        srl     e
        rra
Gs_LayerCount:
        djnz    Gs_LayerShift
        ld      e,c
        or      (hl)
        ld      (hl),a
        pop     bc
        ret

; HL = the sprite, BC = a layer's offset: IX = HL + SPR_MASK_OFFSET (coded:
; HL + the other layer's offset), IY = HL + BC. HL and DE kept.
Gs_Pointers:
        push    hl
        add     hl,bc
        push    hl
        pop     iy
        pop     hl
        push    hl
.ifdef SPR_CODED
        push    de
        ex      de,hl
        ld      hl,SPR_LIGHT_OFFSET+SPR_DARK_OFFSET
        or      a
        sbc     hl,bc           ; the offset of the layer BC is not
        add     hl,de
        pop     de
.else
        ld      bc,SPR_MASK_OFFSET
        add     hl,bc
.endif
        push    hl
        pop     ix
        pop     hl
        ret

Gs_Zero:
        .db     0
