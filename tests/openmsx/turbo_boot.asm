; A cartridge of the openMSX turbo tests: C-BIOS has no BASIC and so no
; BLOAD, so this cartridge stands in for BLOAD "cas:",r. Its INIT gives
; page 2 the RAM of page 3, says so at boot_ready, and waits until the
; test's Tcl script has put the turbo tape's first part (the reader, as
; BLOAD would leave it) at 9000h and set boot_go; then it calls the reader
; with the stack where BASIC's would stand. A reader that returns (a BASIC
; program: BASIC would now run it) is marked at boot_returned.

boot_ready      equ 0EF12h      ; 0C3h: the reader may be put in
boot_go         equ 0EF10h      ; 05Ah: it is in
boot_returned   equ 0EF11h      ; 0A5h: the reader returned
loadad          equ 9000h
stktop          equ 0F0A0h
psltrg          equ 0A8h
expanded        equ 0FCC1h      ; EXPTBL: bit 7 of a slot's byte, the slot is expanded

        org 4000h
        db "AB"
        dw boot_init
        dw 0, 0, 0
        ds 6

boot_init:
        di
        ld sp,stktop
        ; page 2 gets the slot of page 3, and the sub-slot in an expanded one
        in a,(psltrg)
        ld c,a
        and 0C0h
        rrca
        rrca
        ld b,a
        ld a,c
        and 0CFh
        or b
        ld c,a                  ; the new primary value
        rlca
        rlca
        and 3                   ; page 3's slot
        ld e,a
        ld d,0
        ld hl,expanded
        add hl,de
        bit 7,(hl)
        jr z,boot_primary
        ld a,(0FFFFh)
        cpl
        ld b,a
        and 0C0h
        rrca
        rrca
        ld d,a
        ld a,b
        and 0CFh
        or d
        ld (0FFFFh),a
boot_primary:
        ld a,c
        out (psltrg),a
        ld a,0C3h
        ld (boot_ready),a
boot_wait:
        ld a,(boot_go)
        cp 05Ah
        jr nz,boot_wait
        call loadad
        di
        ld a,0A5h
        ld (boot_returned),a
boot_idle:
        jr boot_idle

        ds 4000h - ($ - 4000h)
