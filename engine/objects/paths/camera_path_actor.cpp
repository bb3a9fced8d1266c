// Camera paths and their followers (see camera_path_actor.h).
#include "engine/objects/paths/camera_path_actor.h"

#include "engine/files/text/reader.h"
#include "engine/files/text/writer.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

ProfileTag ourProcessTag("CCameraPathActor_process");

constexpr int kPathProcessPriority = 40;
constexpr int kFreedProcessPriority = 100;
constexpr int kEventArgSize = 8; // the path, then the follower
constexpr float kDefaultFocalLength = 28.0f;
// So small that in practice just a time of exactly 0 passes as the start.
constexpr float kAtStart = 1e-30f;

// An event counts when it names a function: one bound to the do-nothing function (an empty
// name) is skipped.
bool eventIsSet(const CEventCommand& event) {
    // A script or native binding counts whatever its name; the name is looked at for an unbound
    // event alone.
    const int kind = event.getBindKind();
    return kind == CEventBase::eScript || kind == CEventBase::eNative ||
           (kind == CEventBase::eUnbound && *event.getName() != 0);
}

void storeWord(unsigned char* block, int offset, const void* p) {
    // The script block holds addresses as 4-byte words, so the pointer is converted first. Copying
    // the bytes puts no demand on the alignment of the block.
    const uint32_t word = addressToWord(p);
    std::memcpy(block + offset, &word, 4);
}

// A time reduced into [0, T] as a repeating path reads it.
float repeated(float t, float T) {
    // With T = 10, 25 becomes 5 and 20 becomes 0, while 10 itself stays 10. T must be above 0,
    // which process checks before calling; times below 0 come back unchanged.
    return t > T ? t - T * std::floor(t / T) : t;
}

} // namespace

int CCameraPathActor::fileVersion = 9;

CCameraPathActor::CCameraPathActor()
    : CSplinePath(int(sizeof(CameraPathSKey))), followers{}, followerCount(0),
      onReachedStart("void <actor>_onFollowerReachedStart(@CCameraPathActor thisPtr, @CActor followerPtr)",
                     kEventArgSize),
      onReachedEnd("void <actor>_onFollowerReachedEnd(@CCameraPathActor thisPtr, @CActor followerPtr)", kEventArgSize) {
    // Set here and also returned by getDefaultProcessPriority, so the two have to stay the same.
    processPriority = kPathProcessPriority;
}

CCameraPathActor::~CCameraPathActor() {
    // The keys are camera keys: destroy them while this class's killKey still runs.
    setKeyCount(0);
}

CEntity* CCameraPathActor::CreateFunc() {
    return new (std::nothrow) CCameraPathActor;
}

int CCameraPathActor::getDefaultProcessPriority() const {
    return kPathProcessPriority;
}

bool CCameraPathActor::shouldRender() const {
    return false;
}

// ---- Keys -------------------------------------------------------------------------------------

void CCameraPathActor::initKey(void* key) const {
    // The base path owns the key storage as raw memory of the size given to its constructor, so
    // the camera key is built in place and not allocated.
    new (key) CameraPathSKey;
}

void CCameraPathActor::setupPath() {
    CSplinePath::setupPath();
    for (int i = 0; i < keyCount; ++i) {
        CameraPathSKey& key = static_cast<CameraPathSKey&>(keyAt(i));
        // Kept ready so that wEval needs no logarithm for each evaluation. Reading a key property
        // changes focalLength alone, so setupPath has to run after keys are loaded or edited. The
        // focal length must be above 0 for the logarithm to be finite.
        key.logFocalLength = std::log(key.focalLength);
    }
}

bool CCameraPathActor::readKeyProperty(int key, const char* propertyName, CReader& reader, String& error) {
    // Matched without regard to case; other names go to the base path, which knows the rest of the
    // key.
    if (__kav_stricmp(propertyName, "focalLength") == 0) {
        return reader.read_float(nullptr, &static_cast<CameraPathSKey&>(keyAt(key)).focalLength, error);
    }
    return CSplinePath::readKeyProperty(key, propertyName, reader, error);
}

