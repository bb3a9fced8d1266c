// The platform's class registration, property rows and script natives (see
// velbin_platform.h).
#include "engine/actors/property_rows.h"
#include "engine/ground/os/revision.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cstring>

// Registers the platform class with the entity system and gives scripts a set of calls on it.
// initClass does the joining: it registers the class, hands over the table that ties property keys
// to member offsets, and exports the natives to the script machine. A script call then reaches a
// proxy as a raw argument block; self finds the platform in it, the proxy reads the arguments at
// fixed offsets, and a result goes back into the block's first word. The landed stacks live in the
// tower's stack manager and the platform holds their numbers by slot, so popping a shape here
// changes the tower's record.
ENTITY_CLASS_RECORD(VelbinPlatform, VelbinActor, &VelbinPlatform::CreateFunc, nullptr, 1, int(sizeof(VelbinPlatform)));

namespace {

// The platform a native is called on: the block's first word, or the second
// after a result.
VelbinPlatform* self(void* block, const char* method, int offset = 0) {
    // The offset must agree with the native's declared signature. With a void native the platform
    // is at 0 and the arguments start at 4; with a result the platform is at 4 and the arguments
    // start at 8. The outcome can be null, so each proxy tests it before touching a member.
    return static_cast<VelbinPlatform*>(
        kelvoArgReceiver(block, offset, int(sizeof(VelbinPlatform)), "VelbinPlatform", method));
}

// The shapes of the stack landed on a slot; 0 for no stack and for a slot
// outside the ring (script input is never used as an index unchecked).
int landedCount(const VelbinPlatform& platform, int slot) {
    // The range test comes before the PlatformSlot is made, so the platform's own lookup sees only
    // 0 to numSlots() - 1. With 5 slots, -1 and 5 both give 0.
    if (slot < 0 || slot >= platform.numSlots()) {
        return 0;
    }
    return platform.getNumLandedShapesOnSlot(PlatformSlot(slot));
}

// The rows the early build's platform lacks: no orbit camera, party-play icon offset or draw
// switch (the members stay, at their defaults).
bool isReleaseOnlyPlatformRow(const char* key) {
    // These are the keys from the third column of the row table in initClass, not the labels shown
    // beside them. A key renamed there must be renamed here too, or the early build would start to
    // offer that row.
    static const char* const kReleaseOnly[] = {"mOrbitCamPitch", "mOrbitCamHeading", "mOrbitCamLengthToPlat",
                                               "mPartyPlayCurrentPlayerOffset", "mPlatformDoesNotDraw"};
    for (const char* name : kReleaseOnly) {
        // The comparison is of the text, not of the pointers, because the two tables hold separate
        // literals.
        if (std::strcmp(key, name) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// Runs in three steps: the class is registered first, so that registryEntry is set up for the rows
// added to it, then the rows, then the script natives. The natives depend on the script machine
// running, the other two steps do not.
void VelbinPlatform::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinPlatform C;
    // Each row gives the data type, the label, the key, the member's offset and its size in bytes.
    // Type and size must both fit the member at that offset, since nothing here checks one against
    // the other: a flag takes 1, a float or an int 4, and structures take their sizeof. Changing a
    // member's type in the class therefore means changing its row.
    const SPropertyRow rows[] = {
        {P::eDataBool, "Rotate Cameras with platform", "mShouldCamerasRotateWithPlatform",
         ENTITY_MEMBER_OFFSET(C, mShouldCamerasRotateWithPlatform), 1},
        {P::eDataVector, "Camera Position (x, y, z)", "mCamPos", ENTITY_MEMBER_OFFSET(C, mCamPos),
         int(sizeof(CVector))},
        {P::eDataEulerAngles, "Orientation (h, p, b)", "mCamOrient", ENTITY_MEMBER_OFFSET(C, mCamOrient),
         int(sizeof(CEulerAngles))},
        {P::eDataFloat, "Camera Path Tension", "mCamPathTension", ENTITY_MEMBER_OFFSET(C, mCamPathTension), 4},
        {P::eDataFloat, "Default Camera Angle", "mDefaultCamAng", ENTITY_MEMBER_OFFSET(C, mDefaultCamAng), 4},
        {P::eDataFloat, "Orbit Cam Pitch", "mOrbitCamPitch", ENTITY_MEMBER_OFFSET(C, mOrbitCamPitch), 4},
        {P::eDataFloat, "Orbit Cam Heading", "mOrbitCamHeading", ENTITY_MEMBER_OFFSET(C, mOrbitCamHeading), 4},
        {P::eDataFloat, "Platform To Cam Len", "mOrbitCamLengthToPlat", ENTITY_MEMBER_OFFSET(C, mOrbitCamLengthToPlat),
         4},
        {P::eDataVector, "Butterfly Camera Position (x, y, z)", "mButterflyCamPos",
         ENTITY_MEMBER_OFFSET(C, mButterflyCamPos), int(sizeof(CVector))},
        {P::eDataEulerAngles, "Butterfly Orientation (h, p, b)", "mButterflyCamOrient",
         ENTITY_MEMBER_OFFSET(C, mButterflyCamOrient), int(sizeof(CEulerAngles))},
        {P::eDataFloat, "Butterfly Camera Path Tension", "mButterflyCamPathTension",
         ENTITY_MEMBER_OFFSET(C, mButterflyCamPathTension), 4},
        {P::eDataVector, "Bonus Camera Position (x, y, z)", "mBonusCamPos", ENTITY_MEMBER_OFFSET(C, mBonusCamPos),
         int(sizeof(CVector))},
        {P::eDataEulerAngles, "Bonus Orientation (h, p, b)", "mBonusCamOrient",
         ENTITY_MEMBER_OFFSET(C, mBonusCamOrient), int(sizeof(CEulerAngles))},
        {P::eDataInt, "Platform Type", "mType", ENTITY_MEMBER_OFFSET(C, mType), 4},
        {P::eDataInt, "Platform To Match On Drop", "mRotToMatch", ENTITY_MEMBER_OFFSET(C, mRotToMatch), 4},
        {P::eDataVector, "Party Play icon offset", "mPartyPlayCurrentPlayerOffset",
         ENTITY_MEMBER_OFFSET(C, mPartyPlayCurrentPlayerOffset), int(sizeof(CVector))},
        {P::eDataBool, "Invisible", "mIsInvisible", ENTITY_MEMBER_OFFSET(C, mIsInvisible), 1},
        {P::eDataBool,
         "Platform does not draw (same as Is Invisible except does not affect "
         "game logic)",
         "mPlatformDoesNotDraw", ENTITY_MEMBER_OFFSET(C, mPlatformDoesNotDraw), 1},
        {P::eDataBool, "Invisible to Shapes", "mIsInvisibleToShapes", ENTITY_MEMBER_OFFSET(C, mIsInvisibleToShapes), 1},
        {P::eDataBool, "Invisible to Cameras", "mIsInvisibleToCameras", ENTITY_MEMBER_OFFSET(C, mIsInvisibleToCameras),
         1},
        {P::eDataBool, "Booster", "mIsBooster", ENTITY_MEMBER_OFFSET(C, mIsBooster), 1},
        {P::eDataBool, "Auto Solve Incorrectly", "mSolveIncorrectly", ENTITY_MEMBER_OFFSET(C, mSolveIncorrectly), 1},
        {P::eDataInt, "Trap door strength", "mTDS", ENTITY_MEMBER_OFFSET(C, mTDS), 4},
        {P::eDataBool, "Used All-Slot TDS", "mUseTotalTDSLock", ENTITY_MEMBER_OFFSET(C, mUseTotalTDSLock), 1},
        {P::eDataFloat, "Trap door delay", "mTDDelay", ENTITY_MEMBER_OFFSET(C, mTDDelay), 4},
        {P::eDataFloat, "Flipping Axis (in degrees)", "mFlipAxisDeg", ENTITY_MEMBER_OFFSET(C, mFlipAxisDeg), 4},
        {P::eDataFloat, "Flipping Duration", "mFlipDur", ENTITY_MEMBER_OFFSET(C, mFlipDur), 4},
        {P::eDataFloat, "Flipping Idle Duration", "mFlipIdleDur", ENTITY_MEMBER_OFFSET(C, mFlipIdleDur), 4},
        {P::eDataFloat, "Clamshell Closed Duration", "mClamShellClosedDur",
         ENTITY_MEMBER_OFFSET(C, mClamShellClosedDur), 4},
        {P::eDataFloat, "Clamshell Open Duration", "mClamShellOpenDur", ENTITY_MEMBER_OFFSET(C, mClamShellOpenDur), 4},
        {P::eDataInt, "Count On Star Slot", "mNumPibbetOnStar", ENTITY_MEMBER_OFFSET(C, mNumPibbetOnStar), 4},
        {P::eDataInt, "Count On Triangle Slot", "mNumPibbetOnTriangle", ENTITY_MEMBER_OFFSET(C, mNumPibbetOnTriangle),
         4},
        {P::eDataInt, "Count On Square Slot", "mNumPibbetOnSquare", ENTITY_MEMBER_OFFSET(C, mNumPibbetOnSquare), 4},
        {P::eDataInt, "Count On Circle Slot", "mNumPibbetOnCircle", ENTITY_MEMBER_OFFSET(C, mNumPibbetOnCircle), 4},
        {P::eDataInt, "Count On Heart Slot", "mNumPibbetOnHeart", ENTITY_MEMBER_OFFSET(C, mNumPibbetOnHeart), 4},
        {P::eDataFloat, "Shape Path Tension Near", "mShapePathTensionNear",
         ENTITY_MEMBER_OFFSET(C, mShapePathTensionNear), 4},
        {P::eDataFloat, "Shape Path Tension Far", "mShapePathTensionFar", ENTITY_MEMBER_OFFSET(C, mShapePathTensionFar),
         4},
        {P::eDataInt, "Number of times to spawn per par-time", "mPickupSpawnCount",
         ENTITY_MEMBER_OFFSET(C, mPickupSpawnCount), 4},
        {P::eDataFloat, "Initial Spawn Delay", "mPickupInitialSpawnDelay",
         ENTITY_MEMBER_OFFSET(C, mPickupInitialSpawnDelay), 4},
        {P::eDataInt, "Pickup Type", "mPickupType", ENTITY_MEMBER_OFFSET(C, mPickupType), 4},
        {P::eDataBool, "Shape Shooter", "mIsShooter", ENTITY_MEMBER_OFFSET(C, mIsShooter), 1},
        {P::eDataBool, "Shape Shooter Fires In Sequence", "mShooterFiresInSeq",
         ENTITY_MEMBER_OFFSET(C, mShooterFiresInSeq), 1},
        {P::eDataBool, "Player Rotates Shape Shooter When Firing", "mPlayerSpinsShooter",
         ENTITY_MEMBER_OFFSET(C, mPlayerSpinsShooter), 1},
        {P::eDataInt, "Shape Ammo Size", "mShooterAmmoSize", ENTITY_MEMBER_OFFSET(C, mShooterAmmoSize), 4},
        {P::eDataBool, "Is A SpringBoard?", "mIsSpringBoard", ENTITY_MEMBER_OFFSET(C, mIsSpringBoard), 1},
        {P::eDataBool, "Should Springboard Rotate?", "mShouldSpringBoardRotate",
         ENTITY_MEMBER_OFFSET(C, mShouldSpringBoardRotate), 1},
        {P::eDataFloat, "SpringBoard Rotation Duration (in sec)", "mIsSpringBoardRotDur",
         ENTITY_MEMBER_OFFSET(C, mIsSpringBoardRotDur), 4},
        {P::eDataInt, "Number of twirls required", "mNumTwirlsRequired", ENTITY_MEMBER_OFFSET(C, mNumTwirlsRequired),
         4},
        {P::eDataFloat, "Twirling Axis (in degrees)", "mTwirlAxisAngInDeg", ENTITY_MEMBER_OFFSET(C, mTwirlAxisAngInDeg),
         4},
        {P::eDataInt, "Twirl Direction", "mTwirlDir", ENTITY_MEMBER_OFFSET(C, mTwirlDir), 4},
        {P::eDataBool, "Should player be toggled here?", "mTogglePlayerPlatform",
         ENTITY_MEMBER_OFFSET(C, mTogglePlayerPlatform), 1},
        {P::eDataEventCommand, "Stack Landed Event (Kelvo)", "mLandedEvent", ENTITY_MEMBER_OFFSET(C, mLandedEvent),
         int(sizeof(CEventCommand))},
        {P::eDataEventCondition, "Lock Trapdoors Condition (Kelvo)", "mLockTD", ENTITY_MEMBER_OFFSET(C, mLockTD),
         int(sizeof(CEventCondition))},
        {P::eDataEventCondition, "Return To Chute Condition (Kelvo)", "mRetToChute",
         ENTITY_MEMBER_OFFSET(C, mRetToChute), int(sizeof(CEventCondition))},
        {P::eDataEventCommand, "Shape path trigger hit event", "mShapePathTriggerEvent",
         ENTITY_MEMBER_OFFSET(C, mShapePathTriggerEvent), int(sizeof(CEventCommand))},
        {P::eDataFloat, "Shape path trigger position from platform", "mShapePathTriggerPosition",
         ENTITY_MEMBER_OFFSET(C, mShapePathTriggerPosition), 4},
        {P::eDataFloat, "Fall Speed Multiplier", "mFallMult", ENTITY_MEMBER_OFFSET(C, mFallMult), 4},
        {P::eDataFloat, "Fall Boost Speed Multiplier", "mFallBoostMult", ENTITY_MEMBER_OFFSET(C, mFallBoostMult), 4},
    };
    constexpr int kRows = int(sizeof(rows) / sizeof(rows[0]));
    // Sized for the full table, so it has room even when no row is left out. Only the first count
    // entries are filled, and count, not kRows, is what must be passed on.
    SPropertyRow kept[kRows];
    int count = 0;
    for (const SPropertyRow& row : rows) {
        // A row is dropped only when both hold: this is the early revision and the key is on the
        // release-only list. The rows that stay keep their order.
        if (!(isEarlyRevision() && isReleaseOnlyPlatformRow(row.key))) {
            kept[count++] = row;
        }
    }
    addPropertyRows(registryEntry, kept, count);
    // Each signature is paired with the proxy that decodes its argument block. The two have to
    // change together: giving a void native a result moves its platform from 0 to 4 and its first
    // argument from 4 to 8, and the proxy's offsets must follow.
    static const SKelvoNativeEntry kNatives[] = {
        {"bool isInvisible()", VelbinPlatform_isInvisible_proxy},
        {"void setIsInvisible(bool isInvisible)", VelbinPlatform_setIsInvisible_proxy},
        {"bool isInvisibleToShapes()", VelbinPlatform_isInvisibleToShapes_proxy},
        {"void setIsInvisibleToShapes(bool isInvisibleToShapes)", VelbinPlatform_setIsInvisibleToShapes_proxy},
        {"void resetDrillableBlockers()", VelbinPlatform_resetDrillableBlockers_proxy},
        {"void killDrillableBlockers()", VelbinPlatform_killDrillableBlockers_proxy},
        {"int popShapeFromLandedStack(int platformSlot)", VelbinPlatform_popShapeFromLandedStack_proxy},
        {"int numShapesOnSlot(int platformSlot)", VelbinPlatform_numShapesOnSlot_proxy},
        {"int numShapesOnSlotByRadialPos(int radialPos)", VelbinPlatform_numShapesOnSlotByRadialPos_proxy},
        {"int numShapesOnPlatform()", VelbinPlatform_numShapesOnPlatform_proxy},
        {"void rotatePlatform(int playerIdx, bool nonAntiUnCounterClockwise, int "
         "numRotations)",
         VelbinPlatform_rotatePlatform_proxy},
        {"void unlockTotalTDSLock()", VelbinPlatform_unlockTotalTDSLock_proxy},
        {"bool stackOverTriggerPositionOnSlot(int platformSlot)", VelbinPlatform_stackOverTriggerPositionOnSlot_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no
    // second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("bool VelbinPlatform::isInvisible{@VelbinPlatform}()")) {
        // The guard looks up one native, isInvisible, and takes it to stand for the whole table.
        // That entry has to stay in the table with the same signature, otherwise the lookup would
        // miss and a second registration would export everything again. When the machine is not
        // yet initialised this call exports nothing.
        kelvoExportNatives("VelbinPlatform", kNatives);
    }
}

// Takes one shape off the stack landed on a slot and returns the shape's kind, or -1 when there is
// nothing to pop. The last shape cannot be popped: a stack of one stays at one and the answer is
// -1.
int VelbinPlatform::popShapeFromLandedStack(int slot) {
    // The order of the tests matters. The slot is checked before it indexes mLandedStacks, a
    // negative entry means that no stack has landed there, and the tower must exist because its
    // manager holds the stack itself.
    if (slot < 0 || slot >= numSlots() || mLandedStacks[slot] < 0 || !mOwnerTower ||
        !VelbinStackMgr::isIndex(mLandedStacks[slot])) {
        return -1;
    }
    // A reference, so the lowered counts are written into the tower's own stack.
    VelbinStack& s = mOwnerTower->mStackMgr.stack(mLandedStacks[slot]);
    // Kept before the count changes, because the return value depends on whether there were at
    // least two shapes to begin with.
    const int before = s.mCount;
    // Lowers by one and holds the result between 1 and 255: 5 becomes 4, 1 stays 1, and 300
    // becomes 255.
    const auto lowered = [](int n) { return n - 1 < 1 ? 1 : (n - 1 > 255 ? 255 : n - 1); };
    s.mCount = lowered(s.mCount);
    // The displayed count is lowered from its own value, not copied from mCount, so a difference
    // between the two outlasts the pop unless a limit is reached.
    s.mDisplayedCount = lowered(s.mDisplayedCount);
    // From a stack of 2 the shape's kind is returned and 1 remains. From a stack of 1 the result
    // is -1, the same as for an empty slot, so a caller cannot tell these two cases apart.
    return before >= 2 ? s.mShape : -1;
}

// Script slot numbers may come in here unchecked, since landedCount answers 0 for those outside
// the ring.
int VelbinPlatform::numShapesOnSlot(int slot) const {
    return landedCount(*this, slot);
}

// Adds up landed stacks alone; shapes still falling towards the platform are not in the total.
// Empty slots add 0.
int VelbinPlatform::numShapesOnPlatform() const {
    int total = 0;
    for (int s = 0; s < numSlots(); ++s) {
        total += landedCount(*this, s);
    }
    return total;
}

// bool isInvisible()
void VelbinPlatform_isInvisible_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "isInvisible", 4)) {
        // The result goes to the word at 0, which is why the platform was looked up at 4. When no
        // platform is found, no result is written here.
        kelvoSetBool(block, 0, platform->mIsInvisible);
    }
}

// void setIsInvisible(bool isInvisible)
void VelbinPlatform_setIsInvisible_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "setIsInvisible")) {
        // Setting this does more than stop the drawing. An invisible platform refuses to be turned
        // by notches, and it accepts a landing even when the stack's shape does not match the slot
        // under it.
        platform->mIsInvisible = kelvoArgBool(block, 4);
    }
}

