// The sky-boss tests' world: the sky-diving world with the boss models and effects on its disc,
// the effects system running, the fired shape's model loaded, and a course of rings with its
// game type in play. Every global a test of the bosses changes is put back afterwards.
#pragma once

#include "game/core/level_table.h"
#include "game/skydiving/bosses/sky_boss_classes.h"
#include "tests/game/skydiving/skydiving_fixture.h"

#include <memory>

class CFlarionRun;
class CMini3DCameraGuard;

// While it lives, the environment's animated-model slots are named as that environment names
// them, without loading its package.
class CSkyBossEnvironment {
  public:
    explicit CSkyBossEnvironment(Velbin::EEnvironmentType env);
    ~CSkyBossEnvironment();
    CSkyBossEnvironment(const CSkyBossEnvironment&) = delete;
    CSkyBossEnvironment& operator=(const CSkyBossEnvironment&) = delete;

  private:
    Velbin::EEnvironmentType mSavedEnv;
};

class SkyBossTest : public SkydivingTest {
  protected:
    static constexpr float kBossFrame = 1.0f / 60.0f;

    SkyBossTest();
    ~SkyBossTest() override;
    void SetUp() override;
    void TearDown() override;

    // Rings straight down at y = 10 × count .. 10, the boss of the class placed under its level
    // name in the environment its models come from, the game type set up (which finds the boss)
    // and then the boss, with play started; `tagsModel` names the boss's tags model. No boss for
    // a null class.
    VelbinSkydivingGameType* start(int rings, const char* bossClass, const char* tagsModel = nullptr);
    VelbinSkyBossBase* boss() const { return mBoss; }
    // The shared fall put at the origin facing +z (where the test camera looks), at rest.
    static void faceTheCamera();
    // A shape fired by the slot at the point.
    static VelbinSkydivingGameType::BulletShape shotAt(const CVector& at, int slot = 0);
    // Live instances of the effects system.
    static int liveEffects();

    VelbinSkyBossBase* mBoss = nullptr;
    std::unique_ptr<CSkyBossEnvironment> mEnvironment;
    std::unique_ptr<CFlarionRun> mEffects;
    std::unique_ptr<CMini3DCameraGuard> mCamera;
    CVector mSavedStation;
    int mSavedAirplaneShots = 0;
    int mSavedPrinceShots = 0;
    // The fired shapes' model, bound while a test runs.
    std::unique_ptr<CSkyModelSlot> mBulletModel;
};
