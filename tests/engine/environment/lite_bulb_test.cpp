// Light bulbs: the light queued each frame (or not), the switch and its model parts, flicker
// hard and cross-faded, the gobo frames, the lightning link, the swing from influences, the
// text keys, natives, and a picture of a wall the bulb lights.
#include "engine/actors/entity_handle.h"
#include "engine/collision/collide_main.h"
#include "engine/environment/beam_effect.h"
#include "engine/environment/lite_bulb.h"
#include "engine/environment/sign.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/reader.h"
#include "engine/files/text/writer.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/model_instance.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/dynamic_light.h"
#include "engine/scene/game_view.h"
#include "engine/scene/skybox.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/engine/environment/envactor_fixture.h"
#include "tests/support/gx_textured_scene.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// The lightning intensity is a global that linked bulbs read, so it is saved, set to zero for each
// test and put back before the base fixture is torn down.
class LiteBulbTest : public EnvActorTest {
  protected:
    void SetUp() override {
        EnvActorTest::SetUp();
        mSavedLightning = gSkyBox.mLightningIntensity;
        gSkyBox.mLightningIntensity = 0.0f;
    }
    void TearDown() override {
        gSkyBox.mLightningIntensity = mSavedLightning;
        EnvActorTest::TearDown();
    }
    // The prepare function runs before set-up, so it can choose models, gobos and flags that
    // set-up acts on. A failed set-up returns null.
    CLiteBulb* bulb(const std::function<void(CLiteBulb&)>& prepare = {}, const CVector& at = CVector(50, 6, 50)) {
        return make<CLiteBulb>("CLiteBulb", at, prepare);
    }
    // One frame: the queue starts empty, the bulb steps; the lights it queued.
    static int frame(CLiteBulb* b, float dt) {
        // Only the count is reset, so old entries stay in the array. With a count of 1, entry 0 is
        // this bulb's light; with a count of 0 it says nothing about this frame.
        gDynamicLightQueue->mCount = 0;
        b->process(dt);
        return gDynamicLightQueue->mCount;
    }
    float mSavedLightning = 0.0f;
};

TEST_F(LiteBulbTest, ALitBulbQueuesACopyOfItsLightEveryFrame) {
    CLiteBulb* b = bulb([](CLiteBulb& l) { l.onRGB = 0x00FF8040u; });
    ASSERT_NE(b, nullptr) << mError;
    EXPECT_EQ(b->lightInfo.lightType, int(eLightOmni));
    EXPECT_EQ(b->lightInfo.blendMode, 1);
    // Set-up copies the actor's name and position into the light.
    EXPECT_STREQ(b->lightInfo.name, b->name);
    EXPECT_EQ(b->lightInfo.position, CVector(50, 6, 50));
    EXPECT_EQ(b->actorFlags & (kActorFlag_Draws | kActorFlag_Collidable), 0u) << "no model: nothing to draw or hit";
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(frame(b, 1.0f / 30.0f), 1) << "one light a frame";
        const CDynamicLightInfo& queued = gDynamicLightQueue->mLights[0];
        EXPECT_EQ(queued.color, 0x00FF8040u);
        // The queued entry points at textures inside the bulb instead of copying them, so the bulb
        // has to outlive the use of the queue.
        EXPECT_EQ(queued.falloffTexture, &b->falloffTex);
        EXPECT_EQ(queued.goboTexture, &b->goboList[0]);
    }
    CCollisionInfo query;
    // The ray runs straight down through the bulb's position at height 6.
    query.setupRay(CVector(50, 10, 50), CVector(50, 0, 50));
    EXPECT_FALSE(b->collideWithMe(query)) << "the bulb itself is never hit";
}

