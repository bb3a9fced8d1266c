; The gadget tower's own script. The tower, its platforms, the coral cannon and the kelp guard play
; by themselves; the script says in the log when play starts and when the tower is won, and the
; first stack to land on the clamshell platform has the cannon fire its coral ball at it, once.
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .extern N find "@CActor findActorByName(string)"
    .extern N fireAt "void VelbinBlockingVolumeShooter::FireAtPlatform{@VelbinBlockingVolumeShooter}(@VelbinPlatform)"
    .string started "SampleGadgets: play starts"
    .string won "SampleGadgets: the tower is won"
    .string fires "SampleGadgets: the cannon fires at the clamshell"
    .string springboardLands "SampleGadgets: a stack lands on the springboard"
    .string flipperLands "SampleGadgets: a stack lands on the flipper"
    .string shooterLands "SampleGadgets: a stack lands on the shooter"
    .string terminalLands "SampleGadgets: a stack lands on the terminal"
    .string clamshellLands "SampleGadgets: a stack lands on the clamshell"
    .string cannonName "CoralCannon"
    .global cannon 4
    .global fired 4
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
    .func playStarts "void SampleGadgets_playStarts(@VelbinTower)"
        cstr [20]
        movs [20], @cannonName
        call #find, zero, #16
        mov @cannon, [16]
        cstr [16]
        movs [16], @started
        call #print, zero, #16
        ret
    .func levelWon "void SampleGadgets_won(@VelbinTower)"
        cstr [16]
        movs [16], @won
        call #print, zero, #16
        ret
    .func springboardLanding "void SampleGadgets_springboardLanding(@VelbinPlatform)"
        cstr [16]
        movs [16], @springboardLands
        call #print, zero, #16
        ret
    .func flipperLanding "void SampleGadgets_flipperLanding(@VelbinPlatform)"
        cstr [16]
        movs [16], @flipperLands
        call #print, zero, #16
        ret
    .func shooterLanding "void SampleGadgets_shooterLanding(@VelbinPlatform)"
        cstr [16]
        movs [16], @shooterLands
        call #print, zero, #16
        ret
    .func terminalLanding "void SampleGadgets_terminalLanding(@VelbinPlatform)"
        cstr [16]
        movs [16], @terminalLands
        call #print, zero, #16
        ret
    .func clamshellLanding "void SampleGadgets_clamshellLanding(@VelbinPlatform)"
        cstr [24]
        movs [24], @clamshellLands
        call #print, zero, #24
        jnei done, @fired, zero
        mov @fired, one
        mov [16], @cannon
        mov [20], [-4]
        call #fireAt, zero, #16
        cstr [24]
        movs [24], @fires
        call #print, zero, #24
    done:
        ret