bool CCameraPathActor::writeKey(int key, CWriter& writer, String& error) {
    // The base fields are written first, and a failure there skips the focal length and returns
    // false.
    return CSplinePath::writeKey(key, writer, error) &&
           writer.write_float("focalLength", &static_cast<const CameraPathSKey&>(keyAt(key)).focalLength, error);
}

void CCameraPathActor::wEval(float t, CameraPathSKey* key) const {
    *key = CameraPathSKey();
    SEvalResult result{};
    // Evaluates in the path's own space and also reports the two keys around t with their weights,
    // which the focal length needs because it is blended here.
    bEval(t, key, &result);
    // On a single key the stored value is copied, which avoids the rounding of a trip through log
    // and exp.
    if (result.keyA && result.keyA == result.keyB) {
        key->focalLength = static_cast<const CameraPathSKey*>(result.keyA)->focalLength;
    } else if (result.keyA && result.keyB) {
        // Halfway between 20 and 80 this gives exp((ln 20 + ln 80) / 2) = 40, where a plain
        // average would give 50.
        const auto* a = static_cast<const CameraPathSKey*>(result.keyA);
        const auto* b = static_cast<const CameraPathSKey*>(result.keyB);
        // Logarithms interpolate, so the focal length changes by equal ratios in equal times.
        key->focalLength = std::exp(a->logFocalLength * result.weightA + b->logFocalLength * result.weightB);
    } else {
        key->focalLength = kDefaultFocalLength;
    }
    // From here on the key is moved from path space to world space. The position is rotated and
    // shifted; the tangents are directions, so they are rotated and not shifted.
    key->position = pos + bodyMatrix.xformB2I(key->position);
    key->tanIn = bodyMatrix.xformB2I(key->tanIn);
    key->tanOut = bodyMatrix.xformB2I(key->tanOut);
    // The angles cannot simply be added, so both rotations become transforms with no offset, are
    // combined with the key's turn applied first and the actor's second, and are read back as
    // angles.
    CXForm keyToActor;
    keyToActor.setupLocalToParent(vzero, key->orient);
    CXForm actorToWorld;
    actorToWorld.setupLocalToParent(vzero, bodyMatrix);
    key->orient = (keyToActor * actorToWorld).extractPBH_L2P();
}

// ---- Set-up -----------------------------------------------------------------------------------

bool CCameraPathActor::setup(String& error, CStrList& warnings) {
    if (!CSplinePath::setup(error, warnings)) {
        return false;
    }
    // Empties the table before any follower can use it, so followers have to be attached after
    // setup.
    std::memset(followers, 0, sizeof(followers));
    followerCount = 0;
    return onReachedStart.setup(error) && onReachedEnd.setup(error);
}

// ---- Followers --------------------------------------------------------------------------------

CCameraPathActor::SFollowerEntry* CCameraPathActor::findFollower(const CActor* actor) const {
    if (!actor) {
        return nullptr;
    }
    // The table runs parallel to the list of attached children: entry i belongs to the i-th child.
    // Code that changes one must keep the other in step. An actor that is not found within the
    // first followerCount children gives null.
    int i = 0;
    for (CActor* child = firstAttachedChild; child && i < followerCount; child = child->nextAttachedSibling, ++i) {
        if (child == actor) {
            return const_cast<SFollowerEntry*>(&followers[i]);
        }
    }
    return nullptr;
}

void CCameraPathActor::attachActor(CActor* actor) {
    if (!actor) {
        return;
    }
    // Tested before the base attaches the actor, so a refused actor keeps its parent and its
    // priority, and no child is left without an entry.
    if (followerCount >= kMaxFollowers) {
        debugPrintf("*** CCameraPathActor::attachActor - Too many followers attached to spline '%s'. Max is %d\n", name,
                    kMaxFollowers);
        return;
    }
    // The base has to link the child at the head of the list, because its entry goes in at index 0
    // below.
    CSplinePath::attachActor(actor);
    // Shifts from the back so that no entry is overwritten before it is copied. With children A, B
    // and a new C, the list reads C, A, B and the entries of A and B move to 1 and 2.
    for (int i = followerCount; i > 0; --i) {
        followers[i] = followers[i - 1];
    }
    // A new follower starts at time 0 and normal speed. Its own process priority is saved here,
    // before the next line replaces it, and detachNotify gives it back.
    followers[0] = SFollowerEntry{0.0f, 1.0f, actor->processPriority};
    actor->processPriority = kFollowerProcessPriority;
    ++followerCount;
    // The path needs processing just while it has followers; detachNotify and process clear the
    // flag when none are left.
    actorFlags |= kActorFlag_ProcessCandidate;
}

