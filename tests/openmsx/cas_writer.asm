; Writes a small tape through the MSX BIOS cassette routines (TAPOON,
; TAPOUT, TAPOOF), run as a cartridge in openMSX with C-BIOS. openMSX's own
; CAS tool (its cashandler script, "cassave") catches those calls and
; writes each block behind an aligned marker, so the test gets a CAS image
; written by openMSX: a binary file (header, data), a block of a loader of
; its own behind it, and a listing (header, one block ending in 0x1A).
; When all is written it puts done_mark at 0xC000.

msx_tapoon      equ 0x00EA         ; A = 0: short leader, else long
msx_tapout      equ 0x00ED         ; A: the byte
msx_tapoof      equ 0x00F0
done_flag       equ 0xC000
done_mark       equ 0xA5

        org 0x4000
        db "AB"
        dw start
        ds 12, 0

start:
        di
        ld sp, 0xF000
        ld hl, blocks
next_block:
        ld c, (hl)                 ; leader: 0 short, 1 long
        inc hl
        ld a, c
        cp 0xFF
        jr z, all_written
        ld e, (hl)                 ; byte count
        inc hl
        ld d, (hl)
        inc hl
        ld a, c
        push hl
        push de
        call msx_tapoon
        pop de
        pop hl
write_byte:
        ld a, (hl)
        inc hl
        push hl
        push de
        call msx_tapout
        pop de
        pop hl
        dec de
        ld a, d
        or e
        jr nz, write_byte
        push hl
        call msx_tapoof
        pop hl
        jr next_block
all_written:
        ld a, done_mark
        ld (done_flag), a
stay:
        jr stay

blocks:
        db 1
        dw 16
        db 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, "OPNMSX"
        db 0
        dw 26
        dw 0xC000, 0xC013, 0xC000
        db 0xC9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19
        db 1
        dw 5
        db 0x55, 0xAA, 0x55, 0xAA, 0x3C
        db 1
        dw 16
        db 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, "LIST  "
        db 0
        dw 11
        db "10 END", 0x0D, 0x0A, 0x1A, 0x1A, 0x1A
        db 0xFF

        ds 0x8000 - $, 0xFF
