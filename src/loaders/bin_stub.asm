; BinStub: carries a single BIN program. Checks the payload's sum, then
; moves it to its start address from the copier at COPIER and starts it at
; its exec address. On a wrong sum it shows the error screen and returns to
; BASIC without moving anything.
;
; Patched by the encoder: start, end and exec words and the checksum. The
; payload follows the program directly.

        INCLUDE "msx.inc"
        INCLUDE "loader_layout.inc"
        INCLUDE "loader_defs.inc"

LDR_PAYLOAD     equ LOADAD + BIN_STUB_LENGTH

        org LOADAD

        jp bin_code

        LDR_AT STUB_START_WORD_OFFSET
bin_stub_start_word:    dw 0
        LDR_AT STUB_END_WORD_OFFSET
bin_stub_end_word:      dw 0
        LDR_AT STUB_EXEC_WORD_OFFSET
bin_stub_exec_word:     dw 0
        LDR_AT STUB_CHECKSUM_OFFSET
bin_stub_checksum:      db 0
        PUBLIC bin_stub_start_word, bin_stub_end_word, bin_stub_exec_word, bin_stub_checksum

        LDR_AT CHECKING_STUB_ERROR_TEXT_OFFSET
bin_error_text:
        db "[Tonelux2] Loading failed: CRC ERROR!", 0

        LDR_AT CHECKING_STUB_CODE_OFFSET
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
