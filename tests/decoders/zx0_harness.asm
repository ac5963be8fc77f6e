; Test driver, linked at address 0: the test sets HL, DE and SP, starts at 0
; and runs until the HALT; the ZX0 decoder follows the driver.
        call    Zx0Decode
        halt
        .include "zx0_decode.asm"
