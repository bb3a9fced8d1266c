// The pirate-jousting arena: a game type that draws an arena round the world origin and keeps
// its camera behind a rowing ship, which button events push along its heading.
#pragma once

#include "engine/render/model_instance.h"
#include "game/core/velbin_actor.h"
#include "game/core/velbin_game_type.h"

class VelbinPirateShip : public VelbinActor {
  public:
    static constexpr float kRowForce = 6000.0f;

    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 20; }

    // The actor's set-up; the environment's ship model (its model 22) cached.
    bool setup(String& error, CStrList& warnings) override;
    // The frame's rows, less the drag, change the velocity the ship then moves by; nothing else
    // slows it. A frame with a row logs "<name>: rowed to <speed> ft/s along its heading".
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;

    // The way the ship rows: a quarter turn from the way the actor faces.
    CVector getHeadingVector() const;
    // The velocity's share along that heading (negative when the ship goes astern).
    float getSpeedAlongHeading() const;
    void rowForeward();
    void rowBackward();

    bool mIsReady = false;
    CModelInstance mShipModel;
    CVector mForce = CVector(0.0f, 0.0f, 0.0f);
    float mDrag = 0.05f;
    float mMass = 10.0f;
    CVector mVelocity = CVector(0.0f, 0.0f, 0.0f);

    ENTITY_CLASS_MEMBERS();
};

class VelbinPirateJoustingGameType : public VelbinGameType {
  public:
    static constexpr float kCameraHeight = 70.0f;
    static constexpr float kCameraBehind = 90.0f;
    static constexpr float kCameraLookAhead = 160.0f;

    VelbinPirateJoustingGameType();
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 19; }

    // The actor's set-up, the arena cached, made the current game type and hero 0, and the ship
    // "VelbinPirateShip0" found (without it the set-up fails).
    bool setup(String& error, CStrList& warnings) override;
    // From the second frame on, the camera 70 ft above and 90 ft behind the ship, looking ahead.
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    void renderLast() override {}
    // Event 61 rows the ship back, event 63 forward.
    void doEvent(const VelbinEvent& ev) override;
    void aboutToRemoveActor(CActor* actor) override;
    CVector getViewPos() const override { return mViewPos; }
    CEulerAngles getViewOrient() const override { return mViewOrient; }

    bool mHasStarted = false;
    VelbinPirateShip* mPirateShip = nullptr;
    CModelInstance mArenaModel;
    CVector mViewPos = CVector(0.0f, 0.0f, 0.0f);
    CEulerAngles mViewOrient = CEulerAngles(0.0f, 0.0f, 0.0f);

    ENTITY_CLASS_MEMBERS();
};
