// What a character's head and eyes turn to: another character it can see (the best-scored one,
// a glance at another, a newcomer), the target script gave it, or the point its AI controller
// wants to look at. Scores and the small state machine live here; the turning itself is the
// model's look-at (CLookatController), which this class drives with points in body space.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/media/anim/lookat_controller.h"

#include <cstdint>

class CActor;
class CCharacter;

class CCharacterLookatController : public CLookatController {
  public:
    static constexpr int kMaxObjects = 10;

    enum ELookatState : int32_t {
        eLookatNone = 0,
        eLookatBest = 1,
        eLookatGlance = 2,
        eLookatNewcomer = 3,
        eLookatScriptTarget = 4,
        eLookatAiPoint = 5,
    };

    struct SLookatObject {
        CActor* mActor = nullptr;         // types 1 and 2
        CVector mPoint{0.0f, 0.0f, 0.0f}; // type 3, world space
        int32_t mType = 2;                // 0 nothing, 1 and 2 an actor, 3 a point
        float mScore = 0.0f;
        bool mWasListed = false; // already among the listed objects before the list was rebuilt
    };

    CCharacterLookatController();

    // Binds the owner when its skeleton defines look-at bones; otherwise the controller does
    // nothing.
    void init(CCharacter* owner);
    void process(float dt);
    void setState(ELookatState state);
    // Rebuilds the list of visible characters, best first; the index of the best newcomer, or -1.
    int buildObjectList();
    void updateLookatData(const SLookatObject& record);
    static int scoreSortCmpFunc(const void* a, const void* b);

    CCharacter* mOwner; // not owned
    SLookatObject mObjects[kMaxObjects];
    int32_t mObjectCount;
    ELookatState mState;
    float mStateTime;
    SLookatObject mTarget; // followed in states 1, 4 and 5
    SLookatObject mChosen; // followed in states 2 and 3

  private:
    void lookAt(const SLookatObject& record, float blend);
    bool worldPoint(const SLookatObject& record, CVector& out) const;
};

// Whether `viewer` sees `point` (no level geometry in between); `score` rates how near it lies
// to the line of sight (0 outside the 80-degree cone), left alone beyond 70 ft.
bool testLookatObjectHelper(CCharacter* viewer, CVector point, float& score);
