; The turbo reader proper: reads the turbo part of a tape (the signal of
; src/signal/turbo_signal.h) straight from the cassette input, with
; interrupts off, block by block into memory, then unpacks and starts the
; program. Assembled to run at TURBO_RESIDENT; TurboReader (turbo_reader.asm)
; carries this image on tape and moves it there.
;
; Timing. The edge loops (INC B, IN A,(C), JP P/M) take 30 T-states a turn
; on an MSX (4 + 12 + 10, plus one wait state on each M1 cycle). A cycle is
; timed from an edge to the next edge of the same direction, so a
; comparator offset does not change it, and B counts the turns since the
; last such edge. Whatever runs between two edges (storing a bit, a byte)
; is made a whole number of turns longer than the shortest path and B
; starts that many turns higher, so that B always counts the same time.
; The figures beside the instructions are T-states with the M1 wait states.
;
; Registers while a block is read: C = PSG_READ, B = turns, D = the byte
; being shifted in (a 1 behind its first bit marks when 8 have come),
; E = bytes left (256 wraps to 0), HL = where the next byte goes; in the
; other set D' and E' are the block's two sums.

        INCLUDE "msx.inc"
        INCLUDE "loader_layout.inc"
        INCLUDE "loader_defs.inc"

; B's start for a bit: the path from the detecting IN of one cycle's end
; to the first IN of the next cycle takes 72 T-states, 2.4 turns, so B
; then stands about 0.4 below the turns elapsed, which the thresholds of
; turbo_signal.h allow for.
TB_PRE_BIT      equ 1
TB_PRE_BYTE     equ TB_PRE_BIT + 3      ; the byte path is 90 T-states longer
TB_PRE_START    equ TB_PRE_BIT + 1      ; the start of a block is 30 T-states longer
TH_PRE          equ 3                   ; a half in the hunt: 141 T-states from IN to IN, 0.7 turn short

JP_P_OPCODE     equ 0F2h
JP_M_OPCODE     equ 0FAh

        org TURBO_RESIDENT

tr_params:
        IF $ - TURBO_RESIDENT NE TURBO_KIND_OFFSET
        .ERROR "the kind is not at its offset"
        ENDIF
tr_kind:                db 0
tr_flags:               db 0
tr_blocks:              db 0
tr_last_length:         db 0
tr_bit_threshold:       db 0
tr_pilot_threshold:     db 0
tr_stream:              dw 0
tr_destination:         dw 0
tr_exec:                dw 0
tr_first_block:         db 0
tr_more_files:          db 0
        IF $ - TURBO_RESIDENT NE TURBO_ENTRY_OFFSET
        .ERROR "the resident's code is not at its offset"
        ENDIF
        IF tr_exec - TURBO_RESIDENT NE TURBO_EXEC_OFFSET OR tr_more_files - TURBO_RESIDENT NE TURBO_MORE_FILES_OFFSET
        .ERROR "the parameters are not at their offsets"
        ENDIF

tr_entry:
        di
        ld a,(tr_bit_threshold)
        ld (tb_threshold + 1),a
        ld a,(tr_pilot_threshold)
        ld b,a
        inc a                   ; CP gives no carry from threshold + 1 up
        ld (th_threshold + 1),a
        srl b                   ; the ceiling: 1.5 times the threshold
        add a,b
        ld (th_ceiling + 1),a
tr_next_file:
        xor a
        ld (tr_held),a
        ld hl,TURBO_BLOCK_MAP
        ld b,a                  ; 256 bytes
tr_clear_map:
        ld (hl),a
        inc hl
        djnz tr_clear_map
        ld a,(tr_flags)
        and TURBO_FLAG_MAP_PAGE_1
        jr z,tr_slots_done
        ; A cartridge image at 4000h: page 1 gets the RAM of page 3, as the
        ; cartridge loaders do it. The BIOS in page 0 stays for the screen.
        ld b,0Ch                ; the field of page 1
        ld a,(SSLTRG)
        cpl
        call rom_take_upper_fields
        ld (SSLTRG),a
        in a,(PSLTRG)
        call rom_take_upper_fields
        out (PSLTRG),a
tr_slots_done:
        ld a,PPI_MOTOR_ON
        out (PPI_CONTROL),a

; Looks for a pilot: pairs of halves longer than the pilot threshold, at
; least TURBO_MIN_PILOT_PAIRS in a row, then the first shorter pair, whose
; second half is the sync cycle's first half. Its level gives the
; polarity: the sync's first half is the first half of every cycle.
tr_hunt:
        di                      ; a BIOS routine of the error screen may have enabled them
        ld a,PSG_PORT_A
        out (PSG_ADDRESS),a
        ld c,PSG_READ
        ld hl,0                 ; H = the last half's turns, L = pilot pairs in a row
        in a,(c)
        jp m,th_high
th_low:
        ld b,TH_PRE
