; The butterfly tower's own script. The tower and its platforms play by themselves; the script
; says in the log when play starts, when the tower is won (and how many stacks the butterflies
; lifted back by then), when the platform in play is about to open its trapdoors, when the view
; is about to go back to the chute, and when a stack lands on the butterflies' two platforms or on
; the terminal.
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .extern N stat "int kelvoGetStat(int,int)"
    .string started "SampleRules: play starts"
    .string won "SampleRules: the tower is won"
    .string liftedTwo "SampleRules: the butterflies lifted two stacks back"
    .string liftedOther "SampleRules: the butterflies lifted another number of stacks back"
    .string aboutToDropLine "SampleRules: the trapdoors are about to open"
    .string aboutToReturnLine "SampleRules: back to the chute"
    .string stopLands "SampleRules: a stack lands where the butterflies stop"
    .string startLands "SampleRules: a stack lands where the butterflies start"
    .string terminalLands "SampleRules: a stack lands on the terminal"
    .string twirlStartLands "SampleRules: a stack lands where the twirls start"
    .string twirlEndLands "SampleRules: a twirled stack lands"
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
    .func playStarts "void SampleRules_playStarts(@VelbinTower)"
        cstr [16]
        movs [16], @started
        call #print, zero, #16
        ret
    .func levelWon "void SampleRules_won(@VelbinTower)"
        cstr [16]
        movs [16], @won
        call #print, zero, #16
        ; statistic 16 of player 0: rising stacks that landed where the butterflies stop
        mov [20], #16
        mov [24], zero
        call #stat, zero, #16
        jeqi two, [16], #2
        cstr [16]
        movs [16], @liftedOther
        call #print, zero, #16
        ret
    two:
        cstr [16]
        movs [16], @liftedTwo
        call #print, zero, #16
        ret
    .func platAboutToDrop "void SampleRules_aboutToDrop(int)"
        cstr [16]
        movs [16], @aboutToDropLine
        call #print, zero, #16
        ret
    .func aboutToReturn "void SampleRules_aboutToReturn(@VelbinTower)"
        cstr [16]
        movs [16], @aboutToReturnLine
        call #print, zero, #16
        ret
    .func stopLanding "void SampleRules_stopLanding(@VelbinPlatform)"
        cstr [16]
        movs [16], @stopLands
        call #print, zero, #16
        ret
    .func startLanding "void SampleRules_startLanding(@VelbinPlatform)"
        cstr [16]
        movs [16], @startLands
        call #print, zero, #16
        ret
    .func terminalLanding "void SampleRules_terminalLanding(@VelbinPlatform)"
        cstr [16]
        movs [16], @terminalLands
        call #print, zero, #16
        ret
    .func twirlStartLanding "void SampleRules_twirlStartLanding(@VelbinPlatform)"
        cstr [16]
        movs [16], @twirlStartLands
        call #print, zero, #16
        ret
    .func twirlEndLanding "void SampleRules_twirlEndLanding(@VelbinPlatform)"
        cstr [16]
        movs [16], @twirlEndLands
        call #print, zero, #16
        ret
