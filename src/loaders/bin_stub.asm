; BinStub: carries a single BIN program. Checks the payload's sum, then
; moves it to its start address from the copier at COPIER and starts it at
; its exec address. On a wrong sum it shows the error screen and returns to
; BASIC without moving anything.
;
; Patched by the encoder: start, end and exec words and the checksum
; (offsets 3..9). The payload follows the program directly.

        INCLUDE "msx.inc"
        INCLUDE "loader_defs.inc"

BIN_STUB_LENGTH equ 206
LDR_PAYLOAD     equ LOADAD + BIN_STUB_LENGTH

        org LOADAD

        jp bin_code

        LDR_AT 3
        dw 0                    ; start word
        LDR_AT 5
        dw 0                    ; end word
        LDR_AT 7
        dw 0                    ; exec word
        LDR_AT 9
        db 0                    ; checksum

        LDR_AT 10
bin_error_text:
        db "[Tonelux2] Loading failed: CRC ERROR!", 0

        LDR_AT 48
bin_code:
        di                      ; no interrupt until the program starts
        call ldr_checksum
        ld hl,bin_error_text
        jp nz,ldr_error_screen
        ; the sum matches: falls into ldr_start_copier

        INCLUDE "copier.inc"
        INCLUDE "checksum.inc"
        INCLUDE "print_message.inc"
        INCLUDE "error_screen.inc"

        LDR_PAD_TO BIN_STUB_LENGTH