// Packs the table while walking the children. The leaving actor must still be linked when this
// runs, because its place in the list is what finds its entry.
void CCameraPathActor::detachNotify(CActor* actor) {
    CSplinePath::detachNotify(actor);
    int kept = 0;
    int i = 0;
    for (CActor* child = firstAttachedChild; child && i < followerCount; child = child->nextAttachedSibling, ++i) {
        if (child == actor) {
            // Gives back the priority saved by attachActor; the entry is then not copied, which
            // closes the gap.
            actor->processPriority = followers[i].savedProcessPriority;
            continue;
        }
        // kept does not run ahead of i, so packing in place is possible. If the second of three
        // leaves, entry 2 moves to 1 and entry 2 is blanked below.
        followers[kept++] = followers[i];
    }
    for (int j = kept; j < followerCount; ++j) {
        followers[j] = SFollowerEntry{0.0f, 0.0f, kFreedProcessPriority};
    }
    followerCount = kept;
    if (followerCount == 0) {
        actorFlags &= ~kActorFlag_ProcessCandidate;
    }
}

void CCameraPathActor::placeFollower(CActor* follower, float time) const {
    CameraPathSKey key;
    // The key comes back in world space, so position and angles can be set directly. The focal
    // length is worked out too but not passed to the follower.
    wEval(time, &key);
    follower->setPosEulerAngles(&key.position, &key.orient);
}

// Puts the followers where their present times say, without advancing time or calling events.
void CCameraPathActor::positionAttachedActors() {
    int i = 0;
    for (CActor* child = firstAttachedChild; child && i < followerCount; ++i) {
        // Read before the child is moved, so the walk does not depend on the child's links
        // afterwards.
        CActor* next = child->nextAttachedSibling;
        placeFollower(child, followers[i].time);
        child = next;
    }
}

void CCameraPathActor::callFollowerEvent(const CEventCommand& event, CActor* follower) {
    if (!eventIsSet(event)) {
        return;
    }
    unsigned char block[kEventArgSize];
    // The order must match the event's signature: thisPtr at 0, followerPtr at 4.
    storeWord(block, 0, this);
    storeWord(block, 4, follower);
    event.call(block, kEventArgSize, nullptr);
}

