// Thrown hammers and nets (see velbin_tower.h): the pointer models, the steered hammer, the
// flight, the hits on creatures, and whose net is live.
#include "engine/collision/collide_main.h"
#include "engine/game/game.h"
#include "engine/ground/math/matrix.h"
#include "engine/render/mini3d.h"
#include "engine/scene/game_view.h"
#include "game/core/nettable_pool.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/tower/tower_vectors.h"
#include "game/tower/velbin_input_models.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_tower.h"

#include <algorithm>

namespace {

constexpr float kHammerFlightSpeed = 125.0f;
constexpr float kHammerFallAcceleration = 50.0f;
constexpr float kHammerWindUpTime = 0.25f;
constexpr float kHammerSpinRate = 780.0f;
constexpr float kHammerWindUpRate = 693.3333f;
constexpr float kHammerDegreesToRadians = 0.01745329f;
constexpr float kHammerReturnDistanceSq = 4225.0f;   // 65 units
constexpr float kHammerRemoveDistanceSq = 360000.0f; // 600 units
constexpr int kHammerCreatureScore = 50;

// v turned by the rotation q.
CVector hammerRotate(const CQuat& q, const CVector& v) {
    CMatrix m;
    m.fromQuatL2P(q);
    return CVector(m.m0 * v.x + m.m1 * v.y + m.m2 * v.z, m.m3 * v.x + m.m4 * v.y + m.m5 * v.z,
                   m.m6 * v.x + m.m7 * v.y + m.m8 * v.z);
}

CVector hammerUnit(const CVector& v) {
    const float length = v.length();
    return length > 0.0f ? v * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
}

} // namespace

void VelbinTower::updateThrownHammers(float dt) {
    updateHammerPointerModels(dt);
    for (int p = 0; p < kMaxControllers; ++p) {
        mSteeredHammer[p] = -1;
        float youngest = 0.0f;
        for (int i = 0; i < mThrownHammers.mCount; ++i) {
            const ThrowingHammer& h = mThrownHammers[i];
            if (h.mPlayer == p && (mSteeredHammer[p] < 0 || h.mAge <= youngest)) {
                mSteeredHammer[p] = i;
                youngest = h.mAge;
            }
        }
    }
    for (int i = 0; i < mThrownHammers.mCount;) {
        ThrowingHammer& h = mThrownHammers[i];
        updateHammerFlight(h, i, dt);
        const float distanceSq = (h.mPos - mViewPos).lengthSq();
        if (!h.mReturned && (distanceSq > kHammerReturnDistanceSq || h.mDestroyed)) {
            h.mReturned = true;
            if (h.mPlayer >= 0 && h.mPlayer < kMaxControllers) {
                mHammersAvailable[h.mPlayer] = std::min(mHammersAvailable[h.mPlayer] + 1, 1);
            }
        }
        if (distanceSq > kHammerRemoveDistanceSq || h.mDestroyed) {
            mThrownHammers.remove(i, 1); // the hammer moving into index i is updated next
        } else {
            ++i;
        }
    }
    updateHammerHitsOnCreatures();
}

CQuat VelbinTower::thrownHammerOrientation(const CVector& direction, int player) const {
    const bool second = gGame->getGameMode() == 3 && isSecondRaceTower();
    const CGameView* view = gGameViewList[second ? 1 : 0];
    const CQuat camera = euler2quat_L2P(view ? view->mOrient : CEulerAngles(0.0f, 0.0f, 0.0f));
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    CMini3D::getWindow(&left, &top, &right, &bottom);
    const bool leftHalf =
        gVelbinInput && player >= 0 && player < kMaxControllers && gVelbinInput->getX2D(player) < 0.5f * (right - left);
    const CVector lean = hammerUnit(CVector(leftHalf ? -0.1f : 0.1f, 0.0f, 1.0f));
    return camera * quatRotVectorIntoVector(hammerRotate(camera, lean), direction);
}

void VelbinTower::updateHammerPointerModels(float dt) {
    if (!gVelbinInput) {
        return;
    }
    for (int p = 0; p < kMaxControllers; ++p) {
        float& timer = gVelbinInput->mHammerTimer[p];
        if (mThrownHammers.mCount == 0) {
            timer = 0.0f;
        }
        const int shown = mInputModels[p] ? mInputModels[p]->getState() : -1;
        if (timer > 0.0f) {
            timer -= dt;
            if (shown != VelbinInputModels::kModelNone) {
                setNoModel(p);
            }
        } else if (shown != VelbinInputModels::kModelNet) {
            setNetModel(p);
        }
    }
}

