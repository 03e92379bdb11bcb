; RomPart2Stub: the second loader of a cartridge image of 25000 to 33000
; bytes, loaded by the command RomPart1Stub typed. It brings the rest of
; the image, which travels right behind it, into RAM behind the first
; 16384 bytes and restarts the MSX: its start-up searches the slots for a
; cartridge header, finds the image's "AB" in RAM and starts the image.

        INCLUDE "rom_loader.inc"

STUB_LENGTH     equ 254
PAYLOAD         equ LOADAD + STUB_LENGTH        ; 90FEh
ERROR_TEXT_OFFSET equ 10
CODE_OFFSET     equ 48
DESTINATION_BLOCK_BITS equ 0F0h ; high byte AND F0h: the 4 KB block of an address
OVERLAPPING_BLOCK equ 80h      ; start words 8000h-8FFFh: the loader's own block

        org LOADAD

        jp main
        LDR_AT START_WORD_OFFSET
start_word:     dw 0            ; base + 4000h: where these bytes go
        LDR_AT END_WORD_OFFSET
end_word:       dw 0            ; base + size of the whole image
        LDR_AT EXEC_WORD_OFFSET
exec_word:      dw 0            ; the image's INIT address, not used here
        LDR_AT CHECKSUM_OFFSET
checksum:       db 0

        LDR_AT ERROR_TEXT_OFFSET
error_text:     db "[Tonelux2] Loading failed: CRC ERROR!", 0

        LDR_AT CODE_OFFSET
main:
        ; Interrupts stay disabled up to the restart: with RAM in page 0 the
        ; BIOS and its interrupt entry at 0038h are gone.
        di
        call payload_sum_matches
        jp nz,rom_error_screen
        MAP_RAM_PAGES_0_1_KEEPING
        call payload_count
        ld de,(start_word)
        ld hl,PAYLOAD
        ; A destination from 8000h on (base 4000h) is read from 10FEh above
        ; it and reaches 9000h, so the move would overwrite this code: then
        ; it runs from the copier in BASIC's line buffer at COPIER, far above
        ; every byte the move reads or writes. From 4000h (base 0000h) the
        ; rest ends below 9000h and the move runs in place.
        ld a,d
        and DESTINATION_BLOCK_BITS
        cp OVERLAPPING_BLOCK
        jr nz,finish
        push bc
        push de
        ld hl,finish
        ld de,COPIER
        ld bc,FINISH_LENGTH
        ldir
        pop de
        pop bc
        ld hl,PAYLOAD
        jp COPIER

; Runs in place or at COPIER with HL = payload, DE = destination, BC =
; count and the kept slot values on the stack. Position independent.
finish:
        ld a,b
        or c
        jr z,finish_moved       ; LDIR with BC = 0 would move 64 KB
        ldir                    ; upwards, lowest byte first
finish_moved:
        RESTORE_SLOTS
        ; The BIOS start entry, called in the main ROM's slot: the same
        ; start-up as after switching the MSX on, but with the image in RAM.
        rst CALLF
        db MAIN_ROM_SLOT
        dw CHKRAM
FINISH_LENGTH   equ $ - finish

        INCLUDE "rom_check.inc"
        INCLUDE "rom_slots.inc"

        LDR_PAD_TO STUB_LENGTH