// Works in three phases: move the followers and note who reached an end, call the events, then
// detach those that are done. Events and detaching change the child list and the table, so neither
// may happen during the first walk.
void CCameraPathActor::process(float dt) {
    ProfileScope profile(ourProcessTag);
    // With no one to move, the flag is dropped and the path is not processed again until
    // attachActor sets it.
    if (!firstAttachedChild || followerCount <= 0) {
        actorFlags &= ~kActorFlag_ProcessCandidate;
        return;
    }
    const float T = getTotalTime();
    CActor* reachedStart[kMaxFollowers];
    CActor* reachedEnd[kMaxFollowers];
    int startCount = 0;
    int endCount = 0;
    int i = 0;
    for (CActor* child = firstAttachedChild; child && i < followerCount; ++i) {
        CActor* next = child->nextAttachedSibling;
        SFollowerEntry& entry = followers[i];
        // A speed of 0 or less leaves the follower entirely alone: it is not placed, its time
        // stands still and no event is noted.
        if (entry.speed > 0.0f) {
            const float t0 = entry.time;
            // Placed at the old time before time moves on, so a new follower is first shown
            // exactly at the start. With dt = 0.1 and speed 2 it is placed at 0 now and at 0.2
            // next time.
            placeFollower(child, t0);
            const float t1 = t0 + dt * entry.speed;
            entry.time = t1;
            bool start = false;
            bool end = false;
            if (loopType == 0) {
                // On a path that runs once, the start is noted for the step that begins at time 0,
                // so the event comes with the first movement and not on attaching.
                start = t0 > -kAtStart && t0 < kAtStart;
                // Holds for the one step that crosses the end: with T = 10, going from 9.9 to 10.1
                // counts, and a step starting at 10 or later does not.
                end = t0 < T && T <= t1;
            } else if (loopType == 1 && T > 0.0f) {
                // On a repeating path the reduced time falls when the follower wraps, and end and
                // start are then the same moment, so both are noted. With T = 10, going from 9.9
                // to 10.1 compares 0.1 with 9.9. Landing exactly on 10 does not wrap yet; the next
                // step does.
                start = end = repeated(t1, T) < repeated(t0, T);
            } else if (loopType == 2 && T > 0.0f && t1 > T) {
                const bool odd = std::fmod(std::floor(t1 / T), 2.0f) != 0.0f;
                end = odd;
                start = !odd;
            }
            if (start) {
                // Neither array can overflow, since a follower is entered at most once in each and
                // the table holds at most kMaxFollowers.
                reachedStart[startCount++] = child;
            }
            if (end) {
                reachedEnd[endCount++] = child;
            }
        }
        child = next;
    }
    // Start events go out before end events, so a follower that wrapped on a repeating path hears
    // of the start first.
    for (int j = 0; j < startCount; ++j) {
        callFollowerEvent(onReachedStart, reachedStart[j]);
    }
    for (int j = 0; j < endCount; ++j) {
        callFollowerEvent(onReachedEnd, reachedEnd[j]);
    }
    if (loopType == 0) {
        // The events may have changed the followers: decide who leaves from the table as it is now.
        CActor* leaving[kMaxFollowers];
        int leavingCount = 0;
        i = 0;
        for (CActor* child = firstAttachedChild; child && i < followerCount; child = child->nextAttachedSibling, ++i) {
            // Goes by time alone, so a paused follower whose time stands at the end leaves as
            // well, for example after moveFollowerToEnd.
            if (followers[i].time >= T) {
                leaving[leavingCount++] = child;
            }
        }
        // Collected first and detached afterwards, because detachMe unlinks the child and
        // detachNotify moves the table entries, which would upset the walk above.
        for (int j = 0; j < leavingCount; ++j) {
            leaving[j]->detachMe();
        }
    }
    if (followerCount == 0) {
        actorFlags &= ~kActorFlag_ProcessCandidate;
    }
}

void CCameraPathActor::addFollower(CActor* actor) {
    if (!actor) {
        return;
    }
    // Attaching again would give the actor a second table entry and save the follower priority
    // over its own, so a repeated call is reported and ignored.
    if (actor->attachParent == this) {
        debugPrintf("Actor (%s) is already following path (%s)\n", actor->name, name);
        return;
    }
    attachActor(actor);
}

void CCameraPathActor::removeFollower(CActor* actor) {
    // findFollower returns null for a null actor, so that case ends in the message below with an
    // empty name. For a real follower detachMe leads to detachNotify, which clears the entry.
    if (followerCount > 0 && findFollower(actor)) {
        actor->detachMe();
        return;
    }
    debugPrintf("Actor (%s) is not following path (%s)\n", actor ? actor->name : "", name);
}

bool CCameraPathActor::hasFollower(const CActor* actor) const {
    // Asks the actor for its parent and does not search the table, so the cost does not grow with
    // the number of followers.
    return actor && actor->attachParent == this;
}

void CCameraPathActor::pauseFollower(CActor* actor) {
    if (SFollowerEntry* entry = findFollower(actor)) {
        // The old speed is not kept: a follower running at 2 that is paused and then resumed goes
        // on at 1.
        entry->speed = 0.0f;
    }
}

void CCameraPathActor::resumeFollower(CActor* actor) {
    if (SFollowerEntry* entry = findFollower(actor)) {
        entry->speed = 1.0f;
    }
}

bool CCameraPathActor::isFollowerPaused(CActor* actor) const {
    const SFollowerEntry* entry = findFollower(actor);
    // An actor that is not a follower counts as paused, and so does a negative speed, in line with
    // the test in process.
    return !entry || entry->speed <= 0.0f;
}

