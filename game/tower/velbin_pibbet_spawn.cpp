// Creature spawn points (see velbin_pibbet_spawn.h): the class, its property rows, the path, the
// spawning and the script natives.
#include "game/tower/velbin_pibbet_spawn.h"

#include "engine/actors/property_rows.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/physics_object_base.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_native.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_stats.h"
#include "game/screens/stat_counters.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cstring>
#include <new>

namespace {

// Written over actorFlags in setup() once the base class has finished, so this is the value in
// place after set-up, whatever the base left there.
constexpr unsigned kSpawnActorFlags = 9;
constexpr const char* kSpawnCreatureDefinition = "CharacterPibbetStatic.phys2";
// Counts as "none" because getClosestSlot refuses a position at or above the platform's slot
// count. That holds for rings of up to five slots; on a ring of six, 5 would be a real position.
constexpr int kSpawnNoRadialPos = 5;

// A unit direction, or zero for a zero one.
CVector spawnUnitOrZero(const CVector& v) {
    // Works on a copy and tests the length first, because normalizing a zero vector would divide
    // by zero. A zero direction therefore reaches the spline as a zero tangent rather than as
    // NaNs.
    CVector u = v;
    if (u.length() > 0.0f) {
        u.normalize();
    }
    return u;
}

// v turned by q = (w, x, y, z): v + 2w (q × v) + 2 q × (q × v).
CVector spawnRotateByQuat(const CQuat& q, const CVector& v) {
    // Holds for unit quaternions only. For a quarter turn about z, q = (0.707, 0, 0, 0.707) and v
    // = (1, 0, 0): c is (0, 0.707, 0), the second term adds (0, 1, 0), the third adds (-1, 0, 0),
    // and the result is (0, 1, 0).
    const CVector axis(q.x, q.y, q.z);
    const CVector c = axis.crossProduct(v);
    return v + c * (2.0f * q.w) + axis.crossProduct(c) * 2.0f;
}

// An event argument: the object's 32-bit address word, as scripts hold it.
void spawnStoreWord(unsigned char* block, int offset, const void* p) {
    // The word takes four bytes whatever the native pointer size, so arguments sit at offsets 0, 4
    // and so on. It is copied bytewise because the block is a plain byte array with no alignment
    // promised.
    const uint32_t word = addressToWord(p);
    std::memcpy(block + offset, &word, sizeof(word));
}

// Hands an actor to scripts: its whole engine block. The size given is one word on purpose: the
// machine takes a size past its own data area for memory of its own and would hand nothing.
void spawnHandToScripts(const void* actor) {
    kelvoHandResult(actor, 4);
}

// Finds the spawn point a native was called on. Natives that return a value keep the result in
// word 0 and the receiver in word 4, so the proxies below pass 4; the default 0 suits natives
// without a result. Callers must test for null before using it.
VelbinPibbetSpawn* spawnSelf(void* block, const char* method, int offset = 0) {
    return static_cast<VelbinPibbetSpawn*>(
        kelvoArgReceiver(block, offset, int(sizeof(VelbinPibbetSpawn)), "VelbinPibbetSpawn", method));
}

} // namespace

ENTITY_CLASS_RECORD(VelbinPibbetSpawn, VelbinActor, &VelbinPibbetSpawn::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinPibbetSpawn)));

void VelbinPibbetSpawn::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    initProperties();
    initClass_IMPL();
}

// Running out of memory gives a null pointer here instead of an exception, so the caller has to
// check.
CEntity* VelbinPibbetSpawn::CreateFunc() {
    return new (std::nothrow) VelbinPibbetSpawn;
}

