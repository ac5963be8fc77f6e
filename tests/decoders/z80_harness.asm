; Test driver, linked at address 0: the test sets HL, DE, BC and SP, starts at
; 0 and runs until the HALT; the decoder follows the driver.
        call    RleDecode
        halt
        .include "rle_decode.asm"
