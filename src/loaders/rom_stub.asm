; RomStub: loads a cartridge image that travels in one part right behind
; this program into RAM where a cartridge would sit, and starts it at its
; INIT address. A cartridge is built for page 1 (4000h), where BASIC keeps
; its ROM, or, when INIT lies in page 0, for 0000h over the BIOS; so the
; loader first switches RAM into those pages.
;
; Patched by the encoder: start word (only its difference to the end word
; counts), end word, exec word (INIT) and the checksum.

        INCLUDE "rom_loader.inc"

LDR_PAYLOAD     equ LOADAD + ROM_STUB_LENGTH    ; 90E3h

        org LOADAD

        jp rom_stub_main
        LDR_AT STUB_START_WORD_OFFSET
rom_stub_start_word:    dw 0    ; only enters the count: the image's origin
        LDR_AT STUB_END_WORD_OFFSET
rom_stub_end_word:      dw 0    ; origin + size
        LDR_AT STUB_EXEC_WORD_OFFSET
rom_stub_exec_word:     dw 0    ; the image's INIT address
        LDR_AT STUB_CHECKSUM_OFFSET
rom_stub_checksum:      db 0
        PUBLIC rom_stub_start_word, rom_stub_end_word, rom_stub_exec_word, rom_stub_checksum

        LDR_AT CHECKING_STUB_ERROR_TEXT_OFFSET
rom_stub_error_text:
        db "[Tonelux2] Loading failed: CRC ERROR!", 0

        LDR_AT CHECKING_STUB_CODE_OFFSET
rom_stub_main:
        di
        call ldr_checksum
        ld hl,rom_stub_error_text
        jp nz,ldr_error_screen
        ld hl,(LDR_EXEC_WORD)
        push hl                 ; the final RET of the copier starts the image
        ld a,h
        and ROM_PAGE_BITS
        ld b,ROM_PAGE_1_FIELD
        ld de,ROM_PAGE_1_ADDRESS
        jr nz,rom_stub_map_ram
        ; INIT in page 0: page 0 gets the slot of page 2 and page 1 that of
        ; page 3. The BIOS is gone from here on; the image brings its own
        ; interrupt entry at 0038h.
        ld b,ROM_PAGES_0_AND_1_FIELDS
        ld de,ROM_PAGE_0_ADDRESS
rom_stub_map_ram:
        ROM_SET_SLOTS
        ; The image is read from 50E3h above its destination in page 1, so
        ; one of more than 20480 bytes reaches 9000h and would overwrite
        ; this code while it moves. The move therefore always runs from the
        ; copier in BASIC's line buffer at COPIER, far above every byte the
        ; move reads or writes; all it needs is in registers before it runs.
        push de
        ld hl,rom_stub_copier
        ld de,COPIER
        ld bc,rom_stub_copier_end - rom_stub_copier
        ldir
        call ldr_payload_range  ; BC = count, HL = payload, zero flag: no bytes
        pop de                  ; the destination
        jp COPIER

; Runs at COPIER with HL = payload, DE = destination, BC = count, the zero
; flag set when there is nothing to move, and the INIT address on the
; stack. Position independent.
rom_stub_copier:
        jr z,rom_stub_moved     ; LDIR with BC = 0 would move 64 KB
        ldir                    ; upwards, lowest byte first
rom_stub_moved:
        ei
        ret
rom_stub_copier_end:
        LDR_COPIER_FITS rom_stub_copier, rom_stub_copier_end

        INCLUDE "checksum.inc"
        INCLUDE "print_message.inc"
        INCLUDE "error_screen.inc"
        INCLUDE "rom_slots.inc"

        LDR_PAD_TO ROM_STUB_LENGTH
