; RomStub: loads a cartridge image of up to 24999 bytes that travels in one
; part right behind this program, into RAM where a cartridge would sit, and
; starts it at its INIT address. A cartridge is built for page 1 (4000h),
; where BASIC keeps its ROM, or, when INIT lies in page 0, for 0000h over
; the BIOS; so the loader first switches RAM into those pages.

        INCLUDE "rom_loader.inc"

STUB_LENGTH     equ 227
PAYLOAD         equ LOADAD + STUB_LENGTH        ; 90E3h
ERROR_TEXT_OFFSET equ 10
CODE_OFFSET     equ 48

        org LOADAD

        jp main
        LDR_AT START_WORD_OFFSET
start_word:     dw 0            ; only enters the count: the image's origin
        LDR_AT END_WORD_OFFSET
end_word:       dw 0            ; origin + size
        LDR_AT EXEC_WORD_OFFSET
exec_word:      dw 0            ; the image's INIT address
        LDR_AT CHECKSUM_OFFSET
checksum:       db 0

        LDR_AT ERROR_TEXT_OFFSET
error_text:     db "[Tonelux2] Loading failed: CRC ERROR!", 0

        LDR_AT CODE_OFFSET
main:
        di
        call payload_sum_matches
        jp nz,rom_error_screen
        ld hl,(exec_word)
        push hl                 ; the final RET of the copier starts the image
        ld a,h
        and PAGE_BITS
        ld b,PAGE_1_FIELD
        ld de,PAGE_1_ADDRESS
        jr nz,map_ram
        ; INIT in page 0: page 0 gets the slot of page 2 and page 1 that of
        ; page 3. The BIOS is gone from here on; the image brings its own
        ; interrupt entry at 0038h.
        ld b,PAGES_0_AND_1_FIELDS
        ld de,PAGE_0_ADDRESS
map_ram:
        SET_SLOTS
        ; The image is read from 50E3h above its destination in page 1, so
        ; one of more than 20480 bytes reaches 9000h and would overwrite
        ; this code while it moves. The move therefore always runs from the
        ; copier in BASIC's line buffer at COPIER, far above every byte the
        ; move reads or writes; all it needs is in registers before it runs.
        push de
        ld hl,copier
        ld de,COPIER
        ld bc,COPIER_LENGTH
        ldir
        call payload_count
        pop de
        ld hl,PAYLOAD
        jp COPIER

; Runs at COPIER with HL = payload, DE = destination, BC = count, and the
; INIT address on the stack. Position independent.
copier:
        ld a,b
        or c
        jr z,copier_moved       ; LDIR with BC = 0 would move 64 KB
        ldir                    ; upwards, lowest byte first
copier_moved:
        ei
        ret
COPIER_LENGTH   equ $ - copier

        INCLUDE "rom_check.inc"
        INCLUDE "rom_slots.inc"

        LDR_PAD_TO STUB_LENGTH
