// Cloth curtains (see curtain.h).
#include "engine/environment/curtain.h"

#include "engine/actors/level_actors.h"
#include "engine/actors/property_rows.h"
#include "engine/characters/character_classes.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/os_services.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Simulates a hanging cloth as a grid of point masses tied by distance links. setup builds
// vertices, links, pins and index lists in the actor frame, copies the positions to world space
// and may settle the cloth by running process itself. process gathers touching characters into
// static arrays, picks a wind, moves the free vertices and hands them to constrainVertex, which
// needs those arrays and mInvHalfStep filled first. worldToBody ends the step by bringing
// positions and bounds back to the actor frame, where getHurt and the sleep test read them. The
// script proxies only set wind limits, hold time and the falling flag for later steps.
constexpr float kSettleStep = 1.0f / 30.0f;
constexpr float kSleepDistance = 0.2f;
constexpr float kCharacterDefaultHeight = 6.0f;
constexpr unsigned kTicksPerSecond = 1179648;

// Takes the receiver from offset 0 of the script's argument block. The proxies test the result and
// do nothing when it is null.
CCurtain* curtainSelf(void* block, const char* method) {
    return static_cast<CCurtain*>(kelvoArgReceiver(block, 0, int(sizeof(CCurtain)), "CCurtain", method));
}

// The grid for a patch size: columns and rows of at least one cell each.
void gridFor(float width, float height, float patch, int* cols, int* rows) {
    *cols = std::max(1, int(width / patch));
    *rows = std::max(1, int(height / patch));
}

} // namespace

// One set for all curtains. Each step refills it from zero before constrainVertex reads it, so one
// curtain's step must end before another's begins.
int CCurtain::crashCount = 0;
CVector CCurtain::crashCenter[CCurtain::kMaxCrashes];
SCurtainCrash CCurtain::crashList[CCurtain::kMaxCrashes];
bool CCurtain::setupSim = false;
int CCurtain::fileVersion = 13;

CEntity* CCurtain::CreateFunc() {
    return new (std::nothrow) CCurtain;
}

// The defaults give a 4 by 4 cloth pinned along its top edge with patches of 1, which is 16 cells
// and 25 vertices. No buffer exists until setup runs; process and getHurt return early while
// mVerts is null.
CCurtain::CCurtain()
    : curtainSize(4.0f, 4.0f, 0.1f), opacity(1.0f), transp(0), cinchedTop(1), cinchedLeft(0), cinchedRight(0),
      cinchedBottom(0), falling(0), letGoCondition("bool <actor>_shouldLetGo(@CCurtain curtain)", 8), simulateMe(1),
      patchSize(1.0f), twoSided(0), zigZag(0), specFlag(0.0f), centerCinch(1.0f), wallZ(0.0f), doNotDamage(0),
      weight(1.0f), dampen(0.99f), spring(0.0f), friction(0.5f), gravity(32.0f), maxWindTime(0.5f), hitFloor(0),
      mMaxWind(0.0f, 0.0f, 0.0f), mMinWind(0.0f, 0.0f, 0.0f), mWind(0.0f, 0.0f, 0.0f), mWindTimer(0.0f),
      mHitTimer(0.0f), mFloorY(0.0f), mInvHalfStep(0.0f), mAwake(0), mCols(0), mRows(0), mNumVerts(0), mVertCapacity(0),
      mVerts(nullptr), mRenderVerts(nullptr), mFrontIndices(nullptr), mBackIndices(nullptr), mTriCount(0),
      mMaterial(nullptr) {
    materialName = "bowl_chrome1";
}

CCurtain::~CCurtain() {
    freeBuffers();
}

// Called by both the destructor and setup, so each pointer is nulled after release and a second
// call finds nothing to free. The render block comes from alloc32 and has to go back through
// free32, not delete.
void CCurtain::freeBuffers() {
    delete[] mVerts;
    mVerts = nullptr;
    if (mRenderVerts) {
        CMini3D::free32(mRenderVerts);
        mRenderVerts = nullptr;
    }
    delete[] mFrontIndices;
    delete[] mBackIndices;
    mFrontIndices = mBackIndices = nullptr;
    if (mMaterial) {
        CMaterialCache::removeReference(mMaterial);
        mMaterial = nullptr;
    }
}

