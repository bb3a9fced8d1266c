// Underwater bubbles (see underwater_bubbles.h).
#include "game/actors/underwater_bubbles.h"

#include "engine/actors/property_rows.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/actors/mover_links.h"
#include "game/core/asset_sets.h"
#include "game/core/spline_segment.h"
#include "game/screens/velbin_fx_util.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Simulates and draws a shared pool of bubbles, fed by emitters and pushed about by ellipsoid
// volumes. Both look the system up by name in their set-up, so it must be findable by then.
// Emitters call emit from their own process; volumes register as blockers and are asked for a
// push-out point after the bubbles have moved. No list of live bubbles is kept: age against
// lifespan alone marks a free slot. System and volumes hold plain pointers to each other, and
// whichever is destroyed first cuts the link.
constexpr unsigned kSystemActorFlags = 0x10B;
constexpr unsigned kBubblesEmitterActorFlags = 8;
constexpr unsigned kVolumeActorFlags = 0;
constexpr float kFadeStart = 0.9f; // of the life

VelbinUnderwaterBubbles* findBubbleSystem(const char* name) {
    return static_cast<VelbinUnderwaterBubbles*>(
        CEntity::cast(gGameBase->findActorByName(name), VelbinUnderwaterBubbles::registryEntry.nameHash));
}

VelbinUnderwaterBubbleEmitter* emitterSelf(void* block, const char* method) {
    return static_cast<VelbinUnderwaterBubbleEmitter*>(kelvoArgReceiver(
        block, 0, int(sizeof(VelbinUnderwaterBubbleEmitter)), "VelbinUnderwaterBubbleEmitter", method));
}

} // namespace

// void activate()
void VelbinUnderwaterBubbleEmitter_activate_proxy(void* block) {
    if (VelbinUnderwaterBubbleEmitter* e = emitterSelf(block, "activate")) {
        e->activate();
    }
}

// void deactivate()
void VelbinUnderwaterBubbleEmitter_deactivate_proxy(void* block) {
    if (VelbinUnderwaterBubbleEmitter* e = emitterSelf(block, "deactivate")) {
        e->deactivate();
    }
}

// ---- The blocker interface ---------------------------------------------------------------------

CVector UnderwaterBubbleBlockerBase::getCollisionPoint(const CVector& p) {
    // Scaling by the semi-axes turns the ellipsoid into a unit sphere. With radii (10, 5, 10), no
    // turn and a point (3, 2, 0) from the centre, s is (0.3, 0.4, 0) with length 0.5, n is (0.6,
    // 0.8, 0), and scaling back gives (6, 4, 0): the same ray, carried out to the surface.
    const CVector c = getBubbleBVPos();
    const CMatrix r = GenMatrix(getBubbleBVOrient());
    const CVector radius = getBubbleBVRadius();
    const CVector local = r.xformI2B(p - c);
    const CVector s(local.x / radius.x, local.y / radius.y, local.z / radius.z);
    const float length = s.length();
    // Written as a negated less-than so that a NaN length, such as 0 / 0 from a zero radius gives,
    // also returns the point unchanged.
    if (!(length < 1.0f)) {
        return p;
    }
    const CVector n = length > 0.0f ? s * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
    return c + r.xformB2I(CVector(n.x * radius.x, n.y * radius.y, n.z * radius.z));
}

CActorWithUnderwaterBubbleBlockerBase::~CActorWithUnderwaterBubbleBlockerBase() = default;

// ---- The bubble system -------------------------------------------------------------------------

ENTITY_CLASS_RECORD(VelbinUnderwaterBubbles, VelbinActor, &VelbinUnderwaterBubbles::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinUnderwaterBubbles)));
ENTITY_CLASS_REGISTRATION(VelbinUnderwaterBubbles);

CEntity* VelbinUnderwaterBubbles::CreateFunc() {
    return new (std::nothrow) VelbinUnderwaterBubbles;
}

VelbinUnderwaterBubbles::VelbinUnderwaterBubbles() {
    // Zeroed bubbles have age 0 and lifespan 0, and 0 < 0 is false, so the whole pool starts out
    // dead.
    std::memset(static_cast<void*>(mBubbles), 0, sizeof(mBubbles));
    for (UnderwaterBubbleBlockerBase*& b : mBlockers) {
        b = nullptr;
    }
}

VelbinUnderwaterBubbles::~VelbinUnderwaterBubbles() {
    // Each volume must drop its pointer here, or its own destructor would later call removeBlocker
    // on a system that is gone.
    for (int i = 0; i < mNumBlockers; ++i) {
        mBlockers[i]->bubbleSystemGone();
        mBlockers[i] = nullptr;
    }
    mNumBlockers = 0;
}

