// The hammer blocker (see velbin_hammer_blocker.h).
#include "game/tower/velbin_hammer_blocker.h"

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/render/mini3d.h"
#include "game/core/spline_segment.h"
#include "game/tower/velbin_tower.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr unsigned kHammerBlockerActorFlags = 9;
constexpr int kHammerBlockerDrawPass = 1;
constexpr float kHammerBounceFactor = 0.85f;
constexpr float kHammerBounceDeathTime = 3.0f;
// Compared with the squared axis length, 4 * m * m, so a half length below 0.0005 is treated as a
// point. The capsule is then a sphere, and the division by dd is avoided.
constexpr float kHammerBlockerPointAxis = 1e-6f;

} // namespace

ENTITY_CLASS_RECORD(VelbinHammerBlocker, VelbinActor, &VelbinHammerBlocker::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinHammerBlocker)));

void VelbinHammerBlocker::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    initProperties();
}

void VelbinHammerBlocker::initProperties() {
    typedef CEntityProperty P;
    typedef VelbinHammerBlocker C;
    CEntityClassType& c = registryEntry;
    // The first property stands for the whole set: if it is registered, a repeated call adds
    // nothing.
    if (c.findProperty("mMedialAxisRadius")) {
        return;
    }
    c.add(P::eDataFloat, "Medial Axis Radius", "mMedialAxisRadius", ENTITY_MEMBER_OFFSET(C, mMedialAxisRadius), true,
          4);
    c.add(P::eDataFloat, "Capsule Radius", "mRadius", ENTITY_MEMBER_OFFSET(C, mRadius), true, 4);
    c.add(P::eDataBool, "CURRENTLY NON_FUNCTIONAL", "mHitInside", ENTITY_MEMBER_OFFSET(C, mHitInside), true, 1);
    c.add(P::eDataBool, "Bounce Hammers", "mBounceHammers", ENTITY_MEMBER_OFFSET(C, mBounceHammers), true, 1);
    c.add(P::eDataBool, "Enabled", "mEnabled", ENTITY_MEMBER_OFFSET(C, mEnabled), true, 1);
    c.add(P::eDataBool, "Show Editor Gizmos", "mShowGizmo", ENTITY_MEMBER_OFFSET(C, mShowGizmo), true, 1);
}

CEntity* VelbinHammerBlocker::CreateFunc() {
    return new (std::nothrow) VelbinHammerBlocker;
}

VelbinHammerBlocker::VelbinHammerBlocker()
    : mTower(nullptr), mMedialAxisRadius(1.0f), mRadius(1.0f), mHitInside(false), mBounceHammers(false), mEnabled(true),
      mShowGizmo(true) {}

VelbinHammerBlocker::~VelbinHammerBlocker() = default;

bool VelbinHammerBlocker::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kHammerBlockerActorFlags;
    const float r = mRadius;
    const float m = mMedialAxisRadius;
    // The round ends reach past the axis ends, hence m + r along y: with m 2 and r 1 the box spans
    // -3 to 3 in y and -1 to 1 in x and z. It is computed here once, so later changes to either
    // radius do not alter it.
    setBoundingBox(CBoundingBox3D(CVector(-r, -(m + r), -r), CVector(r, m + r, r)));
    mTower = VelbinTower::findTowerFor(getName());
    return true;
}

