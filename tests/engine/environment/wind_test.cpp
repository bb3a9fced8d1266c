// Winds: the setters' ranges and messages, the direction from the two angles, the magnitude
// drawn for every query and frame, the wind actor's box and turned direction, the game's choice
// between wind actors and the global wind, and the level set stepping the global wind.
#include "engine/environment/wind.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A game base that only keeps a wind list; nothing runs.
class CWindGame : public CGameBase {
  public:
    void simulate() override {}
    void gameLoop() override {}
    void listWind(CActor* actor) { mWindActorList[mWindActorCount++] = actor; }
};

// The global wind and the generator as a test found them, put back afterwards.
class WindTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mSavedWind = gWind;
        gWind = CWind();
        mSavedSeed = gRandomNumber;
        gRandomNumber = 12345;
        mSavedGame = gGameBase;
    }
    void TearDown() override {
        gWind = mSavedWind;
        gRandomNumber = mSavedSeed;
        gGameBase = mSavedGame; // a test's own game base took its place
    }
    // The next draw of the generator from a seed, as a fraction.
    static float fractionAfter(unsigned seed) {
        return float((seed * 1103515245u + 12345u) & 0x7FFFFFFFu) / 2147483648.0f;
    }

    CWind mSavedWind;
    unsigned mSavedSeed = 0;
    CGameBase* mSavedGame = nullptr;
};

TEST_F(WindTest, SettersTakeTheirRangesAndRefuseTheRestWithTheirLine) {
    struct SCase {
        void (CWind::*set)(float);
        float value;
        const char* refusal; // null: accepted
    } cases[] = {
        {&CWind::setHeading, 360.0f, nullptr},
        {&CWind::setHeading, 0.0f, nullptr},
        {&CWind::setHeading, 360.5f, "setHeading called on gWind with bogus value 360.500000!!!\n"},
        {&CWind::setHeading, -0.1f, "setHeading called on gWind with bogus value -0.100000!!!\n"},
        {&CWind::setPitch, -180.0f, nullptr},
        {&CWind::setPitch, 180.0f, nullptr},
        {&CWind::setPitch, -181.0f, "setPitch called on gWind with bogus value -181.000000!!!\n"},
        {&CWind::setMagnitudeMax, 0.0f, nullptr},
        {&CWind::setMagnitudeMax, -2.0f, "setMagnitudeMax called on gWind with negative value -2.000000!!!\n"},
        {&CWind::setMagnitudeMin, 0.0f, nullptr},
        {&CWind::setMagnitudeMin, -1.0f, "setMagnitudeMin called on gWind with negative value -1.000000!!!\n"},
        {&CWind::setMagnitudeMin, std::nanf(""), "setMagnitudeMin called on gWind with negative value nan!!!\n"},
    };
    for (const SCase& c : cases) {
        CWind wind;
        wind.heading = wind.pitch = wind.magMax = wind.magMin = 7.0f;
        CReportCapture capture;
        (wind.*c.set)(c.value);
        const float fields[4] = {wind.heading, wind.pitch, wind.magMax, wind.magMin};
        int changed = 0;
        for (float f : fields) {
            changed += f != 7.0f;
        }
        if (c.refusal) {
            EXPECT_NE(capture.text().find(c.refusal), std::string::npos) << capture.text();
            EXPECT_EQ(changed, 0) << c.refusal;
        } else {
            EXPECT_EQ(changed, c.value == 7.0f ? 0 : 1) << c.value;
            EXPECT_EQ(capture.text().find("called on"), std::string::npos) << capture.text();
        }
    }
}

TEST_F(WindTest, EqualMagnitudesBlowAtThatStrengthAlongTheAnglesAndEveryQueryDraws) {
    gWind.setHeading(90.0f); // toward +x
    gWind.setPitch(0.0f);
    gWind.setMagnitudeMin(4.0f);
    gWind.setMagnitudeMax(4.0f);
    EXPECT_NEAR(gWind.mWindVel.x, 4.0f, 1e-4f);
    for (int i = 0; i < 3; ++i) {
        const unsigned before = gRandomNumber;
        CVector v;
        EXPECT_TRUE(gWind.getWindVel(CVector(1000.0f, -5.0f, 3.0f), &v)) << "the point is not tested";
        EXPECT_NE(gRandomNumber, before) << "each query draws";
        EXPECT_NEAR(v.length(), 4.0f, 1e-4f);
        EXPECT_NEAR(v.x, 4.0f, 1e-4f);
        EXPECT_NEAR(v.y, 0.0f, 1e-4f);
    }
    // Pitch turns the wind out of the horizontal (about the world's x axis, after the heading).
    gWind.setHeading(0.0f);
    gWind.setPitch(90.0f);
    CVector v;
    gWind.getWindVel(CVector(0.0f, 0.0f, 0.0f), &v);
    EXPECT_NEAR(std::fabs(v.y), 4.0f, 1e-3f);
}

