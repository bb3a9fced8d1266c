// The pirate joust: the ship's rows and speed, the game type's set-up (the ship it needs, the
// current game type and hero), the rowing events, and the camera that follows the ship's heading.
#include "engine/actors/actor.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/actors/pirate_jousting.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_events.h"
#include "tests/game/actors/level_actor_scope.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"

#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr float kJoustTolerance = 1e-3f;
constexpr float kFrame = 1.0f / 60.0f;

class PirateJoustingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The model slot is global and shared with other tests. Its name is copied into a string
        // before it is overwritten, and `TearDown` puts it back.
        CModelInstance& shipSlot = gEnvironmentAssets.mModels[EnvironmentAsset::Model::BossProp1];
        mSavedShipName = shipSlot.getModelName();
        shipSlot.setModelName("ship.smf");
        mDisc = std::make_unique<CTempDisc>();
        SModelDesc model;
        model.parts = {quadPart("hull", -1, -1, -1, 1, 1, 0)};
        mDisc->add("models/ship.smb", writeModelFile(model));
        mDisc->add("models/miniArena.smb", writeModelFile(model));
        // The files are added first and the disc mounted last, so the models are there when a test
        // sets up its first actor.
        mDisc->mount();
    }
    void TearDown() override {
        // Asks for the first actor afresh on each pass, since deleting one takes it off the list.
        // The actors go before the disc their models came from.
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        gEnvironmentAssets.mModels[EnvironmentAsset::Model::BossProp1].setModelName(mSavedShipName.c_str());
        mDisc.reset();
    }
    static bool setUp(CActor* a) { return CLevelActorScope::setUp(a); }
    static VelbinPirateShip* ship(float heading = 0.0f) {
        // The name matters: the game type finds its ship as "VelbinPirateShip0".
        auto* s = static_cast<VelbinPirateShip*>(CLevelActorScope::place("VelbinPirateShip", "VelbinPirateShip0"));
        // Away from the origin, so a camera placed without regard to the ship's position would be
        // noticed.
        const CVector at(10, 0, 20);
        const CEulerAngles angles(0.0f, heading, 0.0f);
        s->setPosEulerAngles(&at, &angles);
        EXPECT_TRUE(setUp(s));
        return s;
    }

    CLevelActorScope mScope;
    // Members are destroyed in reverse order, so even without the reset in `TearDown` the disc
    // would go before the file system guard, and the scope would go last.
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
    std::string mSavedShipName;
};

TEST_F(PirateJoustingTest, ARowGivesTheShipSpeedAlongItsHeadingUntilAnOppositeRow) {
    VelbinPirateShip* s = ship();
    EXPECT_EQ(s->getVelbinActorType(), 20);
    const CVector h = s->getHeadingVector();
    EXPECT_NEAR(h.length(), 1.0f, kJoustTolerance);
    // The call only notes the row. The velocity changes in the next `process`, which is why a
    // frame follows each row here.
    s->rowForeward();
    s->process(kFrame);
    // 6000 × 0.95 / 10 for one frame.
    EXPECT_NEAR(s->mVelocity.length(), 9.5f, kJoustTolerance);
    EXPECT_NEAR(s->mVelocity.x, 9.5f * h.x, kJoustTolerance);
    EXPECT_NEAR(s->mVelocity.z, 9.5f * h.z, kJoustTolerance);
    const CVector before = s->pos;
    for (int i = 0; i < 60; ++i) {
        s->process(kFrame);
    }
    // Nothing slows the ship down between rows: sixty frames at 9.5 a second cover 9.5. The
    // tolerance is wider than elsewhere because sixty rounded steps are added up.
    EXPECT_NEAR((s->pos - before).length(), 9.5f, 0.01f); // kept for a second
    // A backward row takes off exactly what a forward one adds, so one of each leaves the ship at
    // rest.
    s->rowBackward();
    s->process(kFrame);
    EXPECT_NEAR(s->mVelocity.length(), 0.0f, kJoustTolerance);
}

// Each frame with a row logs the speed it leaves along the heading; frames without one, or whose
// rows cancel, log nothing.
TEST_F(PirateJoustingTest, EachRowLogsTheSpeedItLeaves) {
    VelbinPirateShip* s = ship(0.7f);
    struct Row {
        int rows; // +1 forward, -1 backward, 0 none, 2 both in one frame
        const char* logged;
    };
    // The rows build on each other, because the ship is kept from frame to frame: 9.5, 19, 9.5, 0,
    // then −9.5. The logged speed has a sign, so it is measured along the heading and is not the
    // length of the velocity.
    const Row rows[] = {
        {+1, "VelbinPirateShip0: rowed to 9.5 ft/s along its heading\n"},
        {0, ""},
        {+1, "VelbinPirateShip0: rowed to 19.0 ft/s along its heading\n"},
        {-1, "VelbinPirateShip0: rowed to 9.5 ft/s along its heading\n"},
        {-1, "VelbinPirateShip0: rowed to 0.0 ft/s along its heading\n"},
        {-1, "VelbinPirateShip0: rowed to -9.5 ft/s along its heading\n"},
        {0, ""},
        {2, ""}, // the two cancel: no change, nothing to tell
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        // A new capture for each frame, so the text compared is that frame's alone and an empty
        // string really means nothing was logged.
        CReportCapture report;
        if (rows[i].rows == +1 || rows[i].rows == 2) {
            s->rowForeward();
        }
        // Two separate ifs, not an else: the value 2 has to pass through both, so the ship gets
        // one row each way before a single `process`.
        if (rows[i].rows == -1 || rows[i].rows == 2) {
            s->rowBackward();
        }
        s->process(kFrame);
        EXPECT_EQ(report.text(), rows[i].logged) << "frame " << i;
    }
}

