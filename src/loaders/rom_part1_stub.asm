; RomPart1Stub: the first of the two loaders of a cartridge image sent in
; two parts. It brings the image's first 16384 bytes, which travel right
; behind it, into RAM at the image's base (0000h or 4000h, under the BIOS
; or BASIC's ROM), types the BLOAD command for the second part and returns
; to BASIC, which runs that command and so loads RomPart2Stub.
;
; Patched by the encoder: start word (the base), end word, exec word
; (INIT, not used here), the checksum and the tape name.

        INCLUDE "rom_loader.inc"

LDR_PAYLOAD     equ LOADAD + ROM_PART1_STUB_LENGTH      ; 917Ah

        org LOADAD

        jp rom_part1_main
        LDR_AT STUB_START_WORD_OFFSET
rom_part1_stub_start_word:      dw 0    ; the image's base: where these bytes go
        LDR_AT STUB_END_WORD_OFFSET
rom_part1_stub_end_word:        dw 0    ; base + 4000h
        LDR_AT STUB_EXEC_WORD_OFFSET
rom_part1_stub_exec_word:       dw 0    ; the image's INIT address, not used here
        LDR_AT STUB_CHECKSUM_OFFSET
rom_part1_stub_checksum:        db 0
        PUBLIC rom_part1_stub_start_word, rom_part1_stub_end_word
        PUBLIC rom_part1_stub_exec_word, rom_part1_stub_checksum

        LDR_AT TYPING_STUB_KEYBOARD_TEXT_OFFSET
rom_part1_stub_keyboard_text:
        db LDR_CURSOR_UP, 'bload"cas:'
        LDR_AT TYPING_STUB_NAME_OFFSET
rom_part1_stub_tape_name:
        db "binrom"             ; the encoder puts the tape name here
        db " "
        LDR_AT TYPING_STUB_PART_TEXT_OFFSET
        db "part "
        LDR_AT TYPING_STUB_PART_NUMBER_OFFSET
rom_part1_stub_part_number:
        db "2 "
        db '",r', LDR_ENTER
        LDR_AT TYPING_STUB_KEYBOARD_TEXT_OFFSET + KEYBOARD_TEXT_LENGTH
        db 0
        PUBLIC rom_part1_stub_keyboard_text, rom_part1_stub_tape_name
        PUBLIC rom_part1_stub_part_number

        LDR_AT TYPING_STUB_LOADING_TEXT_OFFSET
rom_part1_loading_text:
        db "[Tonelux2] Loading file, please wait...", 0
        LDR_AT TYPING_STUB_ERROR_TEXT_OFFSET
rom_part1_error_text:
        db "[Tonelux2] Loading failed: CRC ERROR!", 0

        LDR_AT TYPING_STUB_CODE_OFFSET
rom_part1_main:
        di
        call ldr_checksum
        ld hl,rom_part1_error_text
        jp nz,ldr_error_screen
        LDR_LOADING_SCREEN rom_part1_loading_text
        ; The typing leaves interrupts disabled: with RAM in page 0 the BIOS
        ; and its interrupt entry at 0038h are gone, so no interrupt may
        ; come until the slots are back.
        LDR_TYPE_KEYS rom_part1_stub_keyboard_text
        ROM_MAP_RAM_PAGES_0_1_KEEPING
        ; The destination, 0000h or 4000h, ends below 9000h: the move cannot
        ; reach this code and runs in place.
        call ldr_payload_range  ; BC = count, DE = start word, HL = payload
        jr z,rom_part1_moved    ; LDIR with BC = 0 would move 64 KB
        ldir                    ; upwards, lowest byte first
rom_part1_moved:
        ROM_RESTORE_SLOTS
        ei
        ret                     ; to BASIC, which reads the typed command

        INCLUDE "checksum.inc"
        INCLUDE "print_message.inc"
        INCLUDE "error_screen.inc"
        INCLUDE "rom_slots.inc"

        LDR_PAD_TO ROM_PART1_STUB_LENGTH
