// Level lights and their pool: registration (flags, on and off, duplicates, the seven-light
// limit, leaving the level), the hardware slots the pool fills, the flicker letters and the
// scale's approach, the fitting's on and off parts; and the light switch's hammer flips.
#include "engine/actors/actor.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "game/actors/light_pool.h"
#include "game/actors/light_switch.h"
#include "game/actors/velbin_light.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/actors/level_actor_scope.h"
#include "tests/support/entity_text.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/model_writer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Steps lights and a light switch by hand and reads what they leave in shared static state: the
// pool, the hardware light slots and the screen brightness. A light is placed with its properties,
// set up and then processed, which updates its scale and enters it in the pool; a separate call
// copies the pool into the slots. The switch tests put hammers straight into the tower's list and
// process only the switch. A scope object resets the shared state around every test, so results do
// not depend on the order in which tests run.
constexpr float kLightTolerance = 1e-5f;

// The hardware light slots as they were, put back afterwards.
class CHardwareLightsGuard {
  public:
    // Colour and direction are read back slot by slot, because the slots are static and the pool
    // tests overwrite them.
    CHardwareLightsGuard() {
        for (int i = 0; i < VelbinLightPool::kHardwareSlots; ++i) {
            CMini3D::getLightColor(&mColour[i][0], &mColour[i][1], &mColour[i][2], i);
            mDirection[i] = CMini3D::getLightVector(i);
        }
    }
    ~CHardwareLightsGuard() {
        for (int i = 0; i < VelbinLightPool::kHardwareSlots; ++i) {
            CMini3D::setLightColor(mColour[i][0], mColour[i][1], mColour[i][2], i);
            CMini3D::setLightVector(mDirection[i], i);
        }
    }

  private:
    float mColour[VelbinLightPool::kHardwareSlots][3];
    CVector mDirection[VelbinLightPool::kHardwareSlots];
};

class LightTest : public ::testing::Test {
  protected:
    // A light with the level text's properties, set up.
    VelbinLight* light(const char* name, const CLevelFileWriter::Pairs& properties = {}) {
        // The properties go in before set-up, which derives the starting scales and the
        // lower-cased flicker pattern from them.
        auto* l = static_cast<VelbinLight*>(CLevelActorScope::placeWith("VelbinLight", name, properties));
        String error;
        EXPECT_TRUE(CLevelActorScope::setUp(l, &error)) << static_cast<const char*>(error);
        return l;
    }
    // The pool holds pointers to the lights' own lightInfo records, so membership is a comparison
    // of addresses. It also means a light has to leave the pool before it is destroyed.
    static bool inPool(const VelbinLight* l) {
        for (int i = 0; i < VelbinLightPool::count; ++i) {
            if (VelbinLightPool::lights[i] == &l->lightInfo) {
                return true;
            }
        }
        return false;
    }

    CLevelActorScope mScope;
    // Members are destroyed in reverse order, so the slots are put back before the scope deletes
    // the lights.
    CHardwareLightsGuard mHardwareLights;
};

TEST_F(LightTest, PropertiesAreReadUnderTheirKeysAndSetUpKeepsTheFlags) {
    VelbinLight* l = light("VelbinLight0", {{"lightInfo.lightSetFlag", "0"},
                                            {"lightInfo.lightActorFlag", "1"},
                                            {"onRGB", "1193046"}, // 0x123456
                                            {"onIntensity", "1.5"},
                                            {"mFlickers", "1"},
                                            {"mFlicker", "mmmmmmmmmmmmmmmm"},
                                            {"mFlickerDur", "2"},
                                            {"isOn", "0"}});
    EXPECT_EQ(l->lightInfo.lightSetFlag, 0);
    EXPECT_EQ(l->lightInfo.lightActorFlag, 1);
    EXPECT_EQ(l->lightInfo.lightType, eLightDirectional);
    EXPECT_STREQ(l->lightInfo.name, "VelbinLight0");
    EXPECT_EQ(l->onRGB, 0xFF123456u); // the top byte forced on
    EXPECT_FLOAT_EQ(l->onIntensity, 1.5f);
    // Set-up starts both the current and the target scale at the intensity, so a light begins at
    // its full value rather than fading in. This holds even for a light that is off.
    EXPECT_FLOAT_EQ(l->mCurrentScale, 1.5f);
    EXPECT_FLOAT_EQ(l->mTargetScale, 1.5f);
    EXPECT_FLOAT_EQ(l->mScaleRate, 4.0f);
    EXPECT_STREQ(l->mFlicker, "mmmmmmmmmmmmmmmm");
    EXPECT_FALSE(l->isOn);
    EXPECT_EQ(l->getVelbinActorType(), 22);
    // No model was named, so the light reports no model instance at all instead of an empty one.
    EXPECT_EQ(l->getModelInstancePtr(), nullptr);
}

