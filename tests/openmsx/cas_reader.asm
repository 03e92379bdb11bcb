; A cassette reader of our own, run as a cartridge in openMSX with C-BIOS
; (which has no BASIC and no tape routines). It switches the cassette
; motor on and reads what the tape plays through the cassette input, the
; way the MSX BIOS does: by timing the half periods of the signal. A run of
; short halves (the 2400 Hz one-bit tone) is a leader; a long half (the
; 1200 Hz zero bit) after it is the first start bit of a block. Each byte
; is a start bit, eight data bits from the least significant and two stop
; bits. A block ends at a silence or at the next leader.
;
; What it read goes to RAM at record_base, for the test to take out:
;   record_base:     done_mark once the tape has ended
;   record_base + 1: blocks, each as its leader length in half periods
;                    (2 bytes), its byte count (2 bytes) and its bytes;
;                    a leader length of 0xFFFF ends the list.

msx_psg_address equ 0xA0           ; PSG register select
msx_psg_write   equ 0xA1
msx_psg_read    equ 0xA2
msx_ppi_control equ 0xAB           ; PPI bit set/reset
psg_io_control  equ 7              ; bit 6 clear: port A is an input
psg_port_a      equ 14             ; bit 7: the cassette input
motor_on        equ 0x08           ; PPI port C bit 4 reset: the cassette motor runs

record_base     equ 0xC000         ; page 3 is RAM under C-BIOS
record_end      equ 0xEF00
stack_top       equ 0xF000
silences        equ 0xF000         ; silent half periods in a row
leader_so_far   equ 0xF002
long_limit      equ 0xF004         ; a half longer than this is long
done_mark       equ 0xA5

; One loop of half_period takes about 48 T-states in openMSX's MSX1 (M1
; wait states included); a count of 256 (3.4 ms with no edge) is silence.
settle_halves   equ 8              ; halves of a new tone left unmeasured
measured_halves equ 64             ; leader halves whose mean sets the limit
min_leader      equ 200            ; halves before a start bit counts
leader_inside   equ 64             ; short halves between bytes that make a new leader
end_silences    equ 3000           ; about 8 s of silence: the tape has ended

        org 0x4000
        db "AB"
        dw start
        ds 12, 0

start:
        di
        ld sp, stack_top
        ld a, psg_io_control
        out (msx_psg_address), a
        in a, (msx_psg_read)
        and 0x3F
        or 0x80                    ; port A in, port B out
        out (msx_psg_write), a
        ld a, psg_port_a
        out (msx_psg_address), a
        ld a, motor_on
        out (msx_ppi_control), a
        xor a
        ld (record_base), a
        ld hl, record_base + 1
        in a, (msx_psg_read)
        and 0x80
        ld c, a                    ; the level now

; ---- between blocks: silence and leaders -------------------------------
wait_leader:
        ld de, 0                   ; leader halves so far
        call clear_silences
measure_leader:
        ; The first halves of a tone may still hold the silence before it.
        exx
        ld b, settle_halves
        exx
settle_half:
        call half_period
        jr c, silence
        inc de
        exx
        dec b
        exx
        jr nz, settle_half
        ; The sum of measured_halves halves in a row, in the alternate HL.
        exx
        ld hl, 0
        ld b, measured_halves
        exx
measure_half:
        call half_period
        jr c, silence
        inc de
        ld a, b
        exx
        ld e, a
        ld d, 0
        add hl, de
        dec b
        exx
        jr nz, measure_half
        ; limit = (sum x 3 + 256) / 128: 1.5 times the mean half, plus two
        ; counts. Each half is measured from the end of the work on the one
        ; before, which costs this loop a count more than the loops that
        ; read the bits, and costs a short half the most; without the two
        ; counts the longer half of a one bit whose halves differ (the
        ; 3600-baud cell's 5 and 3 samples) reaches the limit.
        exx
        srl h
        rr l
        ld d, h
        ld e, l
        add hl, hl
        add hl, de
        ld de, 128
        add hl, de
        ld b, 6
shift_limit:
        srl h
        rr l
        djnz shift_limit
        ld a, l
        ld (long_limit), a
        exx
wait_half:
        call half_period
        jr c, silence
        ld a, (long_limit)
        cp b
        jr c, long_seen
        inc de
        jp wait_half
silence:
        ld de, 0
        push hl
        ld hl, (silences)
        inc hl
        ld (silences), hl
        ld a, h
        pop hl
        cp end_silences / 256
        jp c, measure_leader
        jp tape_end
long_seen:
        ld a, d
        or a
        jr nz, block_start
        ld a, e
        cp min_leader
        jp c, wait_leader          ; too short a run: noise
block_start:
        ; The first half of the first start bit has passed.
        ld (hl), e
        inc hl
        ld (hl), d
        inc hl
        push hl                    ; where the count goes
        inc hl
        inc hl
        ld de, 0                   ; bytes of the block
        call half_period           ; the start bit's second half
        jp c, block_end

read_byte:
        exx
        ld e, 8
        exx
bit_loop:
        call half_period
        jp c, block_end
        ld a, (long_limit)
        cp b
        jr c, zero_bit
        call half_period           ; a one bit: three more short halves
        call half_period
        call half_period
        scf
        jr shift_bit
zero_bit:
        call half_period           ; a zero bit: its second long half
        or a
shift_bit:
        exx
        rr d
        dec e
        exx
        jr nz, bit_loop
        exx
        ld a, d
        exx
        ld (hl), a
        inc hl
        inc de

        ; Stop bits and the gap: short halves until the next start bit.
        push de
        ld de, 0
gap_half:
        call half_period
        jr c, gap_silence
        ld a, (long_limit)
        cp b
        jr c, next_start
        inc de
        ld a, e
        cp leader_inside
        jr c, gap_half
        ld a, h
        cp record_end / 256
        jp nc, tape_end            ; no room: the test sees the list unended
        ; A leader: this block is over, the next one is beginning.
        ld (leader_so_far), de
        pop de
        ex (sp), hl
        ld (hl), e
        inc hl
        ld (hl), d
        pop hl
        ld de, (leader_so_far)
        call clear_silences
        jp measure_leader
next_start:
        pop de
        call half_period           ; the start bit's second half
        jp c, block_end
        jp read_byte
gap_silence:
        pop de

block_end:
        ex (sp), hl
        ld (hl), e
        inc hl
        ld (hl), d
        pop hl
        jp wait_leader

tape_end:
        ld (hl), 0xFF
        inc hl
        ld (hl), 0xFF
        ld a, done_mark
        ld (record_base), a
stay:
        jr stay

clear_silences:
        push hl
        ld hl, 0
        ld (silences), hl
        pop hl
        ret

; The length of the next half period: B loops until the input changes
; (C holds the level it had), carry set when none came (silence).
half_period:
        ld b, 0
half_loop:
        in a, (msx_psg_read)       ; 11
        xor c                      ; 4
        jp m, half_edge            ; 10
        inc b                      ; 4
        jp nz, half_loop           ; 10
        scf
        ret
half_edge:
        ld a, c
        xor 0x80
        ld c, a
        or a
        ret

        ds 0x8000 - $, 0xFF