int CCurtain::getMemorySizeInBytes() const {
    // The 24 bytes per cell are its entries in the two index lists: 2 lists of 6 indices of 2
    // bytes.
    return CActor::getMemorySizeInBytes() + mVertCapacity * 152 + mCols * mRows * 24;
}

// A condition counts as set when it has a name or is already bound to a kind from eNative up.
// process asks this first, because a curtain without a condition must move freely and not wait for
// a call that never lets go.
bool CCurtain::letGoConditionIsSet() const {
    return letGoCondition.getName()[0] != 0 || letGoCondition.getBindKind() >= CEventBase::eNative;
}

// ---- Set-up -----------------------------------------------------------------------------------------

bool CCurtain::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    // Doubling a patch of no size never ends, and the mass of no weight divides by zero.
    if (!(patchSize > 0.0f)) {
        error.printf("CCurtain::setup - patch size must be above 0 (%s)", name);
        return false;
    }
    if (!(weight > 0.0f)) {
        error.printf("CCurtain::setup - weight must be above 0 (%s)", name);
        return false;
    }
    if (!letGoCondition.setup(error)) {
        return false;
    }

    // A cloth smaller than one patch is widened to one patch, so the grid never has a cell of zero
    // size.
    const float width = std::max(curtainSize.x, patchSize);
    const float height = std::max(curtainSize.y, patchSize);
    gridFor(width, height, patchSize, &mCols, &mRows);
    // Coarsens the grid until it fits kMaxVerts, which also keeps vertex numbers within the 16-bit
    // indices. A 40 by 40 cloth with a patch of 1 would need 41 * 41 = 1681 vertices; one doubling
    // gives 21 * 21 = 441. The doubled value stays in the patchSize property.
    while ((mCols + 1) * (mRows + 1) > kMaxVerts) {
        patchSize *= 2.0f;
        gridFor(width, height, patchSize, &mCols, &mRows);
    }
    mNumVerts = (mCols + 1) * (mRows + 1);
    mVertCapacity = mNumVerts + 10;

    // Drops the buffers and material of an earlier setup before the pointers are overwritten.
    freeBuffers();
    mRenderVerts = CMini3D::alloc32(mVertCapacity);
    mVerts = new (std::nothrow) SCurtainVertex[size_t(mVertCapacity)];
    if (!mVerts) {
        GTFO("CCurtain::setup - Out of memory for %d vertices", mVertCapacity);
    }
    // The zeroes matter: the loop below counts mNumLinks up from 0 and sets mPinned only where a
    // vertex is held, and the cloth starts with no velocity.
    std::memset(static_cast<void*>(mVerts), 0, sizeof(SCurtainVertex) * size_t(mVertCapacity));
    const float cw = width / float(mCols), ch = height / float(mRows);

    for (int r = 0; r <= mRows; ++r) {
        for (int c = 0; c <= mCols; ++c) {
            SCurtainVertex& v = mVerts[r * (mCols + 1) + c];
            // The actor's origin is the middle of the bottom edge: x runs from -width/2 to
            // width/2, and y from height in row 0 down to 0 in the last row.
            float x = -0.5f * width + float(c) * cw;
            // With a cinch of 0.5 and no side chosen, the middle row of a cloth 4 wide spans -1 to
            // 1 instead of -2 to 2.
            if (r == mRows / 2 && centerCinch != 1.0f) {
                // The middle row gathers toward the cinched side, or the centre.
                if (cinchedLeft) {
                    x = (x - 0.5f * width) * centerCinch + 0.5f * width;
                } else if (cinchedRight) {
                    x = (x + 0.5f * width) * centerCinch - 0.5f * width;
                } else {
                    x = x * centerCinch;
                }
            }
            const float y = height - float(r) * ch;
            float z = 0.0f;
            if (zigZag) {
                // Folds the cloth in a wave four columns long. With cells 1 wide, z goes 0, -0.5,
                // 0, 0.5 and repeats.
                const float zig[4] = {0.0f, -0.5f * cw, 0.0f, 0.5f * cw};
                z = zig[c % 4];
            }
            // Pinned vertices are skipped by process and keep their world position. The side
            // columns are pinned only when the middle row hangs at full width; with any other
            // centerCinch the side flags just choose where that row gathers.
            if (r == 0 && cinchedTop) {
                v.mPinned = 1;
            } else if (r == mRows && cinchedBottom) {
                v.mPinned = 1;
            } else if (centerCinch == 1.0f && ((c == 0 && cinchedLeft) || (c == mCols && cinchedRight))) {
                v.mPinned = 1;
            }
            v.mCorner = (r == 0 || r == mRows) && (c == 0 || c == mCols);
            // Links go left, right and up but not down, so a vertex is pulled toward the row
            // above, which process has already moved in the same step. Only vertices below the top
            // row and away from both side columns get all three, and getHurt relies on that count.
            const int self = r * (mCols + 1) + c;
            if (c > 0) {
                v.mLinks[v.mNumLinks++] = self - 1;
            }
            if (c < mCols) {
                v.mLinks[v.mNumLinks++] = self + 1;
            }
            if (r > 0) {
                v.mLinks[v.mNumLinks++] = self - (mCols + 1);
            }
            // Keeps u between 1/128 and 127/128, just inside the texture's edges; v gets the same
            // range from top to bottom. A two-sided cloth halves u and so uses only the left half
            // of the texture.
            v.mU = 1.0f / 128.0f + (252.0f / 256.0f) * (float(c) / float(mCols));
            if (twoSided) {
                v.mU *= 0.5f;
            }
            v.mV = 1.0f / 128.0f + (252.0f / 256.0f) * (1.0f - y / height);
            v.mPos = v.mRestPos = CVector(x, y, z);
        }
    }
    // Needs a second pass, since a right-hand neighbour has no position yet while the first one
    // runs. The lengths are measured after gathering and folding, so the shorter links of a
    // cinched middle row are what keep it drawn in.
    for (int i = 0; i < mNumVerts; ++i) {
        SCurtainVertex& v = mVerts[i];
        for (int k = 0; k < v.mNumLinks; ++k) {
            v.mRestLen[k] = (v.mPos - mVerts[v.mLinks[k]].mPos).length();
        }
    }

    const int cells = mCols * mRows;
    mTriCount = 2 * cells;
    mFrontIndices = new (std::nothrow) uint16_t[size_t(6 * cells)];
    mBackIndices = new (std::nothrow) uint16_t[size_t(6 * cells)];
    if (!mFrontIndices || !mBackIndices) {
        GTFO("CCurtain::setup - Out of memory for %d cells", cells);
    }
    for (int r = 0, k = 0; r < mRows; ++r) {
        for (int c = 0; c < mCols; ++c, k += 6) {
            // a is the cell's top left corner and b the vertex below it. In a grid 4 columns wide
            // the first cell gives 0, 5, 6 and 0, 6, 1.
            const uint16_t a = uint16_t(r * (mCols + 1) + c), b = uint16_t(a + mCols + 1);
            const uint16_t tri[6] = {a, b, uint16_t(b + 1), a, uint16_t(b + 1), uint16_t(a + 1)};
            for (int i = 0; i < 6; ++i) {
                mFrontIndices[k + i] = tri[i];
                // Reading the six entries backwards reverses the winding, so the same triangles
                // face the other way.
                mBackIndices[k + i] = tri[5 - i];
            }
        }
    }

    // The step works on world positions, so they are filled first. The way back changes no shape
    // but computes the bounding box.
    bodyToWorld();
    worldToBody();
    actorFlags |= kActorFlag_Collidable;

    if (centerCinch != 1.0f) {
        // While the flag is on, process neither requires the curtain to be visible nor lets it
        // sleep. Each of the 60 calls moves the cloth by half of 1/30, which makes one second of
        // motion.
        setupSim = true;
        for (int i = 0; i < kSettleSteps; ++i) {
            process(kSettleStep);
        }
        // The settled shape becomes the rest shape; otherwise the sleep test would compare the
        // cloth with the flat grid it started from.
        for (int i = 0; i < mNumVerts; ++i) {
            mVerts[i].mRestPos = mVerts[i].mPos;
        }
        setupSim = false;
    }

    // No wind blows until a script sets the limits.
    mMaxWind = mMinWind = CVector(0.0f, 0.0f, 0.0f);
    mMaterial = CMaterialCache::loadByName(materialName, 0, error);
    // If caching fails, the reference stays in mMaterial and freeBuffers gives it back later.
    if (!mMaterial || !mMaterial->cache(error, warnings)) {
        return false;
    }
    // A random start keeps curtains with the same hold time from changing their wind in the same
    // step.
    mWindTimer = fRand(0.0f, maxWindTime);
    return true;
}

