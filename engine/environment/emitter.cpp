// Effect emitters (see emitter.h).
#include "engine/environment/emitter.h"

#include "engine/actors/network.h"
#include "engine/actors/property_rows.h"
#include "engine/collision/collide_main.h"
#include "engine/files/text/value_text.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/render/frame_number.h"
#include "engine/scene/display_list.h"
#include "engine/scene/dynamic_light.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Runs an emitter that plays a particle effect, a sound and an optional glow at the actor's
// position. setup caches the resources, and process decides on each call whether the emitter is
// on, using emitterActiveType: 0 is a single burst, 1 alternates between emitting and waiting, 2
// runs without a break. activate and release switch it from scripts, and process also uses
// activate for its own changes. emitterActive is the master switch, emitterState the current
// phase, and effectHandle the running effect, with 0 for none. Moves reach the effect through
// setPos, while warps are also sent to other hosts.
ProfileTag ourProcessTag("CEmitter_process");

constexpr unsigned kDefaultColor = 0xFF8040u;
constexpr int kPurposeEmitter = 7; // the only query purpose that sees emitters
constexpr float kHalfBox = 0.5f;
constexpr int kVisibilityTest = 0x42;
constexpr int kVisibleBits = 0x807;

// One colour channel (shift 16 red, 8 green, 0 blue) moved by a random step and held between the
// same channels of the two bounds.
unsigned wanderChannel(unsigned colour, unsigned low, unsigned high, int shift, int amount) {
    // Steps the channel, then clamps it from below and above: 0x80 plus 50 is 178, which an upper
    // bound of 0xA0 cuts to 160. The upper clamp comes last, so if low is above high the result is
    // high.
    int c = int((colour >> shift) & 0xFFu) + iRand(-amount, amount);
    const int lo = int((low >> shift) & 0xFFu);
    const int hi = int((high >> shift) & 0xFFu);
    c = c < lo ? lo : c;
    c = c > hi ? hi : c;
    return unsigned(c & 0xFF) << shift;
}

// Adds a distance limit to the base pose test. Only the first three values, the position, are held
// to kMaxCoordinate; the nine of the matrix are left to the base.
bool isSoundWarp(const float* values) {
    if (!CActorBase::CRPC_warpTo::isSoundPose(values)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(values[i]) > CEmitter::CRPC_warpTo::kMaxCoordinate) {
            return false;
        }
    }
    return true;
}

CEmitter* emitterSelf(void* block, const char* method) {
    return static_cast<CEmitter*>(kelvoArgReceiver(block, 0, int(sizeof(CEmitter)), "CEmitter", method));
}

} // namespace

int CEmitter::fileVersion = 1;
// Stays -1 until initClass registers the call; warpTo uses it to mark the right dirty bit.
int CEmitter::CRPC_warpTo::propertyIndex = -1;

// ---- Remote warp ------------------------------------------------------------------------------

void CEmitter::CRPC_warpTo::pack(const CVector& pos, const CMatrix& matrix) {
    position = pos;
    orientation = matrix;
}

void CEmitter::CRPC_warpTo::unpack_exec_local(void* data) {
    float values[12];
    // Copied to a local array, so the received bytes need no float alignment. kArgumentBytes must
    // not exceed the 12 floats: three for the position, nine for the matrix.
    std::memcpy(values, data, kArgumentBytes);
    // A damaged or hostile block must not put the emitter, and its effect, at infinity.
    if (!isSoundWarp(values)) {
        debugPrintf("CEmitter::CRPC_warpTo - dropped a received warp of %s to an unsound pose\n", owner->name);
        return;
    }
    position = CVector(values[0], values[1], values[2]);
    orientation =
        CMatrix(values[3], values[4], values[5], values[6], values[7], values[8], values[9], values[10], values[11]);
    // Held twice, so neither this warp nor the base's own is sent on again.
    CReplicationLock lock;
    CReplicationLock inner;
    // Names the base version explicitly, because a virtual call would land in CEmitter::warpTo,
    // the sending side.
    owner->CActorBase::warpTo(position, orientation);
}

