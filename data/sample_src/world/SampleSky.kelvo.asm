; The sample sky dive's own script: the game type runs the course by itself. Beside the course
; the script lights two bombs' fuses as the level starts, and once play is under way sets off a
; blast ahead of the falling player every three quarters of a second, at one side of the course
; and then the other, for as long as the level runs (one idle a frame).
    .extern N idle "void idle()"
    .extern N cache "void cacheEffect(string)"
    .extern N start "int startEffect(string,vector,vector)"
    .string bomb "SkyBombFuse"
    .string blast "SkyBigExplosion"
    .func main "void main()"
        cstr [16]
        movs [16], @bomb
        call #cache, zero, #16
        movs [16], @blast
        call #cache, zero, #16
        ; the bombs, beside the second and third rings
        cstr [36]
        movs [36], @bomb
        mov [40], #f:5.5
        mov [44], #f:-52.0
        mov [48], #f:1.0
        mov [52], zero
        mov [56], zero
        mov [60], zero
        call #start, zero, #32
        mov [40], #f:-5.0
        mov [44], #f:-76.0
        mov [48], #f:-1.0
        call #start, zero, #32
        ; [24] counts the frames to the next blast, [28] is its side (+1 or -1)
        mov [24], #150
        mov [28], #f:1.0
    wait:
        call #idle
        subi [24], [24], #1
        jlti wait, zero, [24]
        mov [24], #45
        movs [36], @blast
        mulf [40], [28], #f:3.5
        mov [44], #f:-60.0
        mov [48], #f:0.0
        call #start, zero, #32
        mulf [28], [28], #f:-1.0
        jeqi wait, zero, zero