// bool isInvisibleToShapes()
void VelbinPlatform_isInvisibleToShapes_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "isInvisibleToShapes", 4)) {
        kelvoSetBool(block, 0, platform->mIsInvisibleToShapes);
    }
}

// void setIsInvisibleToShapes(bool isInvisibleToShapes)
void VelbinPlatform_setIsInvisibleToShapes_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "setIsInvisibleToShapes")) {
        // Unlike mIsInvisible, this flag takes the platform out of the shapes' way: landings are
        // refused, falling stacks pass without a matching slot, and the platform's own turns
        // towards or away from a stack are refused. It is not tested when the platform is drawn.
        platform->mIsInvisibleToShapes = kelvoArgBool(block, 4);
    }
}

// void resetDrillableBlockers(): every cap intact again.
void VelbinPlatform_resetDrillableBlockers_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "resetDrillableBlockers")) {
        // setDrillStates gives all the blockers the same state in one call, so a script cannot
        // reset a single slot through this native. The kill native works the same way with the
        // opposite state.
        platform->setDrillStates(VelbinDrillableBlocker::eIntact);
    }
}

// void killDrillableBlockers(): every cap drilled through.
void VelbinPlatform_killDrillableBlockers_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "killDrillableBlockers")) {
        platform->setDrillStates(VelbinDrillableBlocker::eDrilledThrough);
    }
}

