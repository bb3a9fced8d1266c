; The ape boss level's own script: the tower, its platforms and the ape play by
; themselves, so the level's main thread only waits, one idle a frame. The tower calls the
; function its level properties name when play starts, which says so in the log, where a
; scripted run of the level reads it (the ape wins the level through the tower's alternate win,
; which calls no script).
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .string started "SampleApe: play starts"
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
    .func playStarts "void SampleApe_playStarts(@VelbinTower)"
        cstr [16]
        movs [16], @started
        call #print, zero, #16
        ret
