// The character look-at controller (see character_lookat_controller.h).
#include "engine/characters/character_lookat_controller.h"

#include "engine/actors/level_actors.h"
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/character.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/math/random.h"
#include "engine/level/portal_set.h"
#include "engine/scene/game_view.h"

#include <cmath>
#include <cstdlib>

namespace {

// Chooses what a character's head and eyes follow and hands the point to the base look-at in the
// owner's body space. When the owner's rescan timer drops below zero, process() tests a forced
// target (an AI point, else the script's actor); if that scores nothing, it rebuilds the scored
// list of other characters. The state machine then settles on mTarget or mChosen. setState()
// starts a new blend towards the pick, and updateLookatData() keeps the aim on it as it or the
// owner moves. Nothing runs until init() has bound an owner.
constexpr float kRangeSq = 4900.0f; // 70 ft
constexpr float kRange = 70.0f;
constexpr float kTanCone = 5.67128182f; // tan(80 degrees)
constexpr float kRescanTime = 0.25f;
constexpr float kRescanJitter = 0.1f;
constexpr float kTalkerFactor = 3.0f;
constexpr float kGlanceAfter = 5.0f;
constexpr float kGlanceTime = 2.0f;
constexpr float kBlend = 0.75f;
constexpr float kNewcomerBlend = 0.5f;
constexpr float kReleaseTime = 1.0f;
constexpr int kSightPurpose = 1;

bool holdsActor(int type) {
    return type == 1 || type == 2;
}

} // namespace

// The score multiplies two falloffs of c, the sideways distance from the line of sight: one
// against the cone's width at depth d, one against its width at 70 ft. With d = 10 and c = 10 that
// is (1 - 10/56.7) * (1 - 10/397), about 0.80; straight ahead gives 1 at any depth. A point behind
// the viewer or outside the cone can still return true, with score 0, so callers must check both.
// Beyond the range the score is not written, so callers set it to 0 first.
bool testLookatObjectHelper(CCharacter* viewer, CVector point, float& score) {
    CVector eye = viewer->pos;
    eye.y = viewer->getEyeWPos().y;
    const CVector delta = point - eye;
    if (delta.lengthSq() > kRangeSq) {
        return false;
    }
    const CVector forward =
        viewer->mView ? orient2Delta(viewer->mView->mOrient) : viewer->bodyMatrix.getBodyZAxisInInertialSpace();
    score = 0.0f;
    const float d = forward.dotProduct(delta);
    if (d > 0.0f) {
        const float c = (delta - forward * d).length();
        if (c < d * kTanCone) {
            score = (1.0f - c / (d * kTanCone)) * (1.0f - c / (kRange * kTanCone));
        }
    }
    // Actors are left out so that neither the viewer nor the character looked at blocks the ray.
    // Only a yes or no is needed, hence the stop at the first hit.
    CCollisionInfo query;
    query.setupRay(eye, point);
    query.purpose = kSightPurpose;
    query.stopAtFirstHit = true;
    query.ignoreAllActors();
    return !gPortalSet->collisionDetection(query);
}

CCharacterLookatController::CCharacterLookatController()
    : mOwner(nullptr), mObjectCount(0), mState(eLookatNone), mStateTime(0.0f) {}

// mOwner is set only once the head bone is known to exist. For other models it stays null, which
// is what makes process() and setState() return at once.
void CCharacterLookatController::init(CCharacter* owner) {
    CDeformableModelInstance& model = owner->modelInstance;
    if (!model.mSkeleton || model.mSkeleton->mHeadBone < 0) {
        return;
    }
    mOwner = owner;
    CLookatController::init(model);
}

int CCharacterLookatController::scoreSortCmpFunc(const void* a, const void* b) {
    const float x = static_cast<const SLookatObject*>(a)->mScore;
    const float y = static_cast<const SLookatObject*>(b)->mScore;
    return x > y ? -1 : x < y ? 1 : 0;
}

// Takes the first ten characters that pass the tests, in character order, and only then sorts, so
// a better one further along is not considered once the array is full. Characters in sight but
// outside the cone take up places too, with score 0. The new list is built in a local array
// because mObjects still holds the old one, which decides who is a newcomer.
int CCharacterLookatController::buildObjectList() {
    SLookatObject candidates[kMaxObjects];
    int count = 0;
    const int characters = getCharacterCount();
    for (int i = 0; i < characters && count < kMaxObjects; ++i) {
        auto* other = static_cast<CCharacter*>(getCharacter(i));
        if (!other) {
            break;
        }
        if (other == mOwner || other->getDeadState() != 0 || other->isHidden()) {
            continue;
        }
        CVector point = other->pos;
        point.y = other->getLookAtPoint().y;
        float score = 0.0f;
        if (!testLookatObjectHelper(mOwner, point, score)) {
            continue;
        }
        SLookatObject& c = candidates[count++];
        c.mActor = other;
        c.mType = 2;
        c.mWasListed = false;
        for (int k = 0; k < mObjectCount; ++k) {
            if (mObjects[k].mActor == other) {
                c.mWasListed = true;
                break;
            }
        }
        // A talker at 0.3 counts as 0.9 and so beats a silent character at 0.8.
        c.mScore = score * (other->isTalking() ? kTalkerFactor : 1.0f);
    }
    std::qsort(candidates, size_t(count), sizeof(candidates[0]), scoreSortCmpFunc);
    mObjectCount = 0;
    int newcomer = -1;
    // The order is descending, so the first score of 0 ends the useful part, and the first
    // unlisted entry met is also the best newcomer.
    for (int i = 0; i < count && candidates[i].mScore > 0.0f; ++i) {
        mObjects[mObjectCount] = candidates[i];
        if (newcomer < 0 && !candidates[i].mWasListed) {
            newcomer = mObjectCount;
        }
        ++mObjectCount;
    }
    return newcomer;
}