void CCameraPathActor::setFollowerTime(CActor* actor, float time) {
    if (SFollowerEntry* entry = findFollower(actor)) {
        const float T = getTotalTime();
        // Limited to the path: with T = 10, 12 becomes 10 and -3 becomes 0. The actor itself does
        // not move until it is next placed by process or positionAttachedActors.
        entry->time = time < 0.0f ? 0.0f : time > T ? T : time;
    }
}

float CCameraPathActor::getFollowerTime(CActor* actor) const {
    const SFollowerEntry* entry = findFollower(actor);
    // -1 marks an actor that is not following; the setters here store no time below 0.
    return entry ? entry->time : -1.0f;
}

void CCameraPathActor::setFollowerSpeed(CActor* actor, float speed) {
    if (SFollowerEntry* entry = findFollower(actor)) {
        // Stored without limits. Followers cannot run backwards: a negative speed makes process
        // leave them standing, as 0 does.
        entry->speed = speed;
    }
}

float CCameraPathActor::getFollowerSpeed(CActor* actor) const {
    const SFollowerEntry* entry = findFollower(actor);
    return entry ? entry->speed : -1.0f;
}

void CCameraPathActor::moveFollowerToStart(CActor* actor) {
    if (SFollowerEntry* entry = findFollower(actor)) {
        entry->time = 0.0f;
    }
}

void CCameraPathActor::moveFollowerToEnd(CActor* actor) {
    if (SFollowerEntry* entry = findFollower(actor)) {
        // On a path that runs once, the next process detaches the follower, because its time has
        // reached the total.
        entry->time = getTotalTime();
    }
}

void CCameraPathActor::moveFollowerToKey(CActor* actor, float key) {
    if (SFollowerEntry* entry = findFollower(actor)) {
        entry->time = getTimeForKey(key);
    }
}

void CCameraPathActor::moveFollowerToPrevKey(CActor* actor) {
    if (SFollowerEntry* entry = findFollower(actor)) {
        // Goes to the whole key before the one at or below the present place: 2.5 and 2 both lead
        // to key 1. Below key 1 it stays at key 0.
        const float k = std::floor(getKeyForTime(entry->time));
        entry->time = getTimeForKey(k >= 1.0f ? k - 1.0f : 0.0f);
    }
}

void CCameraPathActor::moveFollowerToNextKey(CActor* actor) {
    if (SFollowerEntry* entry = findFollower(actor)) {
        // Rounds up first and then adds one: from key 2 it goes to 3, from 2.5 to 4. The key
        // number is passed on without a limit here.
        entry->time = getTimeForKey(std::ceil(getKeyForTime(entry->time)) + 1.0f);
    }
}

float CCameraPathActor::getFollowerKey(CActor* actor) const {
    const SFollowerEntry* entry = findFollower(actor);
    // May lie between keys, for example 2.5; -1 marks an actor that is not following.
    return entry ? getKeyForTime(entry->time) : -1.0f;
}

// ---- Script natives ---------------------------------------------------------------------------

namespace {

CCameraPathActor* cameraPathSelf(void* block, int offset, const char* method) {
    return static_cast<CCameraPathActor*>(
        kelvoArgReceiver(block, offset, int(sizeof(CCameraPathActor)), "CCameraPathActor", method));
}

CActor* pathArgActor(void* block, int offset) {
    return static_cast<CActor*>(kelvoArgObject(block, offset, int(sizeof(CActor))));
}

// A native that acts on one follower: receiver at 0, the follower at 4.
void followerCommand(void* block, const char* method, void (CCameraPathActor::*command)(CActor*)) {
    // Without a receiver the call does nothing. The follower argument is handed on as it is; the
    // commands look it up themselves and cope with null.
    if (CCameraPathActor* self = cameraPathSelf(block, 0, method)) {
        (self->*command)(pathArgActor(block, 4));
    }
}

// A native that sets one value of a follower: receiver at 0, the follower at 4, the value at 8.
void followerSetter(void* block, const char* method, void (CCameraPathActor::*setter)(CActor*, float)) {
    if (CCameraPathActor* self = cameraPathSelf(block, 0, method)) {
        (self->*setter)(pathArgActor(block, 4), kelvoArgFloat(block, 8));
    }
}

// A native that reads one value of a follower: result at 0, receiver at 4, the follower at 8.
void followerGetter(void* block, const char* method, float (CCameraPathActor::*getter)(CActor*) const) {
    // A result takes the first word of the block, which moves the receiver to 4 and the follower
    // to 8. Without a receiver the result word is left as it was.
    if (CCameraPathActor* self = cameraPathSelf(block, 4, method)) {
        kelvoSetFloat(block, 0, (self->*getter)(pathArgActor(block, 8)));
    }
}

} // namespace

