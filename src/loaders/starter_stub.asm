; StarterStub: the first file of a loader tape. Shows the loading screen
; and types the BLOAD command for part 1 of the tape, then returns to BASIC,
; which reads the typed keys and so loads the next file.
;
; Patched by the encoder: the tape name and, for an input that goes to
; tape in one part, six blanks over "part 1". Only the first six
; characters of a cassette file name count on the MSX, so the rest of the
; line is seen on the screen only.

        INCLUDE "msx.inc"
        INCLUDE "loader_layout.inc"
        INCLUDE "loader_defs.inc"

        org LOADAD

        jp starter_code

        LDR_AT STARTER_STUB_KEYBOARD_TEXT_OFFSET
starter_stub_keyboard_text:
        db LDR_CURSOR_UP
        db "bload", 22h, "cas:"
        LDR_AT STARTER_STUB_NAME_OFFSET
starter_stub_tape_name:
        db "binrom"
        db " "
        LDR_AT STARTER_STUB_PART_TEXT_OFFSET
starter_stub_part_text:
        db "part "
        LDR_AT STARTER_STUB_PART_NUMBER_OFFSET
        db "1 "
        db 22h, ",r"
        db LDR_ENTER
        LDR_AT STARTER_STUB_KEYBOARD_TEXT_OFFSET + KEYBOARD_TEXT_LENGTH
        db 0
        PUBLIC starter_stub_keyboard_text, starter_stub_tape_name, starter_stub_part_text

        LDR_AT STARTER_STUB_LOADING_TEXT_OFFSET
starter_loading_text:
        db "[Tonelux2] Loading file, please wait...", 0

        LDR_AT STARTER_STUB_CODE_OFFSET
starter_code:
        LDR_LOADING_SCREEN starter_loading_text
        LDR_TYPE_KEYS starter_stub_keyboard_text
        ei
        ret                     ; BASIC now reads the typed command

        INCLUDE "print_message.inc"

        LDR_PAD_TO STARTER_STUB_LENGTH
