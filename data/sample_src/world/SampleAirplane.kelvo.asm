; The level's own script: the game type runs the course by itself, so the level's main
; thread only waits, one idle a frame, for as long as the level runs.
    .extern N idle "void idle()"
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