// A light enters when it is on and has at least one of its two flags set, for the set or for
// actors. With both flags 0, or switched off, it is processed but stays out.
TEST_F(LightTest, WhoEntersThePool) {
    struct Case {
        const char* what;
        CLevelFileWriter::Pairs properties;
        bool entered;
    };
    const Case cases[] = {
        {"defaults", {}, true},
        {"lights the set only", {{"lightInfo.lightActorFlag", "0"}}, true},
        {"lights actors only", {{"lightInfo.lightSetFlag", "0"}}, true},
        {"lights nothing", {{"lightInfo.lightSetFlag", "0"}, {"lightInfo.lightActorFlag", "0"}}, false},
        {"off", {{"isOn", "0"}}, false},
    };
    for (const Case& c : cases) {
        // Each row starts from an empty pool, so a light can be found there only if this row's
        // frame entered it.
        VelbinLightPool::clear();
        VelbinLight* l = light("VelbinLight0", c.properties);
        l->process(1.0f / 60.0f);
        EXPECT_EQ(inPool(l), c.entered) << c.what;
        // Deleting the light frees its name for the next row.
        deleteActor(l);
    }
}

TEST_F(LightTest, ALightProcessedTwiceEntersOnceAndActivateSwitchesItFromTheNextFrame) {
    VelbinLight* l = light("VelbinLight0");
    l->process(0.1f);
    // The second frame finds the record already in the pool and adds nothing, so the count stays
    // at 1.
    l->process(0.1f);
    EXPECT_EQ(VelbinLightPool::count, 1);
    l->activate(false);
    // The pool is emptied by hand, so the count afterwards shows only what the next frame enters.
    VelbinLightPool::clear();
    l->process(0.1f);
    EXPECT_EQ(VelbinLightPool::count, 0);
    l->activate(true);
    l->process(0.1f);
    EXPECT_TRUE(inPool(l));
}

TEST_F(LightTest, TheEighthLightOfAStepIsLeftOutWithALine) {
    VelbinLight* lights[8];
    // All eight are set up before the first is processed, so the order of the process calls alone
    // decides who is left out: the last one.
    for (int i = 0; i < 8; ++i) {
        lights[i] = light(("VelbinLight" + std::to_string(i)).c_str());
    }
    // Capturing starts after the set-ups, so the text holds only what processing the lights
    // reports.
    CReportCapture report;
    for (VelbinLight* l : lights) {
        l->process(0.1f);
    }
    EXPECT_EQ(VelbinLightPool::count, 7);
    EXPECT_FALSE(inPool(lights[7]));
    // The array reaches past the seven usable entries, and the one after them must stay null.
    EXPECT_EQ(VelbinLightPool::lights[7], nullptr);
    EXPECT_NE(report.text().find(">>> !! Too Many Velbin Lights !! <<< \n"), std::string::npos);
}