// ---- Frames between body and world --------------------------------------------------------------------

void CCurtain::bodyToWorld() {
    for (int i = 0; i < mNumVerts; ++i) {
        SCurtainVertex& v = mVerts[i];
        // Sets the previous position as well, so a freshly placed cloth shows no movement between
        // the two.
        v.mWorldPos = v.mPrevWorldPos = pos + bodyMatrix.xformB2I(v.mPos);
    }
}

void CCurtain::worldToBody() {
    CBoundingBox3D box;
    for (int i = 0; i < mNumVerts; ++i) {
        SCurtainVertex& v = mVerts[i];
        v.mPos = bodyMatrix.xformI2B(v.mWorldPos - pos);
        box.add(v.mPos);
    }
    // Treats the corners as arrays of x, y and z, and widens any axis without extent. A flat cloth
    // with z = 0 everywhere gets a box from -0.0001 to 0.0001 in z.
    float* lo = &box.min.x;
    float* hi = &box.max.x;
    for (int k = 0; k < 3; ++k) {
        if (hi[k] - lo[k] <= 0.0001f) {
            lo[k] -= 0.0001f;
            hi[k] += 0.0001f;
        }
    }
    setBoundingBox(box);
}

// ---- The step ---------------------------------------------------------------------------------------------

void CCurtain::process(float dt) {
    // The motion below advances by h, half the frame time, while the hit timer counts the full dt.
    const float h = 0.5f * dt;
    // Runs before the early return, so a hit wears off even while the curtain is out of view.
    mHitTimer = std::max(0.0f, mHitTimer - dt);
    // A hanging cloth is stepped only while visible; a falling one goes on unseen.
    if (!(wasVisible(1) || falling || setupSim) || !simulateMe || !mVerts) {
        return;
    }
    // The condition is asked on every step that gets this far. Once falling is set, by it or by
    // the letGo script call, the result no longer holds the cloth back, as nothing here clears the
    // flag.
    if (letGoConditionIsSet()) {
        if (callEventConditionPassingThis(letGoCondition)) {
            falling = 1;
        }
        if (!falling) {
            return; // held still until the condition lets go
        }
    }
    if (hitFloor) {
        // The small lift keeps the cloth just above the floor. The height is read again each step,
        // so it follows the curtain's actor.
        mFloorY = getFloorHeight() + 0.1f;
    }
    // Turns a position correction into the velocity that would cause it in one step: 0.25 units at
    // h = 1/60 is a speed of 15.
    mInvHalfStep = 1.0f / h;
    CBoundingBox3D box;
    for (int i = 0; i < mNumVerts; ++i) {
        box.add(mVerts[i].mWorldPos);
    }

    crashCount = 0;
    const int characters = getCharacterCount();
    for (int i = 0; i < characters; ++i) {
        auto* who = static_cast<CCharacterBase*>(getCharacter(i));
        if (who->getDeadState() != 0) {
            continue;
        }
        const CVector p = who->pos;
        float H = who->getCapsuleHeight();
        if (H < 0.0f) {
            H = kCharacterDefaultHeight;
        }
        const float R = who->getCapsuleRadius();
        // A cheap box test against the cloth as it stood before this step. It leaves
        // constrainVertex only the characters near enough to matter, and those beyond kMaxCrashes
        // are ignored.
        const bool touches = p.y <= box.max.y && p.y + H >= box.min.y && p.x - R <= box.max.x && p.x + R >= box.min.x &&
                             p.z - R <= box.max.z && p.z + R >= box.min.z;
        if (touches && crashCount < kMaxCrashes) {
            crashCenter[crashCount] = p;
            crashList[crashCount] = SCurtainCrash{H + 0.25f * R, R, who->getInertialVelocity()};
            ++crashCount;
        }
    }

    mAwake = 1;
    // A new wind is drawn between the two limits, separately per axis, each time the hold time
    // runs out. Subtracting the hold time, not zeroing the timer, carries the remainder over to
    // the next interval.
    mWindTimer += h;
    if (mWindTimer > maxWindTime) {
        mWindTimer -= maxWindTime;
        const float x = fRand(mMinWind.x, mMaxWind.x);
        const float y = fRand(mMinWind.y, mMaxWind.y);
        const float z = fRand(mMinWind.z, mMaxWind.z);
        mWind = CVector(x, y, z);
    }
    const bool calm = crashCount == 0 && !falling && mHitTimer == 0.0f && !setupSim && std::fabs(mWind.x) <= 0.01f &&
                      std::fabs(mWind.y) <= 0.01f && std::fabs(mWind.z) <= 0.01f;
    // Without any disturbance the cloth may still be swinging back, so it sleeps only once each
    // free vertex is within 0.2 of its rest position. One vertex farther out keeps the whole cloth
    // moving.
    if (calm) {
        bool displaced = false;
        for (int i = 0; i < mNumVerts && !displaced; ++i) {
            const SCurtainVertex& v = mVerts[i];
            displaced = !v.mPinned && (v.mPos - v.mRestPos).length() > kSleepDistance;
        }
        if (!displaced) {
            return; // asleep
        }
    }

    for (int i = 0; i < mNumVerts; ++i) {
        mVerts[i].mTouched = 0;
    }
    // Velocity kept per step. With dampen 0.99 and h = 1/60 it is 1 - 3 * 0.00501, about 0.985; a
    // dampen of 1 keeps it all.
    const float k = 1.0f - h * 180.0f * (1.0f - std::sqrt(dampen));
    // Shorter steps get larger random gusts, so the flutter does not average out as the frame rate
    // rises. At h = 1/60 the factor is 1 and the wind varies between 0.5 and 1.5 times its value.
    const float gust = 1.0f / std::sqrt(60.0f * h);
    for (int i = 0; i < mNumVerts; ++i) {
        SCurtainVertex& v = mVerts[i];
        if (v.mPinned) {
            continue;
        }
        v.mVel *= k;
        // With m = w/32 the force F = 3·((0, -w, 0) + wind·(1 + r/√(60h))·w/60 - 3·m·v) divides
        // by m to this: the weight (and a corner's four-fold weight) cancels exactly.
        const float r = fRand(-0.5f, 0.5f);
        const CVector accel =
            (CVector(0.0f, -32.0f, 0.0f) + mWind * ((1.0f + r * gust) * 32.0f / 60.0f) - v.mVel * 3.0f) * 3.0f;
        v.mVel += accel * h;
        // Uses the velocity just updated, then corrects the vertex at once, so the next one is
        // measured against a neighbour already in place.
        v.mWorldPos += v.mVel * h;
        constrainVertex(&v);
    }
    bool allOnFloor = true;
    // Friction waits for a second pass because constraining a later vertex can still change the
    // velocity of an earlier neighbour.
    for (int i = 0; i < mNumVerts; ++i) {
        SCurtainVertex& v = mVerts[i];
        if (v.mTouched) {
            v.mVel *= friction;
        }
        v.mPrevWorldPos = v.mWorldPos;
        allOnFloor = allOnFloor && v.mWorldPos.y <= mFloorY;
    }
    // Floor contact sets y to exactly mFloorY, so resting vertices pass the test. From then on
    // process returns at its first check.
    if (hitFloor && allOnFloor) {
        simulateMe = 0; // it lies still on the floor
    }
    worldToBody();
}