// ---- Construction -----------------------------------------------------------------------------

CEmitter::CEmitter()
    : warpToCall(this), effectHandle(0), emitterActiveType(2), emitterState(1), emitterActive(1), minEmitTime(0.0f),
      maxEmitTime(0.0f), emitTimer(0.0f), minWaitTime(0.0f), maxWaitTime(0.0f), waitTimer(0.0f), addGlow(0),
      glowRadius(0.0f), shouldFlicker(0), flickerAmount(50), startColor(kDefaultColor), endColor(kDefaultColor),
      currentColor(kDefaultColor), overrideSoundVolume(0), soundVolume(0.0f), overrideSoundMinMaxDist(0),
      soundMinDist(0.0f), soundMaxDist(0.0f) {}

// The effect is killed before its cached data is given up. The uncache call answers the
// cacheEffect call in setup.
CEmitter::~CEmitter() {
    CParticleFx::killEffect(effectHandle);
    if (!fxName.isEmpty()) {
        gFlarion->uncacheEffect(fxName);
    }
}

CEntity* CEmitter::CreateFunc() {
    return new (std::nothrow) CEmitter;
}

bool CEmitter::readPropertyText(const char* key, CInStream& in, String& error) {
    // The key wavName, in any letter case, fills soundName; other keys go to the base class.
    if (__kav_stricmp(key, "wavName") == 0) {
        return CRWBase::readText_String(in, &soundName, error);
    }
    return CActor::readPropertyText(key, in, error);
}

// ---- Set-up -----------------------------------------------------------------------------------

bool CEmitter::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    // An emitter that starts out active gets the longest emit time for its first run. Later runs
    // draw a random one in activate.
    emitTimer = maxEmitTime;
    if (!fxName.isEmpty() && !CParticleFx::cacheEffect(fxName, error, warnings)) {
        // Unlike a sound, an effect that cannot be cached makes the whole setup fail.
        return false;
    }
    setBoundingBox(CBoundingBox3D(CVector(-kHalfBox, -kHalfBox, -kHalfBox), CVector(kHalfBox, kHalfBox, kHalfBox)));
    // Clears what an earlier setup may have left running, so the emitter starts with no effect and
    // no sound of its own.
    CParticleFx::killEffect(effectHandle);
    effectHandle = 0;
    soundInstance = HSoundInstance();
    if (!soundName.isEmpty()) {
        // A sound that cannot be cached leaves the emitter silent; its message is in the list.
        String soundError;
        sound.cache(soundName, soundError, warnings, true);
    }
    return true;
}

// ---- Sound and effect -------------------------------------------------------------------------

bool CEmitter::effectActive() const {
    return CParticleFx::isEffectActive(effectHandle);
}

void CEmitter::startSound(bool followEmitter) {
    // A burst passes the address of pos, since process stops updating its sound once activate has
    // cleared emitterActive. The other types pass a copy and are moved by the setPosition call at
    // the end of process.
    soundInstance = followEmitter ? sound.start(&pos, this, nullptr, 0) : sound.start(pos, this, nullptr, 0);
    // The overrides act on the playing instance, so they have to follow the start and are applied
    // again at each one.
    if (overrideSoundVolume) {
        soundInstance.setCueVolume(soundVolume);
    }
    if (overrideSoundMinMaxDist) {
        soundInstance.setMinMaxDist(soundMinDist, soundMaxDist);
    }
}

void CEmitter::startEffect(bool keepOwnDuration) {
    effectHandle = CParticleFx::startEffect(fxName, 0, true);
    // A burst keeps the length built into its effect and ends by itself.
    if (!keepOwnDuration) {
        CParticleFx::setEffectDuration(effectHandle, 0.0f); // runs until killed or released
    }
    placeEffect();
}