TEST_F(WindTest, NoMaximumMeansNoWindWhateverTheMinimum) {
    gWind.setMagnitudeMin(6.0f);
    gWind.setMagnitudeMax(0.0f);
    EXPECT_EQ(gWind.mWindVel, CVector(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 3; ++i) {
        CVector v(1.0f, 1.0f, 1.0f);
        EXPECT_TRUE(gWind.getWindVel(CVector(0.0f, 0.0f, 0.0f), &v));
        EXPECT_EQ(v, CVector(0.0f, 0.0f, 0.0f));
        gWind.process(1.0f / 30.0f);
        EXPECT_EQ(gWind.mWindVel, CVector(0.0f, 0.0f, 0.0f));
    }
}

TEST_F(WindTest, TwoQueriesInAFrameDrawTwoMagnitudesBetweenTheBounds) {
    gWind.setMagnitudeMin(1.0f);
    gWind.setMagnitudeMax(3.0f);
    const unsigned seed = gRandomNumber;
    CVector a, b;
    gWind.getWindVel(CVector(0.0f, 0.0f, 0.0f), &a);
    gWind.getWindVel(CVector(0.0f, 0.0f, 0.0f), &b);
    EXPECT_NEAR(a.length(), 1.0f + 2.0f * fractionAfter(seed), 1e-4f);
    EXPECT_NE(a.length(), b.length());
    EXPECT_GE(b.length(), 1.0f);
    EXPECT_LT(b.length(), 3.0f);
}

TEST_F(WindTest, TheLevelSetStepsTheGlobalWindOnceAFrameWithOneDraw) {
    CWindGame game;
    gWind.setMagnitudeMin(1.0f);
    gWind.setMagnitudeMax(3.0f);
    ASSERT_NEAR(gWind.mWindVel.length(), 3.0f, 1e-4f);
    const unsigned seed = gRandomNumber;
    gPortalSet->process(); // no set loaded: the wind's draw is the frame's only one
    const unsigned once = (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
    EXPECT_EQ(gRandomNumber, once);
    EXPECT_NEAR(gWind.mWindVel.length(), 1.0f + 2.0f * fractionAfter(seed), 1e-4f);
}

// ---- Wind actors --------------------------------------------------------------------------------

TEST_F(WindTest, AWindActorBoxesItsVolumeTurnsItsWindAndRedrawsEachFrame) {
    auto wind = std::make_unique<CWindActor>(); // actors live at 32-bit addresses
    std::strcpy(wind->name, "gust");
    wind->triggerSize = CVector(4.0f, 6.0f, 8.0f);
    wind->magMin = wind->magMax = 2.0f;
    wind->orient = CEulerAngles(0.0f, 1.5707963f, 0.0f); // the actor faces +x
    String error;
    CStrList warnings;
    ASSERT_TRUE(wind->setup(error, warnings)) << static_cast<const char*>(error);
    EXPECT_EQ(wind->boundingBox.min, CVector(-2.0f, 0.0f, -4.0f));
    EXPECT_EQ(wind->boundingBox.max, CVector(2.0f, 6.0f, 4.0f));
    EXPECT_EQ(wind->actorFlags & (kActorFlag_Draws | kActorFlag_Collidable), 0u);
    // Heading 0 blows along the actor's own forward axis, which the actor turned toward +x.
    EXPECT_NEAR(wind->mWindVel.x, 2.0f, 1e-4f);
    EXPECT_NEAR(wind->mWindVel.z, 0.0f, 1e-4f);

    CReportCapture capture;
    wind->setPitch(-181.0f);
    EXPECT_NE(capture.text().find("setPitch called on gust with bogus value -181.000000!!!\n"), std::string::npos);
    wind->setMagnitudeMin(1.0f);
    wind->setMagnitudeMax(3.0f);
    const unsigned seed = gRandomNumber;
    wind->process(1.0f / 30.0f);
    EXPECT_NEAR(wind->mWindVel.length(), 1.0f + 2.0f * fractionAfter(seed), 1e-4f);
    EXPECT_NEAR(wind->mWindVel.z, 0.0f, 1e-4f) << "the direction stays";
}

TEST_F(WindTest, TheGameAsksItsWindActorsFirstAndTheGlobalWindWhenItKeepsNone) {
    CWindGame game;
    gWind.setHeading(180.0f); // toward -z
    gWind.setMagnitudeMin(5.0f);
    gWind.setMagnitudeMax(5.0f);
    CVector v;
    EXPECT_TRUE(game.getWindVel(CVector(0.0f, 0.0f, 0.0f), &v));
    EXPECT_NEAR(v.z, -5.0f, 1e-3f);

    auto first = std::make_unique<CWindActor>();
    auto second = std::make_unique<CWindActor>();
    first->magMin = first->magMax = 2.0f;
    second->magMin = second->magMax = 9.0f;
    String error;
    CStrList warnings;
    ASSERT_TRUE(first->setup(error, warnings));
    ASSERT_TRUE(second->setup(error, warnings));
    game.listWind(first.get());
    game.listWind(second.get());
    EXPECT_TRUE(game.getWindVel(CVector(500.0f, 0.0f, 500.0f), &v)) << "far outside the first's box";
    EXPECT_NEAR(v.length(), 2.0f, 1e-4f) << "the first wind actor decides";
    EXPECT_NEAR(v.z, 2.0f, 1e-4f);
}

} // namespace