// Each event signature takes the spawn point first and the creature second. makePibbet and
// waypointHit fill their blocks by hand in that order, at offsets 0 and 4, so a change to a
// signature must be matched in both, and kEventArgSize must cover at least those eight bytes.
VelbinPibbetSpawn::VelbinPibbetSpawn()
    : mTower(nullptr), mNumSegments(0), mIsMovingSpawn(false), mAttachPosOffset(0.0f, 0.0f, 0.0f),
      mAttachOrientOffset(0.0f, 0.0f, 0.0f),
      mSpawnEvent("void <actor>_spawned(@VelbinPibbetSpawn pibbetSpawnActor, @VelbinPibbet pibbetActor)",
                  kEventArgSize),
      mWaypoint1Event("void <actor>_waypoint1(@VelbinPibbetSpawn pibbetSpawnActor, @VelbinPibbet pibbetActor)",
                      kEventArgSize),
      mWaypoint2Event("void <actor>_waypoint2(@VelbinPibbetSpawn pibbetSpawnActor, @VelbinPibbet pibbetActor)",
                      kEventArgSize),
      mWaypoint3Event("void <actor>_waypoint3(@VelbinPibbetSpawn pibbetSpawnActor, @VelbinPibbet pibbetActor)",
                      kEventArgSize),
      mWaypoint4Event("void <actor>_waypoint4(@VelbinPibbetSpawn pibbetSpawnActor, @VelbinPibbet pibbetActor)",
                      kEventArgSize) {
    mModel.setModelName("placeholder.smf");
    for (int k = 0; k < kMaxWaypoints; ++k) {
        mTensions[k] = 1.0f;
        // The level gives none of its own: "none" until it does (never an unread value).
        mRadialSlotPos[k] = kSpawnNoRadialPos;
        mStartTangents[k] = CVector(0.0f, 0.0f, 0.0f);
        mEndTangents[k] = CVector(0.0f, 0.0f, 0.0f);
    }
}

VelbinPibbetSpawn::~VelbinPibbetSpawn() = default;

