; The sample village's own script. The tower plays by itself (its stacks fall slowly, and many
; may be lost) while the village below lives its day, which the level's main thread directs
; once play starts: it counts the frames of play and, at the frames named below, sets the
; villagers going, shows the village through its cameras and plays its two scenes. The log
; tells each step, and the hooks the village's actors name tell what came of it.
;
; Frame slots of main: [16] and up are call blocks; the globals hold what lasts (the actors,
; found by name once play starts).
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .extern N find "@CActor findActorByName(string)"
    .extern N firstController "int getFirstPlayerController()"
    .extern N setPlayer "void CCharacter::setLocalPlayerIndex{@CCharacter}(int)"
    .extern N wildcard "int findActorsByWildcard(@CActorGroup,string)"
    .extern N groupCtor "void CActorGroup::constructor{@CActorGroup}()"
    .extern N groupSort "void CActorGroup::sortByDistanceToPoint{@CActorGroup}(vector)"
    .extern N groupGet "@CActor CActorGroup::get{@CActorGroup}(int)"
    .extern N getPos "Vector CActorBase::getPos{@CActorBase}()"
    .extern N patrol "void CCharacter::setPatrolRoute{@CCharacter}(string)"
    .extern N follow "void CCharacter::setCommandFollowActor{@CCharacter}(@CActor,ECommandPosture,float,float,int,int,int)"
    .extern N walkCtor "void SScriptWalkInfo::constructor{@SScriptWalkInfo}()"
    .extern N goTo "void CCharacter::setCommandGoToPoint{@CCharacter}(@SScriptWalkInfo,ECommandPosture)"
    .extern N useNode "bool CCharacter::useNode{@CCharacter}(@CActor)"
    .extern N scriptControl "void CCharacter::setScriptAnimationControl{@CCharacter}(bool)"
    .extern N animate "void CCharacter::setAnimation{@CCharacter}(String,bool)"
    .extern N defaultAnim "void CCharacter::setDefaultAnimation{@CCharacter}()"
    .extern N setFlying "void CMainCharacter::setFlying{@CMainCharacter}(bool)"
    .extern N beginCinemat "void beginCinemat(string)"
    .extern N endCinemat "void endCinemat(string)"
    .extern N cacheScene "void cacheStreamingCinemat(string)"
    .extern N cueScene "void cueStreamingCinemat(string,float)"
    .extern N playScene "void playStreamingCinemat(string)"
    .extern N scenePlaying "bool isStreamingCinematPlaying(string)"
    .extern N stopScene "void stopStreamingCinemat(string)"
    .extern N addFollower "void CCameraPathActor::addFollower{@CCameraPathActor}(@CActor)"
    .extern N jumpCam "void VelbinTower::jumpToCineCam{@VelbinTower}(@CActor)"
    .extern N gameplayCam "void VelbinTower::jumpToGameplayCam{@VelbinTower}()"
    .extern N enablePart "void CNavMesh::enablePart{@CNavMesh}(String,bool)"
    .extern N partEnabled "bool CNavMesh::isPartEnabled{@CNavMesh}(String)"
    .extern N vantage "void CMediumPeople::findVantagePoint{@CMediumPeople}(float)"
    .extern N blockGetUp "void CHuman::blockGetUp{@CHuman}(bool)"
    .extern N trot "void CHuman::enableTrotMode{@CHuman}(bool)"
    .extern N canSee "int CCharacter::canSeeActor{@CCharacter}(@CActor)"
    .extern N lookAt "void CCharacter::lookAt{@CCharacter}(@CActor)"
    .extern N animLength "float CCharacter::getAnimationLength{@CCharacter}(string)"
    .extern N isDead "bool CCharacter::isDead{@CCharacter}()"
    .extern N talk "float CCharacter::startTalking{@CCharacter}(String)"
    .extern N talking "bool CCharacter::isTalking{@CCharacter}()"
    .extern N hush "void CCharacter::stopTalking{@CCharacter}(bool)"
    .extern N pressed "bool CCharacter::isPressed{@CCharacter}(ELogicalControl)"
    .extern N idleCommand "void CCharacter::setCommandIdle{@CCharacter}()"
    .extern N clearCommand "void CCharacter::clearCommand{@CCharacter}()"
    .extern N csmAnimate "void CCinematicSkeletonModel::setAnimation{@CCinematicSkeletonModel}(string)"
    .extern N syncWith "bool CCinematicSkeletonModel::syncWith{@CCinematicSkeletonModel}(@CCinematicSkeletonModel,string)"
    .extern N stopSync "void CCinematicSkeletonModel::stopSync{@CCinematicSkeletonModel}()"
    .extern N followerSpeed "void CCameraPathActor::setFollowerSpeed{@CCameraPathActor}(@CActor,float)"
    .extern N pauseFollower "void CCameraPathActor::pauseFollower{@CCameraPathActor}(@CActor)"
    .extern N resumeFollower "void CCameraPathActor::resumeFollower{@CCameraPathActor}(@CActor)"
    .extern N followerPaused "bool CCameraPathActor::isFollowerPaused{@CCameraPathActor}(@CActor)"
    .extern N followerKey "float CCameraPathActor::getFollowerKey{@CCameraPathActor}(@CActor)"
    .extern N keyName "string CSplinePath::getKeyName{@CSplinePath}(int)"
    .extern N keyPos "Vector CSplinePath::getKeyPos{@CSplinePath}(int)"
    .extern N findKey "int CSplinePath::findKeyByName{@CSplinePath}(string)"
    .extern N findKeyGently "int CSplinePath::findKeyByNameGraceful{@CSplinePath}(string)"
    .extern N totalTime "float CSplinePath::getTotalTime{@CSplinePath}()"
    .extern N closestTime "float CSplinePath::findClosestTimeToPoint{@CSplinePath}(Vector)"
    .extern N terrainCtor "void STerrainTypeInfo::constructor{@STerrainTypeInfo}()"
    .extern N partTerrain "void CNavMesh::setPartTerrainType{@CNavMesh}(String,@STerrainTypeInfo)"
    .extern N backAndForth "void CMediumPeople::walkBackAndForth{@CMediumPeople}(float)"
    .extern D navMesh "@CNavMesh gNavMesh"
    .string started "SampleVillage: play starts"
    .string guardRoute "GuardPost*"
    .string flyRoute "FlyPoint*"
    .string fleePoints "FleePoint*"
    .string lane "Lane"
    .string east "East"
    .string greeting "Greeting"
    .string scene "VillageDance.cinemat"
    .string trip "trip"
    .string laneClosed "SampleVillage: the lane is closed"
    .string laneOpen "SampleVillage: the lane is open again"
    .string flees "SampleVillage: the runner flees"
    .string runnerSafe "SampleVillage: the runner reached the flee point"
    .string atBench "SampleVillage: the walker reached the bench, facing it"
    .string sits "SampleVillage: the walker sits on the bench"
    .string benchDone "SampleVillage: the walker leaves the bench"
    .string hello "SampleVillage: greeting, hello"
    .string wave "SampleVillage: greeting, a wave"
    .string farewell "SampleVillage: greeting, farewell"
    .string sceneOver "SampleVillage: the dance is over"
    .string sceneAgain "SampleVillage: the dance plays again"
    .string sceneStopped "SampleVillage: the dance is stopped, still playing: "
    .string railEnd "SampleVillage: the camera reached the end of the rail"
    .string crowdLap "SampleVillage: a walker of the crowd finished a lap"
    .string towerName "VelbinTower0"
    .string heroName "Hero"
    .string guardName "Guard"
    .string friendName "Friend"
    .string walkerName "Walker"
    .string runnerName "Runner"
    .string tripperName "Tripper"
    .string flyerName "Flyer"
    .string benchName "Bench"
    .string onlookersName "Onlookers"
    .string railPathName "RailPath"
    .string railCamName "RailCam"
    .string villageCamName "VillageCam"
    .string jugglerName "Juggler"
    .string hawkerName "Hawker"
    .string dancerName "Dancer"
    .string crowdPathName "CrowdPath"
    .global tower 4
    .global hero 4
    .global guard 4
    .global friend 4
    .global walker 4
    .global runner 4
    .global tripper 4
    .global flyer 4
    .global bench 4
    .global onlookers 4
    .global railPath 4
    .global railCam 4
    .global villageCam 4
    .global juggler 4
    .global hawker 4
    .global dancer 4
    .global crowdPath 4
    .global terrain 12
    .string walkAnim "stroll"
    .string sitAnim "bench_sit"
    .string greetingTag "VILLAGE_GREETING"
    .string middle "Middle"
    .string nowhere "Nowhere"
    .string seesHero "SampleVillage: the guard sees the hero: "
    .string sitLength "SampleVillage: sitting down takes (s) "
    .string aliveLine "SampleVillage: the tripper is dead: "
    .string talkLine "SampleVillage: the guard has a greeting to say: "
    .string heroPress "SampleVillage: the hero's jump button is down: "
    .string pausedLine "SampleVillage: the hawker waits: "
    .string hawkerKey "SampleVillage: the hawker walks at key "
    .string keyLine "SampleVillage: the rail's middle key is "
    .string keyIndex "SampleVillage: the rail's key East is number "
    .string noKey "SampleVillage: a key Nowhere is number "
    .string railTime "SampleVillage: the rail takes (s) "
    .string closest "SampleVillage: the rail passes closest to the hero at (s) "
    .string syncs "SampleVillage: the dancer walks beside the hawker: "
    .string laneAir "SampleVillage: the lane is air for a while"
    .string postLine "SampleVillage: the guard reached its post by the house"
    .string flyLine "SampleVillage: the flyer flew through its second point"
    .global playing 4
    .global frame 4
    .global fled 4
    .global dancing 4
    .global toBench 4
    .global walk 48
    .global points 1068
    .func main "void main()"
    waiting:
        call #idle
        jeqi waiting, @playing, zero
        ; The actors the script directs, by name. Slot [100] holds the one string of main's
        ; calls: constructed once, since main never returns to destroy what it constructs.
        cstr [100]
        movs [100], @towerName
        call #find, zero, #96
        mov @tower, [96]
        movs [100], @heroName
        call #find, zero, #96
        mov @hero, [96]
        movs [100], @guardName
        call #find, zero, #96
        mov @guard, [96]
        movs [100], @friendName
        call #find, zero, #96
        mov @friend, [96]
        movs [100], @walkerName
        call #find, zero, #96
        mov @walker, [96]
        movs [100], @runnerName
        call #find, zero, #96
        mov @runner, [96]
        movs [100], @tripperName
        call #find, zero, #96
        mov @tripper, [96]
        movs [100], @flyerName
        call #find, zero, #96
        mov @flyer, [96]
        movs [100], @benchName
        call #find, zero, #96
        mov @bench, [96]
        movs [100], @onlookersName
        call #find, zero, #96
        mov @onlookers, [96]
        movs [100], @railPathName
        call #find, zero, #96
        mov @railPath, [96]
        movs [100], @railCamName
        call #find, zero, #96
        mov @railCam, [96]
        movs [100], @villageCamName
        call #find, zero, #96
        mov @villageCam, [96]
        movs [100], @jugglerName
        call #find, zero, #96
        mov @juggler, [96]
        movs [100], @hawkerName
        call #find, zero, #96
        mov @hawker, [96]
        movs [100], @dancerName
        call #find, zero, #96
        mov @dancer, [96]
        movs [100], @crowdPathName
        call #find, zero, #96
        mov @crowdPath, [96]
        ; Two more string slots: the numbers the log tells, and an animation's name.
        cstr [112]
        cstr [132]
        ; The first player's remote drives the hero (the tower keeps its own controls).
        call #firstController, zero, #20
        mov [16], @hero
        call #setPlayer, zero, #16
        ; The guard walks its round of posts, the friend keeps beside the hero, the walker goes
        ; to the bench and turns to face it, the flyer flies its round, and the village's cameras
        ; are set up: the rail carries its camera once it is its follower.
        mov [96], @guard
        movs [100], @guardRoute
        call #patrol, zero, #96
        mov [16], @friend
        mov [20], @hero
        mov [24], zero
        mov [28], #f:3
        mov [32], #f:-3
        mov [36], zero
        mov [40], zero
        mov [44], #-1
        call #follow, zero, #16
        lea [16], @walk
        call #walkCtor, zero, #16
        mov [[16]+0], #f:-15
        mov [[16]+4], #f:-30
        mov [[16]+8], #f:13
        mov [[16]+16], zero
        mov [[16]+28], #f:1.5
        mov [[16]+36], #f:20
        mov [[16]+40], #walkerArrived
        mov [20], @walker
        mov [24], [16]
        mov [28], zero
        call #goTo, zero, #20
        mov [16], @flyer
        mov [20], one
        call #setFlying, zero, #16
        mov [96], @flyer
        movs [100], @flyRoute
        call #patrol, zero, #96
        lea [16], @points
        call #groupCtor, zero, #16
        lea [96], @points
        movs [100], @fleePoints
        call #wildcard, zero, #92
        mov [16], @tower
        mov [20], @villageCam
        call #jumpCam, zero, #16
        ; The friend trots; the hawker walks the crowd's path with them.
        mov [16], @friend
        mov [20], one
        call #trot, zero, #16
        mov [16], @crowdPath
        mov [20], @hawker
        call #addFollower, zero, #16
        mov [96], @hawker
        movs [100], @walkAnim
        call #csmAnimate, zero, #96
    living:
        call #idle
        addi @frame, @frame, one
        jeqi looks, @frame, #60
        jeqi knock, @frame, #150
        jeqi hawkerSlow, @frame, #200
        jeqi hawkerWaits, @frame, #230
        jeqi hawkerGoes, @frame, #290
        jeqi letUp, @frame, #330
        jeqi airLane, @frame, #360
        jeqi friendPlays, @frame, #495
        jeqi keys, @frame, #540
        jeqi friendStops, @frame, #560
        jeqi greetTalk, @frame, #700
        jeqi syncDancer, @frame, #820
        jeqi unsyncDancer, @frame, #1080
        jeqi milling, @frame, #1100
        jeqi settle, @frame, #1200
        jeqi greet, @frame, #240
        jeqi closeLane, @frame, #300
        jeqi openLane, @frame, #420
        jeqi ungreet, @frame, #480
        jeqi cue, @frame, #570
        jeqi dance, @frame, #600
        jeqi rail, @frame, #900
        jeqi gawk, @frame, #960
        jeqi back, @frame, #1260
        jeqi recue, @frame, #1280
        jeqi replay, @frame, #1300
        jeqi stopDance, @frame, #1340
        jeqi danceStopped, @frame, #1350
        ; The walker at the bench sits once no one else stands within reach of it.
        jnei toDance, @toBench, one
        mov [20], @walker
        mov [24], @bench
        call #useNode, zero, #16
        jeqi toDance, [16], zero
        mov @toBench, zero
    toDance:
        jnei watchDance, @dancing, one
        ; The scene ends by itself; its end is told once.
        movs [100], @scene
        call #scenePlaying, zero, #96
        jnei watchDance, [96], zero
        mov @dancing, #2
        movs [100], @sceneOver
        call #print, zero, #100
    watchDance:
        jnei living, @fled, zero
        ; The runner flees once the hero comes within 12 ft: to the flee point farthest from the
        ; hero.
        mov [28], @hero
        call #getPos, zero, #16
        mov [44], @runner
        call #getPos, zero, #32
        subv [48], [16], [32]
        dot [60], [48], [48]
        jltf flee, [60], #f:144
        jeqi living, zero, zero
    flee:
        mov @fled, one
        mov [28], @hero
        call #getPos, zero, #16
        lea [32], @points
        movv [36], [16]
        call #groupSort, zero, #32
        lea [20], @points
        mov [24], #3
        call #groupGet, zero, #16
        lea [20], @walk
        call #walkCtor, zero, #20
        lea [20], @walk
        mov [[20]+24], [16]
        mov [[20]+28], #f:2
        mov [[20]+32], zero
        mov [[20]+40], #runnerArrived
        mov [24], @runner
        mov [28], [20]
        mov [32], zero
        call #goTo, zero, #24
        movs [100], @flees
        call #print, zero, #100
        jeqi living, zero, zero
    looks:
        ; What the villagers see and know of each other.
        mov [20], @guard
        mov [24], @hero
        call #canSee, zero, #16
        movs [100], @seesHero
        itos [112], [16]
        cat [100], [100], [112]
        call #print, zero, #100
        mov [16], @friend
        mov [20], @hero
        call #lookAt, zero, #16
        mov [96], @walker
        movs [100], @sitAnim
        call #animLength, zero, #92
        movs [100], @sitLength
        ftos [112], [92]
        cat [100], [100], [112]
        call #print, zero, #100
        jeqi living, zero, zero
    hawkerSlow:
        mov [16], @crowdPath
        mov [20], @hawker
        mov [24], #f:0.8
        call #followerSpeed, zero, #16
        jeqi living, zero, zero
    hawkerWaits:
        mov [16], @crowdPath
        mov [20], @hawker
        call #pauseFollower, zero, #16
        mov [20], @crowdPath
        mov [24], @hawker
        call #followerPaused, zero, #16
        movs [100], @pausedLine
        btos [112], [16]
        cat [100], [100], [112]
        call #print, zero, #100
        jeqi living, zero, zero
    hawkerGoes:
        mov [16], @crowdPath
        mov [20], @hawker
        call #resumeFollower, zero, #16
        mov [20], @crowdPath
        mov [24], @hawker
        call #followerKey, zero, #16
        movs [100], @hawkerKey
        ftos [112], [16]
        cat [100], [100], [112]
        call #print, zero, #100
        jeqi living, zero, zero
    letUp:
        ; The tripper has lain still; now it may stand up.
        mov [20], @tripper
        call #isDead, zero, #16
        movs [100], @aliveLine
        btos [112], [16]
        cat [100], [100], [112]
        call #print, zero, #100
        mov [16], @tripper
        mov [20], zero
        call #blockGetUp, zero, #16
        jeqi living, zero, zero
    airLane:
        lea [16], @terrain
        call #terrainCtor, zero, #16
        lea [16], @terrain
        mov [[16]+4], one
        mov [96], @navMesh
        movs [100], @lane
        lea [104], @terrain
        call #partTerrain, zero, #96
        movs [100], @laneAir
        call #print, zero, #100
        jeqi living, zero, zero
    friendPlays:
        ; For a moment the remote drives the friend too, who jumps with the hero.
        call #firstController, zero, #20
        mov [16], @friend
        call #setPlayer, zero, #16
        jeqi living, zero, zero
    friendStops:
        mov [20], @hero
        mov [24], zero
        call #pressed, zero, #16
        movs [100], @heroPress
        btos [112], [16]
        cat [100], [100], [112]
        call #print, zero, #100
        mov [16], @friend
        mov [20], #-1
        call #setPlayer, zero, #16
        jeqi living, zero, zero
    keys:
        mov [104], @railPath
        mov [108], one
        call #keyName, zero, #100
        movs [112], @keyLine
        cat [100], [112], [100]
        call #print, zero, #100
        mov [96], @railPath
        movs [100], @east
        call #findKey, zero, #92
        movs [100], @keyIndex
        itos [112], [92]
        cat [100], [100], [112]
        call #print, zero, #100
        mov [96], @railPath
        movs [100], @nowhere
        call #findKeyGently, zero, #92
        movs [100], @noKey
        itos [112], [92]
        cat [100], [100], [112]
        call #print, zero, #100
        mov [20], @railPath
        call #totalTime, zero, #16
        movs [100], @railTime
        ftos [112], [16]
        cat [100], [100], [112]
        call #print, zero, #100
        mov [28], @hero
        call #getPos, zero, #16
        mov [32], @railPath
        movv [36], [16]
        call #closestTime, zero, #28
        movs [100], @closest
        ftos [112], [28]
        cat [100], [100], [112]
        call #print, zero, #100
        mov [28], @railPath
        mov [32], #2
        call #keyPos, zero, #16
        jeqi living, zero, zero
    greetTalk:
        mov [96], @guard
        movs [100], @greetingTag
        call #talk, zero, #92
        mov [20], @guard
        call #talking, zero, #16
        movs [100], @talkLine
        btos [112], [16]
        cat [100], [100], [112]
        call #print, zero, #100
        mov [16], @guard
        mov [20], one
        call #hush, zero, #16
        jeqi living, zero, zero
    syncDancer:
        ; After the scene the dancer falls in beside the hawker, in step with it.
        mov [124], @hawker
        mov [128], @dancer
        movs [132], @walkAnim
        call #syncWith, zero, #120
        movs [100], @syncs
        btos [112], [120]
        cat [100], [100], [112]
        call #print, zero, #100
        jeqi living, zero, zero
    unsyncDancer:
        mov [16], @hawker
        call #stopSync, zero, #16
        jeqi living, zero, zero
    milling:
        mov [16], @onlookers
        mov [20], #f:1
        call #backAndForth, zero, #16
        jeqi living, zero, zero
    settle:
        mov [16], @guard
        call #idleCommand, zero, #16
        mov [16], @friend
        call #clearCommand, zero, #16
        jeqi living, zero, zero
    knock:
        ; The tripper stumbles: its animation's signals lock its body and then throw it into its
        ; rag-doll, in which it lies until the script lets it get up.
        mov [16], @tripper
        mov [20], one
        call #blockGetUp, zero, #16
        mov [16], @tripper
        mov [20], one
        call #scriptControl, zero, #16
        mov [96], @tripper
        movs [100], @trip
        mov [104], zero
        call #animate, zero, #96
        jeqi living, zero, zero
    greet:
        movs [100], @greeting
        call #beginCinemat, zero, #100
        jeqi living, zero, zero
    ungreet:
        movs [100], @greeting
        call #endCinemat, zero, #100
        jeqi living, zero, zero
    closeLane:
        mov [96], @navMesh
        movs [100], @lane
        mov [104], zero
        call #enablePart, zero, #96
        mov [96], @navMesh
        movs [100], @lane
        call #partEnabled, zero, #92
        jnei living, [92], zero
        movs [100], @laneClosed
        call #print, zero, #100
        jeqi living, zero, zero
    openLane:
        lea [16], @terrain
        call #terrainCtor, zero, #16
        lea [16], @terrain
        mov [[16]+0], one
        mov [96], @navMesh
        movs [100], @lane
        lea [104], @terrain
        call #partTerrain, zero, #96
        mov [96], @navMesh
        movs [100], @lane
        mov [104], one
        call #enablePart, zero, #96
        mov [96], @navMesh
        movs [100], @lane
        call #partEnabled, zero, #92
        jeqi living, [92], zero
        movs [100], @laneOpen
        call #print, zero, #100
        jeqi living, zero, zero
    cue:
        ; The scene is cued half a second ahead, so that its first frames are read when it plays.
        movs [100], @scene
        mov [104], zero
        call #cueScene, zero, #100
        jeqi living, zero, zero
    dance:
        movs [100], @scene
        call #playScene, zero, #100
        mov @dancing, one
        jeqi living, zero, zero
    rail:
        mov [16], @railPath
        mov [20], @railCam
        call #addFollower, zero, #16
        mov [16], @tower
        mov [20], @railCam
        call #jumpCam, zero, #16
        jeqi living, zero, zero
    gawk:
        mov [16], @onlookers
        mov [20], #f:1
        call #vantage, zero, #16
        jeqi living, zero, zero
    back:
        mov [16], @tower
        call #gameplayCam, zero, #16
        jeqi living, zero, zero
    recue:
        movs [100], @scene
        mov [104], zero
        call #cueScene, zero, #100
        jeqi living, zero, zero
    replay:
        ; Once more, to be cut short by the script well before its end.
        movs [100], @scene
        call #playScene, zero, #100
        movs [100], @sceneAgain
        call #print, zero, #100
        jeqi living, zero, zero
    stopDance:
        ; Stopping moves the scene to just before its end, which it reaches on its next frame.
        movs [100], @scene
        call #stopScene, zero, #100
        jeqi living, zero, zero
    danceStopped:
        movs [100], @scene
        call #scenePlaying, zero, #96
        movs [100], @sceneStopped
        btos [112], [96]
        cat [100], [100], [112]
        call #print, zero, #100
        jeqi living, zero, zero

    .func setup "void setupLevel()"
        ; The scene's header is read while the level loads, when the disc may be read.
        cstr [64]
        movs [64], @scene
        call #cacheScene, zero, #64
        ret
    .func playStarts "void SampleVillage_playStarts(@VelbinTower)"
        mov @playing, one
        cstr [64]
        movs [64], @started
        call #print, zero, #64
        ret
    .func walkerArrived "void Walker_reachedRallyPoint(@CCharacter,String)"
        cstr [64]
        movs [64], @atBench
        call #print, zero, #64
        mov @toBench, one
        ret
    .func runnerArrived "void Runner_reachedRallyPoint(@CCharacter,String)"
        cstr [64]
        movs [64], @runnerSafe
        call #print, zero, #64
        ret
    .func postReached "void PostTrigger_onActorEnter(@CTrigger,@CActor)"
        cstr [64]
        movs [64], @postLine
        call #print, zero, #64
        ret
    .func flyReached "void FlyTrigger_onActorEnter(@CTrigger,@CActor)"
        cstr [64]
        movs [64], @flyLine
        call #print, zero, #64
        ret
    .func benchArrival "void Bench_onArrival(@CAINode,@CCharacter)"
        cstr [64]
        movs [64], @sits
        call #print, zero, #64
        ret
    .func benchCompletion "void Bench_onCompletion(@CAINode,@CCharacter)"
        cstr [64]
        movs [64], @benchDone
        call #print, zero, #64
        mov [16], @walker
        call #defaultAnim, zero, #16
        mov [16], @walker
        mov [20], zero
        call #scriptControl, zero, #16
        ret
    .func greetHello "void Greeting_hello()"
        cstr [64]
        movs [64], @hello
        call #print, zero, #64
        ret
    .func greetWave "void Greeting_wave()"
        cstr [64]
        movs [64], @wave
        call #print, zero, #64
        ret
    .func greetFarewell "void Greeting_farewell()"
        cstr [64]
        movs [64], @farewell
        call #print, zero, #64
        ret
    .func railEnded "void RailPath_onFollowerReachedEnd(@CCameraPathActor,@CActor)"
        cstr [64]
        movs [64], @railEnd
        call #print, zero, #64
        ret
    .func crowdLapped "void CrowdPath_onFollowerReachedEnd(@CCameraPathActor,@CActor)"
        cstr [64]
        movs [64], @crowdLap
        call #print, zero, #64
        ret
