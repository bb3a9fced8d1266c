; The wreck tower's own script. The tower plays by itself beside a wreck's deck whose cargo hangs
; asleep above it: once play starts the script finds and wakes each piece, and a chest, barrels, rocks, a
; buoy and a pipe come down onto the deck, its ramp, the sea floor and each other. The script
; says in the log when play starts, when the cargo is let go, when the chest struck on its way down
; breaks open and throws its lid, where each piece came to rest, and when the tower is won.
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .extern N find "@CActor findActorByName(string)"
    .extern N getPos "Vector CActorBase::getPos{@CActorBase}()"
    .extern N wakeUp "void CPhysicsObjectBase::wakeUp{@CPhysicsObjectBase}()"
    .extern N dmgNew "void SDamageInfo::constructor{@SDamageInfo}()"
    .extern N hurt "void CActorBase::getHurt{@CActorBase}(@SDamageInfo)"
    .string started "SampleWreck: play starts"
    .string letGo "SampleWreck: the cargo is let go"
    .string struck "SampleWreck: the chest is struck"
    .string won "SampleWreck: the tower is won"
    .string chunk "SampleWreck: the chest throws its lid"
    .string broken "SampleWreck: the chest breaks"
    .string onBarrel "SampleWreck: the barrel rests on the deck"
    .string offBarrel "SampleWreck: the barrel lies on the sea floor"
    .string onRockA "SampleWreck: the first rock rests on the deck"
    .string offRockA "SampleWreck: the first rock lies on the sea floor"
    .string onRockB "SampleWreck: the second rock rests on the deck"
    .string offRockB "SampleWreck: the second rock lies on the sea floor"
    .string onBuoy "SampleWreck: the buoy rests on the deck"
    .string offBuoy "SampleWreck: the buoy lies on the sea floor"
    .string onPipe "SampleWreck: the pipe rests on the deck"
    .string offPipe "SampleWreck: the pipe lies on the sea floor"
    .string onKeg "SampleWreck: the keg rests on the deck"
    .string offKeg "SampleWreck: the keg lies on the sea floor"
    .string stacked "SampleWreck: the rocks lie one on the other"
    .string nChest "Chest"
    .string nBarrel "Barrel"
    .string nRockA "RockA"
    .string nRockB "RockB"
    .string nBuoy "Buoy"
    .string nPipe "Pipe"
    .string nKeg "Keg"
    .global playing 4
    .global dmg 512
    .global frames 4
    ; the cargo, in the order it is woken
    .global cargo 28
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, @playing, zero
        cstr [20]
        ; one find a frame: each is a search of the heap
        movs [20], @nChest
        call #find, zero, #16
        mov @cargo, [16]
        call #idle
        movs [20], @nBarrel
        call #find, zero, #16
        mov @cargo+4, [16]
        call #idle
        movs [20], @nRockA
        call #find, zero, #16
        mov @cargo+8, [16]
        call #idle
        movs [20], @nRockB
        call #find, zero, #16
        mov @cargo+12, [16]
        call #idle
        movs [20], @nBuoy
        call #find, zero, #16
        mov @cargo+16, [16]
        call #idle
        movs [20], @nPipe
        call #find, zero, #16
        mov @cargo+20, [16]
        call #idle
        movs [20], @nKeg
        call #find, zero, #16
        mov @cargo+24, [16]
        mov [100], @cargo
        call #wakeUp, zero, #100
        mov [100], @cargo+4
        call #wakeUp, zero, #100
        mov [100], @cargo+8
        call #wakeUp, zero, #100
        mov [100], @cargo+12
        call #wakeUp, zero, #100
        mov [100], @cargo+16
        call #wakeUp, zero, #100
        mov [100], @cargo+20
        call #wakeUp, zero, #100
        mov [100], @cargo+24
        call #wakeUp, zero, #100
        cstr [60]
        movs [60], @letGo
        call #print, zero, #60
        ; a second later, while the chest falls, a blow breaks it open
        mov @frames, #60
    fall:
        call #idle
        subi @frames, @frames, #1
        jnei fall, @frames, zero
        lea [100], @dmg
        call #dmgNew, zero, #100
        mov @dmg+8, #f:20
        mov [100], @cargo
        lea [104], @dmg
        call #hurt, zero, #100
        movs [60], @struck
        call #print, zero, #60
        ; five seconds on, where each piece came to rest: on the deck (or its ramp), or down on the
        ; sea floor below it
        mov [88], #f:-8
        mov @frames, #300
    settle:
        call #idle
        subi @frames, @frames, #1
        jnei settle, @frames, zero
        mov [28], @cargo+4
        call #getPos, zero, #16
        movs [60], @onBarrel
        jltf saidBarrel, [88], [20]
        movs [60], @offBarrel
    saidBarrel:
        call #print, zero, #60
        mov [28], @cargo+8
        call #getPos, zero, #16
        movs [60], @onRockA
        jltf saidRockA, [88], [20]
        movs [60], @offRockA
    saidRockA:
        call #print, zero, #60
        mov [28], @cargo+12
        call #getPos, zero, #16
        movs [60], @onRockB
        jltf saidRockB, [88], [20]
        movs [60], @offRockB
    saidRockB:
        call #print, zero, #60
        mov [28], @cargo+16
        call #getPos, zero, #16
        movs [60], @onBuoy
        jltf saidBuoy, [88], [20]
        movs [60], @offBuoy
    saidBuoy:
        call #print, zero, #60
        mov [28], @cargo+20
        call #getPos, zero, #16
        movs [60], @onPipe
        jltf saidPipe, [88], [20]
        movs [60], @offPipe
    saidPipe:
        call #print, zero, #60
        mov [28], @cargo+24
        call #getPos, zero, #16
        movs [60], @onKeg
        jltf saidKeg, [88], [20]
        movs [60], @offKeg
    saidKeg:
        call #print, zero, #60
        ; the second rock above the first
        mov [28], @cargo+8
        call #getPos, zero, #16
        mov [80], [20]
        mov [28], @cargo+12
        call #getPos, zero, #16
        subf [84], [20], [80]
        jltf over, [84], #f:0.8
        movs [60], @stacked
        call #print, zero, #60
    over:
        call #idle
        jeqi over, zero, zero
    .func playStarts "void SampleWreck_playStarts(@VelbinTower)"
        mov @playing, one
        cstr [16]
        movs [16], @started
        call #print, zero, #16
        ret
    .func levelWon "void SampleWreck_won(@VelbinTower)"
        cstr [16]
        movs [16], @won
        call #print, zero, #16
        ret
    .func chestChunk "void Chest_chunkCreated(@CPhysicsObject,@CPhysicsObject)"
        cstr [16]
        movs [16], @chunk
        call #print, zero, #16
        ret
    .func chestBreaks "void Chest_onBreak(@CPhysicsObject)"
        cstr [16]
        movs [16], @broken
        call #print, zero, #16
        ret