// Exposes the members to the level data by byte offset. Array elements get a row each, stepped by
// the handle size or by 4 for floats and ints, so "Pibbet Waypoint 3" is index 2 at waypoints + 2
// handles. Labels count from 1 and indices from 0. A member whose type changes needs its row's
// type, size and step changed too.
void VelbinPibbetSpawn::initProperties() {
    typedef CEntityProperty P;
    typedef VelbinPibbetSpawn C;
    const unsigned waypoints = ENTITY_MEMBER_OFFSET(C, mPibbetWaypoint);
    const unsigned tensions = ENTITY_MEMBER_OFFSET(C, mTensions);
    const unsigned radial = ENTITY_MEMBER_OFFSET(C, mRadialSlotPos);
    const int handle = int(sizeof(CEntityHandle<CActor>));
    const int command = int(sizeof(CEventCommand));
    const SPropertyRow rows[] = {
        {P::eDataActorHandle, "Pibbet Waypoint 1", "mPibbetWaypoint[0]", waypoints, handle},
        {P::eDataActorHandle, "Pibbet Waypoint 2", "mPibbetWaypoint[1]", waypoints + unsigned(handle), handle},
        {P::eDataActorHandle, "Pibbet Waypoint 3", "mPibbetWaypoint[2]", waypoints + 2u * unsigned(handle), handle},
        {P::eDataActorHandle, "Pibbet Waypoint 4", "mPibbetWaypoint[3]", waypoints + 3u * unsigned(handle), handle},
        {P::eDataFloat, "Spline 1 Tension", "mTensions[0]", tensions, 4},
        {P::eDataFloat, "Spline 2 Tension", "mTensions[1]", tensions + 4, 4},
        {P::eDataFloat, "Spline 3 Tension", "mTensions[2]", tensions + 8, 4},
        {P::eDataFloat, "Spline 4 Tension", "mTensions[3]", tensions + 12, 4},
        {P::eDataActorHandle, "Platform that this spawn is attached to for scripting purposes", "mCurrentPlatform",
         ENTITY_MEMBER_OFFSET(C, mCurrentPlatform), handle},
        {P::eDataInt, "Waypoint 1 Radial slot position", "mRadialSlotPos[0]", radial, 4},
        {P::eDataInt, "Waypoint 2 Radial slot position", "mRadialSlotPos[1]", radial + 4, 4},
        {P::eDataInt, "Waypoint 3 Radial slot position", "mRadialSlotPos[2]", radial + 8, 4},
        {P::eDataInt, "Waypoint 4 Radial slot position", "mRadialSlotPos[3]", radial + 12, 4},
        {P::eDataBool, "Will this spawn point move?", "mIsMovingSpawn", ENTITY_MEMBER_OFFSET(C, mIsMovingSpawn), 1},
        {P::eDataActorHandle, "Actor that spawn is attached to", "hActorAttachedTo",
         ENTITY_MEMBER_OFFSET(C, hActorAttachedTo), handle},
        {P::eDataEventCommand, "Pibbet is spawned event", "mSpawnEvent", ENTITY_MEMBER_OFFSET(C, mSpawnEvent), command},
        {P::eDataEventCommand, "Waypoint 1 Event (Kelvo Script)", "mWaypoint1Event",
         ENTITY_MEMBER_OFFSET(C, mWaypoint1Event), command},
        {P::eDataEventCommand, "Waypoint 2 Event (Kelvo Script)", "mWaypoint2Event",
         ENTITY_MEMBER_OFFSET(C, mWaypoint2Event), command},
        {P::eDataEventCommand, "Waypoint 3 Event (Kelvo Script)", "mWaypoint3Event",
         ENTITY_MEMBER_OFFSET(C, mWaypoint3Event), command},
        {P::eDataEventCommand, "Waypoint 4 Event (Kelvo Script)", "mWaypoint4Event",
         ENTITY_MEMBER_OFFSET(C, mWaypoint4Event), command},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

// Runs in stages, and the first failure ends it with false: event commands, base class, model. The
// bounding box is read only after the model is cached, and finalizeInit comes last because it
// works from the position and orientation of an actor already set up.
bool VelbinPibbetSpawn::setup(String& error, CStrList& warnings) {
    for (CEventCommand* command :
         {&mSpawnEvent, &mWaypoint1Event, &mWaypoint2Event, &mWaypoint3Event, &mWaypoint4Event}) {
        if (!command->setup(error)) {
            return false;
        }
    }
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kSpawnActorFlags;
    if (!mModel.cache(error, warnings, true)) {
        return false;
    }
    setBoundingBox(mModel.getBoundingBox());
    gVelbinStatCounterCollection.includeStat(eStatCreaturesKnockedOff);
    finalizeInit();
    return true;
}

// Records, once, how far the spawn point stands from its carrier in position and angles; process()
// reuses these offsets every frame. With the carrier heading 30 and the spawn point 50, the stored
// heading offset is 20. Without a carrier both offsets keep the zeros from the constructor.
void VelbinPibbetSpawn::finalizeInit() {
    if (CActor* carrier = hActorAttachedTo.get()) {
        mAttachPosOffset = pos - carrier->pos;
        mAttachOrientOffset =
            CEulerAngles(orient.pitch - carrier->orient.pitch, orient.heading - carrier->orient.heading,
                         orient.bank - carrier->orient.bank);
    }
    // For a spawn point with mIsMovingSpawn off, process() never rebuilds the path, so the
    // waypoints must already resolve here and later moves of them do not change it.
    setSplines();
    resolveTower();
}

// In game mode 3 the tower is picked by the spawn point's own name: one starting with "MP" (case
// matters) takes entry 1 of the hero list, any other takes entry 0. Other modes use the current
// game type actor. mTower may still be null afterwards, which tower() allows for.
void VelbinPibbetSpawn::resolveTower() {
    if (!gGame) {
        return;
    }
    if (gGame->getGameMode() == 3) {
        mTower = gHeroList[std::strncmp(name, "MP", 2) == 0 ? 1 : 0];
    } else {
        mTower = gGame->getCurrentGameTypeActor();
    }
}

// Looks the tower up again on each call until one is found, then keeps that actor. The class check
// is made on every call, so an actor that is not a VelbinTower yields null and callers must handle
// it.
VelbinTower* VelbinPibbetSpawn::tower() {
    if (!mTower) {
        resolveTower();
    }
    return mTower ? static_cast<VelbinTower*>(CEntity::cast(mTower, VelbinTower::registryEntry.nameHash)) : nullptr;
}

// Null both when the handle is empty and when the level attached an actor that is not a platform.
VelbinPlatform* VelbinPibbetSpawn::currentPlatform() const {
    CActor* actor = mCurrentPlatform.get();
    return actor ? static_cast<VelbinPlatform*>(CEntity::cast(actor, VelbinPlatform::registryEntry.nameHash)) : nullptr;
}

// Segment k runs from the previous waypoint, or from the spawn point itself for k = 0, to waypoint
// k. The first empty handle ends the path: with waypoints 1, 2 and 4 set, mNumSegments is 2 and
// the fourth is ignored. This also means the start handle had resolved on the pass before.
void VelbinPibbetSpawn::setSplines() {
    mNumSegments = 0;
    for (int k = 0; k < kMaxWaypoints; ++k) {
        CActor* end = mPibbetWaypoint[k].get();
        if (!end) {
            break;
        }
        const CActor* start = k == 0 ? static_cast<const CActor*>(this) : mPibbetWaypoint[k - 1].get();
        mStartTangents[k] = spawnUnitOrZero(orient2Delta(start->orient));
        // The end tangent points against the waypoint's facing, while the next segment's start
        // tangent points along it. A waypoint facing +x thus gives -x to the segment arriving and
        // +x to the one leaving; the sign is part of what init() is given.
        mEndTangents[k] = spawnUnitOrZero(-orient2Delta(end->orient));
        mSegments[k].init(start->pos, end->pos, mStartTangents[k], mEndTangents[k], mTensions[k], mTensions[k]);
        mNumSegments = k + 1;
    }
}

// The carrier step comes before the spline step, so a moving spawn point rebuilds its path from
// this frame's position and not the last one's.
void VelbinPibbetSpawn::process(float) {
    tower(); // a tower that came after this spawn point's set-up
    if (CActor* carrier = hActorAttachedTo.get()) {
        // The stored offsets are added angle by angle: a heading offset of 20 with the carrier now
        // at 90 gives 110.
        const CEulerAngles a(carrier->orient.pitch + mAttachOrientOffset.pitch,
                             carrier->orient.heading + mAttachOrientOffset.heading,
                             carrier->orient.bank + mAttachOrientOffset.bank);
        const CQuat q = euler2quat_P2L(CEulerAngles(-a.pitch, -a.heading, -a.bank));
        const CVector at = carrier->pos + spawnRotateByQuat(q, mAttachPosOffset);
        setPosEulerAngles(&at, &a);
    }
    if (mIsMovingSpawn) {
        setSplines();
    }
}

void VelbinPibbetSpawn::prepareRender(bool prepare) {
    mModel.prepareRender(prepare);
}

// ---- Spawning -------------------------------------------------------------------------------

VelbinPibbet* VelbinPibbetSpawn::makePibbet(float walkSpeed, const char* initialAnimation, float pauseTime,
                                            bool withoutAttack) {
    // Shared by both spawn calls. The tower is needed twice below, to bind the creature and to
    // pool it, so without one nothing is created.
    VelbinTower* owner = tower();
    if (!owner) {
        return nullptr;
    }
    String error;
    CStrList warnings;
    // The class is chosen by name at run time, so the result is checked by cast before it is used
    // as a creature. A failure is only logged with the error text, and the caller gets null.
    CPhysicsObjectBase* object = CPhysicsObjectBase::createTransient(
        kSpawnCreatureDefinition, pos, bodyMatrix, VelbinPibbet::registryEntry.className, error, warnings);
    VelbinPibbet* creature =
        object ? static_cast<VelbinPibbet*>(CEntity::cast(object, VelbinPibbet::registryEntry.nameHash)) : nullptr;
    if (!creature) {
        debugPrintf("VelbinPibbetSpawn: %s can't spawn a creature.  %s\n", name, static_cast<const char*>(error));
        return nullptr;
    }
    creature->beStill();
    creature->maskCollideBits(-5, 0); // clears collide bit 2
    // Tests the same handle that decides whether setSplines builds a first segment, so a creature
    // starts walking only if the spawn point has a first waypoint. Otherwise it stays at the spawn
    // point.
    creature->mState = mPibbetWaypoint[0].get() ? VelbinPibbet::ePibbetWalking : VelbinPibbet::ePibbetAtSpawn;
    creature->mSpeed = walkSpeed;
    creature->mSpawn = this;
    // Only ever switches the flag on; a normal spawn leaves whatever the creature's own set-up
    // chose.
    if (withoutAttack) {
        creature->mWithoutAttack = true;
    }
    creature->finalizeInit(owner);
    creature->setPibbetAnimation(initialAnimation, 0.0f, 1.0f);
    // A time of 0, the scripts' default, changes nothing, so a creature with a path sets off at
    // once; 2.5 holds it for two and a half seconds first.
    creature->stopPibbet(pauseTime);
    // Pooled before the event below, so the spawn script already deals with a creature that is
    // bound, animated and known to the tower.
    owner->mPhysicsObjectPool.insert(creature);
    if (mSpawnEvent.getName() && mSpawnEvent.getName()[0]) {
        unsigned char block[kEventArgSize];
        // Scripts reach only what was handed to them: the new creature has not been yet.
        spawnHandToScripts(this);
        spawnHandToScripts(creature);
        spawnStoreWord(block, 0, this);
        spawnStoreWord(block, 4, creature);
        mSpawnEvent.call(block, int(sizeof(block)), nullptr);
    }
    // The spawn script has run by now and may have changed the creature, so callers should not
    // assume the state set above.
    return creature;
}

VelbinPibbet* VelbinPibbetSpawn::spawnPibbet(float walkSpeed, const char* initialAnimation, float pauseTime) {
    return makePibbet(walkSpeed, initialAnimation, pauseTime, false);
}

VelbinPibbet* VelbinPibbetSpawn::spawnPibbetWithoutAttack(float walkSpeed, const char* initialAnimation,
                                                          float pauseTime) {
    return makePibbet(walkSpeed, initialAnimation, pauseTime, true);
}

// The script entry point differs from spawnPibbet only by the sound: -1 asks for a random one.
// Code calling spawnPibbet directly spawns in silence.
VelbinPibbet* VelbinPibbetSpawn::kelvoSpawnPibbet(float walkSpeed, const char* initialAnimation, float pauseTime) {
    playPibbetSound(-1);
    return spawnPibbet(walkSpeed, initialAnimation, pauseTime);
}

VelbinPibbet* VelbinPibbetSpawn::kelvoSpawnPibbetWithoutAttack(float walkSpeed, const char* initialAnimation,
                                                               float pauseTime) {
    playPibbetSound(-1);
    return spawnPibbetWithoutAttack(walkSpeed, initialAnimation, pauseTime);
}

// Waypoints are numbered from 1, so waypoint 3 runs mWaypoint3Event at index 2; numbers outside 1
// to kMaxWaypoints are ignored, as are events with no name. A null creature, or an actor of
// another class, does not stop the event: the script then gets a null creature.
void VelbinPibbetSpawn::waypointHit(int waypoint, CActor* creature) {
    const CEventCommand* commands[kMaxWaypoints] = {&mWaypoint1Event, &mWaypoint2Event, &mWaypoint3Event,
                                                    &mWaypoint4Event};
    if (waypoint < 1 || waypoint > kMaxWaypoints) {
        return;
    }
    const CEventCommand& command = *commands[waypoint - 1];
    if (!command.getName() || !command.getName()[0]) {
        return;
    }
    CEntity* pibbet = creature ? CEntity::cast(creature, VelbinPibbet::registryEntry.nameHash) : nullptr;
    unsigned char block[kEventArgSize];
    spawnHandToScripts(this);
    spawnHandToScripts(pibbet);
    spawnStoreWord(block, 0, this);
    spawnStoreWord(block, 4, pibbet);
    command.call(block, int(sizeof(block)), nullptr);
}

// Answers -1 without a platform, for a waypoint past the end of the built path, even if the level
// gave it a position, and for a position off the ring. Otherwise waypoint 2 reads
// mRadialSlotPos[1] and converts it through the platform on each call. Nothing is cached, so ask
// again whenever the slot is needed.
int VelbinPibbetSpawn::getClosestSlot(int waypoint) const {
    const VelbinPlatform* platform = currentPlatform();
    if (!platform || waypoint < 1 || waypoint > mNumSegments) {
        return -1;
    }
    const int rp = mRadialSlotPos[waypoint - 1];
    // 5 (and anything off the ring) is no position: no slot belongs to it.
    if (rp < 0 || rp >= platform->numSlots()) {
        return -1;
    }
    return ConvertToPS(RadialPos(rp), platform).val();
}

// Silent without a tower and while gameplay or the game screen is paused. The index starts at 0
// and the asset names at 1, so 2 plays PibbetSound3; 0 and any number without a case of its own
// play PibbetSound1.
void VelbinPibbetSpawn::playPibbetSound(int which) {
    const VelbinTower* owner = tower();
    if (!owner || owner->isGameplayPaused() || owner->isGameScreenPaused()) {
        return;
    }
    if (which == -1) {
        which = iRand(0, 3);
    }
    switch (which) {
    case 1:
        VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::PibbetSound2);
        break;
    case 2:
        VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::PibbetSound3);
        break;
    case 3:
        VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::PibbetSound4);
        break;
    default:
        VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::PibbetSound1);
        break;
    }
}

