// CMediumPeople: a crowd placed as one actor. Its people share one skinned model whose few
// animations are played through once at set-up and recorded as poses and skinning matrices, so
// that a person costs a table lookup a frame and the whole crowd draws from one display-list
// node. With a camera path the people walk along it one after another (path mode); without one
// they mill about on a grid of 3-unit cells over the actor's rectangle (grid mode), walking
// between its ends or to a place from which to gawk at the hero, routing around each other with
// a small breadth-first search and pushed apart by a cheap two-dimensional separation.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/entity_handle.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"
#include "engine/media/anim/deformable_model_instance.h"

class CCameraPathActor;
class CDeformableModel;
struct SDisplayListCallbackInfo;
struct SPoseBone;

class CMediumPeople : public CActor {
  public:
    static constexpr int kCrowdBones = 22;     // the crowd model's bones, its first palette in order
    static constexpr int kOutfitParts = 93;    // the outfit shows parts up to 92
    static constexpr int kMaxShownParts = 20;  // parts drawn a person
    static constexpr int kMaxGridPeople = 254; // a cell byte below the two markers
    static constexpr int kMaxGridSide = 256;   // cells a side the search marks can hold
    static constexpr float kCellSize = 3.0f;
    static constexpr unsigned char kFreeCell = 0xFF;
    static constexpr unsigned char kMarkedCell = 0xFE; // the hero's cell, or a shared one
    static constexpr const char* kCrowdModelName = "npc\\crowd\\medium_male.dfm";

    enum EState : int {
        eStateWalkBackAndForth = 0,
        eStateWalkToDestination = 1,
        eStateGawk = 2,
    };

    // One animation of the shared model played through and kept: 22 pose records and 22
    // skinning matrices a frame.
    class CSavedAnimation {
      public:
        CSavedAnimation() = default;
        ~CSavedAnimation();
        CSavedAnimation(const CSavedAnimation&) = delete;
        CSavedAnimation& operator=(const CSavedAnimation&) = delete;
        // False (nothing kept) when the model has no such animation or it has fewer than two
        // frames (one recorded frame at least).
        bool record(CDeformableModelInstance& instance, int anim);
        void clear();

        int mFrameCount = 0; // the animation's frame count minus one
        SPoseBone* mPoses = nullptr;
        CXForm* mXForms = nullptr; // entry 22·f + b: bone b of frame f
    };

    class CRatPerson {
      public:
        CVector mPos{0.0f, 0.0f, 0.0f};
        CEulerAngles mOrient{0.0f, 0.0f, 0.0f};
        float mPathTime = 0.0f;                  // path mode: negative until the person starts
        CDeformableModelInstance mModelInstance; // outfit and own pose
        float mLateralOffset = 0.0f;
        float mHeightOffset = 0.0f;
        CVector mDestination{0.0f, 0.0f, 0.0f};
        float mSpeed = 1.0f;
        CVector mDirection{0.0f, 0.0f, 0.0f};
        float mRepathTimer = 0.0f;
        CMatrix mMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
        int mState = eStateWalkBackAndForth;
        int mWalkStyle = 1;              // 0 plays recording 2, 1 recording 0, 2 recording 1
        float mAnimTime = 0.0f;          // frames, 30 a second
        const CXForm* mXForms = nullptr; // the chosen frame's 22 matrices
        CVector mPush{0.0f, 0.0f, 0.0f};
    };

    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
    static CEntity* CreateFunc();
    // Registration, the property rows and the two natives.
    static void initProperties();

    CMediumPeople();
    ~CMediumPeople() override;
    CEntityClassType* getClassType() const override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void prepareRender(bool prepare) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& info) override;
    bool getHurt(SDamageInfo& damage) override;

    // Loads the fixed crowd model into a person's instance and dresses it at random; the flag
    // has no effect. A model that cannot be cached is a fatal stop.
    static void setupModelInstance(CDeformableModelInstance& instance, bool flag);
    // The cell of a world point; true when it lies on the grid (both outputs always written).
    bool worldToGrid(const CVector& pos, int* x, int* z) const;
    void computeBoundingBox();
    void processAI(float dt);
    bool walkToDestination(CRatPerson* person, float dt);
    void processWalkBackAndForth(CRatPerson* person, float dt);
    void processGawk(CRatPerson* person, float dt);
    // A unit direction from `from` toward `to` round the held cells.
    CVector simplePathFind(const CVector& from, const CVector& to);
    void checkOverlappingPair(int i, int j);
    void check2DCollision(int x, int z, int person, bool anyIndex);
    // The natives: each person is chosen with probability pct.
    void walkBackAndForth(float pct);
    void findVantagePoint(float pct);
    static void displayListCallback(SDisplayListCallbackInfo* info);

    // The world centre of a cell.
    CVector cellCentre(int x, int z) const;
    int getPeopleCount() const { return mPeopleCount; }

    CRatPerson* mPeople = nullptr;
    int mPeopleCount = 0;
    int ratPeopleCount = 20;
    float timingGapMin = 0.05f;
    float timingGapMax = 0.15f;
    float spread = 2.0f;
    CDeformableModelInstance ratModelInstance;
    bool castShadows = true;
    CEntityHandle<CActor> hCameraPath;
    CCameraPathActor* mPath = nullptr; // null: grid mode
    int animationNumber = 4;
    bool shouldWeLoop = false;
    CVector size{50.0f, 10.0f, 20.0f};
    unsigned char* mGrid = nullptr;
    int mCellsX = 0, mCellsZ = 0;
    CSavedAnimation mSavedAnims[4]; // animations 4, 8, 3 and animationNumber

  private:
    void destroyPeople();
    // Sets a person up; `start` is the running start time, lowered by the person's gap.
    void placePerson(int index, float& start);
    // Advances the person's recording by dt and takes the frame's pose and matrices; path mode
    // takes off at most one loop.
    void playRecording(CRatPerson& person, const CSavedAnimation& anim, float dt, bool onceOnly);
    // Turns the person's heading toward the direction by at most pi·dt·speed.
    void turnToward(CRatPerson& person, const CVector& direction, float dt);
    void processPath(float dt);
    void separate();
};