void CCurtain::constrainVertex(SCurtainVertex* v) {
    const float inv = mInvHalfStep;
    for (int j = 0; j < v->mNumLinks; ++j) {
        SCurtainVertex& n = mVerts[v->mLinks[j]];
        const float L0 = v->mRestLen[j];
        const CVector d = v->mWorldPos - n.mWorldPos;
        const float L = d.length();
        // An overlong link pulls the vertex all the way back. With a rest length of 1 and a length
        // of 1.25, it moves 0.25 toward its neighbour. A pinned neighbour leaves the whole
        // velocity change to this vertex; a free one takes half, though its position stays. L
        // exceeds a length of at least 0 here, so the division is sound.
        if (L > L0) {
            const CVector c = d * ((L - L0) / L);
            v->mWorldPos -= c;
            if (n.mPinned) {
                v->mVel -= c * inv;
            } else {
                v->mVel -= c * (0.5f * inv);
                n.mVel += c * (0.5f * inv);
            }
        } else if (L > 0.01f && L < L0) {
            const CVector c = d * ((L0 - L) / L * spring);
            v->mWorldPos += c;
            v->mVel += c * inv;
        }
    }

    if (hitFloor && v->mWorldPos.y < mFloorY) {
        v->mVel = CVector(0.0f, 0.0f, 0.0f);
        v->mWorldPos.y = mFloorY;
        v->mTouched = 1;
    }

    for (int i = 0; i < crashCount; ++i) {
        const CVector& p = crashCenter[i];
        const SCurtainCrash& who = crashList[i];
        CVector& w = v->mWorldPos;
        const float dx = w.x - p.x, dz = w.z - p.z;
        const float flat = std::sqrt(dx * dx + dz * dz);
        if (w.y < p.y || w.y > p.y + who.height || flat > who.radius) {
            continue;
        }
        const CVector old = w;
        bool moved = false;
        // Above this height the body is a sphere, below it an upright cylinder. A capsule 6 high
        // with radius 1 is stored as 6.25, so its sphere is centred 5.25 above the feet.
        const float capY = p.y + who.height - who.radius;
        if (w.y > capY) {
            const CVector centre(p.x, capY, p.z);
            const CVector out = w - centre;
            const float len = out.length();
            // A vertex exactly on the centre or axis has no direction to be pushed in and is left
            // alone.
            if (len < who.radius && len > 0.0f) {
                w = centre + out * (who.radius / len);
                moved = true;
            }
        } else if (flat > 0.0f && flat < who.radius) {
            w.x = p.x + dx * (who.radius / flat);
            w.z = p.z + dz * (who.radius / flat);
            moved = true;
        }
        if (moved) {
            // The vertex gains the speed of being pushed out plus the character's own, so the
            // cloth is dragged along with the walker.
            v->mVel += (w - old) * inv;
            v->mVel += who.velocity;
            v->mTouched = 1;
        }
    }

    if (wallZ != 0.0f) {
        // The wall is a plane in the actor's frame, so it turns with the curtain. Only the
        // position is clamped; the velocity is kept. Being last, this step overrides the links and
        // characters.
        CVector local = bodyMatrix.xformI2B(v->mWorldPos - pos);
        local.z = wallZ > 0.0f ? std::max(local.z, wallZ) : std::min(local.z, wallZ);
        v->mWorldPos = pos + bodyMatrix.xformB2I(local);
    }
}