void CEmitter::placeEffect() {
    CParticleFx::setEffectPositionAndOrientation(effectHandle, pos, orient);
}

void CEmitter::stopSoundAndEffect() {
    soundInstance.stop(true);
    CParticleFx::killEffect(effectHandle);
}

// Switches the emitter on or off and resets the timer and both flags. Switching off stops sound
// and effect at once, except for a burst, which is left to finish.
void CEmitter::activate(bool on) {
    const bool burst = emitterActiveType == 0;
    if (!on) {
        emitTimer = 0.0f;
        emitterState = 0;
        emitterActive = 0;
        if (!burst) {
            stopSoundAndEffect();
        }
        effectHandle = 0; // a burst's effect plays on by itself
        return;
    }
    emitterActive = 1;
    emitterState = 1;
    emitTimer = fRand(minEmitTime, maxEmitTime);
    // A sound or effect that is still playing is left alone, so activating twice does not start a
    // second copy.
    if (sound && !soundInstance.isActive()) {
        startSound(burst);
        if (burst) {
            // A burst is done once something has started. With the switch cleared, process does
            // not start it again.
            emitterActive = 0;
        }
    }
    if (!fxName.isEmpty() && !effectActive()) {
        startEffect(burst);
        if (burst) {
            emitterActive = 0;
        }
    }
}

// Like activate(false), but hands the effect to releaseEffect instead of killing it. A burst again
// only loses its handle.
void CEmitter::release() {
    emitTimer = 0.0f;
    emitterState = 0;
    emitterActive = 0;
    if (emitterActiveType != 0) {
        soundInstance.stop(true);
        CParticleFx::releaseEffect(effectHandle);
    }
    effectHandle = 0;
}

// ---- Per frame --------------------------------------------------------------------------------

void CEmitter::flickerColor() {
    // Each channel takes its own random step from the old colour, and currentColor is written only
    // after all three are known. With equal start and end colours, as by default, the clamps leave
    // no room to flicker.
    const unsigned red = wanderChannel(currentColor, startColor, endColor, 16, flickerAmount);
    const unsigned green = wanderChannel(currentColor, startColor, endColor, 8, flickerAmount);
    const unsigned blue = wanderChannel(currentColor, startColor, endColor, 0, flickerAmount);
    // Alpha is always full, whatever the bounds hold.
    currentColor = 0xFF000000u | red | green | blue;
}

void CEmitter::process(float dt) {
    ProfileScope profile(ourProcessTag);
    bool on = false;
    if (emitterActive != 1) {
        emitterState = 0;
    } else {
        emitTimer -= dt;
        switch (emitterActiveType) {
        case 0:
            // A burst with no emit time is on for one call: it reads the state, then clears it, so
            // the next call finds it off.
            if (maxEmitTime == 0.0f) {
                on = emitterState == 1;
                emitterState = 0;
            } else if (emitTimer > 0.0f) {
                on = true;
                emitterState = 1;
            } else {
                activate(false);
            }
            break;
        case 1:
            if (emitterState == 1) {
                if (emitTimer > 0.0f) {
                    on = true;
                } else {
                    activate(false);
                    // activate(false) has just cleared the master switch. It is set again so that
                    // later calls reach the waiting branch and do not stop for good.
                    emitterActive = 1;
                    // With emit time 2, wait time 1 and dt 0.5, the fourth call after the start
                    // switches off and the second call after that switches on again, a cycle of 3
                    // seconds.
                    waitTimer = fRand(minWaitTime, maxWaitTime);
                }
            } else {
                waitTimer -= dt;
                if (waitTimer <= 0.0f) {
                    activate(true);
                    on = true;
                }
            }
            break;
        case 2:
            // Starts the sound again whenever it has ended, which keeps a continuous emitter
            // sounding even if the sound itself does not loop. The effect gets the same treatment
            // further down.
            if (sound && !soundInstance.isActive()) {
                startSound(false);
            }
            emitterState = 1;
            on = true;
            break;
        default:
            break;
        }
    }
    if (!on) {
        // Off means silence for the lasting types, while a burst may still be playing something
        // that must not be cut short.
        if (emitterActiveType != 0) {
            stopSoundAndEffect();
            effectHandle = 0;
        }
        return;
    }
    if (addGlow) {
        if (shouldFlicker) {
            flickerColor();
        }
        // The glow is queued for one frame only, so it is added anew on each call while the
        // emitter is on.
        gDynamicLightQueue->addGlowNextFrame(&pos, glowRadius, currentColor, 0, 0, 0);
    }
    // Also restarts an effect that ended early, as long as the emitter is on.
    if (!fxName.isEmpty() && !effectActive()) {
        startEffect(emitterActiveType == 0);
    }
    soundInstance.setPosition(pos);
}

