// VelbinSkyBossZeppelin: the sky boss of the whale environment. Its four engines are the parts
// the players shoot off, each with a jet exhaust that keeps burning where the engine was; it
// launches balloon Pibbets on its fire timer, carries a Pibbet crew, and once beaten swerves off
// in a wide, fast-turning crash.
#pragma once

#include "game/skydiving/bosses/sky_boss_base.h"

class VelbinSkyBossZeppelin : public VelbinSkyBossBase {
  public:
    static constexpr int kEngines = 4;
    static constexpr int kEngineHealth = 15;

    VelbinSkyBossZeppelin();
    // The exhausts end; the exhaust effect is uncached.
    ~VelbinSkyBossZeppelin() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The models named after the environment's and cached, their idle animations, the engines
    // with their exhausts, the box and the 5-second fire period. False when a model or an
    // animation is missing or an engine fails.
    bool setup(String& error, CStrList& warnings) override;
    // The base's frame, the models posed, and each exhaust moved to its engine's "EngineFx" tag.
    void process(float dt) override;
    // The actor has no model instance of its own to prepare.
    void prepareRender(bool) override {}
    // The base's drawing and, once flying, the crew on the boss.
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    int getType() override { return kZeppelinType; }
    // Beaten while the first player still skydives: the crash flight first.
    void setState(EState state) override;
    // The first free balloon Pibbet launched with its two balloons; nothing when all 12 fly.
    void fireProjectile() override;

    CDeformableModelInstance mSmallEngineModel; // shared by the two small engines
    CDeformableModelInstance mLargeEngineModel; // shared by the two large engines
    CDeformableModelInstance mBalloonPibbetModel;
    CDeformableModelInstance mBalloonModel2;
    CDeformableModelInstance mBalloonModel3;
    CDeformableModelInstance mCrewModel;
    int mExhaustEffects[kEngines];

    ENTITY_CLASS_MEMBERS();
};
