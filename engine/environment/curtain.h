// CCurtain: a hanging cloth. A rectangle of point masses joined by distance links, hung from its
// cinched edges, blown by a script-set wind, pushed aside by characters walking through it,
// nudged by hits, optionally stopped by a floor or a wall plane, and able to hang still until a
// script condition lets it go. It sleeps while calm. This version simulates only: its drawing
// data (render vertices, index lists, material) is prepared but not drawn.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/eventobj.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"

#include <cstdint>

class CMaterial;

// One grid point; row-major, row 0 at the top, column 0 at the left.
struct SCurtainVertex {
    CVector mPos;     // actor frame
    CVector mRestPos; // actor frame
    float mU, mV;
    CVector mWorldPos;
    CVector mVel; // world
    CVector mPrevWorldPos;
    int32_t mNumLinks; // at most 3 of 4
    int32_t mLinks[4]; // left, right, upper neighbour (those that exist)
    float mRestLen[4]; // of each link
    int32_t mPinned;   // fixed
    int32_t mTouched;  // by the floor or a character this step
    int32_t mCorner;   // one of the four corners
};

// A character that touches the curtain this step.
struct SCurtainCrash {
    float height; // capsule height plus a quarter of the radius
    float radius;
    CVector velocity;
};

class CCurtain : public CActor {
  public:
    static constexpr int kMaxVerts = 1000;
    static constexpr int kMaxCrashes = 100;
    static constexpr int kSettleSteps = 60;

    CCurtain();
    ~CCurtain() override;

    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getMemorySizeInBytes() const override;
    // False with a message when the patch size or the weight is not above 0.
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    // Reports that curtains are not drawn (at most once a second).
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override;
    bool getHurt(SDamageInfo& damage) override;

    // Link, floor, character and wall constraints of one vertex.
    void constrainVertex(SCurtainVertex* v);
    void bodyToWorld();
    // Actor-frame positions from the world ones, and the bounds around them.
    void worldToBody();

    // Script operations.
    void letGo() { falling = 1; }
    void setMaxWind(const CVector& windVelocity) { mMaxWind = windVelocity * 32.0f; }
    void setMinWind(const CVector& windVelocity) { mMinWind = windVelocity * 32.0f; }
    void setWindTime(float value) { maxWindTime = value; }

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // The characters of the step being run, shared by every curtain.
    static int crashCount;
    static CVector crashCenter[kMaxCrashes]; // feet
    static SCurtainCrash crashList[kMaxCrashes];
    static bool setupSim; // on while setup settles a curtain

    CVector curtainSize; // width, height, thickness
    String materialName;
    float opacity;
    int transp;
    int cinchedTop, cinchedLeft, cinchedRight, cinchedBottom;
    int falling;
    CEventCondition letGoCondition;
    int simulateMe;
    float patchSize;
    int twoSided;
    int zigZag;
    float specFlag;
    float centerCinch; // 1: the middle row hangs at full width
    float wallZ;       // > 0: z kept at or above it, < 0: at or below it
    int doNotDamage;
    float weight; // cancels out of the motion, but must be above 0
    float dampen;
    float spring;
    float friction;
    float gravity; // read by nothing: the fall acceleration is fixed
    float maxWindTime;
    int hitFloor;

    CVector mMaxWind, mMinWind;
    CVector mWind; // the current wind target
    float mWindTimer;
    float mHitTimer;
    float mFloorY;
    float mInvHalfStep;
    int32_t mAwake;
    int32_t mCols, mRows;
    int32_t mNumVerts;
    int32_t mVertCapacity;
    SCurtainVertex* mVerts;
    void* mRenderVerts; // mVertCapacity 32-byte blocks
    uint16_t* mFrontIndices;
    uint16_t* mBackIndices;
    int32_t mTriCount;
    CMaterial* mMaterial;

  private:
    void freeBuffers();
    bool letGoConditionIsSet() const;
};

void CCurtain_letGo_proxy(void* block);
void CCurtain_setMaxWind_proxy(void* block);
void CCurtain_setMinWind_proxy(void* block);
void CCurtain_setWindTime_proxy(void* block);