void CEmitter::stopProcessing(EStopProcessingReason reason) {
    CActor::stopProcessing(reason);
    // Because process looks at whether the effect is active and not at the handle, it can start a
    // new one when processing resumes.
    stopSoundAndEffect(); // the handle stays set
}

// ---- Moving -----------------------------------------------------------------------------------

void CEmitter::setPos(const CVector* newPos, const CMatrix* matrix) {
    CActor::setPos(newPos, matrix);
    // Only the effect is moved here; a lasting sound follows in the next process call.
    if (effectActive()) {
        placeEffect();
    }
}

void CEmitter::warpTo(const CVector& newPos, const CMatrix& matrix) {
    CReplicationLock lock;
    // Sends the warp only in a game of two or more hosts and only from the outermost call, so a
    // warp made inside another replicated operation is not sent twice. The lock stays held during
    // the base warp below.
    if (gNetwork->hostCount >= 2 && lock.isOutermost()) {
        setDirtyBit(CRPC_warpTo::propertyIndex);
        warpToCall.pack(newPos, matrix);
    }
    CActorBase::warpTo(newPos, matrix);
}

// ---- Queries and drawing ----------------------------------------------------------------------

bool CEmitter::collideWithMe(CCollisionInfo& query) {
    return query.purpose == kPurposeEmitter && collideWithMyBoundingBox(query);
}

int CEmitter::getAimPointList(CVector*) {
    return 0;
}

void CEmitter::addToDisplayList(CDisplayList& list) {
    // Sets the emitter's transform, which the box test needs because boundingBox is in the actor's
    // frame. Nothing is drawn; the call only records the frame in which the box was seen.
    // instanceRestore must follow on every path.
    instance(list);
    if (list.checkBox(boundingBox, kVisibilityTest) & kVisibleBits) {
        lastVisibleFrame = gFrameNumber;
    }
    list.instanceRestore();
}

// ---- Script natives ---------------------------------------------------------------------------

// void start()
void CEmitter_start_proxy(void* block) {
    if (CEmitter* self = emitterSelf(block, "start")) {
        self->activate(true);
    }
}

// void kill()
void CEmitter_kill_proxy(void* block) {
    if (CEmitter* self = emitterSelf(block, "kill")) {
        self->activate(false);
    }
}

// void release()
void CEmitter_release_proxy(void* block) {
    if (CEmitter* self = emitterSelf(block, "release")) {
        self->release();
    }
}

// ---- Registration -----------------------------------------------------------------------------

ENTITY_CLASS_RECORD(CEmitter, CActor, &CEmitter::CreateFunc, &CEmitter::fileVersion, 1, int(sizeof(CEmitter)));

CEntityClassType* CEmitter::getClassType() const {
    return &registryEntry;
}

