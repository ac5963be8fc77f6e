; DrawGraySprite: draws a masked 4-level sprite exported by dithora-convert
; --sprite --mask onto a two-plane gray screen (68000, GNU as --mri syntax).
;
; Each screen plane is ANDed with the sprite's mask, then the sprite's layer
; for that plane is ORed in: light plane = (light AND mask) OR layer1, dark
; plane = (dark AND mask) OR layer2. The mask is the default AND mask (a 1
; bit transparent); every row of every plane starts on a new byte. Any x:
; the sprite is shifted right by x mod 8 into ceil(width / 8) + 1 bytes of
; each screen row (the extra byte only when x mod 8 is not 0). Bytes only,
; so the sprite may start at any address.
;
; Define before including (RB the row bytes, (NAME_width + 7) / 8, and
; H = NAME_height):
;   SPR_ROW_BYTES     RB
;   SPR_HEIGHT        H
;   SPR_STRIDE        RB for --interleave plane, RB x 3 for --interleave row
;   SPR_MASK_OFFSET   from the sprite's start to row 0 of the mask, of
;   SPR_LIGHT_OFFSET  layer 1 and of
;   SPR_DARK_OFFSET   layer 2 (--planes 1,2,mask, plane interleave:
;                     2 x RB x H, 0, RB x H; --planes mask,1,2, row
;                     interleave: 0, RB, 2 x RB)
;   SCREEN_ROW_BYTES  bytes of one row of a plane (30 for 240 pixels)
;
; In:   a0 = the sprite (its label NAME_N, or an entry of NAME_table)
;       a1 = the light plane, a2 = the dark plane
;       d0.w = x, d1.w = y of the sprite's top-left pixel (0..65535 / 8)
; Out:  both planes drawn; d0, d1 changed, every other register kept.
; No clipping: the sprite and its extra byte must lie inside the planes.

DrawGraySprite:
        movem.l d2-d7/a3-a5,-(sp)
        moveq   #7,d2
        and.w   d0,d2           ; d2 = x mod 8: the shift
        moveq   #0,d3
        move.w  d0,d3
        lsr.w   #3,d3
        mulu    #SCREEN_ROW_BYTES,d1
        add.l   d3,d1           ; d1 = y x SCREEN_ROW_BYTES + x / 8
        lea     SPR_MASK_OFFSET(a0),a3
        lea     SPR_LIGHT_OFFSET(a0),a4
        lea     0(a1,d1.l),a5
        bsr.s   Gs_DrawPlane
        lea     SPR_MASK_OFFSET(a0),a3
        lea     SPR_DARK_OFFSET(a0),a4
        lea     0(a2,d1.l),a5
        bsr.s   Gs_DrawPlane
        movem.l (sp)+,d2-d7/a3-a5
        rts

; a3 = the mask's row 0, a4 = the layer's, a5 = the first screen byte,
; d2 = the shift.
Gs_DrawPlane:
        move.w  #SPR_HEIGHT-1,d7
Gs_Row:
        moveq   #-1,d3          ; shifted in from the left: transparent mask
        moveq   #0,d4           ; and a clear layer
        moveq   #0,d5           ; the byte's index in the row
        move.w  #SPR_ROW_BYTES-1,d6
Gs_Byte:
        lsl.w   #8,d3           ; previous byte above, this one below
        move.b  0(a3,d5.w),d3
        move.w  d3,d0
        lsr.w   d2,d0
        and.b   d0,0(a5,d5.w)
        lsl.w   #8,d4
        move.b  0(a4,d5.w),d4
        move.w  d4,d0
        lsr.w   d2,d0
        or.b    d0,0(a5,d5.w)
        addq.w  #1,d5
        dbra    d6,Gs_Byte
        tst.w   d2
        beq.s   Gs_NextRow
        lsl.w   #8,d3           ; the byte the shift spills into
        move.b  #$ff,d3
        lsr.w   d2,d3
        and.b   d3,0(a5,d5.w)
        lsl.w   #8,d4
        lsr.w   d2,d4
        or.b    d4,0(a5,d5.w)
Gs_NextRow:
        lea     SPR_STRIDE(a3),a3
        lea     SPR_STRIDE(a4),a4
        lea     SCREEN_ROW_BYTES(a5),a5
        dbra    d7,Gs_Row
        rts