bool VelbinUnderwaterBubbles::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kSystemActorFlags;
    return true;
}

bool VelbinUnderwaterBubbles::addBlocker(UnderwaterBubbleBlockerBase* blocker) {
    // A volume listed twice would outlive its removal, since removeBlocker takes out only the
    // first match and would leave a stale pointer behind.
    for (int i = 0; i < mNumBlockers; ++i) {
        if (mBlockers[i] == blocker) {
            return true;
        }
    }
    if (mNumBlockers >= kMaxBlockers) {
        debugPrintf("%s: no room for a bubble volume beyond %d; it is left out\n", getName(), kMaxBlockers);
        return false;
    }
    mBlockers[mNumBlockers++] = blocker;
    return true;
}

void VelbinUnderwaterBubbles::removeBlocker(UnderwaterBubbleBlockerBase* blocker) {
    for (int i = 0; i < mNumBlockers; ++i) {
        if (mBlockers[i] == blocker) {
            // Closing the gap keeps the first mNumBlockers entries non-null; process and the
            // destructor call through them without a test.
            for (int k = i + 1; k < mNumBlockers; ++k) {
                mBlockers[k - 1] = mBlockers[k];
            }
            mBlockers[--mNumBlockers] = nullptr;
            return;
        }
    }
}

void VelbinUnderwaterBubbles::process(float dt) {
    if (!mInitialized) {
        // Kept even when there is none: the bubbles move without a tower, only their drawing needs it.
        mTower = VelbinTower::findTowerFor(getName());
        mInitialized = true;
    }
    for (Bubble& b : mBubbles) {
        if (b.isAlive()) {
            b.mAge += dt;
            // Velocity is updated before position, so the new speed already counts in this step:
            // from rest, with acceleration 5 and dt 0.1, the velocity becomes 0.5 and the move is
            // 0.05.
            b.mVel = b.mVel + b.mAcc * dt;
            b.mPos = b.mPos + b.mVel * dt;
        }
    }
    // Runs after all the moves, volume by volume in the order registered, so where two overlap the
    // later one has the last word. Only the position is corrected; the velocity stays as it was.
    for (int k = 0; k < mNumBlockers; ++k) {
        for (Bubble& b : mBubbles) {
            if (b.isAlive()) {
                b.mPos = mBlockers[k]->getCollisionPoint(b.mPos);
            }
        }
    }
}

void VelbinUnderwaterBubbles::emit(const CVector& pos, const CVector& vel, const CVector& acc, float lifespan,
                                   float size) {
    int slot = -1;
    for (int i = 0; i < kMaxBubbles && slot < 0; ++i) {
        if (!mBubbles[i].isAlive()) {
            slot = i;
        }
    }
    // Reached with a full pool. The bubble replaced is the one with the greatest age in seconds,
    // not the one nearest its end, so a long-lived bubble can be cut short.
    if (slot < 0) {
        slot = 0;
        for (int i = 1; i < kMaxBubbles; ++i) {
            if (mBubbles[i].mAge > mBubbles[slot].mAge) {
                slot = i;
            }
        }
    }
    Bubble& b = mBubbles[slot];
    b.mPos = pos;
    b.mVel = vel;
    b.mAcc = acc;
    b.mLifespan = lifespan;
    b.mAge = 0.0f;
    b.mSize = size;
}

unsigned int VelbinUnderwaterBubbles::bubbleColour(const Bubble& b) {
    if (b.mAge < kFadeStart * b.mLifespan) {
        return 0xFFFFFFFFu;
    }
    // Runs from 0 to 1 over the last tenth: age 9.5 of a life of 10 gives about 0.5, and 255 * 0.5
    // cut to an integer is 127, so the colour is 0x7FFFFFFF. The clamp keeps the alpha within its
    // byte.
    float a = (b.mAge - kFadeStart * b.mLifespan) / ((1.0f - kFadeStart) * b.mLifespan);
    a = a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
    return (unsigned(int(255.0f * (1.0f - a))) << 24) | 0x00FFFFFFu;
}

void VelbinUnderwaterBubbles::addToDisplayList(CDisplayList& list) {
    // The giant box is only lent for the call that adds the node; the actor's own box is put back
    // at once, so later readers of getBoundingBox do not see the change.
    const CBoundingBox3D own = getBoundingBox();
    setBoundingBox(GetGiantBox());
    addBasicCallbackToDisplayList(list, 1, 0, nullptr, false);
    setBoundingBox(own);
}

