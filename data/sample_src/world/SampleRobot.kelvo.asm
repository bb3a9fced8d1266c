; The robot boss level's own script: the tower, its platforms and the robot play by themselves, so
; the level's main thread only waits, one idle a frame. Each of the three switches calls these
; functions when it is flipped, and each says so in the log, where a scripted run of the level
; reads it.
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .string on "SampleRobot: a switch is on"
    .string off "SampleRobot: a switch is off"
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, zero, zero
    .func switchOn "void SampleRobot_switchOn(@VelbinSwitch)"
        cstr [16]
        movs [16], @on
        call #print, zero, #16
        ret
    .func switchOff "void SampleRobot_switchOff(@VelbinSwitch)"
        cstr [16]
        movs [16], @off
        call #print, zero, #16
        ret
