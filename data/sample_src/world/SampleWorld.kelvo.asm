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
    .extern N find "@CActor findActorByName(string)"
    .extern N cut "void VelbinTower::jumpToCineCam{@VelbinTower}(@CActor)"
    .extern N lerp "void VelbinTower::lerpToCineCam{@VelbinTower}(@CActor,float,bool)"
    .extern N back "void VelbinTower::lerpToGameplayCam{@VelbinTower}(float,bool)"
    .extern N boxOn "void CBoxActor::activate{@CBoxActor}(bool)"
    .extern N boxVel "void CBoxActor::setVelocity{@CBoxActor}(Vector)"
    .extern N trigger "void VelbinLinearActuator::trigger{@VelbinLinearActuator}()"
    .extern N lamp "void VelbinLight::activate{@VelbinLight}(bool)"
    .extern N bulbOn "void CLiteBulb::activate{@CLiteBulb}(bool)"
    .extern N bulbFlicker "void CLiteBulb::activateFlicker{@CLiteBulb}(bool)"
    .extern N beltSpeed "void CConbelt::setSpeed{@CConbelt}(float)"
    .extern N spin "void CSpinner::enableSpin{@CSpinner}(bool)"
    .extern N liftUp "void CPlatform::moveToEnd{@CPlatform}()"
    .extern N liftDown "void CPlatform::moveToStart{@CPlatform}()"
    .extern N maxWind "void CCurtain::setMaxWind{@CCurtain}(vector)"
    .extern N minWind "void CCurtain::setMinWind{@CCurtain}(vector)"
    .extern N windHeading "void setGlobalWindHeading(float)"
    .extern N windMax "void setGlobalWindMagnitudeMax(float)"
    .extern N windMin "void setGlobalWindMagnitudeMin(float)"
    .extern N broken "bool CGlass::isBroken{@CGlass}()"
    .extern N emitStart "void CEmitter::start{@CEmitter}()"
    .extern N message "void CSign::setMessage{@CSign}(string)"
    .extern N push "void CPhysicsObject::addVelocity{@CPhysicsObject}(Vector,@Vector)"
    .extern N fishOff "void VelbinModelEmitter::deactivate{@VelbinModelEmitter}()"
    .extern N flagToggle "void VelbinAnimatedTagAttachments::toggleAnimating{@VelbinAnimatedTagAttachments}()"
    .extern N fadeOut "void CVolLite::fadeOut{@CVolLite}(float)"
    .extern N fogGone "void CVolFog::dissipateFog{@CVolFog}()"
    .extern N halfTurn "void VelbinPivot::kelvoHalfPivotTrigger{@VelbinPivot}()"
    .extern N ballTorque "void CPhysBallActor::setTorque{@CPhysBallActor}(float)"
    .extern N bubblesOn "void VelbinUnderwaterBubbleEmitter::activate{@VelbinUnderwaterBubbleEmitter}()"
    .extern N bubblesOff "void VelbinUnderwaterBubbleEmitter::deactivate{@VelbinUnderwaterBubbleEmitter}()"
    .extern N pivotTrigger "void VelbinPivot::kelvoTrigger{@VelbinPivot}()"
    .extern N pivotLink "bool VelbinPivot::linkTo{@VelbinPivot}(@CActor)"
    .extern N pivotUnlink "bool VelbinPivot::unlinkFrom{@VelbinPivot}(@CActor)"
    .extern N lineLink "bool VelbinLinearActuator::linkTo{@VelbinLinearActuator}(@CActor)"
    .extern N lineUnlink "bool VelbinLinearActuator::unlinkFrom{@VelbinLinearActuator}(@CActor)"
    .extern N lineStop "void VelbinLinearActuator::stop{@VelbinLinearActuator}()"
    .extern N lineReset "void VelbinLinearActuator::reset{@VelbinLinearActuator}()"
    .extern N lineGoto "void VelbinLinearActuator::gotoPositionAndDeactivate{@VelbinLinearActuator}(float)"
    .extern N attach "void CActorBase::attachToActor{@CActorBase}(@CActor)"
    .extern N tagsStop "void VelbinAnimatedTagAttachments::stopAnimating{@VelbinAnimatedTagAttachments}()"
    .extern N tagsStart "void VelbinAnimatedTagAttachments::startAnimating{@VelbinAnimatedTagAttachments}()"
    .extern N tagsReset "void VelbinAnimatedTagAttachments::resetAnimation{@VelbinAnimatedTagAttachments}()"
    .extern N breakTie "void CUniversalJointActor::breakJoint{@CUniversalJointActor}()"
    .extern N wakeUp "void CPhysicsObjectBase::wakeUp{@CPhysicsObjectBase}()"
    .extern N lock "void CPhysicsObjectBase::lockInPlace{@CPhysicsObjectBase}(bool)"
    .extern N anchorOn "void CBoxActor::enableAnchor{@CBoxActor}(bool)"
    .extern N boxAddVel "void CBoxActor::addVelocity{@CBoxActor}(Vector)"
    .extern N letGo "void CCurtain::letGo{@CCurtain}()"
    .extern N emitKill "void CEmitter::kill{@CEmitter}()"
    .extern N emitRelease "void CEmitter::release{@CEmitter}()"
    .extern N dmgNew "void SDamageInfo::constructor{@SDamageInfo}()"
    .extern N hurt "void CActorBase::getHurt{@CActorBase}(@SDamageInfo)"
    .string s_started "SampleWorld: play starts"
    .string s_sea "SampleWorld: the sea and the pool"
    .string s_glass "SampleWorld: the glass"
    .string s_thrown "SampleWorld: the hammer is thrown"
    .string s_broken "SampleWorld: the pane is broken"
    .string s_inPieces "SampleWorld: the pane lies in pieces"
    .string s_standing "SampleWorld: the pane still stands"
    .string s_lamps "SampleWorld: the lamps"
    .string s_switchOn "SampleWorld: the switch turns the lamps on"
    .string s_switchOff "SampleWorld: the switch turns the lamps off"
    .string s_bulbOut "SampleWorld: the bulb goes out"
    .string s_yard "SampleWorld: the yard"
    .string s_quayside "SampleWorld: the quayside"
    .string s_tower "SampleWorld: back to the tower"
    .string s_tugCycle "SampleWorld: the tug turns at the end of its line"
    .string s_craneCycle "SampleWorld: the crane turns at the end of its track"
    .string s_boom1 "SampleWorld: the boom passes a quarter turn"
    .string s_boom2 "SampleWorld: the boom passes three quarters"
    .string s_liftTop "SampleWorld: the lift is up"
    .string s_liftBottom "SampleWorld: the lift is down"
    .string s_crateDied "SampleWorld: the crane crate is gone"
    .string s_chunk "SampleWorld: the barrel loses its lid"
    .string s_camArrived "SampleWorld: the camera has arrived"
    .string s_windlass "SampleWorld: the windlass swings past half way"
    .string s_barrelBreaks "SampleWorld: the barrel breaks"
    .string s_linked "SampleWorld: the crane takes the hook"
    .string s_unlinked "SampleWorld: the crane lets the hook go"
    .string s_poolUp "SampleWorld: the pool rises"
    .string s_welcome "THE LAMPS ARE LIT - WELCOME TO THE HARBOUR  *  "
    .string nTug "Tug"
    .string nTugLine "TugLine"
    .string nSeaCrate "SeaCrate"
    .string nPoolCrate "PoolCrate"
    .string nAwning "Awning"
    .string nHarbourCam "HarbourCam"
    .string nPane "Pane"
    .string nHammer "Hammer"
    .string nGlassCam "GlassCam"
    .string nLampA "LampA"
    .string nLampB "LampB"
    .string nBulb "Bulb"
    .string nLampCam "LampCam"
    .string nCrane "Crane"
    .string nBelt "Belt"
    .string nCarBelt "CarBelt"
    .string nFan "Fan"
    .string nLift "Lift"
    .string nDoor "Door"
    .string nYardCam "YardCam"
    .string nSign "Sign"
    .string nShaft "Shaft"
    .string nFlash "Flash"
    .string nFishJumps "FishJumps"
    .string nFlagPole "FlagPole"
    .string nQuayCam "QuayCam"
    .string nBall "Ball"
    .string nBoom "Boom"
    .string nSeaFog "SeaFog"
    .string nPoolBubbles "PoolBubbles"
    .string nWindlass "Windlass"
    .string nWindlassPin "WindlassPin"
    .string nCraneHook "CraneHook"
    .string nBoomFlag "BoomFlag"
    .string nBarrel "Barrel"
    .string nBarrelTie "BarrelTie"
    .string nSwingBoard "SwingBoard"
    .string nLantern "Lantern"
    .string nSparks "Sparks"
    .string nBeacon "Beacon"
    .global dmg 512
    .global tower 4
    .global playing 4
    .global raisePool 4
    .global aTug 4
    .global aTugLine 4
    .global aSeaCrate 4
    .global aPoolCrate 4
    .global aAwning 4
    .global aHarbourCam 4
    .global aPane 4
    .global aHammer 4
    .global aGlassCam 4
    .global aLampA 4
    .global aLampB 4
    .global aBulb 4
    .global aLampCam 4
    .global aCrane 4
    .global aBelt 4
    .global aCarBelt 4
    .global aFan 4
    .global aLift 4
    .global aDoor 4
    .global aYardCam 4
    .global aSign 4
    .global aShaft 4
    .global aFlash 4
    .global aFishJumps 4
    .global aFlagPole 4
    .global aQuayCam 4
    .global aBall 4
    .global aBoom 4
    .global aSeaFog 4
    .global aPoolBubbles 4
    .global aWindlass 4
    .global aWindlassPin 4
    .global aCraneHook 4
    .global aBoomFlag 4
    .global aBarrel 4
    .global aBarrelTie 4
    .global aSwingBoard 4
    .global aLantern 4
    .global aSparks 4
    .global aBeacon 4
    .func main "void main()"
        cstr [20]
        cstr [60]
        cstr [140]
        ; the actors found while the prompts are up, one a frame: each find hands the actor to the
        ; script machine, a search of the heap
        movs [20], @nTug
        call #find, zero, #16
        mov @aTug, [16]
        call #idle
        movs [20], @nTugLine
        call #find, zero, #16
        mov @aTugLine, [16]
        call #idle
        movs [20], @nSeaCrate
        call #find, zero, #16
        mov @aSeaCrate, [16]
        call #idle
        movs [20], @nPoolCrate
        call #find, zero, #16
        mov @aPoolCrate, [16]
        call #idle
        movs [20], @nAwning
        call #find, zero, #16
        mov @aAwning, [16]
        call #idle
        movs [20], @nHarbourCam
        call #find, zero, #16
        mov @aHarbourCam, [16]
        call #idle
        movs [20], @nPane
        call #find, zero, #16
        mov @aPane, [16]
        call #idle
        movs [20], @nHammer
        call #find, zero, #16
        mov @aHammer, [16]
        call #idle
        movs [20], @nGlassCam
        call #find, zero, #16
        mov @aGlassCam, [16]
        call #idle
        movs [20], @nLampA
        call #find, zero, #16
        mov @aLampA, [16]
        call #idle
        movs [20], @nLampB
        call #find, zero, #16
        mov @aLampB, [16]
        call #idle
        movs [20], @nBulb
        call #find, zero, #16
        mov @aBulb, [16]
        call #idle
        movs [20], @nLampCam
        call #find, zero, #16
        mov @aLampCam, [16]
        call #idle
        movs [20], @nCrane
        call #find, zero, #16
        mov @aCrane, [16]
        call #idle
        movs [20], @nBelt
        call #find, zero, #16
        mov @aBelt, [16]
        call #idle
        movs [20], @nCarBelt
        call #find, zero, #16
        mov @aCarBelt, [16]
        call #idle
        movs [20], @nFan
        call #find, zero, #16
        mov @aFan, [16]
        call #idle
        movs [20], @nLift
        call #find, zero, #16
        mov @aLift, [16]
        call #idle
        movs [20], @nDoor
        call #find, zero, #16
        mov @aDoor, [16]
        call #idle
        movs [20], @nYardCam
        call #find, zero, #16
        mov @aYardCam, [16]
        call #idle
        movs [20], @nSign
        call #find, zero, #16
        mov @aSign, [16]
        call #idle
        movs [20], @nShaft
        call #find, zero, #16
        mov @aShaft, [16]
        call #idle
        movs [20], @nFlash
        call #find, zero, #16
        mov @aFlash, [16]
        call #idle
        movs [20], @nFishJumps
        call #find, zero, #16
        mov @aFishJumps, [16]
        call #idle
        movs [20], @nFlagPole
        call #find, zero, #16
        mov @aFlagPole, [16]
        call #idle
        movs [20], @nQuayCam
        call #find, zero, #16
        mov @aQuayCam, [16]
        call #idle
        movs [20], @nBall
        call #find, zero, #16
        mov @aBall, [16]
        call #idle
        movs [20], @nBoom
        call #find, zero, #16
        mov @aBoom, [16]
        call #idle
        movs [20], @nSeaFog
        call #find, zero, #16
        mov @aSeaFog, [16]
        call #idle
        movs [20], @nPoolBubbles
        call #find, zero, #16
        mov @aPoolBubbles, [16]
        call #idle
        movs [20], @nWindlass
        call #find, zero, #16
        mov @aWindlass, [16]
        call #idle
        movs [20], @nWindlassPin
        call #find, zero, #16
        mov @aWindlassPin, [16]
        call #idle
        movs [20], @nCraneHook
        call #find, zero, #16
        mov @aCraneHook, [16]
        call #idle
        movs [20], @nBoomFlag
        call #find, zero, #16
        mov @aBoomFlag, [16]
        call #idle
        movs [20], @nBarrel
        call #find, zero, #16
        mov @aBarrel, [16]
        call #idle
        movs [20], @nBarrelTie
        call #find, zero, #16
        mov @aBarrelTie, [16]
        call #idle
        movs [20], @nSwingBoard
        call #find, zero, #16
        mov @aSwingBoard, [16]
        call #idle
        movs [20], @nLantern
        call #find, zero, #16
        mov @aLantern, [16]
        call #idle
        movs [20], @nSparks
        call #find, zero, #16
        mov @aSparks, [16]
        call #idle
        movs [20], @nBeacon
        call #find, zero, #16
        mov @aBeacon, [16]
        call #idle
    waitForPlay:
        call #idle
        jeqi waitForPlay, @playing, zero
        ; the sea and the pool: the crates woken, the tug sailing its line, the wind over the quay
        mov [100], @aSeaCrate
        mov [104], one
        call #boxOn, zero, #100
        mov [100], @aPoolCrate
        mov [104], one
        call #boxOn, zero, #100
        mov [100], @aTugLine
        call #trigger, zero, #100
        mov [100], #f:90
        call #windHeading, zero, #100
        mov [100], #f:4
        call #windMax, zero, #100
        mov [100], #f:1
        call #windMin, zero, #100
        mov [100], @aAwning
        mov [104], #f:0.5
        mov [108], #f:0
        mov [112], #f:0.2
        call #maxWind, zero, #100
        mov [100], @aAwning
        mov [104], #f:0.1
        mov [108], #f:0
        mov [112], #f:0
        call #minWind, zero, #100
        mov [100], @aFan
        mov [104], one
        call #spin, zero, #100
        mov [100], @aBall
        mov [104], #f:2
        call #ballTorque, zero, #100
        mov [100], @aPoolBubbles
        call #bubblesOn, zero, #100
        mov [100], @tower
        mov [104], @aHarbourCam
        call #cut, zero, #100
        movs [60], @s_sea
        call #print, zero, #60
        mov [296], #20
        call #wait, #300
        mov @raisePool, one
        mov [296], #90
        call #wait, #300
        ; the glass: a hammer thrown at the pane
        mov [100], @tower
        mov [104], @aGlassCam
        mov [108], #f:1
        mov [112], one
        call #lerp, zero, #100
        movs [60], @s_glass
        call #print, zero, #60
        mov [296], #70
        call #wait, #300
        mov [100], @aHammer
        mov [104], #f:0
        mov [108], #f:6
        mov [112], #f:18
        call #boxVel, zero, #100
        movs [60], @s_thrown
        call #print, zero, #60
        mov [296], #40
        call #wait, #300
        mov [100], @aPane
        call #broken, zero, #96
        jeqi glassStands, [96], zero
        movs [60], @s_inPieces
        call #print, zero, #60
        jeqi glassDone, zero, zero
    glassStands:
        movs [60], @s_standing
        call #print, zero, #60
    glassDone:
        mov [296], #60
        call #wait, #300
        ; the lamps: the bulb flickers, the player flips the switch
        mov [100], @tower
        mov [104], @aLampCam
        mov [108], #f:1
        mov [112], one
        call #lerp, zero, #100
        movs [60], @s_lamps
        call #print, zero, #60
        mov [296], #150
        call #wait, #300
        mov [100], @aBulb
        mov [104], zero
        call #bulbFlicker, zero, #100
        mov [100], @aBulb
        mov [104], zero
        call #bulbOn, zero, #100
        movs [60], @s_bulbOut
        call #print, zero, #60
        mov [296], #30
        call #wait, #300
        ; the yard: the door pushed, the lift up, the car and the crate carried
        mov [100], @tower
        mov [104], @aYardCam
        mov [108], #f:1
        mov [112], one
        call #lerp, zero, #100
        movs [60], @s_yard
        call #print, zero, #60
        mov [100], @aDoor
        mov [104], #f:0
        mov [108], #f:0
        mov [112], #f:6
        mov [116], zero
        call #push, zero, #100
        mov [100], @aLift
        call #liftUp, zero, #100
        mov [100], @aCarBelt
        mov [104], #f:6
        call #beltSpeed, zero, #100
        mov [100], @aBoom
        call #halfTurn, zero, #100
        mov [100], @aBarrelTie
        call #breakTie, zero, #100
        mov [100], @aBarrel
        call #wakeUp, zero, #100
        lea [100], @dmg
        call #dmgNew, zero, #100
        mov @dmg+8, #f:3
        mov [100], @aBarrel
        lea [104], @dmg
        call #hurt, zero, #100
        mov [100], @aLantern
        mov [104], one
        call #lock, zero, #100
        mov [100], @aWindlass
        call #pivotTrigger, zero, #100
        mov [100], @aCraneHook
        mov [104], @aCrane
        call #attach, zero, #100
        mov [100], @aBoomFlag
        mov [104], @aBoom
        call #attach, zero, #100
        mov [104], @aCrane
        mov [108], @aSparks
        call #lineLink, zero, #100
        jeqi noLink, [100], zero
        movs [60], @s_linked
        call #print, zero, #60
    noLink:
        mov [104], @aWindlass
        mov [108], @aWindlassPin
        call #pivotLink, zero, #100
        mov [100], @aTugLine
        call #lineStop, zero, #100
        mov [296], #70
        call #wait, #300
        mov [104], @aCrane
        mov [108], @aSparks
        call #lineUnlink, zero, #100
        jeqi noUnlink, [100], zero
        movs [60], @s_unlinked
        call #print, zero, #60
    noUnlink:
        mov [104], @aWindlass
        mov [108], @aWindlassPin
        call #pivotUnlink, zero, #100
        mov [100], @aTugLine
        call #lineReset, zero, #100
        mov [100], @aTugLine
        call #trigger, zero, #100
        lea [100], @dmg
        call #dmgNew, zero, #100
        mov @dmg+8, #f:40
        mov [100], @aBarrel
        lea [104], @dmg
        call #hurt, zero, #100
        mov [296], #70
        call #wait, #300
        ; the quayside: the sign, the light shaft, the flag, the fish
        mov [100], @tower
        mov [104], @aQuayCam
        mov [108], #f:1
        mov [112], one
        call #lerp, zero, #100
        movs [60], @s_quayside
        call #print, zero, #60
        movs [140], @s_welcome
        mov [136], @aSign
        call #message, zero, #136
        mov [100], @aFlash
        call #emitStart, zero, #100
        mov [100], @aFlagPole
        call #flagToggle, zero, #100
        mov [100], @aFishJumps
        call #fishOff, zero, #100
        mov [100], @aSeaFog
        call #fogGone, zero, #100
        mov [100], @aSwingBoard
        mov [104], #f:0
        mov [108], #f:0
        mov [112], #f:6
        call #boxAddVel, zero, #100
        mov [100], @aAwning
        call #letGo, zero, #100
        mov [100], @aBeacon
        call #emitRelease, zero, #100
        mov [296], #40
        call #wait, #300
        mov [100], @aFlagPole
        call #tagsStop, zero, #100
        mov [100], @aFlagPole
        call #tagsReset, zero, #100
        mov [100], @aPoolBubbles
        call #bubblesOff, zero, #100
        mov [296], #40
        call #wait, #300
        mov [100], @aFlagPole
        call #tagsStart, zero, #100
        mov [100], @aSwingBoard
        mov [104], zero
        call #anchorOn, zero, #100
        mov [100], @aSparks
        call #emitKill, zero, #100
        mov [100], @aCrane
        mov [104], #f:4
        call #lineGoto, zero, #100
        mov [296], #40
        call #wait, #300
        mov [100], @aShaft
        mov [104], #f:1
        call #fadeOut, zero, #100
        mov [100], @aLift
        call #liftDown, zero, #100
        mov [100], @tower
        mov [104], #f:1
        mov [108], one
        call #back, zero, #100
        movs [60], @s_tower
        call #print, zero, #60
    over:
        call #idle
        jeqi over, zero, zero
    .func wait "void SampleWorld_wait(int)"
    again:
        call #idle
        subi [-4], [-4], one
        jlti again, zero, [-4]
        ret
    .func playStarts "void SampleWorld_playStarts(@VelbinTower)"
        mov @tower, [-4]
        mov @playing, one
        cstr [16]
        movs [16], @s_started
        call #print, zero, #16
        ret
    .func tugCycle "void TugLine_cycleCompleted(@VelbinLinearActuator)"
        cstr [16]
        movs [16], @s_tugCycle
        call #print, zero, #16
        ret
    .func craneCycle "void Crane_cycleCompleted(@VelbinLinearActuator)"
        cstr [16]
        movs [16], @s_craneCycle
        call #print, zero, #16
        ret
    .func boom1 "void Boom_trigger1(@VelbinPivot)"
        cstr [16]
        movs [16], @s_boom1
        call #print, zero, #16
        ret
    .func boom2 "void Boom_trigger2(@VelbinPivot)"
        cstr [16]
        movs [16], @s_boom2
        call #print, zero, #16
        ret
    .func liftTop "void Lift_onArriveAtEnd(@CPlatform)"
        cstr [16]
        movs [16], @s_liftTop
        call #print, zero, #16
        ret
    .func liftBottom "void Lift_onArriveAtStart(@CPlatform)"
        cstr [16]
        movs [16], @s_liftBottom
        call #print, zero, #16
        ret
    .func crateDied "void CraneCrate_died(@VelbinProp)"
        cstr [16]
        movs [16], @s_crateDied
        call #print, zero, #16
        ret
    .func chunk "void Barrel_chunkCreated(@CPhysicsObject,@CPhysicsObject)"
        cstr [16]
        movs [16], @s_chunk
        call #print, zero, #16
        ret
    .func paneBroken "void Pane_onBroken(@CGlass)"
        cstr [16]
        movs [16], @s_broken
        call #print, zero, #16
        ret
    .func harbourArrived "void HarbourCam_LerpFromDoneEvent(@VelbinCineCam)"
        cstr [16]
        movs [16], @s_camArrived
        call #print, zero, #16
        ret
    .func glassArrived "void GlassCam_LerpFromDoneEvent(@VelbinCineCam)"
        cstr [16]
        movs [16], @s_camArrived
        call #print, zero, #16
        ret
    .func windlass "void Windlass_trigger1(@VelbinPivot)"
        cstr [16]
        movs [16], @s_windlass
        call #print, zero, #16
        ret
    .func barrelBreaks "void Barrel_onBreak(@CPhysicsObject)"
        cstr [16]
        movs [16], @s_barrelBreaks
        call #print, zero, #16
        ret
    .func switchOff "void Switch_offSwitch(@VelbinSwitch)"
        cstr [16]
        movs [16], @s_switchOff
        call #print, zero, #16
        ret
    .func switchOn "void Switch_onSwitch(@VelbinSwitch)"
        cstr [16]
        movs [16], @s_switchOn
        call #print, zero, #16
        mov [40], @aLampA
        mov [44], one
        call #lamp, zero, #40
        mov [40], @aLampB
        mov [44], one
        call #lamp, zero, #40
        mov [40], @aCrane
        call #trigger, zero, #40
        mov [40], @aBelt
        mov [44], #f:3
        call #beltSpeed, zero, #40
        ret
    .func poolUp "bool Pool_shouldMoveUp(@CWaterActorBase)"
        mov [-8], @raisePool
        ret
