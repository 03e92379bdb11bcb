; TurboReader: the first part of a turbo tape, a standard binary file that
; BLOAD "cas:",r puts at LOADAD and starts. It carries the resident turbo
; reader (turbo_resident.asm, assembled for TURBO_RESIDENT) and moves it
; there, above BASIC's stack, where no byte of the turbo part can reach it,
; then starts it. The encoder patches the resident's parameters in this
; file (TURBO_RESIDENT_OFFSET plus the TURBO_..._OFFSET of each).

        INCLUDE "msx.inc"
        INCLUDE "loader_layout.inc"
        INCLUDE "loader_defs.inc"

        org LOADAD

        jp turbo_reader_move
        LDR_AT TURBO_RESIDENT_OFFSET
turbo_reader_resident:
        INCBIN "turbo_resident.bin"
        LDR_AT TURBO_RESIDENT_OFFSET + TURBO_RESIDENT_LENGTH
turbo_reader_move:
        di
        ld hl,turbo_reader_resident
        ld de,TURBO_RESIDENT
        ld bc,TURBO_RESIDENT_LENGTH
        ldir
        jp TURBO_RESIDENT + TURBO_ENTRY_OFFSET
        PUBLIC turbo_reader_resident

        LDR_PAD_TO TURBO_READER_LENGTH
