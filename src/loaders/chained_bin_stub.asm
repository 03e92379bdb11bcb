; ChainedBinStub: carries each BIN program of a loader tape. Checks the
; payload's sum, shows the loading screen, types the BLOAD command for the
; next file of the tape, then moves the program into place from the copier
; at COPIER and starts it. When the program returns to BASIC, the typed
; command loads the next file. On a wrong sum it shows the error screen and
; returns to BASIC without moving or typing anything.
;
; Patched by the encoder: start, end and exec words and the checksum
; (offsets 3..9), the tape name (21..26) and the part number of the next
; file (33..34). For the last file of a tape the encoder sets offsets
; 227..314 to zero: that stretch holds exactly the loading screen and the
; typing, zero bytes are NOPs, so the zeroed program runs straight from
; the check to the move.

        INCLUDE "msx.inc"
        INCLUDE "loader_defs.inc"

CHAINED_BIN_STUB_LENGTH equ 367
LDR_PAYLOAD     equ LOADAD + CHAINED_BIN_STUB_LENGTH

        org LOADAD

        jp chained_code

        LDR_AT 3
        dw 0                    ; start word
        LDR_AT 5
        dw 0                    ; end word
        LDR_AT 7
        dw 0                    ; exec word
        LDR_AT 9
        db 0                    ; checksum

        LDR_AT 10
chained_keys:
        db LDR_CURSOR_UP
        db "bload", 22h, "cas:"
        LDR_AT 21
        db "binrom"             ; tape name
        db " part "
        LDR_AT 33
        db "1 "                 ; part number of the next file
        db 22h, ",r"
        db LDR_ENTER
        IF $ - chained_keys NE LDR_KEY_TEXT_LENGTH
        .ERROR "the keyboard text is not 29 bytes"
        ENDIF
        db 0

        LDR_AT 40
chained_loading_text:
        db "[Tonelux2] Loading file, please wait...", 0

        LDR_AT 80
chained_error_text:
        db "[Tonelux2] Loading failed: CRC ERROR!", 0

        LDR_AT 118
chained_code:
        jr chained_check

        ; The subroutines sit here, before the check, so that the check can
        ; fall through into the zeroable stretch.
        INCLUDE "checksum.inc"
        INCLUDE "print_message.inc"
        INCLUDE "error_screen.inc"

        LDR_PAD_TO 217
chained_check:
        di                      ; no interrupt until the program starts
        call ldr_checksum
        ld hl,chained_error_text
        jp nz,ldr_error_screen
        ; the sum matches: falls into the stretch

        LDR_AT 227
chained_announce:
        LDR_LOADING_SCREEN chained_loading_text
        LDR_TYPE_KEYS chained_keys
        ; zero bytes (NOPs) up to the end of the stretch
        LDR_PAD_TO 315
        LDR_AT 315
chained_move:
        di                      ; already so after the typing or the check
        ; falls into ldr_start_copier

        INCLUDE "copier.inc"

        LDR_PAD_TO CHAINED_BIN_STUB_LENGTH