// int popShapeFromLandedStack(int platformSlot)
void VelbinPlatform_popShapeFromLandedStack_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "popShapeFromLandedStack", 4)) {
        // The raw slot number can be passed straight on, because the method checks the range
        // itself and answers -1 for a bad one.
        kelvoSetInt(block, 0, platform->popShapeFromLandedStack(kelvoArgInt(block, 8)));
    }
}

// int numShapesOnSlot(int platformSlot)
void VelbinPlatform_numShapesOnSlot_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "numShapesOnSlot", 4)) {
        kelvoSetInt(block, 0, platform->numShapesOnSlot(kelvoArgInt(block, 8)));
    }
}

// int numShapesOnSlotByRadialPos(int radialPos)
void VelbinPlatform_numShapesOnSlotByRadialPos_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "numShapesOnSlotByRadialPos", 4)) {
        // A radial position is a place around the tower, while a slot is part of the platform and
        // moves with it. The same radialPos can therefore give a different slot, and a different
        // count, after the platform has turned.
        const int n = platform->numSlots();
        const int rp = kelvoArgInt(block, 8);
        // The range is tested before the conversion, so ConvertToPS is given only 0 to n - 1 and
        // is not called for a platform without slots. With 5 slots, a radialPos of 5 gives 0 and
        // does not wrap round to position 0.
        kelvoSetInt(block, 0,
                    n > 0 && rp >= 0 && rp < n ? platform->numShapesOnSlot(ConvertToPS(RadialPos(rp), platform).val())
                                               : 0);
    }
}