TEST_F(PirateJoustingTest, TheGameTypeNeedsItsShip) {
    auto* alone = static_cast<VelbinPirateJoustingGameType*>(
        CLevelActorScope::place("VelbinPirateJoustingGameType", "VelbinPirateJoustingGameType0"));
    // Already so once placed, before set-up has run.
    EXPECT_EQ(alone->mCursorMode, 2);
    CReportCapture report;
    // No ship has been placed, so set-up must refuse. The reason goes to the report, which is why
    // the capture is opened first.
    EXPECT_FALSE(setUp(alone));
    EXPECT_NE(report.text().find("Could Not Find VelbinPirateShip0 Actor!"), std::string::npos);
}

TEST_F(PirateJoustingTest, RowingEventsMoveTheShipAndTheCameraFollowsItsHeading) {
    VelbinPirateShip* s = ship();
    auto* type = static_cast<VelbinPirateJoustingGameType*>(
        CLevelActorScope::place("VelbinPirateJoustingGameType", "VelbinPirateJoustingGameType0"));
    CReportCapture report;
    // The ship is already in place here, since the game type looks for it during its set-up.
    ASSERT_TRUE(setUp(type));
    EXPECT_NE(report.text().find("VelbinPirateJoustingGameType0 successfully setup.\n"), std::string::npos);
    EXPECT_EQ(gGameBase->getCurrentGameTypeActor(), type);
    // The game type enters itself as the first hero as well as the current game type.
    EXPECT_EQ(gHeroList[0], type);
    EXPECT_EQ(type->mPirateShip, s);

    type->process(kFrame); // the first frame only starts
    EXPECT_FLOAT_EQ(type->getViewPos().y, 0.0f);

    // The first field is the event's number: 63 rows forward, and 61 below rows backward. Here the
    // events are sent through the global dispatcher, so this checks that the game type passes them
    // on to the ship.
    VelbinEvent forward = {63, 0, 0, 0, 0, 1};
    gVelbinEvents.triggerEvent(forward, false);
    // The event only notes the row, as a direct call does. It is the ship's own frame that turns
    // it into speed.
    s->process(kFrame);
    EXPECT_NEAR(s->mVelocity.length(), 9.5f, kJoustTolerance);
    VelbinEvent backward = {61, 0, 0, 0, 0, 1};
    gVelbinEvents.triggerEvent(backward, false);
    s->process(kFrame);
    EXPECT_NEAR(s->mVelocity.length(), 0.0f, kJoustTolerance);

    for (float heading : {0.0f, 1.5707964f}) {
        const CEulerAngles angles(0.0f, heading, 0.0f);
        // The ship's own position is handed back, so only the heading changes between the two
        // passes.
        s->setPosEulerAngles(&s->pos, &angles);
        type->process(kFrame);
        // The ship rows a quarter turn from the way it faces.
        const CVector h = s->getHeadingVector();
        const CVector facing = orient2Delta(s->orient);
        EXPECT_NEAR(h.x * facing.x + h.y * facing.y + h.z * facing.z, 0.0f, kJoustTolerance) << heading;
        EXPECT_NEAR(h.y, 0.0f, kJoustTolerance) << heading;
        // The camera stands 90 behind the ship along the way it rows, not the way it faces, and 70
        // above it.
        const CVector expected = s->pos + CVector(0, 70, 0) - h * 90.0f;
        EXPECT_NEAR(type->getViewPos().x, expected.x, kJoustTolerance) << heading;
        EXPECT_NEAR(type->getViewPos().y, expected.y, kJoustTolerance) << heading;
        EXPECT_NEAR(type->getViewPos().z, expected.z, kJoustTolerance) << heading;
        // Looking at the point 160 ft ahead of the ship.
        const CVector look = orient2Delta(type->getViewOrient());
        // From the camera to the point 160 ahead of the ship is 250 along the heading and 70 down.
        // Both vectors are divided by their lengths because only the direction counts; a cosine
        // within 1e-4 of 1 allows a little under one degree.
        const CVector want = s->pos + h * 160.0f - expected;
        const float cosine = (look.x * want.x + look.y * want.y + look.z * want.z) / (look.length() * want.length());
        EXPECT_NEAR(cosine, 1.0f, 1e-4f) << heading;
    }
    deleteActor(type);
    // Deleting the game type must also clear the global pointer, or it would be left naming a
    // deleted actor.
    EXPECT_EQ(gGameBase->getCurrentGameTypeActor(), nullptr);
}

TEST_F(PirateJoustingTest, ARemovedShipLeavesTheCameraWhereItLastFollowedIt) {
    VelbinPirateShip* s = ship();
    auto* type = static_cast<VelbinPirateJoustingGameType*>(
        CLevelActorScope::place("VelbinPirateJoustingGameType", "VelbinPirateJoustingGameType0"));
    ASSERT_TRUE(setUp(type));
    type->process(kFrame);
    // The second frame is needed: the first only starts the game type and leaves the view at
    // height 0, so the camera would not have followed the ship yet.
    type->process(kFrame);
    const CVector followed = type->getViewPos();
    EXPECT_NEAR(followed.y, 70.0f, kJoustTolerance);
    deleteActor(s);
    // The deletion has to clear the game type's pointer, as the frame and the event that follow
    // would otherwise use a deleted ship.
    EXPECT_EQ(type->mPirateShip, nullptr);
    type->process(kFrame);
    // Compared exactly, since without a ship the view must not be computed again at all.
    EXPECT_TRUE(type->getViewPos() == followed);
    VelbinEvent forward = {63, 0, 0, 0, 0, 1};
    gVelbinEvents.triggerEvent(forward, false); // no ship to row
}

} // namespace
