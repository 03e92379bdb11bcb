; ChainedBinStub: carries each BIN program of a loader tape. Checks the
; payload's sum, shows the loading screen, types the BLOAD command for the
; next file of the tape, then moves the program into place from the copier
; at COPIER and starts it. When the program returns to BASIC, the typed
; command loads the next file. On a wrong sum it shows the error screen and
; returns to BASIC without moving or typing anything.
;
; Patched by the encoder: start, end and exec words and the checksum, the
; tape name and the part number of the next file. For the last file of a
; tape the encoder sets the announcing stretch to zero: it holds exactly
; the loading screen and the typing, zero bytes are NOPs, so the zeroed
; program runs straight from the check to the move.

        INCLUDE "msx.inc"
        INCLUDE "loader_layout.inc"
        INCLUDE "loader_defs.inc"

LDR_PAYLOAD     equ LOADAD + CHAINED_BIN_STUB_LENGTH
; The check falls through into the announcing stretch: its last
; instruction (a 3-byte JP NZ) ends right where the stretch begins.
CHAINED_CHECK_OFFSET equ CHAINED_BIN_STUB_ANNOUNCE_OFFSET - 10

        org LOADAD

        jp chained_code

        LDR_AT STUB_START_WORD_OFFSET
chained_bin_stub_start_word:    dw 0
        LDR_AT STUB_END_WORD_OFFSET
chained_bin_stub_end_word:      dw 0
        LDR_AT STUB_EXEC_WORD_OFFSET
chained_bin_stub_exec_word:     dw 0
        LDR_AT STUB_CHECKSUM_OFFSET
chained_bin_stub_checksum:      db 0
        PUBLIC chained_bin_stub_start_word, chained_bin_stub_end_word
        PUBLIC chained_bin_stub_exec_word, chained_bin_stub_checksum

        LDR_AT TYPING_STUB_KEYBOARD_TEXT_OFFSET
chained_bin_stub_keyboard_text:
        db LDR_CURSOR_UP
        db "bload", 22h, "cas:"
        LDR_AT TYPING_STUB_NAME_OFFSET
chained_bin_stub_tape_name:
        db "binrom"
        db " "
        LDR_AT TYPING_STUB_PART_TEXT_OFFSET
        db "part "
        LDR_AT TYPING_STUB_PART_NUMBER_OFFSET
chained_bin_stub_part_number:
        db "1 "                 ; part number of the next file
        db 22h, ",r"
        db LDR_ENTER
        LDR_AT TYPING_STUB_KEYBOARD_TEXT_OFFSET + KEYBOARD_TEXT_LENGTH
        db 0
        PUBLIC chained_bin_stub_keyboard_text, chained_bin_stub_tape_name
        PUBLIC chained_bin_stub_part_number

        LDR_AT TYPING_STUB_LOADING_TEXT_OFFSET
chained_loading_text:
        db "[Tonelux2] Loading file, please wait...", 0

        LDR_AT TYPING_STUB_ERROR_TEXT_OFFSET
chained_error_text:
        db "[Tonelux2] Loading failed: CRC ERROR!", 0

        LDR_AT TYPING_STUB_CODE_OFFSET
chained_code:
        jr chained_check

        ; The subroutines sit here, before the check, so that the check can
        ; fall through into the zeroable stretch.
        INCLUDE "checksum.inc"
        INCLUDE "print_message.inc"
        INCLUDE "error_screen.inc"

        LDR_PAD_TO CHAINED_CHECK_OFFSET
chained_check:
        di                      ; no interrupt until the program starts
        call ldr_checksum
        ld hl,chained_error_text
        jp nz,ldr_error_screen
        ; the sum matches: falls into the stretch

        LDR_AT CHAINED_BIN_STUB_ANNOUNCE_OFFSET
chained_bin_stub_announce:
        LDR_LOADING_SCREEN chained_loading_text
        LDR_TYPE_KEYS chained_bin_stub_keyboard_text
        ; zero bytes (NOPs) up to the end of the stretch
        LDR_PAD_TO CHAINED_BIN_STUB_ANNOUNCE_OFFSET + CHAINED_BIN_STUB_ANNOUNCE_LENGTH
chained_bin_stub_announce_end:
        PUBLIC chained_bin_stub_announce, chained_bin_stub_announce_end
chained_move:
        di                      ; already so after the typing or the check
        ; falls into ldr_start_copier

        INCLUDE "copier.inc"

        LDR_PAD_TO CHAINED_BIN_STUB_LENGTH
