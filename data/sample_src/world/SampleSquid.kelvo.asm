; The squid boss level's own script: the tower, its platforms and the squid play by themselves
; (the squid turns its head platform on its own timer), so the level's main thread only waits,
; one idle a frame, for as long as the level runs.
    .extern N idle "void idle()"
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