TEST_F(LightTest, ALightLeavingTheLevelLeavesThePoolAndTheLastEntryTakesItsPlace) {
    VelbinLight* a = light("VelbinLight0");
    VelbinLight* b = light("VelbinLight1");
    VelbinLight* c = light("VelbinLight2");
    // Processing in this order gives a, b and c the entries 0, 1 and 2.
    for (VelbinLight* l : {a, b, c}) {
        l->process(0.1f);
    }
    b->aboutToRemoveActor(a); // another actor leaving changes nothing
    EXPECT_EQ(VelbinLightPool::count, 3);
    // Entry 1 is filled with the last entry and the end is cleared, so a, b, c becomes a, c. The
    // order of the lights is not kept in general.
    b->aboutToRemoveActor(b);
    EXPECT_EQ(VelbinLightPool::count, 2);
    EXPECT_EQ(VelbinLightPool::lights[1], &c->lightInfo);
    EXPECT_EQ(VelbinLightPool::lights[2], nullptr);
    // The same removal is now reached through a real deletion: a leaves entry 0 and c moves down
    // into it.
    deleteActor(a);
    EXPECT_EQ(VelbinLightPool::count, 1);
    EXPECT_EQ(VelbinLightPool::lights[0], &c->lightInfo);
}

TEST_F(LightTest, ThePoolFillsTheSlotsAfterTheRenderersOwn) {
    // Slot 0 passed: seven lights go into slots 1 to 7.
    for (int i = 0; i < 7; ++i) {
        // The colours are multiples of 0x102030, so each slot has its own. From the sixth on, blue
        // overflows into green: seven times gives 0x70E150.
        light(("VelbinLight" + std::to_string(i)).c_str(), {{"onRGB", std::to_string(0x102030 * (i + 1))}})
            ->process(0.1f);
    }
    char slot = 0;
    // The argument goes in as the last slot already used and comes back as the first free one.
    // Given 0, the lights start at slot 1, and seven of them leave it at 8.
    VelbinLightPool::setMini3DLightsFromPool(slot);
    EXPECT_EQ(slot, 8);
    for (int i = 0; i < 7; ++i) {
        // The expected channels are cut from the whole product, which includes the carry between
        // bytes that multiplying each channel separately would miss.
        const unsigned rgb = 0x102030u * unsigned(i + 1);
        float r, g, b;
        CMini3D::getLightColor(&r, &g, &b, i + 1);
        EXPECT_NEAR(r, float((rgb >> 16) & 0xFF) / 255.0f, kLightTolerance) << i;
        EXPECT_NEAR(g, float((rgb >> 8) & 0xFF) / 255.0f, kLightTolerance) << i;
        EXPECT_NEAR(b, float(rgb & 0xFF) / 255.0f, kLightTolerance) << i;
    }
}

TEST_F(LightTest, ASlotRecordTakesIntensityCappedAtTwoAndTheForwardAxis) {
    VelbinLight* l = light("VelbinLight0", {{"onRGB", "16744448"}, {"onIntensity", "3"}}); // 0xFF8000
    const CVector at(1.0f, 2.0f, 3.0f);
    const CEulerAngles quarterTurn(0.0f, 1.5707964f, 0.0f);
    // The light is placed before process, because the record takes its position and direction from
    // the actor during that frame.
    l->setPosEulerAngles(&at, &quarterTurn);
    l->process(0.1f);
    char slot = 2;
    VelbinLightPool::setMini3DLightsFromPool(slot);
    EXPECT_EQ(slot, 4);
    float r, g, b;
    CMini3D::getLightColor(&r, &g, &b, 3);
    // Red is 255 / 255 * 3 = 3, held to 2. Green is 128 / 255 * 3, about 1.51, and stays below the
    // cap, so the limit applies to each channel and not to the intensity.
    EXPECT_FLOAT_EQ(r, 2.0f);
    EXPECT_NEAR(g, 128.0f / 255.0f * 3.0f, kLightTolerance);
    EXPECT_FLOAT_EQ(b, 0.0f);
    // The expected direction is the body's z axis after the quarter turn, taken from the same
    // angles the light was given.
    const CVector forward = GenMatrix(quarterTurn).getBodyZAxisInInertialSpace();
    const CVector d = CMini3D::getLightVector(3);
    EXPECT_NEAR(d.x, forward.x, 1e-4f);
    EXPECT_NEAR(d.y, forward.y, 1e-4f);
    EXPECT_NEAR(d.z, forward.z, 1e-4f);
    EXPECT_NEAR(l->lightInfo.position.x, 1.0f, kLightTolerance);
}

