# Runs openMSX headless with its CAS tool writing to the file named by
# TONELUX_CAS, while the writer cartridge sends its blocks through the
# BIOS; closes the image once the cartridge is done.
set renderer none
set throttle off
set mute on
cassave $::env(TONELUX_CAS)
proc tonelux_done {} {
    if {[peek 0xC000] == 0xA5} {
        caseject
        exit
    }
    after time 0.1 tonelux_done
}
after time 0.1 tonelux_done
after time 60 exit
