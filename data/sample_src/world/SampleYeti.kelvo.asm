; The yeti boss level's own script: the tower, its platforms and the yeti play by themselves, so
; the level's main thread only waits, one idle a frame.
    .extern N idle "void idle()"
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
