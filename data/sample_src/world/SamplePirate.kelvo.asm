; The sample pirate joust's own script: the game type rows the ship by the players' buttons and
; the camera follows it, so the level's main thread only waits, one idle a frame.
    .extern N idle "void idle()"
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
