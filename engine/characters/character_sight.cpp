// What a character offers its surroundings: eyes and sight, aim, following a camera path,
// talking, interaction nodes and its player's button queries (see character.h).
#include "engine/actors/level_actors.h"
#include "engine/characters/ai/ai_classes.h"
#include "engine/characters/ai/ai_node.h"
#include "engine/characters/character.h"
#include "engine/collision/collide_main.h"
#include "engine/console/logical_controls.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/memory/address_word.h"
#include "engine/level/portal_set.h"
#include "engine/media/anim/skeleton.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_string.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kEyeHeight = 5.5f; // above the feet, when the model has no head bone
constexpr float kDegreesToRadians = 0.0174533f;
constexpr float kAlwaysSeenDistance = 1.0f;
// Stops the ray short of the point, so that the surface the point lies on does not block the view
// of it.
constexpr float kPointSightBackOff = 0.6f;
constexpr float kTalkProcessRadius = 250.0f;

// True as soon as one pair of rooms may see each other. An actor that is in no room shares none,
// so canSeeActor answers 0 for it.
bool shareARoom(const CActor& a, const CActor& b) {
    for (int i = 0; i < a.bspRoomCount; ++i) {
        for (int j = 0; j < b.bspRoomCount; ++j) {
            if (gPortalSet->canPossiblySeeRoomFromOtherRoom(a.bspRooms[i], b.bspRooms[j])) {
                return true;
            }
        }
    }
    return false;
}

float clampTo(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

// The 1e30 defaults are larger than any real distance or angle, which makes them work as no limit.
// A destActor of 0 means no destination.
SScriptWalkInfo::SScriptWalkInfo()
    : wDest(0.0f, 0.0f, 0.0f), orient(0.0f, 0.0f, 0.0f), destActor(0), atDestTol(3.0f), runDistTol(1e30f),
      facingTolInRadians(1e30f), eventFunction(0), cancelScriptControl(0) {}

// ---- Sight and aim -----------------------------------------------------------------------------

CVector CCharacter::getEyeWPos() {
    // A negative mHeadBone means the model has no head bone. The bone's place is in body space, so
    // it is turned by bodyMatrix before pos is added.
    if (mHeadBone >= 0 && modelInstance.isModelLoaded()) {
        return pos + bodyMatrix.xformB2I(modelInstance.getBoneOrgInBodySpace(mHeadBone));
    }
    return pos + bodyMatrix.xformB2I(CVector(0.0f, kEyeHeight, 0.0f));
}

// The tests go from cheap to costly: rooms, angle, distance, and the ray only at the end.
int CCharacter::canSeeActor(CActor* other, float fov) {
    if (!other || !shareARoom(*this, *other)) {
        return 0;
    }
    if (fov < 360.0f) {
        const CEulerAngles heading = delta2Orient(bodyMatrix.xformI2B(other->pos - pos));
        // The heading is measured to either side, so fov is the limit per side: 90 gives 1.57
        // radians, which covers the whole front half. From 360 up the test is skipped.
        if (fov * kDegreesToRadians < std::fabs(heading.heading)) {
            return 0;
        }
    }
    const CVector eye = getEyeWPos();
    CVector target;
    if (other->pos.y > pos.y) {
        target = other->getWTargetPos();
    } else {
        // The nearest point of the other's box: someone on the same floor is seen by any part.
        const CBoundingBox3D& box = other->getBoundingBox();
        // The box is in the other's body space, so the eye is brought there, clamped and turned
        // back. With a box from -1 to 1 in x, an eye at x = 4 gives 1, while an eye at 0.3 keeps
        // 0.3.
        const CVector local = other->bodyMatrix.xformI2B(eye - other->pos);
        const CVector clamped(clampTo(local.x, box.min.x, box.max.x), clampTo(local.y, box.min.y, box.max.y),
                              clampTo(local.z, box.min.z, box.max.z));
        target = other->pos + other->bodyMatrix.xformB2I(clamped);
    }
    const CVector toTarget = target - eye;
    // Also covers an eye inside the box, where the clamped point is the eye itself and the ray
    // would have no length.
    if (toTarget.lengthSq() < kAlwaysSeenDistance * kAlwaysSeenDistance) {
        return 1;
    }
    CCollisionInfo query;
    query.setupRay(eye, target);
    // With both ends ignored, a hit means that something stands between them; the first one is
    // enough to answer.
    query.ignoreActor(this);
    query.ignoreActor(other);
    query.stopAtFirstHit = true;
    return gPortalSet->collisionDetection(query) ? 0 : 1;
}

bool CCharacter::canSeePoint(const CVector& p) {
    const CVector eye = getEyeWPos();
    CVector dir = p - eye;
    const float length = dir.length();
    // A point exactly at the eye gets a zero direction instead of a division by zero. For a point
    // 10 away the ray is 9.4 long.
    dir = length > 0.0f ? dir * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
    CCollisionInfo query;
    query.setupRay(eye, p - dir * kPointSightBackOff);
    query.ignoreActor(this);
    query.stopAtFirstHit = true;
    return !gPortalSet->collisionDetection(query);
}

CVector CCharacter::getIAimDir() const {
    const CVector& d = mAimDir;
    const float l2 = d.lengthSq();
    // The finite tests are needed beside the length test, because a comparison with NaN is false
    // and would let a broken vector through. The squared length may differ from 1 by less than
    // 0.001; otherwise the caller gets the unit z axis.
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) || std::fabs(l2 - 1.0f) >= 0.001f) {
        debugPrintf("+++++ CCharacter::getAimDir() - %s - bad iAimDir: %f, %f, %f\n", getName(), double(d.x),
                    double(d.y), double(d.z));
        return CVector(0.0f, 0.0f, 1.0f);
    }
    return d;
}