// int numShapesOnPlatform()
void VelbinPlatform_numShapesOnPlatform_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "numShapesOnPlatform", 4)) {
        kelvoSetInt(block, 0, platform->numShapesOnPlatform());
    }
}

// void rotatePlatform(int playerIdx, bool nonAntiUnCounterClockwise, int
// numRotations)
void VelbinPlatform_rotatePlatform_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "rotatePlatform")) {
        // The turn is asked for over the event bus, not made here, so the vetoes on turning still
        // apply. The true flag becomes +1 and false becomes -1, and p2 carries the number of
        // turns. For false and 3, doEvent raises three one-notch events of -1; for a count of 0 or
        // less it raises none.
        VelbinEvent ev = {eVelbinEventScriptTurnNotches,   kelvoArgInt(block, 4),  platform->mPlatformIdx,
                          kelvoArgBool(block, 8) ? 1 : -1, kelvoArgInt(block, 12), 4};
        gVelbinEvents.triggerEvent(ev, false);
    }
}

// void unlockTotalTDSLock()
void VelbinPlatform_unlockTotalTDSLock_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "unlockTotalTDSLock")) {
        platform->unlockTotalTDSLock();
    }
}

// bool stackOverTriggerPositionOnSlot(int platformSlot): false without an owner
// tower.
void VelbinPlatform_stackOverTriggerPositionOnSlot_proxy(void* block) {
    if (VelbinPlatform* platform = self(block, "stackOverTriggerPositionOnSlot", 4)) {
        // The script names only the slot; the point on the path is the platform's own
        // mShapePathTriggerPosition, set by a property row. The tower is tested first in the &&
        // below, so its stack manager is not reached through a null pointer.
        VelbinTower* tower = platform->getOwnerTower();
        kelvoSetBool(block, 0,
                     tower && tower->mStackMgr.isAnyStackOverPathPoint(platform->mShapePathTriggerPosition,
                                                                       platform->getPlatformIdx(),
                                                                       PlatformSlot(kelvoArgInt(block, 8))));
    }
}