TEST_F(LightTest, LightsBeyondTheLastHardwareSlotAreDroppedWithALine) {
    for (int i = 0; i < 4; ++i) {
        light(("VelbinLight" + std::to_string(i)).c_str())->process(0.1f);
    }
    CReportCapture report;
    // Slots 0 to 5 count as taken, which leaves 6 and 7. Two of the four lights fit and the other
    // two each report a line.
    char slot = 5;
    VelbinLightPool::setMini3DLightsFromPool(slot);
    EXPECT_EQ(slot, 8);
    size_t lines = 0;
    // The search resumes one character after each hit, so every line is counted once.
    for (size_t at = report.text().find("!! Too Many Lights! Velbin Light Ignored!  !! \n"); at != std::string::npos;
         at = report.text().find("!! Too Many Lights!", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2u);
}

TEST_F(LightTest, WithoutADurationTheScaleStaysAtTheIntensitySoTheRecordHoldsItsSquare) {
    // The pattern is all z, which would pull the target to 2 if letters were read. With no
    // duration they are not, and the scale keeps its set-up value.
    VelbinLight* l =
        light("VelbinLight0", {{"onIntensity", "1.5"}, {"mFlickers", "1"}, {"mFlicker", "zzzzzzzzzzzzzzzz"}});
    for (int i = 0; i < 10; ++i) {
        l->process(0.1f);
    }
    EXPECT_FLOAT_EQ(l->mCurrentScale, 1.5f);
    // A flickering light multiplies the intensity by the scale: 1.5 * 1.5 = 2.25. The steady light
    // below leaves the scale out and stays at 1.5.
    EXPECT_FLOAT_EQ(l->lightInfo.intensity, 2.25f);
    VelbinLight* steady = light("VelbinLight1", {{"onIntensity", "1.5"}});
    steady->process(0.1f);
    EXPECT_FLOAT_EQ(steady->lightInfo.intensity, 1.5f);
}

// Each letter past a adds 0.08, so m, twelve on, gives 0.96 and z, twenty-five on, gives 2.
// Characters below a are held at 0 and those above z at 2; the brace just after z would otherwise
// give 2.08.
TEST_F(LightTest, FlickerLettersScaleFromDarkToTwice) {
    struct Case {
        char letter;
        float scale;
    };
    const Case cases[] = {{'a', 0.0f}, {'m', 0.96f}, {'n', 1.04f}, {'z', 2.0f}, {'0', 0.0f},
                          {' ', 0.0f}, {'.', 0.0f},  {'{', 2.0f},  {'~', 2.0f}, {'\0', 0.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(VelbinLight::letterScale(c.letter), c.scale, kLightTolerance) << int(c.letter);
    }
    // Set-up lower-cases the pattern, so capitals act as their small letters.
    VelbinLight* l =
        light("VelbinLight0", {{"mFlickers", "1"}, {"mFlicker", "ZZZZMMMMAAAAzzzz"}, {"mFlickerDur", "1.6"}});
    EXPECT_STREQ(l->mFlicker, "zzzzmmmmaaaazzzz");
    // Sixteen letters over 1.6 seconds last 0.1 second each, so 0.05 second is still inside the
    // first z.
    l->process(0.05f);
    EXPECT_FLOAT_EQ(l->mTargetScale, 2.0f);
}

TEST_F(LightTest, AlternatingLettersChangeEveryTenthWhileTheScaleApproachesAtFourASecond) {
    VelbinLight* l =
        light("VelbinLight0", {{"mFlickers", "1"}, {"mFlicker", "azazazazazazazaz"}, {"mFlickerDur", "1.6"}});
    const float dt = 1.0f / 64.0f; // exact steps, never on a letter boundary
    l->process(dt);                // the scale moves first, then the letter sets the target
    EXPECT_FLOAT_EQ(l->mCurrentScale, 1.0f);
    EXPECT_FLOAT_EQ(l->mTargetScale, 0.0f);
    // The first frame found the target equal to the scale and only then set it to 0, so this
    // second frame is the first that can move it: 4 / 64 = 0.0625, giving 0.9375.
    l->process(dt);
    // From the set-up scale 1.0 toward "a": one step of k = dt × 4.
    EXPECT_FLOAT_EQ(l->mCurrentScale, 1.0f - 4.0f * dt);
    float low = 2.0f, high = 0.0f;
    // Counting starts at 3 because two steps are already done, which keeps k / 64 equal to the
    // light's total time. The last step is at about 1.55 seconds, short of the pattern's end, so
    // it never wraps.
    for (int k = 3; k < 100; ++k) {
        l->process(dt);
        const double t = k / 64.0;
        const double at = t * 10.0;
        // Samples within a twentieth of a letter from a change are skipped, where rounding could
        // pick either neighbour. At k = 32, for example, the time is 0.5 second, exactly the start
        // of letter 5.
        if (at - std::floor(at) > 0.05 && at - std::floor(at) < 0.95) {
            const float expected = (int(at) % 2 == 0) ? 0.0f : 2.0f;
            ASSERT_FLOAT_EQ(l->mTargetScale, expected) << "at " << t << " s";
        }
        // The first half second is left out of the range, so the starting value of 1 does not
        // colour the measured swing.
        if (k > 32) {
            low = std::min(low, l->mCurrentScale);
            high = std::max(high, l->mCurrentScale);
        }
    }
    // The scale swings, but stays well inside 0 to 2.
    EXPECT_GT(low, 0.5f);
    EXPECT_LT(high, 1.5f);
    EXPECT_GT(high - low, 0.2f);
}

// Adds a disc with two small models: one whose light_on and light_off parts form a pair, and one
// with light_on alone. The models are written and the disc mounted before a light asks for them.
class LightFittingTest : public LightTest {
  protected:
    void SetUp() override {
        mDisc = std::make_unique<CTempDisc>();
        SModelDesc fitting;
        fitting.parts = {quadPart("body", -1, -3, -1, 1, 1, 0), quadPart("light_on", -1, -1, -1, 1, 1, 0),
                         quadPart("light_off", -1, -1, -1, 1, 1, 0)};
        mDisc->add("models/fitting.smb", writeModelFile(fitting));
        SModelDesc plain;
        plain.parts = {quadPart("light_on", -1, -1, -1, 1, 1, 0)};
        mDisc->add("models/plain.smb", writeModelFile(plain));
        mDisc->mount();
    }
    void TearDown() override {
        // The lights are deleted here because the inherited scope does so only when the whole
        // fixture is destroyed, which is after the disc below has gone.
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        mDisc.reset();
    }
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
};

TEST_F(LightFittingTest, TheFittingShowsTheOnPartWhileOnAndTheOffPartWhileOff) {
    VelbinLight* l = light("VelbinLight0", {{"modelInstance", "fitting.smf"}});
    // An ASSERT, since the part numbers used below mean nothing unless both parts were found.
    ASSERT_TRUE(l->mHasOnOffParts);
    EXPECT_EQ(l->getModelInstancePtr(), &l->modelInstance);
    EXPECT_NE(l->actorFlags & 0x1u, 0u);
    EXPECT_EQ(l->actorFlags & 0x4u, 0u);
    EXPECT_TRUE(l->modelInstance.getPartStatus(l->mOnPart));
    EXPECT_FALSE(l->modelInstance.getPartStatus(l->mOffPart));
    // Switching swaps the two parts at once, without waiting for a processed frame.
    l->activate(false);
    EXPECT_FALSE(l->modelInstance.getPartStatus(l->mOnPart));
    EXPECT_TRUE(l->modelInstance.getPartStatus(l->mOffPart));
    // The box comes from the model: the body part reaches to -3, further than either light part.
    EXPECT_FLOAT_EQ(l->getBoundingBox().min.x, -3.0f);

    VelbinLight* half = light("VelbinLight1", {{"modelInstance", "plain.smf"}});
    EXPECT_FALSE(half->mHasOnOffParts);
    half->activate(false);
    EXPECT_TRUE(half->modelInstance.getPartStatus(half->mOnPart)); // no pair: parts untouched
}

TEST_F(LightFittingTest, AFittingThatCannotBeCachedFailsTheSetUp) {
    // Placed without the light helper, which expects set-up to succeed. The model name is stored
    // directly, and set-up is then the first to look for the file.
    auto* l = static_cast<VelbinLight*>(CLevelActorScope::place("VelbinLight", "VelbinLight0"));
    l->modelInstance.setModelName("missing.smf");
    String error;
    EXPECT_FALSE(CLevelActorScope::setUp(l, &error));
    EXPECT_NE(std::string(static_cast<const char*>(error)), "");
}

// ---- The light switch ------------------------------------------------------------------------

class LightSwitchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tower comes before the switch, because the switch looks it up by name during its own
        // set-up.
        mTower = static_cast<VelbinTower*>(CLevelActorScope::place("VelbinTower", "VelbinTower0"));
        mTower->mThrownHammerRadius = 1.0f;
        mSwitch = static_cast<VelbinLightSwitch*>(CLevelActorScope::placeSetUp("VelbinLightSwitch", "LightSwitch0"));
        // The corner (3, 4, 0) lies sqrt(9 + 16) = 5 from the centre, and the hammer's radius of 1
        // extends the reach to 6.
        mSwitch->setBoundingBox(CBoundingBox3D(CVector(-3, -4, 0), CVector(3, 4, 0))); // reach 5 + 1
        gameBrightness = 0.5f;
    }
    VelbinTower::ThrowingHammer& throwAt(const CVector& at) {
        VelbinTower::ThrowingHammer& h = mTower->mThrownHammers.add();
        h.mPos = at;
        // The tower is not processed in these tests, so a hammer stays where it is put until the
        // switch marks it.
        h.mVel = CVector(0, 0, 0);
        return h;
    }
    void run(float seconds) {
        // The small allowance keeps accumulated rounding from adding a step, so 0.1 second is
        // exactly two steps of 0.05.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) {
            mSwitch->process(0.05f);
        }
    }

    // The switch's models are looked for on an empty disc, whatever disc the run would read
    // (the build's sample disc holds the placeholder they name, with textures no cache holds here).
    CTempDisc mDisc;
    // Declared after the disc and so destroyed before it: the actors are gone before the disc is.
    CLevelActorScope mScope;
    CSoundCueSetup mCues{{"LightSwitch"}};
    VelbinTower* mTower = nullptr;
    VelbinLightSwitch* mSwitch = nullptr;
};

