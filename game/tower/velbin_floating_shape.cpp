// Shapes carried by creatures (see velbin_floating_shape.h).
#include "game/tower/velbin_floating_shape.h"

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_names.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

#include <new>

namespace {

constexpr float kHalfPi = 1.5707964f;

void startShapePoofEffect(TowerGameTypeAsset::Effect::EName effect, const CVector& pos, const CEulerAngles& orient) {
    // Without the effect system only the puff is lost; the shape still returns to its stack.
    if (gFlarion) {
        gFlarion->startEffect(TowerGameTypeAsset::Effect::GetFileName(effect), pos, orient,
                              VelbinFloatingShape::kPoofFactor);
    }
}

} // namespace

// Each record deletes the next, so destroying the first one frees the whole chain. This ownership
// is why copying is disabled: two copies would free the same followers.
VelbinFloatingShape::~VelbinFloatingShape() {
    delete mNext;
}

CVector VelbinFloatingShape::target() const {
    CVector tag(0.0f, 0.0f, 0.0f);
    if (!mOwner->mWalkModel.getTagToBodyPos("shapes", &tag, nullptr, 0)) {
        tag = CVector(0.0f, 0.0f, 0.0f);
    }
    return tag + mOwner->pos;
}

void VelbinFloatingShape::update(float dt, int index) {
    if (mOwner) {
        const CVector goal = target();
        if (mFloatState == eFlyingToOwner) {
            const CVector d = goal - mPos;
            CVector u = d;
            // A shape already at the goal has no direction to normalise. Its step is then zero,
            // the dot product below is 0, and it counts as arrived.
            if (u.length() > 0.0f) {
                u.normalize();
            }
            // The goal is taken afresh each frame, so the flight follows a moving creature. With
            // dt 0.05 the step is 1.4 feet: from 3 feet away the test gives 1.6 * 3 = 4.8 and the
            // shape flies on, from 1 foot it gives -0.4 and the shape has arrived.
            const CVector step = mPos + u * (kFlySpeed * dt);
            // Arrived when the step would reach or pass the tag: it stays where it is this frame.
            if ((goal - step).dotProduct(d) <= 0.0f) {
                mFloatState = eHeld;
            } else {
                mPos = step;
            }
        } else {
            CMatrix turn;
            turn.fromQuatL2P(quatRotAxis(-kHalfPi, kUnitVectorX));
            const CVector up = turn.xformB2I(orient2Delta(mOrient));
            // The index spaces the chain out: record 0 sits on the tag, record 2 sits 2 feet from
            // it along the tilted up direction.
            mPos = goal + up * (kHeldSpacing * float(index));
        }
    }
    // This stands outside the owner test, so followers move even if this record has no owner.
    if (mNext && mNext->mActive) {
        mNext->update(dt, index + 1);
    }
}

void VelbinFloatingShape::addToDisplayList(CDisplayList& list) const {
    for (const VelbinFloatingShape* s = this; s && s->mActive; s = s->mNext) {
        CModel* model = GetShapeModel(s->mShape, s->mShapeSet, Velbin::eShapeSquishA, Velbin::eShapeDeathNormal);
        if (!model) {
            continue;
        }
        list.instance(s->mPos, GenMatrix(s->mOrient));
        if (list.checkBox(model->getBoundingBox(), 0)) {
            model->addToDisplayList(list, nullptr, SModelRenderOptions());
        }
        // Runs whether or not the box test passed, so each instance call is matched by one
        // restore.
        list.instanceRestore();
    }
}

void VelbinFloatingShape::kill() {
    for (VelbinFloatingShape* s = this; s && s->mActive; s = s->mNext) {
        // Only the flag is cleared. The link stays, so the loop can go on and takeFreeRecord can
        // reuse the record later.
        s->mActive = false;
        startShapePoofEffect(TowerGameTypeAsset::Effect::ShapePoofOut, s->mPos, s->mOrient);
        s->returnShapeToStack();
    }
}

void VelbinFloatingShape::returnShapeToStack() {
    VelbinTower* tower = mOwner ? mOwner->mTower : nullptr;
    if (!tower || !VelbinStackMgr::isIndex(mStack)) {
        return;
    }
    VelbinStackMgr& stacks = tower->mStackMgr;
    VelbinStack& s = stacks.stack(mStack);
    // The stack may have been killed, or freed and reused for another, while the shape was away:
    // then there is nothing of its own to go back to and it is only dropped.
    if (!s.mInUse || s.mShape != mShape || s.mPlatform != mStackPlatform) {
        return;
    }
    startShapePoofEffect(TowerGameTypeAsset::Effect::ShapePoofIn, stacks.getTopOfStack(mStack), mOrient);
    // Both counts rise by one, so any difference between them is kept: 5 and 4 become 6 and 5.
    s.mCount += 1;
    s.mDisplayedCount += 1;
    s.mCountSyncDelay = 0.0f;
}

// The record comes back still inactive. The caller must fill it and set mActive before asking
// again, or the next call returns the same one.
VelbinFloatingShape* VelbinFloatingShape::takeFreeRecord() {
    VelbinFloatingShape* s = this;
    while (s->mActive) {
        if (!s->mNext) {
            s->mNext = new (std::nothrow) VelbinFloatingShape;
            if (!s->mNext) {
                return nullptr;
            }
        }
        s = s->mNext;
    }
    return s;
}

// Unlike kill, this gives nothing back to the stacks. Clearing mNext after the delete keeps the
// destructor from freeing the followers twice.
void VelbinFloatingShape::releaseFollowers() {
    mActive = false;
    delete mNext;
    mNext = nullptr;
}

int VelbinFloatingShape::countActive() const {
    int n = 0;
    for (const VelbinFloatingShape* s = this; s && s->mActive; s = s->mNext) {
        ++n;
    }
    return n;
}