th_low_wait:
        inc b                   ; 5
        in a,(c)                ; 14
        jp p,th_low_wait        ; 11
        call th_pair
        jr c,th_sync_low
th_high:
        ld b,TH_PRE
th_high_wait:
        inc b
        in a,(c)
        jp m,th_high_wait
        call th_pair
        jp nc,th_low
        ; the sync's first half was high: cycles start with a high half
        ld a,JP_M_OPCODE
        ld (tb_first_jump),a
        ld a,JP_P_OPCODE
        ld (tb_second_jump),a
th_sync_end_low:                ; the sync's second half, low, ends the sync cycle
        in a,(c)
        jp p,th_sync_end_low
        jp tb_block
th_sync_low:
        ld a,JP_P_OPCODE
        ld (tb_first_jump),a
        ld a,JP_M_OPCODE
        ld (tb_second_jump),a
th_sync_end_high:
        in a,(c)
        jp m,th_sync_end_high
        ; falls into tb_block

; Reads the 256 bytes of a block into TURBO_BLOCK_BUFFER, entered right
; after the edge that ends the sync cycle.
tb_block:
        ld hl,TURBO_BLOCK_BUFFER        ; 11
        ld e,0                          ; 8
        exx                             ; 5
        ld de,0                         ; 11
        exx                             ; 5
        nop                             ; 5: a whole turn longer than a bit's path
        ld d,1                          ; 8
        ld b,TB_PRE_START               ; 8
        jp tb_first                     ; 11
tb_bit:
        ld b,TB_PRE_BIT                 ; 8
tb_first:                               ; the cycle's first half
        inc b                           ; 5
        in a,(c)                        ; 14
tb_first_jump:
        jp p,tb_first                   ; 11, JP P or JP M by the polarity
tb_second:
        inc b
        in a,(c)
tb_second_jump:
        jp m,tb_second
tb_threshold:
        ld a,0                          ; 8, the bit threshold
        cp b                            ; 5, carry: more turns than the threshold, a 1
        rl d                            ; 10
        jp nc,tb_bit                    ; 11
        ld (hl),d                       ; 8
        inc hl                          ; 7
        ld a,d                          ; 5
        exx                             ; 5
        add a,e                         ; 5, s1 += byte
        ld e,a                          ; 5
        add a,d                         ; 5, s2 += s1
        ld d,a                          ; 5
        exx                             ; 5
        dec e                           ; 5
        jp z,tb_block_end               ; 11
        nop                             ; 5: 90 T-states beyond a bit's path
        ld d,1                          ; 8
        ld b,TB_PRE_BYTE                ; 8
        jp tb_first                     ; 11

; A pair of halves: A = B + H, H = B. Carry: the sync (a short pair behind
; enough pilot); no carry otherwise. Only pairs between the pilot threshold
; and its ceiling are pilot: a longer pair (the first part's BIOS tones, a
; silence) starts the count again, so a sync is only taken behind a run of
; real pilot.
th_pair:
        ld a,b
        add a,h
        ld h,b
        jr c,th_not_pilot               ; past 255: far too long
th_threshold:
        cp 0                            ; the pilot threshold + 1
        jr c,th_short
th_ceiling:
        cp 0                            ; the pilot ceiling + 1
        jr nc,th_not_pilot
        and a
        inc l
        ret nz
        dec l
        ret
th_not_pilot:
        ld l,0
        and a
        ret
th_short:
        ld a,l
        ld l,0
        cp TURBO_MIN_PILOT_PAIRS
        ccf
        ret

; Both sums at 0: the block is whole. One the reader holds already, or with
; a number past the last, is passed over; a new one is moved to its place.
tb_block_end:
        exx
        ld a,d
        or e
        exx
        jr nz,tr_bad_block
        ld a,(TURBO_BLOCK_BUFFER)
        ld hl,tr_first_block
        sub (hl)                ; the number within this file
        ld hl,tr_blocks
        cp (hl)
        jp nc,tr_hunt           ; another file's, or none of this tape's
        ld e,a
        ld d,0
        ld hl,TURBO_BLOCK_MAP
        add hl,de
        ld a,(hl)
        or a
        jp nz,tr_hunt
        ld (hl),1
        ; destination: stream + 253 n = stream + 256 n - 3 n
        ld h,e
        ld l,d
        sbc hl,de               ; no carry: ADD HL,DE above did not pass 0FFFFh
        sbc hl,de
        sbc hl,de
        ld bc,(tr_stream)
        add hl,bc
        ex de,hl                ; DE = destination, L = the number
        ld a,(tr_blocks)
        dec a
        cp l
        ld bc,TURBO_BLOCK_PAYLOAD
        jr nz,tb_move
        ld a,(tr_last_length)
        ld c,a
tb_move:
        ld hl,TURBO_BLOCK_BUFFER + 1
        ldir
        ld hl,tr_held
        inc (hl)
        ld a,(tr_blocks)
        cp (hl)
        jp nz,tr_hunt
        jr tr_finish

