; RomPart1Stub: the first of the two loaders of a cartridge image of 25000
; to 33000 bytes. It brings the image's first 16384 bytes, which travel
; right behind it, into RAM at the image's base (0000h or 4000h, under the
; BIOS or BASIC's ROM), types the BLOAD command for the second part and
; returns to BASIC, which runs that command and so loads RomPart2Stub.

        INCLUDE "rom_loader.inc"

STUB_LENGTH     equ 378
PAYLOAD         equ LOADAD + STUB_LENGTH        ; 917Ah
KEYBOARD_TEXT_OFFSET equ 10
TAPE_NAME_OFFSET equ KEYBOARD_TEXT_OFFSET + KEYBOARD_NAME_POSITION
PART_TEXT_OFFSET equ KEYBOARD_TEXT_OFFSET + KEYBOARD_PART_POSITION
PART_NUMBER_OFFSET equ KEYBOARD_TEXT_OFFSET + KEYBOARD_PART_NUMBER_POSITION
LOADING_TEXT_OFFSET equ 40
ERROR_TEXT_OFFSET equ 80
CODE_OFFSET     equ 118

        org LOADAD

        jp main
        LDR_AT START_WORD_OFFSET
start_word:     dw 0            ; the image's base: where these bytes go
        LDR_AT END_WORD_OFFSET
end_word:       dw 0            ; base + 4000h
        LDR_AT EXEC_WORD_OFFSET
exec_word:      dw 0            ; the image's INIT address, not used here
        LDR_AT CHECKSUM_OFFSET
checksum:       db 0

        LDR_AT KEYBOARD_TEXT_OFFSET
keyboard_text:  db LDR_CURSOR_UP, 'bload"cas:'
        LDR_AT TAPE_NAME_OFFSET
tape_name:      db "binrom"     ; the encoder puts the tape name here
        db " "
        LDR_AT PART_TEXT_OFFSET
        db "part "
        LDR_AT PART_NUMBER_OFFSET
        db "2 "
        db '",r', LDR_ENTER
        LDR_AT KEYBOARD_TEXT_OFFSET + LDR_KEY_TEXT_LENGTH
        db 0

        LDR_AT LOADING_TEXT_OFFSET
loading_text:   db "[Tonelux2] Loading file, please wait...", 0
        LDR_AT ERROR_TEXT_OFFSET
error_text:     db "[Tonelux2] Loading failed: CRC ERROR!", 0

        LDR_AT CODE_OFFSET
main:
        di
        call payload_sum_matches
        jp nz,rom_error_screen
        call rom_loading_screen
        call rom_type_command
        ; With RAM in page 0 the BIOS and its interrupt entry at 0038h are
        ; gone, so no interrupt may come until the slots are back.
        di
        MAP_RAM_PAGES_0_1_KEEPING
        ; The destination, 0000h or 4000h, ends below 9000h: the move cannot
        ; reach this code and runs in place.
        call payload_count
        ld de,(start_word)
        ld hl,PAYLOAD
        ld a,b
        or c
        jr z,part_moved         ; LDIR with BC = 0 would move 64 KB
        ldir                    ; upwards, lowest byte first
part_moved:
        RESTORE_SLOTS
        ei
        ret                     ; to BASIC, which reads the typed command

        INCLUDE "rom_check.inc"
        INCLUDE "rom_announce.inc"
        INCLUDE "rom_slots.inc"

        LDR_PAD_TO STUB_LENGTH
