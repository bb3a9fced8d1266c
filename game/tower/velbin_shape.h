// VelbinShape: a single shape flying on its own simple ballistic path after it left its stack
// (the stage's gravity and an ever faster tumble). It offers itself to the players' nets every
// frame; caught, it rumbles and sounds and leaves play; otherwise, after 6.5 s of flight, it
// leaves the actor list the first time it is out of view.
#pragma once

#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"
#include "engine/render/model_instance.h"
#include "game/core/level_helpers.h"
#include "game/core/velbin_actor.h"

class VelbinShape : public VelbinActor {
  public:
    static constexpr float kExpiryAge = 6.5f;    // seconds of flight before it may leave
    static constexpr float kTumbleGrowth = 1.3f; // radians per second, per second, on each axis
    static constexpr float kCullRadius = 1.1f;   // feet

    VelbinShape();
    ~VelbinShape() override = default;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 4; }

    // The model named after the kind's global shape model, the game actor's set-up, flags 9,
    // nothing may rest on it; false when the model does not cache. The box is the model's.
    bool setup(String& error, CStrList& warnings) override;
    // Ages, offers itself to the nets, expires after 6.5 s, flies. A caught shape deletes itself
    // here, at the start of its next process: deleted in the catch's event handler it would
    // leave a freed actor on the frame's process list.
    void process(float dt) override;
    void prepareRender(bool prepare) override { mModel.prepareRender(prepare); }
    // Drawn when in view. An expired shape out of view leaves the actor list at its next
    // process (leaving in the middle of the drawing walk would end the walk there). A caught
    // shape is not drawn.
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override;
    // A net's catch of this frame's entry (event 75).
    void doEvent(const VelbinEvent& ev) override;

    void setShape(Velbin::EShape shape) { mShape = shape; }

    Velbin::EShape mShape = Velbin::eShapeSquare;
    CModelInstance mModel;
    // The flight, filled by the spawner.
    CVector mPos = CVector(0.0f, 0.0f, 0.0f);
    CVector mVel = CVector(0.0f, 0.0f, 0.0f); // feet per second
    CEulerAngles mAngles = CEulerAngles(0.0f, 0.0f, 0.0f);
    CEulerAngles mAngVel = CEulerAngles(0.0f, 0.0f, 0.0f); // radians per second
    // The pose it is drawn with.
    CVector mRenderPos = CVector(0.0f, 0.0f, 1.0f);
    CQuat mRenderQuat = CQuat(1.0f, 0.0f, 0.0f, 0.0f);
    float mAge = 0.0f;
    bool mExpired = false;
    bool mNetted = false;
    int32_t mNetId = -1;         // this frame's entry in the nettable pool; -1 none
    bool mCulledExpired = false; // out of view after expiring: leaves at its next process

    ENTITY_CLASS_MEMBERS();
};

// Whether the event is a net's catch of a loose shape not yet caught whose entry this frame is
// netId (-1, refused by a full pool, is never caught).
bool isCatchOfLooseShape(const VelbinEvent& ev, bool netted, int32_t netId);
// What both loose shapes do when a net catches them: the catcher's remote rumbles and the pick-up
// sound plays.
void rumbleAndSoundForCaughtShape(int player);
// Offers a loose shape to the nets this frame: its entry, -1 when the pool is full.
int offerLooseShapeToNets(const CVector& pos, float radius, Velbin::EShape shape, float age);
