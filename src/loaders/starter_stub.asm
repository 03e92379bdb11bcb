; StarterStub: the first file of a loader tape. Shows the loading screen
; and types the BLOAD command for part 1 of the tape, then returns to BASIC,
; which reads the typed keys and so loads the next file.
;
; Patched by the encoder: the tape name (offsets 14..19) and, for a single
; small input that is the only other file, six blanks over "part 1"
; (offsets 21..26). Only the first six characters of a cassette file name
; count on the MSX, so the rest of the line is seen on the screen only.

        INCLUDE "msx.inc"
        INCLUDE "loader_defs.inc"

        org LOADAD

        jp starter_code

        LDR_AT 3
starter_keys:
        db LDR_CURSOR_UP
        db "bload", 22h, "cas:"
        LDR_AT 14
        db "binrom"             ; tape name
        db " "
        LDR_AT 21
        db "part "
        LDR_AT 26
        db "1 "                 ; part number
        db 22h, ",r"
        db LDR_ENTER
        IF $ - starter_keys NE LDR_KEY_TEXT_LENGTH
        .ERROR "the keyboard text is not 29 bytes"
        ENDIF
        db 0

        LDR_AT 33
starter_loading_text:
        db "[Tonelux2] Loading file, please wait...", 0

        LDR_AT 73
starter_code:
        LDR_LOADING_SCREEN starter_loading_text
        LDR_TYPE_KEYS starter_keys
        ei
        ret                     ; BASIC now reads the typed command

        INCLUDE "print_message.inc"

        LDR_PAD_TO 163