// ---- Hits, queries, drawing --------------------------------------------------------------------------------

bool CCurtain::getHurt(SDamageInfo& damage) {
    if (doNotDamage) {
        return false;
    }
    // Cleared even when the hit is then refused; only an invincible curtain leaves it untouched.
    damage.hitTaken = false;
    // One hit blocks the next ones until the timer runs out.
    if (mHitTimer > 0.0f || !mVerts) {
        return false;
    }
    const CVector local = bodyMatrix.xformI2B(damage.collisionPoint - pos);
    SCurtainVertex* nearest = nullptr;
    float best = 9999.9f;
    for (int i = 0; i < mNumVerts; ++i) {
        const float d = (mVerts[i].mPos - local).length();
        if (d < best) {
            best = d;
            nearest = &mVerts[i];
        }
    }
    // Only a vertex with three links reacts, so a hit closest to the top row or a side column is
    // refused.
    if (!nearest || nearest->mNumLinks != 3) {
        return false;
    }
    if (damage.damageType == eDamageBullet) {
        // A bullet replaces the velocity and starts no timer. Other damage adds four times the
        // impact velocity and sets the timer, which also keeps process from putting the cloth to
        // sleep for that long.
        nearest->mVel = damage.impactVelocity;
        return true;
    }
    nearest->mVel += damage.impactVelocity * 4.0f;
    mHitTimer = 1.0f / 15.0f;
    debugPrint("getting hurt\n");
    return true;
}