void VelbinUnderwaterBubbles::basicDisplayListCallback(SDisplayListCallbackInfo*, void*) {
    textureStruct* froth = VelbinEnvironmentAssets::get(EnvironmentAsset::Image::Froth);
    // Without a tower there is no eye to face, without the froth nothing to draw.
    if (!mTower || !froth) {
        return;
    }
    const CVector eye = mTower->getViewPos();
    for (const Bubble& b : mBubbles) {
        if (b.isAlive()) {
            VelbinFXUtil::DrawCamAlignedWSQuad(*froth, eye, b.mPos, b.mSize, bubbleColour(b), false, false);
        }
    }
    instance();
}

// ---- The emitter -------------------------------------------------------------------------------

ENTITY_CLASS_RECORD(VelbinUnderwaterBubbleEmitter, CActor, &VelbinUnderwaterBubbleEmitter::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinUnderwaterBubbleEmitter)));

void VelbinUnderwaterBubbleEmitter::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinUnderwaterBubbleEmitter C;
    const SPropertyRow rows[] = {
        {P::eDataFloat, "Idle Duration", "mIdleDur", ENTITY_MEMBER_OFFSET(C, mIdleDur), 4},
        {P::eDataFloat, "Bubbling Duration", "mBubbleDur", ENTITY_MEMBER_OFFSET(C, mBubbleDur), 4},
        {P::eDataFloat, "Avg Bubble Rate", "mAvgBubbleRate", ENTITY_MEMBER_OFFSET(C, mAvgBubbleRate), 4},
        {P::eDataFloat, "Spread Multiplier", "mSpreadMult", ENTITY_MEMBER_OFFSET(C, mSpreadMult), 4},
        {P::eDataFloat, "Avg Lifespan", "mAvgLifespan", ENTITY_MEMBER_OFFSET(C, mAvgLifespan), 4},
        {P::eDataFloat, "Avg Size", "mAvgSize", ENTITY_MEMBER_OFFSET(C, mAvgSize), 4},
        {P::eDataFloat, "Float Acc", "mFloatAcc", ENTITY_MEMBER_OFFSET(C, mFloatAcc), 4},
        {P::eDataBool, "Activate From Script", "mActivateFromScript", ENTITY_MEMBER_OFFSET(C, mActivateFromScript), 1},
        {P::eDataActorHandle, "Parent", "hParent", ENTITY_MEMBER_OFFSET(C, hParent),
         int(sizeof(CEntityHandle<CActor>))},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
    static const SKelvoNativeEntry kNatives[] = {
        {"void activate()", VelbinUnderwaterBubbleEmitter_activate_proxy},
        {"void deactivate()", VelbinUnderwaterBubbleEmitter_deactivate_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport(
            "void VelbinUnderwaterBubbleEmitter::activate{@VelbinUnderwaterBubbleEmitter}()")) {
        kelvoExportNatives("VelbinUnderwaterBubbleEmitter", kNatives);
    }
}

CEntity* VelbinUnderwaterBubbleEmitter::CreateFunc() {
    return new (std::nothrow) VelbinUnderwaterBubbleEmitter;
}

bool VelbinUnderwaterBubbleEmitter::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kBubblesEmitterActorFlags;
    mBubbles = findBubbleSystem("VelbinUnderwaterBubbles0");
    if (!mBubbles) {
        debugPrintf("Could Not Find VelbinUnderwaterBubbles0! \n");
        error = "Could Not Find VelbinUnderwaterBubbles0! \n";
        return false;
    }
    mParent = hParent.get();
    if (mParent) {
        // The offset is taken in world axes as both stand at set-up, and the parent's angles are
        // kept with it so that followParent can work out the turn since then.
        mParentOffset = pos - mParent->pos;
        mParentOrient = mParent->orient;
    }
    return true;
}

// Emitters running on their own timer ignore the call. mNextBubbleIn is left alone: idle frames
// hold it at 0, so the first bubble comes with the next sim.
void VelbinUnderwaterBubbleEmitter::activate() {
    if (mActivateFromScript) {
        mTimer = 0.0f;
        mBubbling = 1;
    }
}

void VelbinUnderwaterBubbleEmitter::deactivate() {
    if (mActivateFromScript) {
        mTimer = 0.0f;
        mBubbling = 0;
    }
}