void VelbinHammerBlocker::process(float) {
    if (!mEnabled || !mTower) {
        return;
    }
    const float radius = mTower->getThrownHammerRadius();
    const int count = mTower->mThrownHammers.mCount;
    // The snapshot keeps hammers added during the loop out of this pass; the live count keeps i in
    // range if destroyHammer shortens the list.
    for (int i = 0; i < count && i < mTower->mThrownHammers.mCount; ++i) {
        VelbinTower::ThrowingHammer& hammer = mTower->mThrownHammers[i];
        CVector placed;
        CVector normal;
        if (!checkForCollision(hammer.mPos, radius, placed, normal)) {
            continue;
        }
        hammer.mPos = placed;
        if (mBounceHammers) {
            const float speed = hammer.mVel.length() * kHammerBounceFactor;
            // The velocity is replaced, not mirrored: whatever its approach, the hammer leaves
            // along the normal with 85% of its speed, so 20 becomes 17. The normal points away
            // from the axis, so inside mode negates it to send the hammer back in.
            hammer.mVel = normal * (mHitInside ? -speed : speed);
            hammer.mSteerable = false;
            hammer.mDeathTimer = kHammerBounceDeathTime;
        } else {
            hammer.destroyHammer(true);
        }
    }
}

// Works in the capsule's own frame: finds the axis point q nearest to the sphere's centre,
// compares the distance with a limit, and turns the results back to world space. Both outputs are
// written even when it returns false, so they mean a contact only on true.
bool VelbinHammerBlocker::checkForCollision(const CVector& position, float radius, CVector& newPos,
                                            CVector& normal) const {
    const CVector axes[3] = {bodyMatrix.getBodyXAxisInInertialSpace(), bodyMatrix.getBodyYAxisInInertialSpace(),
                             bodyMatrix.getBodyZAxisInInertialSpace()};
    const CVector rel = position - pos;
    const CVector p(rel.dotProduct(axes[0]), rel.dotProduct(axes[1]), rel.dotProduct(axes[2]));
    const CVector a(0.0f, mMedialAxisRadius, 0.0f);
    const CVector d(0.0f, -2.0f * mMedialAxisRadius, 0.0f);
    const float dd = d.dotProduct(d);
    CVector q = a;
    if (dd >= kHammerBlockerPointAxis) {
        // t runs from 0 at the +y end to 1 at the -y end, and the clamp makes the ends round. With
        // m 2, a centre at y 1 gives 4 / 16 = 0.25 and q at y 1; a centre at y 3 gives -0.25,
        // clamped to 0, so q is the end itself.
        const float t = std::clamp((p - a).dotProduct(d) / dd, 0.0f, 1.0f);
        q = a + d * t;
    }
    const CVector off = p - q;
    const float dist = off.length();
    // A centre exactly on the axis has no direction; the zero vector avoids dividing by zero, and
    // the normal is then zero too.
    const CVector u = dist > 0.0f ? off * (1.0f / dist) : CVector(0.0f, 0.0f, 0.0f);
    const auto toWorld = [&axes](const CVector& v) { return axes[0] * v.x + axes[1] * v.y + axes[2] * v.z; };
    normal = toWorld(u);
    newPos = position;
    float limit = 0.0f;
    if (!mHitInside) {
        // Capsule radius 1 and hammer radius 0.25 give a limit of 1.25 outside and 0.75 inside.
        // Touching exactly at the limit counts as contact in both modes.
        limit = mRadius + radius;
        if (dist > limit) {
            return false;
        }
    } else {
        // A hammer wider than the capsule would give a negative limit; at 0 every position is a
        // contact and the hammer is put on the axis.
        limit = std::max(mRadius - radius, 0.0f);
        if (dist < limit) {
            return false;
        }
    }
    newPos = pos + toWorld(q + u * limit);
    return true;
}

void VelbinHammerBlocker::addToDisplayList(CDisplayList& list) {
    const CBoundingBox3D ownBox = getBoundingBox();
    // The giant box is in place only for the call that adds the callback; the capsule's own box
    // must be put back afterwards.
    setBoundingBox(GetGiantBox());
    addBasicCallbackToDisplayList(list, kHammerBlockerDrawPass, 0, nullptr, true);
    setBoundingBox(ownBox);
}

void VelbinHammerBlocker::basicDisplayListCallback(SDisplayListCallbackInfo*, void*) {
    // Invisible: its node only sets the drawing colour from the constant colour.
    CMini3D::setARGB(CMini3D::constantColorARGB);
}
