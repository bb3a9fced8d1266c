// Shape models and heights, the special levels and their icons, environment names and
// ambiences, level labels, the rumble hand-over, file tests, the two graphs and the ray tests.
#include "engine/console/controller_reading.h"
#include "engine/console/logical_controls.h"
#include "engine/ground/math/vector.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "tests/support/temp_disc.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace {

// Rows set straight into the level table for a test; emptied again afterwards.
class LevelHelpersTest : public ::testing::Test {
  protected:
    // The level table is global and the tests address rows by index from 0, so a row left behind
    // would shift the indices of whatever test runs next.
    void TearDown() override { Velbin::LevelProperties.n(0); }

    // Appends one row, whose index is the count before the call: the first becomes "level00.lvl"
    // at index 0, the next "level01.lvl" at index 1. The row starts zeroed, so fields not set
    // here, such as the string key and the LMPR flag, read as empty and false. Tests rely on the
    // order of their calls to know which index they ask for.
    void addRow(int nameId, Velbin::EGameType type, Velbin::EEnvironmentType env) {
        Velbin::LevelProperty row{};
        std::snprintf(row.mFileName, sizeof(row.mFileName), "level%02d.lvl", Velbin::LevelProperties.mCount);
        row.mNameStringID = nameId;
        row.mGameType = type;
        row.mEnvType = env;
        Velbin::LevelProperties.add(row);
    }
};

TEST(ShapeModelTest, TheLookChoosesTheTowerModel) {
    using namespace Velbin;
    struct Case {
        EShape shape;
        EShapeSet set;
        EShapeSquishType squish;
        EShapeDeathType death;
        const char* name;
    };
    // In the normal set the name is built from shape, squish letter and death suffix: heart, C and
    // frozen give "ShapeHeartCFrozen". A normal death adds no suffix, and neither does the
    // out-of-range value 9. Chest names carry neither letter nor suffix, even for a grey death.
    for (const Case& c : {Case{eShapeStar, eShapeSetNormal, eShapeSquishA, eShapeDeathNormal, "ShapeStarA"},
                          Case{eShapeHeart, eShapeSetNormal, eShapeSquishC, eShapeDeathFrozen, "ShapeHeartCFrozen"},
                          Case{eShapeSquare, eShapeSetNormal, eShapeSquishB, eShapeDeathBurnt, "ShapeSquareBBurnt"},
                          Case{eShapeCircle, eShapeSetNormal, eShapeSquishA, eShapeDeathWrong, "ShapeCircleAWrong"},
                          Case{eShapeTriangle, eShapeSetNormal, eShapeSquishC, EShapeDeathType(9), "ShapeTriangleC"},
                          Case{eShapeStar, eShapeSetChest, eShapeSquishB, eShapeDeathGrey, "EnvCollChestGold2"},
                          Case{eShapeHeart, eShapeSetChest, eShapeSquishA, eShapeDeathNormal, "EnvCollChestPink"}}) {
        // The index is turned into a file name before comparing, so the cases hold if the model
        // list is renumbered. The name lookup needs no loaded set, unlike the model itself below.
        const int index = GetShapeModelIndex(c.shape, c.set, c.squish, c.death);
        EXPECT_STREQ(TowerGameTypeAsset::Model::GetFileName(TowerGameTypeAsset::Model::EName(index)), c.name);
    }
    EXPECT_EQ(GetShapeModel(eShapeStar, eShapeSetNormal, eShapeSquishA, eShapeDeathNormal), nullptr)
        << "no tower set loaded";
    EXPECT_FLOAT_EQ(GetShapeHeight(eShapeStar, eShapeSetChest), 2.45f);
    EXPECT_FLOAT_EQ(GetShapeHeight(eShapeHeart, eShapeSetNormal), 1.04f);
}

