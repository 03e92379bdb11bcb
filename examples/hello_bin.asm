; A BLOAD binary for the examples: clears the screen, prints a greeting
; and returns to BASIC. Assemble with: pasmo hello_bin.asm hello.bin
CHPUT   equ 00A2h
CLS     equ 00C3h

        org 0C000h - 7
        db 0FEh                 ; BLOAD file marker
        dw start, finish - 1, start

start:  xor a                   ; CLS wants the zero flag set
        call CLS
        ld hl, message
next:   ld a, (hl)
        or a
        ret z
        call CHPUT
        inc hl
        jr next
message:
        db "Hello from a Tonelux binary!", 13, 10, 0
finish:
