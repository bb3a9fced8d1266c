; The meadow level's own script: the tower and its platforms play by themselves, so the level's
; main thread only idles, one idle a frame. When play starts the meadow's movie is queued: the game
; plays it full screen at the end of that frame, then play goes on where it was.
    .extern N idle "void idle()"
    .extern N queue "void queueVideo(string)"
    .extern N print "void debugPrint(String)"
    .string started "SampleMeadow: play starts, the meadow's movie queued"
    .string movie "meadow"
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
    .func playStarts "void SampleMeadow_playStarts(@VelbinTower)"
        cstr [16]
        movs [16], @started
        call #print, zero, #16
        cstr [16]
        movs [16], @movie
        call #queue, zero, #16
        ret
