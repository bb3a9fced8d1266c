// A player's pointer model in the tower game: the net placed on the player's pointer ray at the
// depth of the tower's current platform, its two trailing rim parts, its glow, the catches of
// the objects in the nettable pool, and the dump zone at the top left of the screen where the
// caught shapes are poured out. The hammer kind shows and catches nothing here.
#pragma once

#include "engine/actors/actor.h"
#include "engine/ground/math/matrix.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/render/model_instance.h"

#include <cstdint>

class VelbinTower;
struct VelbinEvent;

class VelbinInputModels : public CActor {
  public:
    static constexpr int kModelNone = 0;
    static constexpr int kModelHammer = 1;
    static constexpr int kModelNet = 2;

    VelbinInputModels();
    ~VelbinInputModels() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The rim parts cached from the environment (a failure is a fatal stop), the actor's
    // set-up, then the tower found by name ("MPVelbinTower0" for an "MP" actor).
    bool setup(String& error, CStrList& warnings) override;
    // Nothing before the tower's first-frame set-up; the net follows the pointer ray and the
    // glow follows the net while the net may act.
    void process(float dt) override;
    void prepareRender(bool prepare) override;
    // Adds nothing; the glow is released while the cursor is off screen or no net is shown.
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    // Not on the event bus: these answer only direct calls.
    virtual void doEvent(const VelbinEvent&) {}
    virtual bool allowEvent(const VelbinEvent&) { return true; }

    // After the scene (the tower calls it): the net over everything, unless a results screen
    // is shown or the cursor is off screen.
    void renderLast();
    // The catches of this frame's pool records, then the dump zone.
    void updateCollisionWithNet(float dt);
    int getState() const { return mModelKind; }

    // Where the net sits this frame for pointer ray (origin, dir), anchor a, smoothed distance
    // and cursor x: further along the ray the further the cursor is from the middle of the
    // screen and from the anchor's screen x.
    static CVector netPosition(const CVector& origin, const CVector& dir, const CVector& anchor, float dist,
                               float cursorX, float anchorScreenX, float windowWidth);
    // The pour effect's scale for q shapes dumped: 2.0 from 5 on, in proportion below.
    static float pourScale(int shapes);

    int32_t mPlayer = 0;
    bool mActive = false;
    VelbinTower* mTower = nullptr;
    CDeformableModelInstance mNetModel;
    CModelInstance mNetPart1;
    CModelInstance mNetPart2;
    int32_t mModelKind = kModelNone;
    CMatrix mOrient; // the net's and its parts' orientation (columns right, up, forward)
    CVector mPart1Pos;
    CVector mPart2Pos;
    float mDist = 0.0f;
    int32_t mEffect = 0;
    float mNetTimer = 0.0f;

    ENTITY_CLASS_MEMBERS();

  private:
    void placeNet(float dt);
    void updateGlow();
    void releaseGlow();
    void catchObjects(const CVector& e);
    void dumpShapes();
    void playNetAnimation(const char* name);
};

// Every coordinate within -32767 to 32767 and a direction of unit length (within 0.001 of its
// squared length): a pointer ray the net can follow.
bool isNetRayUsable(const CVector& origin, const CVector& dir);
