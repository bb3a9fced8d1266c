; The sample tower level's own script: the tower and its platforms play by themselves, so the
; level's main thread only idles, one idle a frame, and says once in the log when the player has
; lost (statistic 37 of player 0 set), where a scripted run of the level reads it. The tower calls
; the functions its level properties name when play starts and when the level is won; each says
; so in the log too.
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .extern N stat "int kelvoGetStat(int,int)"
    .string started "SampleTower: play starts"
    .string won "SampleTower: the tower is won"
    .string lost "SampleTower: the tower is lost"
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
        ret
