; The ape boss level's own script: the tower, its platforms and the ape play by
; themselves, so the level's main thread only waits, one idle a frame. The tower calls the
; functions its level properties name when play starts and when the level is won; each says so
; in the log, where a scripted run of the level reads it.
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .string started "SampleApe: play starts"
    .string won "SampleApe: the tower is won"
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
    .func playStarts "void SampleApe_playStarts(@VelbinTower)"
        cstr [16]
        movs [16], @started
        call #print, zero, #16
        ret
    .func levelWon "void SampleApe_won(@VelbinTower)"
        cstr [16]
        movs [16], @won
        call #print, zero, #16
        ret