// ---- Walking and following ---------------------------------------------------------------------

bool CCharacter::queueScriptWalkInfo(SScriptWalkInfo&, bool) {
    return false;
}

bool CCharacter::setFollowSplineInfo(SScriptWalkInfo& info, bool shouldWalk) {
    // The destination travels as a word and becomes a pointer again here. None is a valid request:
    // it ends the following and reports success.
    CActor* dest = wordToPointer<CActor>(info.destActor);
    if (!dest) {
        mFollowSpline = nullptr;
        mFollowMode = 4;
        return true;
    }
    // Checked before the cast and before any member changes, so a refused destination leaves the
    // present following as it was.
    if (!dest->isOfTypeHash(CCameraPathActor::registryEntry.nameHash)) {
        debugPrintf("CCharacter::setFollowSplineInfo - not a CCameraPathActor\n");
        return false;
    }
    auto* path = static_cast<CCameraPathActor*>(dest);
    mFollowSpline = path;
    // On a path, atDestTol is read as the speed: the default of 3 is kept, 0.1 becomes 0.5 and 9
    // becomes 5.
    mFollowSpeed = clampTo(info.atDestTol, 0.5f, 5.0f);
    mFollowEvent.setFunctionAddress(info.eventFunction);
    mFollowMode = shouldWalk ? 1 : 2;
    CameraPathSKey start;
    // The character is put at the start of the path at once and keeps its present rotation.
    path->wEval(0.0f, &start);
    warpTo(start.position, bodyMatrix);
    return true;
}

void CCharacter::callEventCommandPassingThisAndDestName(const CEventCommand& event, const char* dest) {
    // The argument block as the script function reads it: bytes 0 to 3 hold this character as a
    // 32-bit word, bytes 4 to 7 the script string. The string must be constructed before its text
    // is set and released only after the call.
    alignas(4) unsigned char block[8];
    const uint32_t self = addressToWord(this);
    std::memcpy(block, &self, 4);
    kelvoStringConstruct(block + 4);
    kelvoStringSetText(block + 4, dest);
    event.call(block, int(sizeof(block)), nullptr);
    kelvoStringRelease(block + 4);
}

