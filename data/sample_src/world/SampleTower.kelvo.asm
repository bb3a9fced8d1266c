; The sample tower level's own script: the tower and its platforms play by themselves, so the
; level's main thread only idles, one idle a frame, and says once in the log when the player has
; lost (statistic 37 of player 0 set), where a scripted run of the level reads it. The tower calls
; the functions its level properties name when play starts and when the level is won; each says
; so in the log too; the win, which the last shape's landing on the terminal brings, also raises
; the platform's dust and sparks there.
    .extern N idle "void idle()"
    .extern N cache "void cacheEffect(string)"
    .extern N start "int startEffect(string,vector,vector)"
    .extern N print "void debugPrint(String)"
    .extern N stat "int kelvoGetStat(int,int)"
    .string started "SampleTower: play starts"
    .string won "SampleTower: the tower is won"
    .string lost "SampleTower: the tower is lost"
    .string landing "EnvGrassPlatformHit"
    .func main "void main()"
    playing:
        call #idle
        mov [20], #37
        mov [24], zero
        call #stat, zero, #16
        jeqi playing, [16], zero
        cstr [16]
        movs [16], @lost
        call #print, zero, #16
    over:
        call #idle
        jeqi over, zero, zero
    .func playStarts "void SampleTower_playStarts(@VelbinTower)"
        cstr [16]
        movs [16], @started
        call #print, zero, #16
        ret
    .func levelWon "void SampleTower_won(@VelbinTower)"
        cstr [16]
        movs [16], @won
        call #print, zero, #16
        movs [16], @landing
        call #cache, zero, #16
        ; on the terminal, the third platform (0, -16, 0), facing the camera's way
        cstr [36]
        movs [36], @landing
        mov [40], zero
        mov [44], #f:-15.5
        mov [48], zero
        mov [52], zero
        mov [56], zero
        mov [60], zero
        call #start, zero, #32
        ret
