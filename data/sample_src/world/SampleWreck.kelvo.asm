; The wreck tower's own script. The tower plays by itself beside a wreck's deck whose cargo hangs
; asleep above it: once play starts the script finds and wakes each piece, and chests and crates,
; barrels, rocks, buoys and pipes come down onto the deck, its ramp, the sea floor and each other,
; stacked so that each kind of shape lands on the others. The script says in the log when play
; starts, when the cargo is let go, when the chest struck on its way down breaks open and throws
; its lid, where each piece came to rest, and when the tower is won. Then it works the wreck's
; mast, a breaker of the set's meshes: struck until it breaks and throws its top, mended, and
; broken again, saying its health as it goes.
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .extern N find "@CActor findActorByName(string)"
    .extern N getPos "Vector CActorBase::getPos{@CActorBase}()"
    .extern N wakeUp "void CPhysicsObjectBase::wakeUp{@CPhysicsObjectBase}()"
    .extern N dmgNew "void SDamageInfo::constructor{@SDamageInfo}()"
    .extern N hurt "void CActorBase::getHurt{@CActorBase}(@SDamageInfo)"
    .extern N findBreaker "@CBreaker findBreakerByName(string)"
    .extern N bName "string CBreaker::getName{@CBreaker}()"
    .extern N bHurt "void CBreaker::kelvo_getHurt{@CBreaker}(@SDamageInfo)"
    .extern N bHealth "float CBreaker::getHealth{@CBreaker}()"
    .extern N bFix "void CBreaker::fixIt{@CBreaker}()"
    .extern N bSetDamage "void CBreaker::setCurrentDamage{@CBreaker}(float)"
    .extern N bEnable "void CBreaker::enable{@CBreaker}(bool)"
    .extern N bEnabled "bool CBreaker::isEnabled{@CBreaker}()"
    .extern N bDie "void CBreaker::die{@CBreaker}()"
    .string started "SampleWreck: play starts"
    .string letGo "SampleWreck: the cargo is let go"
    .string struck "SampleWreck: the chest is struck"
    .string won "SampleWreck: the tower is won"
    .string chunk "SampleWreck: the chest throws its lid"
    .string broken "SampleWreck: the chest breaks"
    .string stacked "SampleWreck: the rocks lie one on the other"
    .string nMast "Mast"
    .string mastFound "SampleWreck: the breaker found: "
    .string mastStruck "SampleWreck: the mast struck with "
    .string mastMended "SampleWreck: the mast mended"
    .string mastSet "SampleWreck: the mast's damage set to 10"
    .string mastShown "SampleWreck: the mast hidden, shown: "
    .string mastDies "SampleWreck: the mast broken at a stroke"
    .string mastHurts "SampleWreck: the mast is hurt"
    .string mastBreaks "SampleWreck: the mast breaks"
    .string health ", health "
    .string onBarrel "SampleWreck: the barrel rests on the deck"
    .string offBarrel "SampleWreck: the barrel lies on the sea floor"
    .string onKeg "SampleWreck: the keg rests on the deck"
    .string offKeg "SampleWreck: the keg lies on the sea floor"
    .string onBuoy "SampleWreck: the buoy rests on the deck"
    .string offBuoy "SampleWreck: the buoy lies on the sea floor"
    .string onRockA "SampleWreck: the first rock rests on the deck"
    .string offRockA "SampleWreck: the first rock lies on the sea floor"
    .string onRockB "SampleWreck: the second rock rests on the deck"
    .string offRockB "SampleWreck: the second rock lies on the sea floor"
    .string onFloat "SampleWreck: the float rests on the deck"
    .string offFloat "SampleWreck: the float lies on the sea floor"
    .string onCrate "SampleWreck: the crate rests on the deck"
    .string offCrate "SampleWreck: the crate lies on the sea floor"
    .string onPipe "SampleWreck: the pipe rests on the deck"
    .string offPipe "SampleWreck: the pipe lies on the sea floor"
    .string onSpar "SampleWreck: the spar rests on the deck"
    .string offSpar "SampleWreck: the spar lies on the sea floor"
    .string onBall "SampleWreck: the ball rests on the deck"
    .string offBall "SampleWreck: the ball lies on the sea floor"
    .string onRockC "SampleWreck: the third rock rests on the deck"
    .string offRockC "SampleWreck: the third rock lies on the sea floor"
    .string onRod "SampleWreck: the rod rests on the deck"
    .string offRod "SampleWreck: the rod lies on the sea floor"
    .string onBox "SampleWreck: the box rests on the deck"
    .string offBox "SampleWreck: the box lies on the sea floor"
    .string onCask "SampleWreck: the cask rests on the deck"
    .string offCask "SampleWreck: the cask lies on the sea floor"
    .string nChest "Chest"
    .string nBarrel "Barrel"
    .string nKeg "Keg"
    .string nBuoy "Buoy"
    .string nRockA "RockA"
    .string nRockB "RockB"
    .string nFloat "Float"
    .string nCrate "Crate"
    .string nPipe "Pipe"
    .string nSpar "Spar"
    .string nBall "Ball"
    .string nRockC "RockC"
    .string nRod "Rod"
    .string nBox "Box"
    .string nCask "Cask"
    .global playing 4
    .global dmg 512
    .global frames 4
    .global mast 4
    ; the four blows at the mast, their count down, and where its health's line goes on to
    .global blows 16
    .global strikes 4
    .global after 4
    ; the cargo, in the actor list's order (the chest first)
    .global cargo 60
    .func main "void main()"
    wait:
        call #idle
        jeqi wait, @playing, zero
        ; [140] walks the cargo, [144] its names: one find a frame, each a search of the heap
        cstr [20]
        lea [140], @cargo
        lea [144], @nChest
        mov @frames, #15
    findNext:
        movs [20], [[144]+0]
        call #find, zero, #16
        mov [[140]+0], [16]
        addi [140], [140], #4
        addi [144], [144], #4
        call #idle
        subi @frames, @frames, #1
        jnei findNext, @frames, zero
        lea [140], @cargo
        mov @frames, #15
    wakeNext:
        mov [100], [[140]+0]
        call #wakeUp, zero, #100
        addi [140], [140], #4
        subi @frames, @frames, #1
        jnei wakeNext, @frames, zero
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
        ; two and a half seconds on, where each piece but the chest came to rest: on the deck (or
        ; its ramp), or down on the sea floor below it; [144] walks the pairs of lines
        mov [88], #f:-8
        mov @frames, #150
    settle:
        call #idle
        subi @frames, @frames, #1
        jnei settle, @frames, zero
        lea [140], @cargo+4
        lea [144], @onBarrel
        mov @frames, #14
    sayNext:
        mov [28], [[140]+0]
        call #getPos, zero, #16
        movs [60], [[144]+0]
        jltf said, [88], [20]
        movs [60], [[144]+4]
    said:
        call #print, zero, #60
        addi [140], [140], #4
        addi [144], [144], #8
        subi @frames, @frames, #1
        jnei sayNext, @frames, zero
        ; the second rock above the first
        mov [28], @cargo+16
        call #getPos, zero, #16
        mov [80], [20]
        mov [28], @cargo+20
        call #getPos, zero, #16
        subf [84], [20], [80]
        jltf rocksSaid, [84], #f:0.8
        movs [60], @stacked
        call #print, zero, #60
    rocksSaid:
        ; the mast: found, struck four times (once too lightly to count) until it breaks, mended,
        ; damaged by hand, hidden and shown, and broken at a stroke
        cstr [204]
        movs [204], @nMast
        call #findBreaker, zero, #200
        mov @mast, [200]
        cstr [208]
        mov [212], @mast
        call #bName, zero, #208
        movs [60], @mastFound
        cat [60], [60], [208]
        call #print, zero, #60
        cstr [64]
        cstr [120]
        mov @blows, #f:8
        mov @blows+4, #f:1
        mov @blows+8, #f:12
        mov @blows+12, #f:15
        lea [148], @blows
        mov @strikes, #4
    strikeNext:
        lea [100], @dmg
        call #dmgNew, zero, #100
        mov @dmg+8, [[148]+0]
        mov [100], @mast
        lea [104], @dmg
        call #bHurt, zero, #100
        mov @frames, #20
    strikeWait:
        call #idle
        subi @frames, @frames, #1
        jnei strikeWait, @frames, zero
        movs [60], @mastStruck
        ftos [64], @dmg+8
        cat [60], [60], [64]
        mov @after, #0
        jeqi sayHealth, zero, zero
    struckSaid:
        addi [148], [148], #4
        subi @strikes, @strikes, #1
        jnei strikeNext, @strikes, zero
        mov [16], @mast
        call #bFix, zero, #16
        movs [60], @mastMended
        mov @after, #1
        jeqi sayHealth, zero, zero
    mendedSaid:
        mov [16], @mast
        mov [20], #f:10
        call #bSetDamage, zero, #16
        movs [60], @mastSet
        mov @after, #2
        jeqi sayHealth, zero, zero
    setSaid:
        mov [16], @mast
        mov [20], zero
        call #bEnable, zero, #16
        mov [20], @mast
        call #bEnabled, zero, #16
        movs [60], @mastShown
        btos [64], [16]
        cat [60], [60], [64]
        call #print, zero, #60
        mov [16], @mast
        mov [20], one
        call #bEnable, zero, #16
        mov [16], @mast
        call #bDie, zero, #16
        movs [60], @mastDies
        mov @after, #3
    ; the line at [60] with the mast's health after it, then on to where @after says
    sayHealth:
        mov [104], @mast
        call #bHealth, zero, #100
        movs [120], @health
        ftos [124], [100]
        cat [120], [120], [124]
        cat [60], [60], [120]
        call #print, zero, #60
        jeqi struckSaid, @after, #0
        jeqi mendedSaid, @after, #1
        jeqi setSaid, @after, #2
    over:
        call #idle
        jeqi over, zero, zero
    .func mastHurt "void Mast_onGetHurt(@CBreaker,@SDamageInfo)"
        cstr [16]
        movs [16], @mastHurts
        call #print, zero, #16
        ret
    .func mastBroken "void Mast_onBroken(@CBreaker)"
        cstr [16]
        movs [16], @mastBreaks
        call #print, zero, #16
        ret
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