// bool hasFollower(@CActor a)
void CCameraPathActor_hasFollower_proxy(void* block) {
    // Reads its arguments like followerGetter but is written out, because that helper stores a
    // float and this result is a bool.
    if (CCameraPathActor* self = cameraPathSelf(block, 4, "hasFollower")) {
        kelvoSetBool(block, 0, self->hasFollower(pathArgActor(block, 8)));
    }
}

// void addFollower(@CActor child)
void CCameraPathActor_addFollower_proxy(void* block) {
    followerCommand(block, "addFollower", &CCameraPathActor::addFollower);
}

// void removeFollower(@CActor child)
void CCameraPathActor_removeFollower_proxy(void* block) {
    followerCommand(block, "removeFollower", &CCameraPathActor::removeFollower);
}

// void pauseFollower(@CActor child)
void CCameraPathActor_pauseFollower_proxy(void* block) {
    followerCommand(block, "pauseFollower", &CCameraPathActor::pauseFollower);
}

// void resumeFollower(@CActor child)
void CCameraPathActor_resumeFollower_proxy(void* block) {
    followerCommand(block, "resumeFollower", &CCameraPathActor::resumeFollower);
}

// bool isFollowerPaused(@CActor child)
void CCameraPathActor_isFollowerPaused_proxy(void* block) {
    if (CCameraPathActor* self = cameraPathSelf(block, 4, "isFollowerPaused")) {
        // A null follower gives true, since isFollowerPaused counts an unknown actor as paused.
        kelvoSetBool(block, 0, self->isFollowerPaused(pathArgActor(block, 8)));
    }
}

// void setFollowerTime(@CActor child, float time)
void CCameraPathActor_setFollowerTime_proxy(void* block) {
    followerSetter(block, "setFollowerTime", &CCameraPathActor::setFollowerTime);
}

// float getFollowerTime(@CActor child)
void CCameraPathActor_getFollowerTime_proxy(void* block) {
    followerGetter(block, "getFollowerTime", &CCameraPathActor::getFollowerTime);
}

// void setFollowerSpeed(@CActor child, float speed)
void CCameraPathActor_setFollowerSpeed_proxy(void* block) {
    followerSetter(block, "setFollowerSpeed", &CCameraPathActor::setFollowerSpeed);
}

// float getFollowerSpeed(@CActor child)
void CCameraPathActor_getFollowerSpeed_proxy(void* block) {
    followerGetter(block, "getFollowerSpeed", &CCameraPathActor::getFollowerSpeed);
}

// void moveFollowerToStart(@CActor child)
void CCameraPathActor_moveFollowerToStart_proxy(void* block) {
    followerCommand(block, "moveFollowerToStart", &CCameraPathActor::moveFollowerToStart);
}

// void moveFollowerToEnd(@CActor child)
void CCameraPathActor_moveFollowerToEnd_proxy(void* block) {
    followerCommand(block, "moveFollowerToEnd", &CCameraPathActor::moveFollowerToEnd);
}

// void moveFollowerToKey(@CActor child, float key)
void CCameraPathActor_moveFollowerToKey_proxy(void* block) {
    // Uses the setter helper because the key number is passed as a float at 8, like a time or a
    // speed.
    followerSetter(block, "moveFollowerToKey", &CCameraPathActor::moveFollowerToKey);
}

