# Runs openMSX headless and as fast as it goes while the reader cartridge
# reads the tape, then writes what the reader left in RAM to the file named
# by TONELUX_DUMP and ends. The reader marks its record done with 0xA5 at
# 0xC000 once the tape has been silent for a while; a tape that never ends
# is cut off after ten emulated minutes.
set renderer none
set throttle off
set mute on
proc tonelux_dump {} {
    if {[peek 0xC000] == 0xA5} {
        set f [open $::env(TONELUX_DUMP) w]
        fconfigure $f -translation binary
        puts -nonewline $f [debug read_block memory 0xC000 0x2F00]
        close $f
        exit
    }
    after time 0.5 tonelux_dump
}
after time 0.5 tonelux_dump
after time 600 exit
