; The sample reef's own script. The tower and its platforms play by themselves; the level's main
; thread idles one idle a frame and tells the log each time a creature is knocked off the tower
; (statistic 23) and each time a shape is lost (statistic 8), where a scripted run reads it.
; When play starts a watcher creature is set down by the rock beside the terminal: it never
; raids. A raider leaves the reef's spawn point then, and each time a stack lands on the
; terminal while no raider is out: at the first waypoint it cheers over the stack of that
; waypoint's slot and takes its top shape, and any other top shape the terminal has; at the
; second it throws what it carries down to the seabed and is gone.
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .extern N stat "int kelvoGetStat(int,int)"
    .extern N spawnP "@CActor VelbinPibbetSpawn::kelvoSpawnPibbet{@VelbinPibbetSpawn}(float,string,float)"
    .extern N spawnCalm "@CActor VelbinPibbetSpawn::kelvoSpawnPibbetWithoutAttack{@VelbinPibbetSpawn}(float,string,float)"
    .extern N anyShapes "bool VelbinPibbetSpawn::kelvoAreShapesAvailable{@VelbinPibbetSpawn}()"
    .extern N animP "void VelbinPibbet::kelvoSetPibbetAnimation{@VelbinPibbet}(string,float,float)"
    .extern N speedP "void VelbinPibbet::kelvoSetSpeed{@VelbinPibbet}(float)"
    .extern N foreverP "void VelbinPibbet::kelvoStopPibbetForever{@VelbinPibbet}()"
    .extern N stealN "void VelbinPibbet::kelvoStopPibbetNSetAnimationNPopOffShape{@VelbinPibbet}(int,float,string,float,float)"
    .extern N stealAny "bool VelbinPibbet::kelvoPopOffAnyShape{@VelbinPibbet}(float,string,float,float)"
    .extern N throwS "bool VelbinPibbet::kelvoThrowShape{@VelbinPibbet}(@CWayPoint)"
    .extern N aliveP "bool VelbinPibbet::kelvoIsPibbetAlive{@VelbinPibbet}()"
    .extern N killP "void VelbinPibbet::kelvoKillPibbet{@VelbinPibbet}()"
    .extern N find "@CActor findActorByName(string)"
    .global knocked 4
    .global lost 4
    .global raiderOut 4
    .global aReef 4
    .global aRock 4
    .global aThrow 4
    .string started "SamplePibbets: play starts"
    .string won "SamplePibbets: the tower is won"
    .string watching "SamplePibbets: a watcher sits down by the rock"
    .string leaves "SamplePibbets: a raider leaves the reef"
    .string atShapes "SamplePibbets: a raider reaches the terminal"
    .string tookOne "SamplePibbets: the raider takes a shape"
    .string threw "SamplePibbets: the raider throws its shapes away"
    .string emptyHanded "SamplePibbets: the raider comes back empty-handed"
    .string knockedOff "SamplePibbets: a creature is knocked off the tower"
    .string shapeLost "SamplePibbets: a shape is lost"
    .string walk "PibbetWalk"
    .string cheer "PibbetCheer"
    .string rest "PibbetIdle"
    .string nReef "ReefSpawn"
    .string nRock "RockSpawn"
    .string nThrow "ReefThrow"
    .func main "void main()"
        cstr [48]
        ; the reef's spawn points and where raiders throw, found before play starts
        cstr [80]
        movs [80], @nReef
        call #find, zero, #76
        mov @aReef, [76]
        movs [80], @nRock
        call #find, zero, #76
        mov @aRock, [76]
        movs [80], @nThrow
        call #find, zero, #76
        mov @aThrow, [76]
    frame:
        call #idle
    knocks:
        mov [20], #23
        mov [24], zero
        call #stat, zero, #16
        jlei losses, [16], @knocked
        addi @knocked, @knocked, one
        movs [48], @knockedOff
        call #print, zero, #48
        jeqi knocks, zero, zero
    losses:
        mov [20], #8
        mov [24], zero
        call #stat, zero, #16
        jlei frame, [16], @lost
        addi @lost, @lost, one
        movs [48], @shapeLost
        call #print, zero, #48
        jeqi losses, zero, zero
    .func playStarts "void SamplePibbets_playStarts(@VelbinTower)"
        cstr [16]
        movs [16], @started
        call #print, zero, #16
        ; the watcher: no path, no raid, and it stays put for good
        mov [36], @aRock
        mov [40], #f:0.0
        cstr [44]
        movs [44], @rest
        mov [48], #f:0.0
        call #spawnCalm, zero, #32
        mov [60], [32]
        call #foreverP, zero, #60
        movs [16], @watching
        call #print, zero, #16
        ; the first raider finds the terminal still empty
        mov @raiderOut, one
        mov [36], @aReef
        mov [40], #f:6.0
        movs [44], @walk
        mov [48], #f:0.0
        call #spawnP, zero, #32
        ret
    .func levelWon "void SamplePibbets_won(@VelbinTower)"
        cstr [16]
        movs [16], @won
        call #print, zero, #16
        ret
    .func landed "void VelbinPlatform3_stackLanded(@VelbinPlatform)"
        jnei none, @raiderOut, zero
        mov @raiderOut, one
        ; a raider at walking pace, no pause before it sets off
        mov [36], @aReef
        mov [40], #f:6.0
        cstr [44]
        movs [44], @walk
        mov [48], #f:0.0
        call #spawnP, zero, #32
    none:
        ret
    .func spawned "void ReefSpawn_spawned(@VelbinPibbetSpawn,@VelbinPibbet)"
        cstr [16]
        movs [16], @leaves
        call #print, zero, #16
        ; it hurries once it is out, its stride eased into the quicker pace
        mov [24], [-4]
        mov [28], #f:14.0
        call #speedP, zero, #24
        mov [32], [-4]
        cstr [36]
        movs [36], @walk
        mov [40], #f:0.0
        mov [44], #f:0.5
        call #animP, zero, #32
        ret
    .func waypoint1 "void ReefSpawn_waypoint1(@VelbinPibbetSpawn,@VelbinPibbet)"
        cstr [80]
        movs [80], @atShapes
        call #print, zero, #80
        ; half a second's cheer over the shape it lifts off the stack of waypoint 1's slot
        mov [16], [-4]
        mov [20], #1
        mov [24], #f:0.5
        cstr [28]
        movs [28], @cheer
        mov [32], #f:0.0
        mov [36], #f:1.0
        call #stealN, zero, #16
        ; and any other top shape the terminal has
        mov [44], [-8]
        call #anyShapes, zero, #40
        jeqb done, [40], zero
        mov [52], [-4]
        mov [56], #f:0.5
        cstr [60]
        movs [60], @cheer
        mov [64], #f:0.0
        mov [68], #f:1.0
        call #stealAny, zero, #48
        jeqb done, [48], zero
        movs [80], @tookOne
        call #print, zero, #80
    done:
        ret
    .func waypoint2 "void ReefSpawn_waypoint2(@VelbinPibbetSpawn,@VelbinPibbet)"
        cstr [80]
        movs [80], @emptyHanded
        mov [20], [-4]
        call #aliveP, zero, #16
        jeqb told, [16], zero
        mov [28], [-4]
        mov [32], @aThrow
        call #throwS, zero, #24
        jeqb told, [24], zero
        movs [80], @threw
    told:
        call #print, zero, #80
        mov [40], [-4]
        call #killP, zero, #40
        mov @raiderOut, zero
        ret
