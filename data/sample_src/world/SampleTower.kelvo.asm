; The sample tower level's own script: the tower and its platforms play by themselves, so the
; level's main thread only waits, one idle a frame, for as long as the level runs.
    .extern N idle "void idle()"
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