TEST_F(LiteBulbTest, ADarkColourOrNoLightFlagQueuesNothing) {
    // Each case stops the light by another route: the colour, the switch, the two target flags, or
    // the colour of the current flicker phase. The last works in one step because the opening
    // phase has no length, so the bulb is already in its black off phase.
    const struct {
        const char* what;
        std::function<void(CLiteBulb&)> prepare;
    } cases[] = {
        {"black", [](CLiteBulb& l) { l.onRGB = 0; }},
        {"switched off", [](CLiteBulb& l) { l.isOn = false; }},
        {"lights neither set nor actors",
         [](CLiteBulb& l) {
             l.lightInfo.lightActorFlag = 0;
             l.lightInfo.lightSetFlag = 0;
         }},
        {"a black flicker's off phase",
         [](CLiteBulb& l) {
             l.useFlicker = true;
             l.offRGB = 0;
         }},
    };
    for (const auto& c : cases) {
        CLiteBulb* b = bulb(c.prepare);
        ASSERT_NE(b, nullptr) << mError;
        EXPECT_EQ(frame(b, 0.01f), 0) << c.what;
    }
    // Either flag alone lights.
    for (int set : {0, 1}) {
        // The first round sets only the actor flag, the second only the set flag.
        CLiteBulb* b = bulb([set](CLiteBulb& l) {
            l.lightInfo.lightActorFlag = 1 - set;
            l.lightInfo.lightSetFlag = set;
        });
        EXPECT_EQ(frame(b, 0.01f), 1) << set;
    }
}

TEST_F(LiteBulbTest, ThreeGoboFramesAtTenASecondShowFrameTwoFromPointTwoToPointThree) {
    CLiteBulb* b = bulb([](CLiteBulb& l) {
        l.goboCount = 3;
        l.goboList[0].setName("gobo0.tga");
        l.goboList[1].setName("gobo1.tga");
        l.goboList[2].setName("gobo2.tga");
    });
    ASSERT_NE(b, nullptr) << mError;
    // The gobo clock counts frames, not seconds, and its whole part picks the texture: 0.2 s at
    // ten a second gives 2.0, 0.25 s gives 2.5, still frame 2, and 0.3 s reaches 3.0 and wraps to
    // 0.
    frame(b, 0.2f);
    EXPECT_EQ(gDynamicLightQueue->mLights[0].goboTexture, &b->goboList[2]) << "at 0.2 s";
    frame(b, 0.05f);
    EXPECT_EQ(gDynamicLightQueue->mLights[0].goboTexture, &b->goboList[2]) << "at 0.25 s";
    frame(b, 0.05f);
    EXPECT_EQ(gDynamicLightQueue->mLights[0].goboTexture, &b->goboList[0]) << "at 0.3 s";
    EXPECT_FLOAT_EQ(b->goboTime, 0.0f);
    // One long step can pass the end several times: 1.05 s is 10.5 frames, and taking off three
    // rounds of 3 leaves 1.5.
    frame(b, 1.05f);
    EXPECT_FLOAT_EQ(b->goboTime, 1.5f) << "wrapped within [0, 3)";

    // One frame never animates; the default spot replaces the default gobo's name.
    CLiteBulb* still = bulb([](CLiteBulb& l) { l.goboList[0].setName("SPOT_GOBO_DEFAULT.tga"); });
    ASSERT_NE(still, nullptr) << mError;
    EXPECT_STREQ(still->goboList[0].name, "lights\\default_spot.tga");
    frame(still, 0.7f);
    // At ten frames a second 0.7 s would be seven frames, but with a single gobo the clock is not
    // advanced at all.
    EXPECT_EQ(still->goboTime, 0.0f);
    EXPECT_EQ(gDynamicLightQueue->mLights[0].goboTexture, &still->goboList[0]);

    // A gobo the disc lacks fails the set-up.
    EXPECT_EQ(bulb([](CLiteBulb& l) { l.goboList[0].setName("missing.tga"); }), nullptr);
}

