; TurboReader: the first part of a turbo tape, a standard binary file that
; BLOAD "cas:",r puts at LOADAD and starts. It carries the resident turbo
; reader (turbo_resident.asm, assembled for TURBO_RESIDENT) and moves it
; there, above BASIC's stack, where no byte of the turbo part can reach it,
; after it has drawn the loading screen (the BIOS needs interrupts for it,
; and the code is needed only once), then starts it, with a chain's records (TURBO_CHAIN_TABLE) that follow
; it on tape. The encoder patches the resident's parameters in this file
; (TURBO_RESIDENT_OFFSET plus the TURBO_..._OFFSET of each).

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
        LDR_LOADING_SCREEN turbo_reader_loading_text
        di
        ld hl,turbo_reader_resident
        ld de,TURBO_RESIDENT
        ld bc,TURBO_RESIDENT_LENGTH
        ldir
        ; A chain's records, behind this program on tape (whatever lies
        ; there when there are none is never read)
        ld hl,LOADAD + TURBO_READER_LENGTH
        ld de,TURBO_CHAIN_TABLE
        ld bc,TURBO_CHAIN_RECORD_LENGTH * TURBO_CHAIN_MAX_RECORDS
        ldir
        jp TURBO_RESIDENT + TURBO_ENTRY_OFFSET
        PUBLIC turbo_reader_resident

turbo_reader_loading_text:
        db "[Tonelux2] Turbo loading...", 0

        INCLUDE "print_message.inc"

        LDR_PAD_TO TURBO_READER_LENGTH