TEST_F(LightSwitchTest, AHitDarkensAfterAFifthOfASecondAndTheNextBrightens) {
    EXPECT_EQ(mSwitch->mTower, mTower);
    EXPECT_EQ(mSwitch->actorFlags, 9u);
    // 6.1 is just outside the reach of 6, and the next position, at exactly 6, is taken, so the
    // limit itself counts as a hit.
    VelbinTower::ThrowingHammer& far = throwAt(CVector(0, 0, 6.1f));
    mSwitch->process(0.05f);
    EXPECT_FALSE(far.mDestroyed);
    EXPECT_EQ(mSwitch->mState, VelbinLightSwitch::eUp);

    far.mPos = CVector(0, 6.0f, 0); // at the edge of the reach
    CReportCapture report;
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(mSwitch->mSound), 0);
    mSwitch->process(0.05f);
    EXPECT_TRUE(far.mDestroyed);
    EXPECT_EQ(mSwitch->mState, VelbinLightSwitch::eTurningDown);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(mSwitch->mSound), 1) << "\"LightSwitch\" once";
    run(0.1f);
    // The frame of the hit only starts the turn and adds no time to it. Two steps later half of
    // the 0.2 second has passed and the lever stands at 22.5 degrees.
    EXPECT_NEAR(mSwitch->mLeverAngle, 22.5f, 1e-3f);
    // The brightness does not follow the lever; it changes in one step when the turn ends.
    EXPECT_FLOAT_EQ(gameBrightness, 0.5f);
    run(0.1f);
    EXPECT_EQ(mSwitch->mState, VelbinLightSwitch::eDown);
    EXPECT_FLOAT_EQ(gameBrightness, 0.0f);
    EXPECT_NE(report.text().find("Darken\n"), std::string::npos);

    throwAt(CVector(1, 1, 1));
    mSwitch->process(0.05f);
    EXPECT_EQ(mSwitch->mState, VelbinLightSwitch::eTurningUp);
    // The first cue's instance still counts as live, so the second hit brings the number to 2.
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(mSwitch->mSound), 2);
    run(0.2f);
    EXPECT_EQ(mSwitch->mState, VelbinLightSwitch::eUp);
    EXPECT_FLOAT_EQ(mSwitch->mLeverAngle, 0.0f);
    EXPECT_FLOAT_EQ(gameBrightness, 0.5f);
    EXPECT_NE(report.text().find("Lighten!\n"), std::string::npos);
}

