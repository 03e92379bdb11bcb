# The openMSX turbo tests: once the boot cartridge (turbo_boot.asm) is
# ready, puts the first part of the turbo tape (TONELUX_READER: the reader
# as BLOAD would leave it) at 9000h and lets the cartridge start it, while
# the cassette player plays the whole WAV under the MSX's motor control.
# (See tonelux_replay for a second tape.) When the loaded program has marked its start (0A5h at 0EF00h) or the
# reader has returned (0A5h at 0EF11h), writes the 64 KB the CPU sees to
# TONELUX_DUMP and ends; a tape that never gets there is cut off after
# five emulated minutes.
set renderer none
set throttle off
set mute on
proc tonelux_put_reader {} {
    if {[peek 0xEF12] == 0xC3} {
        set f [open $::env(TONELUX_READER) r]
        fconfigure $f -translation binary
        set reader [read $f]
        close $f
        debug write_block memory 0x9000 $reader
        poke 0xEF10 0x5A
        after time 0.5 tonelux_wait_start
    } else {
        after time 0.2 tonelux_put_reader
    }
}
proc tonelux_wait_start {} {
    if {[peek 0xEF00] == 0xA5 || [peek 0xEF11] == 0xA5} {
        set f [open $::env(TONELUX_DUMP) w]
        fconfigure $f -translation binary
        puts -nonewline $f [debug read_block memory 0 0x10000]
        close $f
        exit
    }
    after time 0.5 tonelux_wait_start
}
# A replay: at TONELUX_REPLAY_AT emulated seconds the screen's 960
# characters go to TONELUX_SCREEN and the tape TONELUX_REPLAY goes in, as
# a user who rewound would play it again.
proc tonelux_replay {} {
    set f [open $::env(TONELUX_SCREEN) w]
    fconfigure $f -translation binary
    puts -nonewline $f [debug read_block VRAM 0 960]
    close $f
    cassetteplayer insert $::env(TONELUX_REPLAY)
}
if {[info exists ::env(TONELUX_REPLAY)]} {
    after time $::env(TONELUX_REPLAY_AT) tonelux_replay
}
after time 0.2 tonelux_put_reader
after time 300 exit