// The name's string id marks the boss, shape collecting and butterfly rows, while the game type
// marks sky-diving. Row 0 satisfies two of these at once, which pins the order in which the icons
// are chosen.
TEST_F(LevelHelpersTest, SpecialLevelsAndTheirIcons) {
    addRow(156, Velbin::eGameTypeSkydiving, Velbin::eEnvGrass); // boss and sky-diving
    addRow(1, Velbin::eGameTypeSkydiving, Velbin::eEnvGrass);
    addRow(88, Velbin::eGameTypeTower, Velbin::eEnvGrass); // shape collecting
    addRow(98, Velbin::eGameTypeTower, Velbin::eEnvGrass); // butterfly
    addRow(2, Velbin::eGameTypeTower, Velbin::eEnvGrass);
    addRow(3, Velbin::eGameTypeTower, Velbin::eEnvGrass); // the last of its environment
    EXPECT_TRUE(isLevelABossLevel(0));
    EXPECT_FALSE(isLevelABossLevel(1));
    // Six rows were added, so index 6 is the first one past the end.
    EXPECT_FALSE(isLevelABossLevel(6)) << "outside the table";
    EXPECT_TRUE(isLevelAShapeCollectingLevel(2));
    EXPECT_FALSE(isLevelAShapeCollectingLevel(3));

    EXPECT_EQ(getIconForLevel(0), nullptr) << "the global set is not loaded";
    // Only the flag is raised here; it is global, so it is lowered again at the end. The checks
    // between are EXPECTs, which carry on after a failure, so that line is still reached.
    gGlobalAssets.mLoaded = true;
    EXPECT_EQ(getIconForLevel(0), VelbinGlobalAssets::getImage(87)) << "boss before sky-diving";
    EXPECT_EQ(getIconForLevel(1), VelbinGlobalAssets::getImage(88));
    EXPECT_EQ(getIconForLevel(2), VelbinGlobalAssets::getImage(90));
    EXPECT_EQ(getIconForLevel(3), VelbinGlobalAssets::getImage(91));
    // Row 4 is an ordinary tower level, and row 5 follows it in the same environment, so no icon
    // applies.
    EXPECT_EQ(getIconForLevel(4), nullptr);
    gGlobalAssets.mLoaded = false;
}

// Rows 0 to 4 are grass, 5 to 9 cavern and 10 to 12 ice. Row 12 is therefore 12 - 10 + 1 = 3 in
// the third environment, and row 5, the first cavern row, is number 1 in the second.
TEST_F(LevelHelpersTest, ALevelsNumberCountsFromItsEnvironmentsFirstRow) {
    for (int i = 0; i < 10; ++i) {
        addRow(1, Velbin::eGameTypeTower, i < 5 ? Velbin::eEnvGrass : Velbin::eEnvCavern);
    }
    for (int i = 0; i < 3; ++i) {
        addRow(1, Velbin::eGameTypeTower, Velbin::eEnvIce);
    }
    char text[32];
    getLevelNumberInEnvDashLevelFormat(text, 12);
    EXPECT_STREQ(text, "3 - 3");
    getLevelNumberInEnvDashLevelFormat(text, 5);
    EXPECT_STREQ(text, "2 - 1");
}

// Both arrays are indexed by the environment's value, 0 to 10. Values outside that range fall back
// to -1 for the name and 0 for the ambience.
TEST(EnvironmentTest, NamesAndAmbiences) {
    const int names[] = {34, 32, 35, 31, 39, 41, 36, 33, 37, 40, 38};
    const int ambiences[] = {1, 1, 1, 5, 6, 6, 2, 1, 4, 3, 4};
    for (int env = 0; env < 11; ++env) {
        EXPECT_EQ(getEnvironmentNameSID(Velbin::EEnvironmentType(env)), names[env]) << env;
        EXPECT_EQ(getAmbienceForEnv(Velbin::EEnvironmentType(env)), ambiences[env]) << env;
    }
    EXPECT_EQ(getEnvironmentNameSID(Velbin::EEnvironmentType(11)), -1);
    EXPECT_EQ(getAmbienceForEnv(Velbin::EEnvironmentType(-1)), 0);
}

