// The game types' cameras as the engine's game views ask for them: a view reset with a game
// type names itself in it and follows its camera while a local player holds it.
#include "engine/actors/actor.h"
#include "engine/scene/game_view.h"
#include "game/core/core_classes.h"
#include "game/core/velbin_cam_shaker.h"
#include "game/core/velbin_game.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class CCameraTestGameType : public VelbinGameType {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    CVector getViewPos() const override { return CVector(1.0f, 2.0f, 3.0f); }
    CEulerAngles getViewOrient() const override { return CEulerAngles(0.0f, 0.5f, 0.0f); }
    static CEntityClassType registryEntry;
};
CEntityClassType CCameraTestGameType::registryEntry("CTestGameType", nullptr, nullptr, 1,
                                                    &VelbinGameType::registryEntry, 0);

TEST(VelbinGameViewCameras, AViewFollowsTheGameTypeItIsResetWith) {
    auto type = std::make_unique<CCameraTestGameType>();
    type->mLocalPlayerIndex = 0;
    auto view = std::make_unique<CGameView>();
    view->reset(type.get());
    EXPECT_EQ(type->mView, view.get());
    view->process(1.0f / 60.0f);
    EXPECT_EQ(view->mPos.x, 1.0f);
    EXPECT_EQ(view->mPos.z, 3.0f);
    EXPECT_EQ(view->mOrient.heading, 0.5f);

    type->mLocalPlayerIndex = -1; // no local player: the eye stays
    view->mPos = CVector(0.0f, 0.0f, 0.0f);
    view->process(1.0f / 60.0f);
    EXPECT_EQ(view->mPos.x, 0.0f);

    auto plain = std::make_unique<CActor>(); // not a game type: neither named nor followed
    view->reset(plain.get());
    view->mPos = CVector(0.0f, 0.0f, 0.0f);
    view->process(1.0f / 60.0f);
    EXPECT_EQ(view->mPos.x, 0.0f);
}

// A shaker that moves the eye up a foot and the look point a foot to the side, every frame.
class CTestShaker : public VelbinCamShaker {
  public:
    void update(float dt) override { mTime += dt; }
    CVector getPosOffset() const override { return CVector(0.0f, 1.0f, 0.0f); }
    CVector getTargetOffset() const override { return CVector(1.0f, 0.0f, 0.0f); }
    float mTime = 0.0f;
};

// The game's camera shaker moves the eye by its offset and turns it to the shaken look point;
// without one the eye stays where it was.
TEST(VelbinGameViewCameras, TheGamesShakerMovesTheEyeOnlyWhileItIsSet) {
    CGameBase* savedBase = gGameBase;
    CGame* savedGame = gGame;
    {
        VelbinGame game;
        gGame = &game;
        auto view = std::make_unique<CGameView>();
        view->reset(nullptr);
        view->mPos = CVector(0.0f, 0.0f, 0.0f);
        view->mOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
        view->process(1.0f / 60.0f);
        EXPECT_EQ(view->mPos, CVector(0.0f, 0.0f, 0.0f)) << "no shaker, no motion";

        CTestShaker shaker;
        game.mCamShaker = &shaker;
        view->process(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(shaker.mTime, 1.0f / 60.0f);
        EXPECT_EQ(view->mPos, CVector(0.0f, 1.0f, 0.0f));
        EXPECT_NE(view->mOrient.heading, 0.0f) << "turned toward the look point moved aside";
        game.mCamShaker = nullptr;
    }
    gGame = savedGame;
    gGameBase = savedBase;
}

} // namespace