void VelbinTower::updateHammerFlight(ThrowingHammer& h, int index, float dt) {
    const CVector d = hammerUnit(h.mVel);
    CVector origin(0.0f, 0.0f, 0.0f);
    CVector ray = d;
    const bool player = h.mPlayer >= 0 && h.mPlayer < kMaxControllers;
    if (gVelbinInput && player) {
        gVelbinInput->getPointerRay(origin, ray, h.mPlayer);
    }
    const bool steered = player && mSteeredHammer[h.mPlayer] == index;
    const CVector half = steered ? VelbinTowerMath::HalfVector(d, ray) : d;
    if (h.mSteerable) {
        h.mVel = half * kHammerFlightSpeed;
        CVector2D screen;
        if (VelbinTowerMath::WorldToScreen(h.mPos, screen, false)) {
            const float angle = VelbinTowerMath::AngleBetween(d, half);
            const bool right = gVelbinInput && player && gVelbinInput->getX2D(h.mPlayer) > screen.x;
            h.mOrientation = quatRotZ(right ? angle : -angle) * h.mOrientation;
        }
    } else {
        h.mVel = h.mVel + CVector(0.0f, -kHammerFallAcceleration, 0.0f) * dt;
    }
    h.mAge += dt;
    if (h.mDeathTimer > 0.0f) {
        h.mDeathTimer -= dt;
        if (h.mDeathTimer <= 0.0f) {
            h.destroyHammer(false);
            h.mDeathTimer = -1.0f;
        }
    }
    if (h.mAge > kHammerWindUpTime) {
        h.mSpinAngle += kHammerSpinRate * dt;
        h.mPos = h.mPos + h.mVel * dt;
    } else {
        h.mSpinAngle -= kHammerWindUpRate * dt;
    }
    h.mSpin = quatRotAxis(h.mSpinAngle * kHammerDegreesToRadians, CVector(1.0f, 0.0f, 0.0f));
    h.mHead = h.mPos + hammerRotate(h.mSpin, CVector(0.0f, 1.0f, 0.0f));
}

void VelbinTower::updateHammerHitsOnCreatures() {
    const float hammerRadius = getThrownHammerRadius();
    for (int i = 0; i < VelbinPhysicsObjectPool::kMaxObjects; ++i) {
        VelbinPhysObject* obj = mPhysicsObjectPool.get(i);
        auto* creature =
            obj ? static_cast<VelbinPibbet*>(CEntity::cast(obj, VelbinPibbet::registryEntry.nameHash)) : nullptr;
        if (!creature) {
            continue;
        }
        const CBoundingBox3D& box = creature->getBoundingBox();
        CCollisionInfo sphere;
        sphere.setupSphere(creature->pos, (box.max - box.min).length() / 2.2f);
        for (int k = 0; k < mThrownHammers.mCount; ++k) {
            ThrowingHammer& h = mThrownHammers[k];
            if (!sphere.intersectSphere(h.mPos, hammerRadius)) {
                continue;
            }
            const int state = creature->mState;
            if (state == VelbinPibbet::ePibbetAtSpawn || state == VelbinPibbet::ePibbetWalking) {
                gVelbinStats.incStat(eStatCreaturesHammered, 1, -1);
                gVelbinStats.incStat(eStatScore, kHammerCreatureScore, getLocalPlayerIndex());
                gVelbinStats.incStat(eStatCreaturesKnockedOff, 1, -1);
                creature->setAsKnockedOffPlatform();
                h.destroyHammer(false);
            } else if (state != VelbinPibbet::ePibbetKnockedOff) {
                killPibbetsOnSlotAboveMe(creature->mPlatform, creature->mSlot, creature->mChainPos);
                h.destroyHammer(false);
            }
            break;
        }
    }
}

void VelbinTower::updateInputModelCollision(float dt) {
    for (VelbinInputModels* model : mInputModels) {
        if (model) {
            model->mActive = false;
        }
    }
    const bool live = curStateisActivePlayState() && !mDisableNet && !isGameplayPaused() &&
                      !(gGame->getCineBarsLinearT() > 0.0f) && gGame->getGameMode() != 3 && !isSecondRaceTower();
    if (live) {
        for (int c = 0; c < kMaxControllers; ++c) {
            VelbinInputModels* model = mInputModels[c];
            if (model && isSignedInTowerController(c) &&
                (gGame->getCurrentLevelIndex() >= 2 || c != gGame->getFirstPlayerController())) {
                model->mActive = true;
                model->updateCollisionWithNet(dt);
            }
        }
    }
    // Every nettable object registers again each frame.
    gNettableObjectPool.clear();
}