bool CCurtain::collideWithMe(CCollisionInfo& query) {
    switch (query.purpose) {
    case 0:
    case 1:
    case 4:
    case 8:
    case 12:
        return false;
    default:
        break;
    }
    // The ground type is set only for the box test, which reads it from the query, and is 0
    // afterwards whatever it held before.
    query.context.groundType = 10;
    const bool hit = collideWithMyBoundingBox(query);
    query.context.groundType = 0;
    return hit;
}

void CCurtain::addToDisplayList(CDisplayList&) {
    static unsigned lastReport = 0;
    static bool reported = false;
    const unsigned now = getTime();
    // The unsigned difference stays right when the clock wraps around. The flag lets the first
    // report through even if the clock still reads less than a second.
    if (!reported || now - lastReport >= kTicksPerSecond) {
        reported = true;
        lastReport = now;
        debugPrint("Implement CCurtain::addToDisplayList for GEN2!\n");
    }
}

// ---- Script and registration -------------------------------------------------------------------------------

// void letGo()
void CCurtain_letGo_proxy(void* block) {
    if (CCurtain* self = curtainSelf(block, "letGo")) {
        self->letGo();
    }
}

// void setMaxWind(vector windVelocity)
void CCurtain_setMaxWind_proxy(void* block) {
    if (CCurtain* self = curtainSelf(block, "setMaxWind")) {
        CVector v;
        // The receiver takes offset 0, so the first real argument is read at 4.
        kelvoArgVector(block, 4, &v.x);
        self->setMaxWind(v);
    }
}