// Members are found by offset; the actor classes have no virtual bases.
void CEmitter::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef CEmitter C;
    CEntityClassType& c = registryEntry;
    // The row is added only once. Its index is kept in propertyIndex, without which warpTo could
    // not mark the call for sending.
    if (!c.findProperty("CEmitter_CRPC_warpTo")) {
        CEntityProperty* row = c.add(P::eDataRPC, "None", "CEmitter_CRPC_warpTo",
                                     unsigned(ENTITY_MEMBER_OFFSET(C, warpToCall)), true, CRPC_warpTo::kArgumentBytes);
        row->addNetworkData(0);
        CRPC_warpTo::propertyIndex = row->index;
    }
    const int str = int(sizeof(String));
    const SPropertyRow rows[] = {
        {P::eDataString, "Effect", "fxName", ENTITY_MEMBER_OFFSET(C, fxName), str},
        {P::eDataInt, "Type", "emitterActiveType", ENTITY_MEMBER_OFFSET(C, emitterActiveType), 4},
        {P::eDataInt, "Current State", "emitterState", ENTITY_MEMBER_OFFSET(C, emitterState), 4},
        {P::eDataInt, "Active (Master on/off)", "emitterActive", ENTITY_MEMBER_OFFSET(C, emitterActive), 4},
        {P::eDataFloat, "Min emit time", "minEmitTime", ENTITY_MEMBER_OFFSET(C, minEmitTime), 4},
        {P::eDataFloat, "Max emit time", "maxEmitTime", ENTITY_MEMBER_OFFSET(C, maxEmitTime), 4},
        {P::eDataFloat, "Min wait time", "minWaitTime", ENTITY_MEMBER_OFFSET(C, minWaitTime), 4},
        {P::eDataFloat, "Max wait time", "maxWaitTime", ENTITY_MEMBER_OFFSET(C, maxWaitTime), 4},
        {P::eDataInt, "Add Glow ?", "addGlow", ENTITY_MEMBER_OFFSET(C, addGlow), 4},
        {P::eDataFloat, "Glow radius", "glowRadius", ENTITY_MEMBER_OFFSET(C, glowRadius), 4},
        {P::eDataInt, "Should Flicker ?", "shouldFlicker", ENTITY_MEMBER_OFFSET(C, shouldFlicker), 4},
        {P::eDataInt, "Range to flicker", "flickerAmount", ENTITY_MEMBER_OFFSET(C, flickerAmount), 4},
        {P::eDataUnsigned, "Start color", "startColor", ENTITY_MEMBER_OFFSET(C, startColor), 4},
        {P::eDataUnsigned, "End color", "endColor", ENTITY_MEMBER_OFFSET(C, endColor), 4},
        {P::eDataUnsigned, "Current color", "currentColor", ENTITY_MEMBER_OFFSET(C, currentColor), 4},
        {P::eDataString, "Sound", "soundName", ENTITY_MEMBER_OFFSET(C, soundName), str},
        {P::eDataInt, "Set volume ?", "overrideSoundVolume", ENTITY_MEMBER_OFFSET(C, overrideSoundVolume), 4},
        {P::eDataFloat, "Volume", "soundVolume", ENTITY_MEMBER_OFFSET(C, soundVolume), 4},
        {P::eDataInt, "Set 3D properties ?", "overrideSoundMinMaxDist",
         ENTITY_MEMBER_OFFSET(C, overrideSoundMinMaxDist), 4},
        {P::eDataFloat, "Minimum distance", "soundMinDist", ENTITY_MEMBER_OFFSET(C, soundMinDist), 4},
        {P::eDataFloat, "Maximum distance", "soundMaxDist", ENTITY_MEMBER_OFFSET(C, soundMaxDist), 4},
    };
    addPropertyRows(c, rows, int(sizeof(rows) / sizeof(rows[0])));
    static const SKelvoNativeEntry kNatives[] = {
        {"void start()", CEmitter_start_proxy},
        {"void kill()", CEmitter_kill_proxy},
        {"void release()", CEmitter_release_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() && !KelvoVirtualMachine::findExport("void CEmitter::start{@CEmitter}()")) {
        kelvoExportNatives("CEmitter", kNatives);
    }
}