// void moveFollowerToPrevKey(@CActor child)
void CCameraPathActor_moveFollowerToPrevKey_proxy(void* block) {
    followerCommand(block, "moveFollowerToPrevKey", &CCameraPathActor::moveFollowerToPrevKey);
}

// void moveFollowerToNextKey(@CActor child)
void CCameraPathActor_moveFollowerToNextKey_proxy(void* block) {
    followerCommand(block, "moveFollowerToNextKey", &CCameraPathActor::moveFollowerToNextKey);
}

// float getFollowerKey(@CActor child)
void CCameraPathActor_getFollowerKey_proxy(void* block) {
    followerGetter(block, "getFollowerKey", &CCameraPathActor::getFollowerKey);
}

// ---- Registration -----------------------------------------------------------------------------

ENTITY_CLASS_RECORD(CCameraPathActor, CSplinePath, &CCameraPathActor::CreateFunc, &CCameraPathActor::fileVersion, 9,
                    int(sizeof(CCameraPathActor)));

CEntityClassType* CCameraPathActor::getClassType() const {
    return &registryEntry;
}

// Members are found by offset; like the actor base, the class has no virtual bases.
void CCameraPathActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef CCameraPathActor C;
    CEntityClassType& c = registryEntry;
    // Both events are added together, so finding the first means the table is complete.
    if (!c.findProperty("onReachedStart")) {
        const int cmd = int(sizeof(CEventCommand));
        c.add(P::eDataEventCommand, "OnReachedStart", "onReachedStart",
              unsigned(ENTITY_MEMBER_OFFSET(C, onReachedStart)), true, cmd);
        c.add(P::eDataEventCommand, "OnReachedEnd", "onReachedEnd", unsigned(ENTITY_MEMBER_OFFSET(C, onReachedEnd)),
              true, cmd);
    }
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("bool CCameraPathActor::hasFollower{@CCameraPathActor}(@CActor)")) {
        // Skipped while no script machine is running; a later registration with one running
        // exports the natives then. hasFollower is looked up as the sign that the whole set is
        // there.
        initClass_IMPL();
    }
}

void CCameraPathActor::initClass_IMPL() {
    // The text of a signature and its proxy must agree: the return type decides whether the
    // receiver lies at 0 or 4, and the arguments follow in 4-byte steps. A new native needs its
    // proxy and its line here.
    static const SKelvoNativeEntry kNatives[] = {
        {"bool hasFollower(@CActor a)", CCameraPathActor_hasFollower_proxy},
        {"void addFollower(@CActor child)", CCameraPathActor_addFollower_proxy},
        {"void removeFollower(@CActor child)", CCameraPathActor_removeFollower_proxy},
        {"void pauseFollower(@CActor child)", CCameraPathActor_pauseFollower_proxy},
        {"void resumeFollower(@CActor child)", CCameraPathActor_resumeFollower_proxy},
        {"bool isFollowerPaused(@CActor child)", CCameraPathActor_isFollowerPaused_proxy},
        {"void setFollowerTime(@CActor child, float time)", CCameraPathActor_setFollowerTime_proxy},
        {"float getFollowerTime(@CActor child)", CCameraPathActor_getFollowerTime_proxy},
        {"void setFollowerSpeed(@CActor child, float speed)", CCameraPathActor_setFollowerSpeed_proxy},
        {"float getFollowerSpeed(@CActor child)", CCameraPathActor_getFollowerSpeed_proxy},
        {"void moveFollowerToStart(@CActor child)", CCameraPathActor_moveFollowerToStart_proxy},
        {"void moveFollowerToEnd(@CActor child)", CCameraPathActor_moveFollowerToEnd_proxy},
        {"void moveFollowerToKey(@CActor child, float key)", CCameraPathActor_moveFollowerToKey_proxy},
        {"void moveFollowerToPrevKey(@CActor child)", CCameraPathActor_moveFollowerToPrevKey_proxy},
        {"void moveFollowerToNextKey(@CActor child)", CCameraPathActor_moveFollowerToNextKey_proxy},
        {"float getFollowerKey(@CActor child)", CCameraPathActor_getFollowerKey_proxy},
    };
    kelvoExportNatives("CCameraPathActor", kNatives);
}