void CCharacterLookatController::process(float dt) {
    if (!mOwner) {
        return;
    }
    CCharacter& owner = *mOwner;
    owner.mLookatRescanTimer -= dt;
    mStateTime += dt;
    int newcomer = -1;
    if (owner.mLookatRescanTimer < 0.0f) {
        float score = 0.0f;
        CVector aiPoint;
        const bool hasAiPoint = owner.mAiController && owner.mAiController->getWLookAtPos(aiPoint);
        if (hasAiPoint) {
            testLookatObjectHelper(mOwner, aiPoint, score);
        } else if (owner.mLookTarget) {
            testLookatObjectHelper(mOwner, owner.mLookTarget->getLookAtPoint(), score);
        }
        // Only the score counts for a forced target; the sight result is not used. The state is
        // set only on a change, since setState() would otherwise restart the blend at every test.
        if (score > 0.0f) {
            owner.mLookatRescanTimer = 0.0f; // a forced target is tested again next frame
            if (hasAiPoint) {
                mTarget.mPoint = aiPoint;
                mTarget.mType = 3;
                if (mState != eLookatAiPoint) {
                    setState(eLookatAiPoint);
                }
            } else {
                mTarget.mType = 2;
                if (!(mTarget.mActor == owner.mLookTarget && mState == eLookatScriptTarget)) {
                    mTarget.mActor = owner.mLookTarget;
                    setState(eLookatScriptTarget);
                }
            }
        } else {
            newcomer = buildObjectList();
            if ((mState == eLookatScriptTarget || mState == eLookatAiPoint) && mObjectCount > 0) {
                setState(eLookatBest);
            }
            if (mObjectCount == 0 && mState != eLookatNone) {
                setState(eLookatNone);
            }
            // The random part spreads the rescans of different characters over time: u = 0.5 gives
            // a wait of 0.3 s.
            const float u = float(inlineRand()) * (1.0f / 2147483648.0f);
            owner.mLookatRescanTimer = kRescanTime + kRescanJitter * u;
        }
    }
    switch (mState) {
    case eLookatNone:
        if (mObjectCount > 0) {
            setState(eLookatBest);
        }
        break;
    // In this state the list has at least one entry, because an empty rebuild has already forced
    // eLookatNone above; mObjects[0] is therefore valid. A newcomer comes before a due glance, and
    // a glance before a change of the best target.
    case eLookatBest:
        if (newcomer != -1) {
            mChosen = mObjects[newcomer];
            setState(eLookatNewcomer);
        } else if (mStateTime > kGlanceAfter && mObjectCount > 1) {
            setState(eLookatGlance);
        } else if (mObjects[0].mActor != mTarget.mActor) {
            setState(eLookatBest);
        }
        break;
    case eLookatGlance:
    case eLookatNewcomer:
        if (mStateTime > kGlanceTime) {
            setState(eLookatBest);
        }
        break;
    case eLookatScriptTarget:
        if (!owner.mLookTarget) {
            setState(mObjectCount > 0 ? eLookatBest : eLookatNone);
        }
        break;
    case eLookatAiPoint:
        break;
    }
    updateLookatData(mState == eLookatGlance || mState == eLookatNewcomer ? mChosen : mTarget);
    CLookatController::process(dt);
}

void CCharacterLookatController::setState(ELookatState state) {
    if (!mOwner) {
        return;
    }
    mState = state;
    mStateTime = 0.0f;
    float blend = kBlend;
    switch (state) {
    case eLookatBest:
        mTarget = mObjects[0];
        break;
    // Entry 0 is the current target, so the pick starts at 1. Five entries give 1 to 3; with two,
    // entry 1 is the only choice. The state is entered only with more than one entry listed.
    case eLookatGlance: {
        int i = 1;
        if (mObjectCount > 2) {
            i = 1 + inlineRand() % (mObjectCount - 2); // never the last entry
        }
        mChosen = mObjects[i];
        break;
    }
    case eLookatNewcomer:
        blend = kNewcomerBlend;
        break;
    case eLookatScriptTarget:
    case eLookatAiPoint:
        break;
    default:
        mTarget.mType = 0;
        break;
    }
    lookAt(state == eLookatGlance || state == eLookatNewcomer ? mChosen : mTarget, blend);
}

bool CCharacterLookatController::worldPoint(const SLookatObject& record, CVector& out) const {
    if (holdsActor(record.mType) && record.mActor) {
        out = record.mActor->getLookAtPoint();
        return true;
    }
    if (record.mType == 3) {
        out = record.mPoint;
        return true;
    }
    return false;
}

// A record that yields no point, such as type 0 from eLookatNone, releases the look-at over one
// second instead of aiming it.
void CCharacterLookatController::lookAt(const SLookatObject& record, float blend) {
    CVector point;
    if ((holdsActor(record.mType) || record.mType == 3) && worldPoint(record, point)) {
        activateNewLookat(mOwner->bodyMatrix.xformI2B(point - mOwner->pos), blend, 1.0f);
    } else {
        deactivateLookat(kReleaseTime);
    }
}

void CCharacterLookatController::updateLookatData(const SLookatObject& record) {
    CVector point;
    if (worldPoint(record, point)) {
        updateLookat(mOwner->bodyMatrix.xformI2B(point - mOwner->pos));
    }
}