// void setMinWind(vector windVelocity)
void CCurtain_setMinWind_proxy(void* block) {
    if (CCurtain* self = curtainSelf(block, "setMinWind")) {
        CVector v;
        kelvoArgVector(block, 4, &v.x);
        self->setMinWind(v);
    }
}

// void setWindTime(float value)
void CCurtain_setWindTime_proxy(void* block) {
    if (CCurtain* self = curtainSelf(block, "setWindTime")) {
        self->setWindTime(kelvoArgFloat(block, 4));
    }
}

ENTITY_CLASS_RECORD(CCurtain, CActor, &CCurtain::CreateFunc, &CCurtain::fileVersion, 13, int(sizeof(CCurtain)));

// Members are found by offset; the actor classes have no virtual bases.
void CCurtain::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef CCurtain C;
    const SPropertyRow rows[] = {
        {P::eDataVector, "Size", "curtainSize", ENTITY_MEMBER_OFFSET(C, curtainSize), int(sizeof(CVector))},
        {P::eDataString, "Material", "materialName", ENTITY_MEMBER_OFFSET(C, materialName), int(sizeof(String))},
        {P::eDataFloat, "Opacity", "opacity", ENTITY_MEMBER_OFFSET(C, opacity), 4},
        {P::eDataInt, "Is transparent ?", "transp", ENTITY_MEMBER_OFFSET(C, transp), 4},
        {P::eDataInt, "Cinched Top ?", "cinchedTop", ENTITY_MEMBER_OFFSET(C, cinchedTop), 4},
        {P::eDataInt, "Cinched Left ?", "cinchedLeft", ENTITY_MEMBER_OFFSET(C, cinchedLeft), 4},
        {P::eDataInt, "Cinched Right ?", "cinchedRight", ENTITY_MEMBER_OFFSET(C, cinchedRight), 4},
        {P::eDataInt, "Cinched Bottom ?", "cinchedBottom", ENTITY_MEMBER_OFFSET(C, cinchedBottom), 4},
        {P::eDataInt, "Is Falling ?", "falling", ENTITY_MEMBER_OFFSET(C, falling), 4},
        {P::eDataEventCondition, "Let go condition", "letGoCondition", ENTITY_MEMBER_OFFSET(C, letGoCondition),
         int(sizeof(CEventCondition))},
        {P::eDataInt, "Simulated ?", "simulateMe", ENTITY_MEMBER_OFFSET(C, simulateMe), 4},
        {P::eDataFloat, "Patch size", "patchSize", ENTITY_MEMBER_OFFSET(C, patchSize), 4},
        {P::eDataInt, "Is Two sided ?", "twoSided", ENTITY_MEMBER_OFFSET(C, twoSided), 4},
        {P::eDataInt, "Is zig-zagged ?", "zigZag", ENTITY_MEMBER_OFFSET(C, zigZag), 4},
        {P::eDataFloat, "Specular", "specFlag", ENTITY_MEMBER_OFFSET(C, specFlag), 4},
        {P::eDataFloat, "Center Cinch", "centerCinch", ENTITY_MEMBER_OFFSET(C, centerCinch), 4},
        {P::eDataFloat, "Wall Z", "wallZ", ENTITY_MEMBER_OFFSET(C, wallZ), 4},
        {P::eDataInt, "Is invincible ?", "doNotDamage", ENTITY_MEMBER_OFFSET(C, doNotDamage), 4},
        {P::eDataFloat, "Weight", "weight", ENTITY_MEMBER_OFFSET(C, weight), 4},
        {P::eDataFloat, "Dampen", "dampen", ENTITY_MEMBER_OFFSET(C, dampen), 4},
        {P::eDataFloat, "Spring", "spring", ENTITY_MEMBER_OFFSET(C, spring), 4},
        {P::eDataFloat, "Friction", "friction", ENTITY_MEMBER_OFFSET(C, friction), 4},
        {P::eDataFloat, "Gravity", "gravity", ENTITY_MEMBER_OFFSET(C, gravity), 4},
        {P::eDataFloat, "Max wind hold time", "maxWindTime", ENTITY_MEMBER_OFFSET(C, maxWindTime), 4},
        {P::eDataInt, "Hit Floor ?", "hitFloor", ENTITY_MEMBER_OFFSET(C, hitFloor), 4},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
    static const SKelvoNativeEntry kNatives[] = {
        {"void letGo()", CCurtain_letGo_proxy},
        {"void setMaxWind(vector windVelocity)", CCurtain_setMaxWind_proxy},
        {"void setMinWind(vector windVelocity)", CCurtain_setMinWind_proxy},
        {"void setWindTime(float value)", CCurtain_setWindTime_proxy},
    };
    // Looks for one of the exports before adding them, so registering the class again does not
    // export the natives twice.
    if (KelvoVirtualMachine::isInitialized() && !KelvoVirtualMachine::findExport("void CCurtain::letGo{@CCurtain}()")) {
        kelvoExportNatives("CCurtain", kNatives);
    }
}
