; An 8 KB cartridge image for the examples: its header says "AB" and
; starts INIT in page 1, which prints a greeting and stays there.
; Assemble with: pasmo hello_rom.asm hello.rom
CHPUT   equ 00A2h
INITXT  equ 006Ch

        org 4000h
        db "AB"                 ; cartridge header
        dw init                 ; INIT
        dw 0, 0, 0              ; STATEMENT, DEVICE, TEXT
        ds 6                    ; reserved

init:   call INITXT
        ld hl, message
next:   ld a, (hl)
        or a
        jr z, stay
        call CHPUT
        inc hl
        jr next
stay:   jr stay
message:
        db "Hello from a Tonelux cartridge!", 0
        ds 6000h - $            ; pad the image to 8 KB
