; RomPart2Stub: the second loader of a cartridge image sent in two parts,
; loaded by the command RomPart1Stub typed. It brings the rest of the
; image, which travels right behind it, into RAM behind the first 16384
; bytes and restarts the MSX: its start-up searches the slots for a
; cartridge header, finds the image's "AB" in RAM and starts the image.
;
; Patched by the encoder: start word (base + 4000h), end word, exec word
; (INIT, not used here) and the checksum.

        INCLUDE "rom_loader.inc"

LDR_PAYLOAD     equ LOADAD + ROM_PART2_STUB_LENGTH      ; 90FEh
ROM_PART2_DESTINATION_BLOCK_BITS equ 0F0h  ; high byte AND F0h: the 4 KB block of an address
ROM_PART2_OVERLAPPING_BLOCK equ 80h        ; start words 8000h-8FFFh: the loader's own block

        org LOADAD

        jp rom_part2_main
        LDR_AT STUB_START_WORD_OFFSET
rom_part2_stub_start_word:      dw 0    ; base + 4000h: where these bytes go
        LDR_AT STUB_END_WORD_OFFSET
rom_part2_stub_end_word:        dw 0    ; base + size of the whole image
        LDR_AT STUB_EXEC_WORD_OFFSET
rom_part2_stub_exec_word:       dw 0    ; the image's INIT address, not used here
        LDR_AT STUB_CHECKSUM_OFFSET
rom_part2_stub_checksum:        db 0
        PUBLIC rom_part2_stub_start_word, rom_part2_stub_end_word
        PUBLIC rom_part2_stub_exec_word, rom_part2_stub_checksum

        LDR_AT CHECKING_STUB_ERROR_TEXT_OFFSET
rom_part2_error_text:
        db "[Tonelux2] Loading failed: CRC ERROR!", 0

        LDR_AT CHECKING_STUB_CODE_OFFSET
rom_part2_main:
        ; Interrupts stay disabled up to the restart: with RAM in page 0 the
        ; BIOS and its interrupt entry at 0038h are gone.
        di
        call ldr_checksum
        ld hl,rom_part2_error_text
        jp nz,ldr_error_screen
        ROM_MAP_RAM_PAGES_0_1_KEEPING
        call ldr_payload_range  ; BC = count, DE = start word, HL = payload
        ; A destination from 8000h on (base 4000h) is read from 10FEh above
        ; it and reaches 9000h, so the move would overwrite this code: then
        ; it runs from the copier in BASIC's line buffer at COPIER, far above
        ; every byte the move reads or writes. From 4000h (base 0000h) the
        ; rest ends below 9000h and the move runs in place.
        ld a,d
        and ROM_PART2_DESTINATION_BLOCK_BITS
        cp ROM_PART2_OVERLAPPING_BLOCK
        jr nz,rom_part2_finish
        push bc
        push de
        ld hl,rom_part2_finish
        ld de,COPIER
        ld bc,rom_part2_finish_end - rom_part2_finish
        ldir
        pop de
        pop bc
        ld hl,LDR_PAYLOAD
        jp COPIER

; Runs in place or at COPIER with HL = payload, DE = destination, BC =
; count and the kept slot values on the stack. Position independent.
rom_part2_finish:
        ld a,b
        or c
        jr z,rom_part2_moved    ; LDIR with BC = 0 would move 64 KB
        ldir                    ; upwards, lowest byte first
rom_part2_moved:
        ROM_RESTORE_SLOTS
        ; The BIOS start entry, called in the main ROM's slot: the same
        ; start-up as after switching the MSX on, but with the image in RAM.
        rst CALLF
        db ROM_MAIN_ROM_SLOT
        dw CHKRAM
rom_part2_finish_end:
        LDR_COPIER_FITS rom_part2_finish, rom_part2_finish_end

        INCLUDE "checksum.inc"
        INCLUDE "print_message.inc"
        INCLUDE "error_screen.inc"
        INCLUDE "rom_slots.inc"

        LDR_PAD_TO ROM_PART2_STUB_LENGTH
