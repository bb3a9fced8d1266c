; The sample co-op tower's own script: the tower and its platforms play by themselves, so the
; level's main thread only idles, one idle a frame. The tower calls the functions its level
; properties name when play starts and when the level is won; each says so in the log.
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .string started "SampleCoop: play starts"
    .string won "SampleCoop: the tower is won"
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
    .func playStarts "void SampleCoop_playStarts(@VelbinTower)"
        cstr [16]
        movs [16], @started
        call #print, zero, #16
        ret
    .func levelWon "void SampleCoop_won(@VelbinTower)"
        cstr [16]
        movs [16], @won
        call #print, zero, #16
        ret
