; The sample harbour's own script: the tower at the harbour's mouth plays by itself, and the
; level's main thread shows the harbour around it through the level's cine cameras, one stop at a
; time, before it hands the view back to the tower:
;   the sea and the pool: the level's sea rolls under a tug and a floating crate; the pool's surface
;     ripples and lifts a crate in it; wind blows over the quay (a wind volume and the global
;     wind), a curtain hangs in it and grass grows beside it;
;   the glass: a hammer thrown by the script breaks a pane, its pieces fall to the quay;
;   the lamps: a bulb flickers; the player's pointer flips the switch, which turns the lamps on and
;     starts the crane's actuator; the bulb then goes out;
;   the yard: the actuator carries a crate, a pivot turns a boom, a conveyor carries a crate and
;     the car, a spinner turns a fan, a lift rides its path, a door swings on its hinge, a barrier
;     stops a crate, a test stack of boxes settles, a physics ball rolls;
;   the quayside: a scrolling sign, a light shaft with its flare, fog, an effect emitter's glow,
;     props, clouds, a model emitter's fish and a flag carried on an animated tag model;
; each stop says so in the log, and so does each event the level's actors raise.
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .string started "SampleWorld: play starts"
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
    .func playStarts "void SampleWorld_playStarts(@VelbinTower)"
        cstr [16]
        movs [16], @started
        call #print, zero, #16
        ret