; The error screen's lines: which block failed and what to do. The number
; read is shown when it names a block of this tape, else the first block
; not held yet. Then the reader listens on.
tr_bad_block:
        ld a,(TURBO_BLOCK_BUFFER)
        ld hl,tr_first_block
        sub (hl)
        ld hl,tr_blocks
        cp (hl)
        jr c,tr_show_bad
        ld hl,TURBO_BLOCK_MAP - 1
        ld a,-1
tr_find_missing:
        inc hl
        inc a
        ld b,(hl)
        dec b
        jr z,tr_find_missing    ; held: 1
tr_show_bad:
        ld hl,tr_first_block
        add a,(hl)              ; the block's number on the tape
        push af
        ld hl,0103h
        call POSIT
        ld hl,tr_block_text
        call tr_print
        pop af
        ld b,'0' - 1
tr_hundreds:
        inc b
        sub 100
        jr nc,tr_hundreds
        add a,100
        ld c,a
        ld a,b
        call CHPUT
        ld a,c
        ld b,'0' - 1
tr_tens:
        inc b
        sub 10
        jr nc,tr_tens
        add a,'0' + 10
        ld c,a
        ld a,b
        call CHPUT
        ld a,c
        call CHPUT
        ld hl,tr_failed_text
        call tr_print
        jp tr_hunt

; Prints the zero-ended text at HL where the cursor stands.
tr_print:
        ld a,(hl)
        or a
        ret z
        call CHPUT
        inc hl
        jr tr_print

; Every block is in: the motor stops, the stream is unpacked, and the
; program starts by its kind, with interrupts on and the stack as BLOAD
; left it, so a RET of the program returns to BASIC.
tr_finish:
        ld a,PPI_MOTOR_OFF
        out (PPI_CONTROL),a
        ld a,(tr_flags)
        and TURBO_FLAG_COMPRESSED
        jr z,tr_unpacked
        ld hl,(tr_stream)
        ld de,(tr_destination)
        call turbo_unpack
tr_unpacked:
        ld hl,(tr_exec)
        ld a,(tr_more_files)
        or a
        jr nz,tr_chain_next
        ld a,(tr_kind)
        cp TURBO_KIND_BAS
        jr z,tr_basic
        ei
        jp (hl)
; A BASIC program stands at TXTTAB; its variables begin right behind it, as
; CLOAD leaves them, and RUN is typed for BASIC to read on its return.
tr_basic:
        ld (VARTAB),hl
        ld (ARYTAB),hl
        ld (STREND),hl
        ld hl,tr_run_keys
        ld de,KEYBUF
        ld (GETPNT),de
        ld bc,tr_run_keys_end - tr_run_keys
        ldir
        ld (PUTPNT),de
        ei
        ret

; A file of a chain with more to come: started like BLOAD ",r" starts it,
; and when it returns the next record becomes the parameters, the motor
; runs again and the reader listens for that file's blocks.
tr_chain_next:
        ei
        call tr_jump_hl
        di
        ld hl,tr_more_files
        dec (hl)
        ld a,(tr_first_block)
        ld hl,tr_blocks
        add a,(hl)
        ld (tr_first_block),a
        ld hl,TURBO_CHAIN_TABLE
        ld de,tr_flags
        ld bc,3
        ldir
        ld de,tr_stream
        ld c,6
        ldir
        ld de,TURBO_CHAIN_TABLE ; the records that are left move up
        ld bc,TURBO_CHAIN_RECORD_LENGTH * (TURBO_CHAIN_MAX_RECORDS - 1)
        ldir
        ld a,PSG_PORT_A
        out (PSG_ADDRESS),a
        jp tr_next_file
tr_jump_hl:
        jp (hl)

tr_run_keys:
        db "RUN", LDR_ENTER
tr_run_keys_end:
tr_block_text:
        db "Block ", 0
tr_failed_text:
        db " failed: rewind a little", 13, 10, "and press PLAY again.", 0

        INCLUDE "rom_slots.inc"
        INCLUDE "turbo_unpack.inc"

tr_code_end:
        IF tr_code_end - TURBO_RESIDENT GT TURBO_RESIDENT_LENGTH
        .ERROR "the resident reader is longer than its length"
        ENDIF
        ds TURBO_RESIDENT_LENGTH - (tr_code_end - TURBO_RESIDENT)

; Variables, behind the image: not on tape.
tr_held         equ TURBO_RESIDENT + TURBO_RESIDENT_LENGTH
tr_variables_end equ TURBO_CHAIN_TABLE + TURBO_CHAIN_RECORD_LENGTH * TURBO_CHAIN_MAX_RECORDS
        IF tr_variables_end GT TURBO_RESIDENT_AREA_END
        .ERROR "the resident reader runs into the work area"
        ENDIF