TEST_F(LightSwitchTest, OnlyTheFirstHammerInReachIsTakenAndTurningLeversLetHammersPass) {
    throwAt(CVector(1, 0, 0));
    throwAt(CVector(0, 1, 0));
    // Both hammers are within reach, but the search stops at the first and one hit uses up only
    // one hammer.
    mSwitch->process(0.05f);
    EXPECT_TRUE(mTower->mThrownHammers[0].mDestroyed);
    EXPECT_FALSE(mTower->mThrownHammers[1].mDestroyed);
    // Turning down: the second hammer is ignored for the whole turn.
    for (int i = 0; i < 4; ++i) {
        mSwitch->process(0.05f);
        EXPECT_FALSE(mTower->mThrownHammers[1].mDestroyed) << i;
    }
    ASSERT_EQ(mSwitch->mState, VelbinLightSwitch::eDown);
    // The first hammer is still in the list but marked destroyed, so it is passed over and the
    // waiting second one is taken.
    mSwitch->process(0.05f);
    EXPECT_TRUE(mTower->mThrownHammers[1].mDestroyed);
    EXPECT_EQ(mSwitch->mState, VelbinLightSwitch::eTurningUp);
    // Even a hammer at the very centre is ignored while the lever is turning up.
    throwAt(CVector(0, 0, 0));
    mSwitch->process(0.05f);
    EXPECT_FALSE(mTower->mThrownHammers[2].mDestroyed);
}

TEST_F(LightSwitchTest, ASwitchWithoutATowerStaysIdle) {
    // Set-up succeeds without a tower and leaves the pointer null, although a tower of another
    // name is in the level.
    auto* lone = static_cast<VelbinLightSwitch*>(CLevelActorScope::placeSetUp("VelbinLightSwitch", "MPLightSwitch0"));
    EXPECT_EQ(lone->mTower, nullptr); // only "VelbinTower0" is in the level
    // Half a second is more than two full turns, so a switch that had started one would have
    // changed its state or the brightness by now.
    lone->process(0.5f);
    EXPECT_EQ(lone->mState, VelbinLightSwitch::eUp);
    EXPECT_FLOAT_EQ(lone->mTimer, 0.0f);
    EXPECT_FLOAT_EQ(gameBrightness, 0.5f);
}

} // namespace
