; The turbo decompressor alone, for its tests: the test puts the stream and
; the registers in place and calls turbo_unpack, which sits at 0100h.
        org 0100h
        include "turbo_unpack.inc"
        IF turbo_unpack_end - turbo_unpack > 200
        .ERROR "turbo_unpack is longer than 200 bytes"
        ENDIF