TEST_F(LiteBulbTest, FramesListedBeforeTheCountAreLostAndTheWrittenTextReadsBack) {
    // Feeds one value to the key reader as the level text would and expects it to be accepted
    // without an error.
    auto read = [](CLiteBulb& b, const char* key, const char* text) {
        CInStreamMemory in(text, int(std::strlen(text)));
        String error;
        EXPECT_TRUE(b.readPropertyText(key, in, error)) << key << ": " << static_cast<const char*>(error);
    };
    auto owner = std::make_unique<CLiteBulb>();
    CLiteBulb& b = *owner;
    read(b, "goboList_1", "early.tga");
    // The key is matched without regard to case.
    read(b, "GOBOCOUNT", "3");
    read(b, "goboList_2", "late.tga");
    EXPECT_EQ(b.goboCount, 3);
    // The early name was accepted without an error, yet it does not survive; the count has to come
    // first in the text.
    EXPECT_STREQ(b.goboList[1].name, "") << "listed before the count: lost";
    EXPECT_STREQ(b.goboList[2].name, "late.tga");
    // Too large a count is cut to the limit and not refused.
    read(b, "goboCount", "40");
    EXPECT_EQ(b.goboCount, 32) << "at most 32";
    // The count goes back to 3 before writing; the name in slot 2 has to last through both
    // changes, as the copy shows below.
    read(b, "goboCount", "3");
    read(b, "lightInfo.lightMode", "2");
    read(b, "lightInfo.fallOff", "12.5");
    read(b, "lightInfo.focalLength", "35");
    // The text key says lightMode, but the value lands in lightType.
    EXPECT_EQ(b.lightInfo.lightType, 2);
    EXPECT_EQ(b.lightInfo.fallOff, 12.5f);
    EXPECT_EQ(b.lightInfo.focalLength, 35.0f);

    COutStreamMemory out;
    String error;
    {
        // The inner scope ends the writer before the buffer is read.
        CWriter writer(out);
        ASSERT_TRUE(writer.beginBlock("actor", error));
        ASSERT_TRUE(b.writeText(writer, error)) << static_cast<const char*>(error);
        ASSERT_TRUE(writer.endBlock(error));
    }
    const std::string text(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
    // The writer must put the count ahead of the names, since the reader loses names that come
    // before it.
    EXPECT_LT(text.find("goboCount"), text.find("goboList_2")) << text;
    auto copy = std::make_unique<CLiteBulb>();
    // Starting from 1 makes sure the 3 checked below comes from the text.
    copy->goboCount = 1;
    CInStreamMemory in(text.data(), int(text.size()));
    CReader reader(in);
    ASSERT_TRUE(reader.beginBlock(nullptr, error));
    ASSERT_TRUE(copy->readText(reader, error)) << static_cast<const char*>(error);
    EXPECT_EQ(copy->goboCount, 3);
    EXPECT_STREQ(copy->goboList[2].name, "late.tga");
    EXPECT_EQ(copy->lightInfo.fallOff, 12.5f);
}

TEST_F(LiteBulbTest, ALightModeOutsideTheFiveTypesIsRefusedAndKeepsTheType) {
    // The valid types run from 0 to 4, so -1 and 5 are the nearest values outside; the last is the
    // largest int. A refused value must leave the default type untouched.
    for (const char* mode : {"-1", "5", "2147483647"}) {
        auto b = std::make_unique<CLiteBulb>();
        CInStreamMemory in(mode, int(std::strlen(mode)));
        String error;
        EXPECT_FALSE(b->readPropertyText("lightInfo.lightMode", in, error)) << mode;
        EXPECT_EQ(std::string(error), std::string("Invalid light mode ") + mode);
        EXPECT_EQ(b->lightInfo.lightType, eLightOmni) << mode;
    }
}

TEST_F(LiteBulbTest, SwitchingOffSwapsThePartsAtOnceAndTheLightIsGoneTheNextFrame) {
    CLiteBulb* b = bulb([](CLiteBulb& l) {
        l.modelInstance.setModelName("bulb.smf");
        l.collisionFlag = 1;
    });
    ASSERT_NE(b, nullptr) << mError;
    // Set-up found both an on part and an off part in this model. From then on exactly one of them
    // is shown, and a bulb that starts lit shows the on part.
    ASSERT_TRUE(b->hasSwitchParts);
    EXPECT_EQ(b->getModelInstancePtr(), &b->modelInstance);
    EXPECT_EQ(b->actorFlags & (kActorFlag_Draws | kActorFlag_Collidable), kActorFlag_Draws | kActorFlag_Collidable);
    EXPECT_TRUE(b->modelInstance.getPartStatus(b->onPart));
    EXPECT_FALSE(b->modelInstance.getPartStatus(b->offPart));
    EXPECT_EQ(frame(b, 0.01f), 1);

    alignas(4) static unsigned char block[8];
    // The argument block for the script natives: the object goes at offset 0 and the first
    // argument at offset 4.
    kelvoSetPointer(block, 0, b);
    kelvoSetBool(block, 4, false);
    CLiteBulb_activate_proxy(block);
    EXPECT_FALSE(b->modelInstance.getPartStatus(b->onPart)) << "at once";
    EXPECT_TRUE(b->modelInstance.getPartStatus(b->offPart));
    // Switching changes the model parts directly but does not touch the queue, which is filled
    // only when the bulb is processed.
    EXPECT_EQ(gDynamicLightQueue->mCount, 1) << "this frame's light stays";
    EXPECT_EQ(frame(b, 0.01f), 0) << "gone the next frame";
    kelvoSetBool(block, 4, true);
    CLiteBulb_activate_proxy(block);
    EXPECT_TRUE(b->modelInstance.getPartStatus(b->onPart));
    EXPECT_EQ(frame(b, 0.01f), 1);

    // With a null object the native must report a script exception and not call the bulb.
    kelvoSetPointer(block, 0, static_cast<const void*>(nullptr));
    CLiteBulb_activate_proxy(block);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CLiteBulb::activate - called on NULL object");
    // The exception code is static and outlasts the call, so it is cleared by hand before the next
    // native. Each message names its own function, so the second check cannot pass on the first
    // message.
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    CLiteBulb_activateFlicker_proxy(block);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CLiteBulb::activateFlicker - called on NULL object");

    // A model without the two parts has no switch parts; the bounds take in the model's box.
    CLiteBulb* plain = bulb([](CLiteBulb& l) {
        l.modelInstance.setModelName("shade.smf");
        // The light's size is kept small so that it cannot account for the bounds checked below;
        // they have to come from the model.
        l.lightInfo.size = CVector(0.2f, 0.2f, 0.2f);
    });
    ASSERT_NE(plain, nullptr) << mError;
    EXPECT_FALSE(plain->hasSwitchParts);
    EXPECT_EQ(plain->actorFlags & kActorFlag_Collidable, 0u) << "only with the collision flag";
    EXPECT_LE(plain->boundingBox.min.x, plain->modelInstance.getBoundingBox().min.x);
    EXPECT_GE(plain->boundingBox.max.y, plain->modelInstance.getBoundingBox().max.y);
}

TEST_F(LiteBulbTest, FlickerSwitchesOrCrossFadesBetweenTheTwoColours) {
    CLiteBulb* b = bulb([](CLiteBulb& l) {
        // The two colours and intensities all differ, so a mixed-up phase shows at once. The off
        // time has equal limits and is therefore exactly 0.4 s, while the on time can fall
        // anywhere from 0.2 to 0.6 s.
        l.onRGB = 0xFFC08040u;
        l.onIntensity = 2.0f;
        l.useFlicker = true;
        l.offRGB = 0xFF402010u;
        l.offIntensity = 0.5f;
        l.minFlickerOffTime = 0.4f;
        l.maxFlickerOffTime = 0.4f;
        l.minFlickerOnTime = 0.2f;
        l.maxFlickerOnTime = 0.6f;
        l.modelInstance.setModelName("bulb.smf");
    });
    ASSERT_NE(b, nullptr) << mError;
    frame(b, 0.01f); // the first step ends the empty opening phase
    EXPECT_FALSE(b->flickerOn);
    // The timer counts down from the period to 0; at the start of a phase the two are equal.
    EXPECT_FLOAT_EQ(b->flickerTimer, 0.4f);
    EXPECT_FLOAT_EQ(b->flickerPeriod, 0.4f);
    EXPECT_EQ(gDynamicLightQueue->mLights[0].color, 0xFF402010u);
    EXPECT_EQ(gDynamicLightQueue->mLights[0].intensity, 0.5f);
    EXPECT_TRUE(b->modelInstance.getPartStatus(b->offPart)) << "the off part shows in an off phase";
    const unsigned seed = gRandomNumber;
    // A step of the full 0.4 s uses up the off phase, and the bulb turns on within the same step.
    frame(b, 0.4f);
    EXPECT_TRUE(b->flickerOn);
    EXPECT_NE(gRandomNumber, seed) << "one draw per phase";
    EXPECT_GE(b->flickerTimer, 0.2f);
    EXPECT_LE(b->flickerTimer, 0.6f);
    EXPECT_EQ(gDynamicLightQueue->mLights[0].color, 0xFFC08040u);
    EXPECT_TRUE(b->modelInstance.getPartStatus(b->onPart));

    // Cross-faded: half-way through an on phase the colour is half-way from off to on.
    b->interpolateFlicker = true;
    // Half the time is left, so the fade is at 1 - 0.5 = 0.5.
    b->flickerTimer = 0.5f * b->flickerPeriod;
    b->updateLightInfo();
    EXPECT_EQ(b->lightInfo.color, lerpARGB(0xFF402010u, 0xFFC08040u, 0.5f));
    // The intensity fades with the colour: from 0.5 towards 2.0, half-way is 0.5 + 0.5 * 1.5 =
    // 1.25.
    EXPECT_FLOAT_EQ(b->lightInfo.intensity, 0.5f + 0.5f * 1.5f);
    // In an off phase the fade runs the other way, from the on colour to the off colour.
    b->flickerOn = false;
    b->updateLightInfo();
    EXPECT_EQ(b->lightInfo.color, lerpARGB(0xFFC08040u, 0xFF402010u, 0.5f));
    // With a period of 0 there is no fraction to divide out, so the fade counts as finished and
    // gives the off colour.
    b->flickerPeriod = 0.0f;
    b->updateLightInfo();
    EXPECT_EQ(b->lightInfo.color, 0xFF402010u) << "a phase of no length is complete";

    // Switched off, the flicker stops; the script switches the flicker itself.
    b->activateFlicker(false);
    b->flickerOn = true;
    // One second is longer than the longest phase of 0.6 s, so a running flicker would have
    // changed phase. The colour is the plain on colour although cross-fading is still set, because
    // that applies only while flickering.
    EXPECT_EQ(frame(b, 1.0f), 1);
    EXPECT_EQ(gDynamicLightQueue->mLights[0].color, 0xFFC08040u);
    EXPECT_TRUE(b->flickerOn) << "no flicker: no phase change";
}

TEST_F(LiteBulbTest, TheLightningLinkDecidesTheSwitchEveryFrame) {
    CLiteBulb* b = bulb([](CLiteBulb& l) { l.connectToLightning = true; });
    ASSERT_NE(b, nullptr) << mError;
    EXPECT_EQ(frame(b, 0.01f), 0) << "no lightning, no light";
    // The switch takes effect at once, but process() sets it again from the sky before the light
    // is queued.
    b->activate(true);
    EXPECT_EQ(frame(b, 0.01f), 0) << "the next frame overrides the switch";
    EXPECT_FALSE(b->isOn);
    gSkyBox.mLightningIntensity = 0.7f;
    EXPECT_EQ(frame(b, 0.01f), 1);
    EXPECT_TRUE(b->isOn);
    // Without influences the centre is the bulb's own place. Each axis is checked by itself, so
    // the jitter stays within a box of 0.1 either way.
    const CVector d = b->pos - b->influenceCentre;
    EXPECT_TRUE(std::fabs(d.x) <= 0.1f && std::fabs(d.y) <= 0.1f && std::fabs(d.z) <= 0.1f) << "jitters near home";
    EXPECT_EQ(gDynamicLightQueue->mLights[0].position, b->pos) << "the light follows the jitter";
    b->activate(false);
    EXPECT_EQ(frame(b, 0.01f), 1) << "the flash switches it on again";

    // The other way: dark while the sky flashes.
    CLiteBulb* shy = bulb([](CLiteBulb& l) { l.turnOffDuringLightning = true; });
    ASSERT_NE(shy, nullptr) << mError;
    // The sky is still flashing at 0.7 from the steps above, so this bulb starts dark.
    EXPECT_EQ(frame(shy, 0.01f), 0);
    gSkyBox.mLightningIntensity = 0.0f;
    EXPECT_EQ(frame(shy, 0.01f), 1);
}

TEST_F(LiteBulbTest, InfluencesMoveAndTiltTheBulbFromTheirMean) {
    CSign* a = make<CSign>("CSign", CVector(40, 2, 40));
    CSign* c = make<CSign>("CSign", CVector(44, 2, 40));
    ASSERT_TRUE(a && c) << mError;
    // The mean is taken from the centres of the signs' world bounds, not from their positions,
    // which may differ.
    const CVector mean = (a->wBoundsCenter + c->wBoundsCenter) / 2.0f;
    // The height gives the tilt its lever arm; 0 is the case where there is none to divide by.
    for (float height : {50.0f, 0.0f}) {
        const CVector a0 = a->pos;
        CLiteBulb* b = make<CLiteBulb>(
            "CLiteBulb", CVector(10, 10, 10),
            [&](CLiteBulb& l) {
                // Slots 0 and 3 are used to leave a gap, which set-up has to close when it gathers
                // the influences.
                l.hActor[0] = CEntityHandle<CActor>(a);
                l.hActor[3] = CEntityHandle<CActor>(c);
                l.heightOffset = height;
            },
            0.3f);
        ASSERT_NE(b, nullptr) << mError;
        EXPECT_EQ(b->influenceCount, 2);
        EXPECT_EQ(b->influences[1], c) << "in handle order, without gaps";
        EXPECT_EQ(b->influenceCentre, mean);
        frame(b, 0.01f);
        // The place the bulb was made at, (10, 10, 10), is dropped in favour of the mean, while
        // its heading of 0.3 is kept.
        EXPECT_EQ(b->pos, mean) << "the first frame takes it to their mean";
        EXPECT_NEAR(b->orient.heading, 0.3f, 1e-6f);

        const CVector to = a0 + CVector(1.0f, 0.0f, 0.0f);
        a->setPos(&to, nullptr);
        frame(b, 0.01f);
        // Moving one of two signs by 1 moves the mean by 0.5, and the multiplier of 10 turns that
        // into 5.
        EXPECT_NEAR(b->pos.x, mean.x + 0.5f * 10.0f, 1e-4f) << "the displacement times the multiplier";
        // The tilt uses the mean's own shift of 0.5, before the multiplier, over the drop from the
        // suspension height: 0.5 / -50 gives about -0.01 radians. A height of 0 gives no tilt.
        const float expectedBank = height > 0.0f ? std::atan(0.5f / (mean.y - (mean.y + height))) : 0.0f;
        EXPECT_NEAR(b->orient.bank, expectedBank, 1e-5f) << height;
        EXPECT_NEAR(b->orient.pitch, 0.0f, 1e-6f);
        EXPECT_EQ(gDynamicLightQueue->mLights[0].position, b->pos);
        // The sign goes back, because the next round compares with the mean worked out before the
        // loop.
        a->setPos(&a0, nullptr);
    }
    // Without influences the bulb keeps its place.
    CLiteBulb* alone = bulb({}, CVector(20, 5, 20));
    frame(alone, 0.01f);
    EXPECT_EQ(alone->pos, CVector(20, 5, 20));
    EXPECT_EQ(alone->influenceCentre, CVector(20, 5, 20));
}

// ---- A picture ----------------------------------------------------------------------------------

class LiteBulbPictureTest : public LiteBulbTest {
  protected:
    // The flag is set in the constructor because the base SetUp(), which runs later, needs to see
    // it.
    LiteBulbPictureTest() { mPictures = true; }
    void SetUp() override {
        LiteBulbTest::SetUp();
        // Drawing changes the global ambient light and lighting switch, so both are saved here and
        // put back in TearDown().
        CMini3D::getAmbientLight(&mAmbient[0], &mAmbient[1], &mAmbient[2]);
        mLighting = CMini3D::useLighting;
    }
    void TearDown() override {
        // The wall is released while the base fixture is still up, not when the members are
        // destroyed after it.
        mWall.reset();
        CMini3D::setAmbientLight(mAmbient[0], mAmbient[1], mAmbient[2]);
        CMini3D::setLightEnable(mLighting);
        LiteBulbTest::TearDown();
    }
    // One frame of the game: the bulb steps, then the view draws the wall with the lights queued.
    int wallBrightness(CLiteBulb* b) {
        // The bulb has to step before the view draws, because the drawing reads the queue this
        // step fills.
        frame(b, 1.0f / 30.0f);
        CGameView view;
        view.setWindow(0.0f, 0.0f, 640.0f, 480.0f);
        view.setFocalLength(18.0f, eZoomAuto);
        // The camera stands at z = 2 and looks along +z at the wall's centre at z = 30.
        view.mPos = view.mVisPos = CVector(50.0f, 6.0f, 2.0f);
        view.mOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
        view.mRenderOptions.usePortalVisibility = false;
        CDisplayList list;
        view.createDisplayList(list);
        // The translation opens an instance on the list, which instanceRestore() closes once the
        // wall is added.
        list.translate(CVector(50.0f, 6.0f, 30.0f));
        SModelRenderOptions options;
        EXPECT_NE(mWall->addToDisplayList(list, options), nullptr);
        list.instanceRestore();
        CMini3D::beginScene();
        CMini3D::clear(3);
        view.renderDisplayList(list);
        CMini3D::endScene();
        const float centre[3] = {50.0f, 6.0f, 30.0f};
        STVertex p{};
        // Projects the wall's centre through the camera just used. The result is in screen units,
        // so it is scaled to frame buffer pixels before one pixel is read.
        CMini3D::rotatePoint(centre, &p);
        const SRGBPixel c = readEFBPixel(int(std::lround(p.sx * scaleX)), int(std::lround(p.sy * scaleY)));
        // The sum of the three channels, from 0 to 765.
        return c.r + c.g + c.b;
    }
    std::unique_ptr<CModelInstance> mWall = std::make_unique<CModelInstance>();
    float mAmbient[3];
    int mLighting = 0;
};

TEST_F(LiteBulbPictureTest, ALitBulbBrightensItsWallAndTheWallDarkensTheFrameAfterItGoesOff) {
    ASSERT_TRUE(mWall->setModelName("wall.smf"));
    String error;
    CStrList warnings;
    // The wall is no actor of the level, so the test has to load its model itself before it can be
    // drawn.
    ASSERT_TRUE(mWall->cache(error, warnings, false)) << static_cast<const char*>(error);
    CLiteBulb* b = bulb(
        [](CLiteBulb& l) {
            l.onRGB = 0x00FFFFFFu;
            // The bulb hangs 4 in front of the wall, well within a light of this size.
            l.lightInfo.size = CVector(40.0f, 40.0f, 40.0f);
        },
        CVector(50.0f, 6.0f, 26.0f));
    ASSERT_NE(b, nullptr) << mError;
    b->activate(false);
    // The dark reading is the baseline: the wall under whatever light there is without the bulb.
    const int dark = wallBrightness(b);
    b->activate(true);
    const int lit = wallBrightness(b);
    // The margin of 60 out of 765 keeps small rounding differences from passing as a lit wall.
    EXPECT_GT(lit, dark + 60) << "lit " << lit << " dark " << dark;
    b->activate(false);
    EXPECT_LT(wallBrightness(b), lit - 60) << "dark the frame after";
}

} // namespace