TEST(RumbleTest, TheRequestGoesToThePlayersForceFeedback) {
    // A reference into the shared force feedback state, so the copy below is what allows the motor
    // to be put back when the test ends.
    CForceFeedback& motor = gForceFeedback->mForceFeedback[1];
    const CForceFeedback saved = motor;
    const int savedType = gController[1].mType;
    const float otherTime = gForceFeedback->mForceFeedback[0].mTimeLeft;
    motor.mPort = 1; // a remote on the port
    motor.mEnabled = 1;
    gController[1].mType = 1;
    vibrateWiimote(1, 0.5f, 0.8f, 0.75f);
    EXPECT_FLOAT_EQ(motor.mTimeLeft, 0.75f);
    EXPECT_TRUE(motor.mMotorOn);
    EXPECT_EQ(gForceFeedback->mForceFeedback[0].mTimeLeft, otherTime) << "only that player's";
    // A request of zero strength and zero time stops a motor that is still running from the
    // request before.
    vibrateWiimote(1, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(motor.mMotorOn);
    motor = saved;
    gController[1].mType = savedType;
}

TEST(FileTest, FilesAndNamesThatStayBelowTheirDirectory) {
    CTempDisc disc;
    disc.add("data/here.sa", "x");
    disc.mount();
    // The file was added with a forward slash, so a backslash in the asked name must match it too.
    EXPECT_TRUE(FileExists("data\\here.sa"));
    EXPECT_FALSE(FileExists("data\\gone.sa"));
    EXPECT_FALSE(FileExists(""));
    // Two dots inside a longer name, as in "a..b.sa", are not a step to the parent directory.
    for (const char* name : {"a.sa", "levels\\a.sa", "a..b.sa"}) {
        EXPECT_TRUE(isSafeDataFileName(name)) << name;
    }
    // Refused are the empty name, a leading separator of either kind, a drive prefix and a ".."
    // step. The last name would still end up below the directory, but the step alone is enough to
    // refuse it.
    for (const char* name : {"", "..\\a.sa", "x\\..\\..\\a.sa", "\\a.sa", "/a.sa", "c:a.sa", "x/../a"}) {
        EXPECT_FALSE(isSafeDataFileName(name)) << name;
    }
}

TEST(GraphTest, EquidistantAndFreePoints) {
    const float values[] = {0, 10, 20, 30, 40};
    EXPECT_FLOAT_EQ(EvaluateEquidistantGraphPoints(1.0f, values, 5), 40.0f);
    // Five points over 0 to 1 lie 0.25 apart, so 0.375 is halfway between the second (10) and the
    // third (20). At 1.0 the last point has no right neighbour to blend with.
    EXPECT_FLOAT_EQ(EvaluateEquidistantGraphPoints(0.375f, values, 5), 15.0f);
    EXPECT_FLOAT_EQ(EvaluateEquidistantGraphPoints(0.0f, values, 5), 0.0f);

    // The points are given in descending x. Between them the value is interpolated, and beyond
    // either end it stays at that end's y.
    const float xs[] = {10, 0};
    const float ys[] = {100, 0};
    EXPECT_FLOAT_EQ(EvaluateGraphPoints(5.0f, xs, ys, 2), 50.0f);
    EXPECT_FLOAT_EQ(EvaluateGraphPoints(20.0f, xs, ys, 2), 100.0f);
    EXPECT_FLOAT_EQ(EvaluateGraphPoints(-5.0f, xs, ys, 2), 0.0f);
    EXPECT_FLOAT_EQ(EvaluateGraphPoints(10.0f, xs, ys, 2), 100.0f);
    const float oneX[] = {3};
    const float oneY[] = {7};
    EXPECT_FLOAT_EQ(EvaluateGraphPoints(-1.0f, oneX, oneY, 1), 7.0f);
}

TEST(IntersectionTest, RaysAgainstATriangleAndAPlane) {
    const CVector a(0, 0, 0), b(1, 0, 0), c(0, 1, 0); // faces +z
    float u = -1, v = -1, w = -1, t = -1;
    // The outputs u, v and w are the weights of a, b and c and add up to 1: here 0.5, 0.25 and
    // 0.25. They start at -1 so that an output left unwritten shows up.
    ASSERT_TRUE(IntersectRayTriangle(CVector(0.25f, 0.25f, 2), CVector(0, 0, -1), a, b, c, u, v, w, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_FLOAT_EQ(w, 0.25f);
    EXPECT_FLOAT_EQ(u, 0.5f);
    ASSERT_TRUE(IntersectRayTriangle(CVector(1, 0, 5), CVector(0, 0, -1), a, b, c, u, v, w, t)) << "through b";
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_FALSE(IntersectRayTriangle(CVector(0.25f, 0.25f, -2), CVector(0, 0, 1), a, b, c, u, v, w, t))
        << "the back face";
    EXPECT_FALSE(IntersectRayTriangle(CVector(0.25f, 0.25f, -2), CVector(0, 0, -1), a, b, c, u, v, w, t))
        << "behind the origin";
    EXPECT_FALSE(IntersectRayTriangle(CVector(2, 2, 2), CVector(0, 0, -1), a, b, c, u, v, w, t)) << "beside it";

    CVector hit;
    // The plane has no edges, so (5, 5) hits although it lies outside the triangle. Here t is a
    // fraction of a reach of 1000: 500 / 1000 = 0.5.
    ASSERT_TRUE(IntersectRayPlane(CVector(5, 5, 500), CVector(0, 0, -1), a, b, c, t, hit));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_EQ(hit, CVector(5, 5, 0));
    EXPECT_FALSE(IntersectRayPlane(CVector(5, 5, 2000), CVector(0, 0, -1), a, b, c, t, hit)) << "beyond 1000";
    // t is written even when the hit is refused for distance: 2000 / 1000 = 2.
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FALSE(IntersectRayPlane(CVector(5, 5, 1), CVector(1, 0, 0), a, b, c, t, hit)) << "parallel";
}

// The cases put an out-of-range value in x, y and z in turn, and on both signs. NaN needs its own
// case because every ordered comparison with it is false, so a test for "beyond the limit" alone
// would accept it.
TEST(LevelGeometryHelpersTest, ValidPositionsLieWithinTheWorldsBounds) {
    const float nan = std::nanf("");
    const struct {
        CVector p;
        bool valid;
    } cases[] = {
        {CVector(0, 0, 0), true},          {CVector(32767, -32767, 32767), true}, {CVector(32768, 0, 0), false},
        {CVector(0, -32768, 0), false},    {CVector(0, 0, 1e30f), false},         {CVector(nan, 0, 0), false},
        {CVector(0, 0, -INFINITY), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidPosition(c.p), c.valid) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

// The kind must stand at the very start of the name, letter case aside, and whatever follows it is
// ignored. "MyShapeStar.smf" has it too late, and "shapestri.smf" has an extra letter before
// "tri".
TEST(LevelGeometryHelpersTest, AModelsNameShowsItsShapeKind) {
    const struct {
        const char* name;
        Velbin::EShape shape;
    } cases[] = {
        {"ShapeStarA.smf", Velbin::eShapeStar},
        {"shapetri", Velbin::eShapeTriangle},
        {"SHAPESQUARE2.smf", Velbin::eShapeSquare},
        {"ShapeCircleB.smf", Velbin::eShapeCircle},
        {"shapeheart.smf", Velbin::eShapeHeart},
        {"bat.smf", Velbin::eShapeNone},
        {"MyShapeStar.smf", Velbin::eShapeNone},
        {"shapestri.smf", Velbin::eShapeNone},
        {"", Velbin::eShapeNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetShapeTypeForModel(c.name), c.shape) << c.name;
    }
}

} // namespace