void VelbinUnderwaterBubbleEmitter::sim(float dt) {
    mTimer += dt;
    if (mBubbling == 0) {
        if (!mActivateFromScript && mTimer > mIdleDur) {
            mTimer = 0.0f;
            mBubbling = 1;
        }
        // Held at 0 while idle so that a bubbling period opens with a bubble. The frame that ends
        // the idle period still returns here, so that bubble comes one frame later.
        mNextBubbleIn = 0.0f;
        return;
    }
    // Ending the period does not return, so a bubble due in this same frame is still emitted.
    if (!mActivateFromScript && mTimer > mBubbleDur) {
        mTimer = 0.0f;
        mBubbling = 0;
    }
    mNextBubbleIn -= dt;
    if (mNextBubbleIn > 0.0f || !mBubbles) {
        return;
    }
    const float u1 = fRand(0.0f, 1.0f);
    const float u2 = fRand(0.0f, 1.0f);
    const float size = mAvgSize * (0.8f + 0.4f * u1);
    const float lifespan = mAvgLifespan * (0.8f + 0.4f * u2);
    const CVector velocity = randomPointInUnitSphere() * mSpreadMult;
    mBubbles->emit(pos, velocity, CVector(0.0f, mFloatAcc, 0.0f), lifespan, size);
    const float u3 = fRand(0.0f, 1.0f);
    // The gap is 0.6 to 1.4 times the mean, so a rate of 10 gives 0.06 to 0.14 seconds. It is set
    // afresh, not added to, and a call emits at most one bubble: a rate of 100 with frames of 1/30
    // s yields about 30 a second.
    mNextBubbleIn = (1.0f / mAvgBubbleRate) * (0.6f + 0.8f * u3);
}

void VelbinUnderwaterBubbleEmitter::followParent() {
    if (!mParent) {
        return;
    }
    CQuat q;
    if (auto* platform = static_cast<VelbinPlatform*>(
            CEntity::cast(static_cast<CActor*>(mParent), VelbinPlatform::registryEntry.nameHash))) {
        q = platform->mCurOrientation;
    } else {
        const CEulerAngles& now = mParent->orient;
        // For other parents the turn is built from the set-up angles less the present ones; a
        // parent that has not turned gives three zeros.
        q = euler2quat_P2L(CEulerAngles(mParentOrient.pitch - now.pitch, mParentOrient.heading - now.heading,
                                        mParentOrient.bank - now.bank));
    }
    const CVector placed = mParent->pos + rotateByQuat(q, mParentOffset);
    setPos(&placed, nullptr);
}

void VelbinUnderwaterBubbleEmitter::process(float dt) {
    // Emission comes before the move, so a bubble starts from where the emitter was placed in the
    // frame before.
    sim(dt);
    followParent();
}

// ---- The bubble volume -------------------------------------------------------------------------

ENTITY_CLASS_RECORD(VelbinUnderwaterBubbleBV, CActor, &VelbinUnderwaterBubbleBV::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinUnderwaterBubbleBV)));

void VelbinUnderwaterBubbleBV::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    const SPropertyRow rows[] = {
        {P::eDataVector, "Radius", "mRadius", ENTITY_MEMBER_OFFSET(VelbinUnderwaterBubbleBV, mRadius),
         int(sizeof(CVector))},
    };
    addPropertyRows(registryEntry, rows, 1);
}

VelbinUnderwaterBubbleBV::~VelbinUnderwaterBubbleBV() {
    // mRegistered is tested too, since a volume refused for lack of room still holds the system's
    // pointer but is not in its list.
    if (mBubbles && mRegistered) {
        mBubbles->removeBlocker(this);
    }
    bubbleSystemGone();
}

void VelbinUnderwaterBubbleBV::bubbleSystemGone() {
    mBubbles = nullptr;
    mRegistered = false;
}

CEntity* VelbinUnderwaterBubbleBV::CreateFunc() {
    return new (std::nothrow) VelbinUnderwaterBubbleBV;
}

bool VelbinUnderwaterBubbleBV::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    // The push-out divides by each radius.
    if (!(mRadius.x > 0.0f && mRadius.y > 0.0f && mRadius.z > 0.0f)) {
        error = "A bubble volume's radii must all be above 0";
        return false;
    }
    actorFlags = kVolumeActorFlags;
    setBoundingBox(CBoundingBox3D(mRadius * -1.0f, mRadius));
    mBubbles = findBubbleSystem(std::strncmp(getName(), "MP", 2) == 0 ? "MPVelbinUnderwaterBubbles0"
                                                                      : "VelbinUnderwaterBubbles0");
    // A missing or full system is not a set-up error: the volume still succeeds, but no bubble is
    // pushed out of it.
    if (mBubbles && mBubbles->addBlocker(this)) {
        mRegistered = true;
    }
    return true;
}