// A slot counts only with at least two landed shapes, so slots holding 1, 1 and 0 give false and
// 1, 2 and 0 give true. The last shape of a stack is never reported as available.
bool VelbinPibbetSpawn::areShapesAvailable() const {
    const VelbinPlatform* platform = currentPlatform();
    if (!platform) {
        return false;
    }
    for (int s = 0; s < VelbinPlatform::kMaxSlots; ++s) {
        if (platform->getNumLandedShapesOnSlot(PlatformSlot(s)) > 1) {
            return true;
        }
    }
    return false;
}

// ---- Script natives -------------------------------------------------------------------------

void VelbinPibbetSpawn::initClass_IMPL() {
    // Each signature fixes the layout its proxy reads: result at 0, receiver at 4, arguments from
    // 8 in steps of 4. For the spawn natives that puts walkSpeed at 8, initialAnimation at 12 and
    // pauseTime at 16. Adding or reordering parameters means changing the proxy's offsets too.
    static const SKelvoNativeEntry kNatives[] = {
        {"bool kelvoAreShapesAvailable()", VelbinPibbetSpawn_kelvoAreShapesAvailable_proxy},
        {"int kelvoGetClosestSlot(int waypointIdx)", VelbinPibbetSpawn_kelvoGetClosestSlot_proxy},
        {"@CActor kelvoSpawnPibbet(float walkSpeed, string initialAnimation, float pauseTime = 0.0f)",
         VelbinPibbetSpawn_kelvoSpawnPibbet_proxy},
        {"@CActor kelvoSpawnPibbetWithoutAttack(float walkSpeed, string initialAnimation, float pauseTime = 0.0f)",
         VelbinPibbetSpawn_kelvoSpawnPibbetWithoutAttack_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("bool VelbinPibbetSpawn::kelvoAreShapesAvailable{@VelbinPibbetSpawn}()")) {
        kelvoExportNatives("VelbinPibbetSpawn", kNatives);
    }
}

// bool kelvoAreShapesAvailable()
void VelbinPibbetSpawn_kelvoAreShapesAvailable_proxy(void* block) {
    // With no receiver the result word is left alone; the other proxies do the same.
    if (VelbinPibbetSpawn* s = spawnSelf(block, "kelvoAreShapesAvailable", 4)) {
        kelvoSetBool(block, 0, s->areShapesAvailable());
    }
}

// int kelvoGetClosestSlot(int waypointIdx)
void VelbinPibbetSpawn_kelvoGetClosestSlot_proxy(void* block) {
    if (VelbinPibbetSpawn* s = spawnSelf(block, "kelvoGetClosestSlot", 4)) {
        kelvoSetInt(block, 0, s->getClosestSlot(kelvoArgInt(block, 8)));
    }
}

// @CActor kelvoSpawnPibbet(float walkSpeed, string initialAnimation, float pauseTime = 0.0f)
void VelbinPibbetSpawn_kelvoSpawnPibbet_proxy(void* block) {
    if (VelbinPibbetSpawn* s = spawnSelf(block, "kelvoSpawnPibbet", 4)) {
        VelbinPibbet* creature =
            s->kelvoSpawnPibbet(kelvoArgFloat(block, 8), kelvoArgString(block, 12), kelvoArgFloat(block, 16));
        // makePibbet hands the creature to scripts only when a spawn event is named, so the return
        // value has to do it on its own. A failed spawn comes back to the script as null.
        kelvoSetPointerSized(block, 0, creature, 4); // the whole block (see spawnHandToScripts)
    }
}

// @CActor kelvoSpawnPibbetWithoutAttack(float walkSpeed, string initialAnimation, float pauseTime = 0.0f)
void VelbinPibbetSpawn_kelvoSpawnPibbetWithoutAttack_proxy(void* block) {
    if (VelbinPibbetSpawn* s = spawnSelf(block, "kelvoSpawnPibbetWithoutAttack", 4)) {
        VelbinPibbet* creature = s->kelvoSpawnPibbetWithoutAttack(kelvoArgFloat(block, 8), kelvoArgString(block, 12),
                                                                  kelvoArgFloat(block, 16));
        kelvoSetPointerSized(block, 0, creature, 4);
    }
}