// ---- Interaction nodes -------------------------------------------------------------------------

bool CCharacter::useNode(CAINode* node) {
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    // A character holds one node at a time, so mNode must be empty. The null tests come first
    // because the later calls use node and skeleton.
    if (!node || mNode || !skeleton || !node->isAvailable(this) || node->resolveAnimations(*skeleton) == 0) {
        return false;
    }
    const int first = node->getNextAni();
    if (first < 0) {
        return false; // the slots that have animations come later: there is nothing to start with
    }
    // Taken before the arrival's script runs: nothing it starts can hand the node to another.
    node->claim(this);
    mNode = node;
    mNodeActor = node;
    node->arrivalNotify(this);
    // The arrival's script may have taken the node back.
    if (mNode != node) {
        // Still a success, since the node was claimed and its arrival ran; only the animation is
        // left alone.
        return true;
    }
    setScriptAnimationControl(true);
    mScriptAnimation = first;
    mScriptAnimationUseSkelExit = true;
    // An animation that already plays on channel 0 is not started over, which would make it jump
    // back to its first frame.
    if (modelInstance.mChannels[0].mAnimation != first) {
        setAnimation(first, 0.0f, -1.0f, 0);
    }
    return true;
}

void CCharacter::releaseNode(bool completed) {
    if (!mNode) {
        return;
    }
    CAINode* node = mNode;
    // The members are cleared before the node is told, so anything completionNotify sets off finds
    // the character free, and a nested releaseNode returns at once. The local copy keeps the node
    // for giveBack, which runs whether or not the use was completed.
    mNode = nullptr;
    mNodeState = 0;
    mNodeActor = nullptr;
    if (completed) {
        node->completionNotify(this);
    }
    node->giveBack(completed);
}

// ---- Talking -----------------------------------------------------------------------------------

void CCharacter::stopTalking() {
    // Stopped first, because clearing the handle gives up the way to reach the sound.
    mTalkInstance.stop(true);
    mTalkInstance = 0;
    mTalkTime = 0.0f;
    setProcessRadius(kTalkProcessRadius);
}

float CCharacter::startTalking(const char* tag) {
    if (!KelvoVirtualMachine::findDialogEntryByTag(tag)) {
        debugPrintf("CCharacter::startTalking could not locate dialog database entry for tag '%s'\n", tag);
        return 0.0f;
    }
    return mTalkTime;
}

// ---- The player's buttons ----------------------------------------------------------------------

namespace {

// A character without a local player raises a script exception and yields null, which the four
// queries below turn into false. The text is passed in so that the message names the query that
// was called.
SControlInstance* playerControls(const CCharacter& c, const char* nonPlayerText) {
    const int player = c.getLocalPlayerIndex();
    if (player < 0) {
        KelvoVirtualMachine::nativeFunctionException(nonPlayerText, eKelvoNativeException);
        return nullptr;
    }
    return getControlInstance(player);
}

} // namespace

bool CCharacter::debounce(int control) {
    SControlInstance* c = playerControls(*this, "CCharacter::debounce - called on non-player character\n");
    return c && c->debounce(control);
}

bool CCharacter::isPressed(int control) {
    SControlInstance* c = playerControls(*this, "CCharacter::isPressed - called on non-player character\n");
    return c && c->isPressed(control);
}

bool CCharacter::justReleased(int control) {
    SControlInstance* c = playerControls(*this, "CCharacter::justReleased - called on non-player character\n");
    return c && c->justReleased(control);
}

bool CCharacter::justPressed(int control) {
    SControlInstance* c = playerControls(*this, "CCharacter::justPressed - called on non-player character\n");
    return c && c->justPressed(control);
}

// ---- Names -------------------------------------------------------------------------------------

void CCharacter::setNewSpawnName(const char* prefix) {
    // Emptied first, so the old name is gone from the buffer by the time the new one is made.
    name[0] = 0;
    // makeUniqueActorName marks the name index for rebuilding, so lookups find the new name.
    makeUniqueActorName(name, prefix);
}
