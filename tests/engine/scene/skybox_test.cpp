// The sky box: its block as written by the sky writer (every kind, bad counts and records), the
// slots, the layers' animation (wrap, fade, spin, orbit), the sky angles and the lightning
// timer, the script natives, and the drawing rules seen on the frame buffer: clearing, groups
// that re-initialise, and the stars' use of the random numbers.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/scene/skybox.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "platform/gx/gx.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/kelvo_asm.h"
#include "tools/content/skybox_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

// Exercises the one global sky box from its binary block to the pixels it leaves in the frame.
// Descriptors are turned into bytes by the sky writer, loaded through LoadBinary, and the
// resulting layers are read back through their getters or by casting to their kind. The animation
// parts are also run on their own with hand-picked times, and the script natives are called both
// directly and from a small program. The drawing tests need a graphics back end, so they use a
// heavier fixture. Both fixtures empty gSkyBox afterwards, as its layers, angles and timers are
// shared by the whole program.
void CSkyBox_showLayer_proxy(void* block);
void CSkyBox_setLightning_proxy(void* block);

namespace {

struct SLoad {
    bool ok;
    int consumed; // bytes of the block read
    std::string error;
};

// The stream position is taken after the load, even a failed one, so a test can tell exactly how
// far the loader read before it gave up. The error is copied into the result because the local
// String ends with the call.
SLoad load(const std::string& bytes) {
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    String error;
    CStrList warnings;
    bool ok = gSkyBox.LoadBinary(in, error, warnings);
    return SLoad{ok, in.tell(), std::string(static_cast<const char*>(error))};
}

class SkyBoxTest : public ::testing::Test {
  protected:
    // A layer left in a slot would change what isEmpty and SetLayerType answer in the next test.
    void TearDown() override { gSkyBox.reset(); }
};

TEST_F(SkyBoxTest, AnEmptyBlockStillReadsTheMoonAndTheGroups) {
    SSkyBlockDesc d;
    // The direction is normalised on loading: (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
    d.moonDir[0] = 3.0f;
    d.moonDir[1] = 4.0f;
    d.moonDir[2] = 0.0f;
    d.moonColor[0] = 10;
    d.moonColor[1] = 20;
    d.moonColor[2] = 30;
    // The first and last of the 50 slots get different groups, which pins both ends of the table.
    d.groups[0] = 5;
    d.groups[49] = 7;
    std::string bytes = writeSkyBlock(d);
    SLoad r = load(bytes);
    EXPECT_TRUE(r.ok) << r.error;
    // With no layers the load must still read to the last byte, or whatever follows the block in a
    // stream would be read out of step.
    EXPECT_EQ(r.consumed, int(bytes.size()));
    EXPECT_TRUE(gSkyBox.isEmpty());
    EXPECT_FLOAT_EQ(gPortalSet->mMoonDir.x, 0.6f);
    EXPECT_FLOAT_EQ(gPortalSet->mMoonDir.y, 0.8f);
    EXPECT_EQ(gPortalSet->mMoonColor[2], 30);
    EXPECT_EQ(gSkyBox.mDrawGroups[0], 5);
    EXPECT_EQ(gSkyBox.mDrawGroups[49], 7);
}

TEST_F(SkyBoxTest, EveryKindLoadsAndKeepsItsFields) {
    SSkyBlockDesc d;
    // Each descriptor fills in the fields of all kinds; the checks further down look only at those
    // that the loaded kind has.
    for (int type = 1; type <= 5; ++type) {
        SSkyLayerDesc l;
        l.type = type;
        l.texture = "tex" + std::to_string(type) + ".tga";
        l.material = type == 2 ? "glow.mtl" : "";
        l.opacity = 0.1f * float(type);
        l.fogLevel = 0.5f;
        l.position[1] = 11.0f;
        l.model = "model" + std::to_string(type) + ".smb";
        l.spinStart[1] = 0.25f;
        l.spinRate[2] = 2.0f;
        l.start[0] = 3.0f;
        l.velocity[2] = -4.0f;
        l.radius = 500.0f;
        l.orbitStart[0] = 0.5f;
        l.orbitRate[1] = 0.125f;
        l.distance = 900.0f;
        l.fadeDistance = 700.0f;
        l.halfWidth = 12.0f;
        l.halfHeight = 13.0f;
        l.starCount = 256; // the most there is room for
        d.layers.push_back(l);
        d.groups[type - 1] = type;
    }
    std::string bytes = writeSkyBlock(d);
    SLoad r = load(bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.consumed, int(bytes.size()));
    // Sizes are in bytes, indexed by type, and leave out the 4-byte type word before the body.
    // Entry 0 is a filler, as types start at 1.
    int bodies[6] = {0, 492, 388, 392, 332, 508};
    for (int type = 1; type <= 5; ++type) {
        EXPECT_EQ(skyLayerBodySize(type), bodies[type]) << type;
        SkyBoxLayerInfo* layer = gSkyBox.mLayers[type - 1];
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->mType, type);
        EXPECT_TRUE(layer->mLoaded && layer->mVisible);
        EXPECT_STREQ(layer->GetCommon()->mTexture.name, ("tex" + std::to_string(type) + ".tga").c_str());
        EXPECT_FLOAT_EQ(layer->GetCommon()->mOpacity, 0.1f * float(type));
        // Only the billboard was given a material name, so the flag is false for type 2 and true
        // for the rest.
        EXPECT_EQ(layer->GetCommon()->mMaterialNameEmpty, type != 2);
    }
    auto* dome = static_cast<SkyBoxLayerDome*>(gSkyBox.mLayers[0]);
    EXPECT_EQ(dome->mPosition.mPosition.y, 11.0f);
    EXPECT_STREQ(dome->mModel.getModelName(), "model1.smb");
    // Angle triples are stored as pitch, heading, bank: index 1 of spinStart arrives as the
    // heading and index 2 of spinRate as the bank.
    EXPECT_EQ(dome->mSpin.mStart.heading, 0.25f);
    EXPECT_EQ(dome->mSpin.mRate.bank, 2.0f);
    auto* billboard = static_cast<SkyBoxLayerBillboard*>(gSkyBox.mLayers[1]);
    EXPECT_STREQ(billboard->mCommon.mMaterialName, "glow.mtl");
    // Index 0 of orbitStart is the pitch, in the same order as the spins.
    EXPECT_EQ(billboard->mWorldRotation.mStart.pitch, 0.5f);
    EXPECT_EQ(billboard->mWorldRotation.mRate.heading, 0.125f);
    EXPECT_EQ(billboard->mWorldRotation.mDistance, 900.0f);
    EXPECT_EQ(billboard->mSize.mHalfHeight, 13.0f);
    auto* cloud = static_cast<SkyBoxLayerCloud*>(gSkyBox.mLayers[2]);
    EXPECT_EQ(cloud->mTranslation.mStart.x, 3.0f);
    EXPECT_EQ(cloud->mTranslation.mVelocity.z, -4.0f);
    EXPECT_EQ(cloud->mTranslation.mRadius, 500.0f);
    EXPECT_EQ(cloud->mFade.mFadeDistance, 700.0f);
    EXPECT_EQ(cloud->mSize.mHalfWidth, 12.0f);
    EXPECT_EQ(gSkyBox.mLayers[3]->GetStars()->mCount, 256);
    auto* model = static_cast<SkyBoxLayerModel*>(gSkyBox.mLayers[4]);
    EXPECT_STREQ(model->mModel.getModelName(), "model5.smb");
    EXPECT_EQ(model->mTranslation.mRadius, 500.0f);
    // A model layer has no separate position; its translation, at the very same address, plays
    // that part.
    EXPECT_EQ(model->GetPosition(), static_cast<void*>(&model->mTranslation));
    EXPECT_EQ(gSkyBox.mDrawGroups[4], 5);
    // Getters a kind does not have answer null.
    EXPECT_EQ(dome->GetFade(), nullptr);
    // Code that walks over mixed layers therefore has to test a getter's result before using it.
    EXPECT_EQ(billboard->GetModel(), nullptr);
    EXPECT_EQ(gSkyBox.mLayers[3]->GetSpin(), nullptr);
}

TEST_F(SkyBoxTest, BadBlocksFailWithoutReadingOutOfStep) {
    SSkyLayerDesc dome;
    SSkyLayerDesc unknown;
    unknown.type = 0;
    SSkyLayerDesc stars;
    stars.type = 4;
    stars.starCount = 257;
    SSkyLayerDesc noModel;
    noModel.type = 5;
    noModel.model = "";
    struct SCase {
        const char* what;
        std::vector<SSkyLayerDesc> layers;
        // The count is kept apart from the list so that a block can claim a number of layers it
        // does not hold.
        int count;
        // Worked out from the block's layout. For type 0 that is 4 for the count, 4 + 492 for the
        // first dome's type and body, and 4 for the bad type: 504, so the third layer is never
        // reached. Too many stars are noticed after the whole 332-byte body, but a missing model
        // name already after 456 of the model's 508 bytes.
        int consumed;        // bytes read before the load gave up
        const char* warning; // on the report output, or null
        const char* error;
    } cases[] = {
        {"count above 50", {}, 51, 4, nullptr, "SkyBox::LoadBinary - Bad layer count 51 (limit 50)"},
        {"negative count", {}, -1 - 1, 4, nullptr, "SkyBox::LoadBinary - Bad layer count -2 (limit 50)"},
        {"type 0 after a dome",
         {dome, unknown, dome},
         3,
         4 + 4 + 492 + 4,
         "*** WARNING ***: SkyBox::LoadBinary - out of memory\n",
         "SkyBox::LoadBinary - layer 1 has unknown type 0"},
        {"257 stars", {stars}, 1, 4 + 4 + 332, nullptr, "SkyBox::LoadBinary - Bad star count 257 (limit 256)"},
        {"model without a name",
         {noModel},
         1,
         4 + 4 + 328 + 128,
         nullptr,
         "SkyBox::LoadBinary - a model layer names no model"},
    };
    for (const SCase& c : cases) {
        SSkyBlockDesc d;
        d.layers = c.layers;
        // Written after the layers, so the row's count goes into the block whatever the list's
        // size is.
        d.layerCount = c.count;
        // A new capture for each row keeps a warning from an earlier row out of this search.
        CReportCapture report;
        SLoad r = load(writeSkyBlock(d));
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_EQ(r.consumed, c.consumed) << c.what;
        // In the type 0 row the first dome had already loaded completely, so a failure must clear
        // finished layers too.
        EXPECT_TRUE(gSkyBox.isEmpty()) << c.what << ": nothing half-read stays";
        if (c.warning) {
            EXPECT_NE(report.text().find(c.warning), std::string::npos) << c.what;
        }
    }
    // A block cut short fails instead of reading past its end.
    SSkyBlockDesc whole;
    whole.layers = {dome};
    std::string bytes = writeSkyBlock(whole);
    // The cuts fall inside the 4-byte count, inside the dome's body (bytes 8 to 499), and one byte
    // before the end, when the layer itself has been read in full.
    for (size_t cut : {size_t(2), size_t(100), bytes.size() - 1}) {
        const SLoad r = load(bytes.substr(0, cut));
        EXPECT_FALSE(r.ok) << cut;
        EXPECT_EQ(r.error, "SkyBox::LoadBinary - Unexpected end of file") << cut;
        EXPECT_TRUE(gSkyBox.isEmpty()) << cut;
    }
}

TEST_F(SkyBoxTest, SlotsTakeOnlyKnownKindsInRange) {
    // Valid slots are 0 to 49; 50 and -1 are the nearest values outside.
    EXPECT_FALSE(gSkyBox.SetLayerType(50, 1));
    EXPECT_FALSE(gSkyBox.SetLayerType(-1, 1));
    EXPECT_TRUE(gSkyBox.isEmpty());
    ASSERT_TRUE(gSkyBox.SetLayerType(3, 3));
    SkyBoxLayerInfo* cloud = gSkyBox.mLayers[3];
    // This value serves as a marker: it survives only if the second call with the same kind leaves
    // the layer alone.
    cloud->GetTranslation()->mRadius = 42.0f;
    EXPECT_TRUE(gSkyBox.SetLayerType(3, 3));
    EXPECT_EQ(gSkyBox.mLayers[3], cloud) << "the same kind keeps its layer";
    EXPECT_EQ(cloud->GetTranslation()->mRadius, 42.0f);
    // Setting a type only makes the layer. Until a load or a caller marks it, it counts as neither
    // loaded nor visible.
    EXPECT_FALSE(cloud->mLoaded || cloud->mVisible);
    EXPECT_TRUE(gSkyBox.SetLayerType(3, 2));
    EXPECT_EQ(gSkyBox.mLayers[3]->mType, 2);
    // A refused kind is not harmless to the slot: the call returns false, but the billboard that
    // was there is gone.
    EXPECT_FALSE(gSkyBox.SetLayerType(3, 6));
    EXPECT_EQ(gSkyBox.mLayers[3], nullptr);
    EXPECT_TRUE(gSkyBox.isEmpty());
}

TEST(SkyBoxLayers, CloudsWrapToTheFarSideAtTheirStartHeight) {
    SkyBoxLayerTranslating t;
    t.mStart = CVector(0.0f, 50.0f, 0.0f);
    t.mVelocity = CVector(30.0f, 1.0f, 40.0f); // horizontal speed 50
    t.mRadius = 100.0f;
    String error;
    CStrList warnings;
    // ReInit puts the current position at the start; Process then moves it from there.
    t.ReInit(error, warnings);
    t.Process(1.0f);
    EXPECT_FLOAT_EQ(t.mCurrent.x, 30.0f);
    // After 2.5 seconds the cloud would be at x 75 and z 100, which is 125 out against a radius of
    // 100.
    t.Process(1.5f); // 125 feet out: past the radius
    // The direction is normalised with the vertical speed included, so (dx, dz) is slightly
    // shorter than 1 and s divides by its horizontal length. The cloud lands near (-60, -80),
    // opposite to where it was heading. Taking 0.00001 off keeps it just inside the radius.
    float length = std::sqrt(30.0f * 30.0f + 1.0f + 40.0f * 40.0f);
    float dx = 30.0f / length, dz = 40.0f / length;
    float s = 100.0f / std::sqrt(dx * dx + dz * dz) - 0.00001f;
    EXPECT_FLOAT_EQ(t.mCurrent.x, -dx * s);
    EXPECT_FLOAT_EQ(t.mCurrent.z, -dz * s);
    // Height goes back to the start value of 50 instead of the 52.5 it had climbed to.
    EXPECT_EQ(t.mCurrent.y, 50.0f);
    EXPECT_LT(std::sqrt(t.mCurrent.x * t.mCurrent.x + t.mCurrent.z * t.mCurrent.z), 100.0f);

    // Straight up, already outside: no horizontal speed to wrap by, so it stays where it is.
    SkyBoxLayerTranslating up;
    up.mStart = CVector(200.0f, 0.0f, 0.0f);
    up.mVelocity = CVector(0.0f, 5.0f, 0.0f);
    up.mRadius = 100.0f;
    up.ReInit(error, warnings);
    up.Process(1.0f);
    EXPECT_EQ(up.mCurrent.x, 200.0f);
    EXPECT_EQ(up.mCurrent.y, 5.0f);
}

TEST(SkyBoxLayers, CloudsFadeWithHorizontalDistance) {
    SkyBoxLayerCloud cloud;
    cloud.mFade.mFadeDistance = 100.0f;
    // The radius is far beyond the largest distance in the table, 250, so wrapping never moves the
    // cloud.
    cloud.mTranslation.mRadius = 1000.0f;
    struct SCase {
        // Opacity is 1 - distance / 100, held at 0 from there on. The row (30, 500, 40) is 50 away
        // horizontally, giving 0.5, and its height of 500 does not count.
        float x, y, z, opacity;
    } cases[] = {{0, 0, 0, 1.0f}, {30, 500, 40, 0.5f}, {100, 0, 0, 0.0f}, {0, 0, 250, 0.0f}};
    for (const SCase& c : cases) {
        cloud.mTranslation.mCurrent = CVector(c.x, c.y, c.z);
        // A step of zero time refreshes the fade from the position just written without moving the
        // cloud.
        cloud.Process(0.0f);
        EXPECT_FLOAT_EQ(cloud.mFade.GetCurrentOpacity(), c.opacity) << c.x << " " << c.z;
    }
}

TEST(SkyBoxLayers, SpinsWrapAndOrbitsGrow) {
    SkyBoxLayerSpinning spin;
    spin.mRate = CEulerAngles(3.0f, -3.0f, 1.0f);
    SkyBoxLayerWorldRotating orbit;
    orbit.mRate = CEulerAngles(0.0f, 3.0f, 0.0f);
    orbit.mDistance = 10.0f;
    // Ten half-second steps at 3 radians a second add up to 15 radians, more than two full turns,
    // so the spin has to wrap more than once.
    for (int i = 0; i < 10; ++i) {
        spin.Process(0.5f);
        orbit.Process(0.5f);
        EXPECT_LE(std::fabs(spin.mCurrent.pitch), kPi);
        EXPECT_LE(std::fabs(spin.mCurrent.heading), kPi);
    }
    // Unlike a spin, an orbit's angle is not wrapped, so the full 15 is still there.
    EXPECT_FLOAT_EQ(orbit.mCurrent.heading, 15.0f);
    // The forward axis of heading 15 at distance 10.
    EXPECT_NEAR(orbit.mPosition.x, 10.0f * std::sin(15.0f), 1e-4f);
    EXPECT_NEAR(orbit.mPosition.z, 10.0f * std::cos(15.0f), 1e-4f);
}

TEST_F(SkyBoxTest, TheSkyTurnsGracefullyAndLightningRunsOut) {
    // Arguments run pitch, bank, heading, and the last one says whether to jump there at once.
    // With false, a step of 0.1 seconds gets only 0.02 of the way to a heading of 1.
    gSkyBox.setAngles(0.0f, 0.0f, 1.0f, false);
    gSkyBox.process(0.1f);
    EXPECT_FLOAT_EQ(gSkyBox.mCurrentAngles.heading, 0.02f);
    gSkyBox.setAngles(0.5f, 0.25f, -1.0f, true);
    EXPECT_EQ(gSkyBox.mCurrentAngles.pitch, 0.5f);
    EXPECT_EQ(gSkyBox.mCurrentAngles.bank, 0.25f);

    gSkyBox.setLightning(0.1f, 0.2f, 0.3f);
    // The timer starts at the sum of the three phases, 0.1 + 0.2 + 0.3.
    EXPECT_FLOAT_EQ(gSkyBox.mLightningTimer, 0.6f);
    // Seven steps make 0.7 seconds, past the 0.6 whatever the rounding, so the exact 0 below shows
    // that the timer stops there and does not go negative.
    for (int i = 0; i < 7; ++i) {
        gSkyBox.process(0.1f);
    }
    EXPECT_EQ(gSkyBox.mLightningTimer, 0.0f);
}

TEST_F(SkyBoxTest, NativesCheckTheirObjectAndLayer) {
    // An argument block in static memory: its words hold 32-bit addresses.
    alignas(4) static uint8_t block[64];
    // Only slot 3 is filled, so index 4 is in range but has no layer and must be refused like 60
    // and -1.
    ASSERT_TRUE(gSkyBox.SetLayerType(3, 1));
    struct SCase {
        CSkyBox* self;
        int layer;
        const char* message; // null: no exception
    } cases[] = {
        {&gSkyBox, 60, "CSkyBox::showLayer called with invalid layer index."},
        {&gSkyBox, -1, "CSkyBox::showLayer called with invalid layer index."},
        {&gSkyBox, 4, "CSkyBox::showLayer called with invalid layer index."}, // empty slot
        {nullptr, 3, "CSkyBox::showLayer - called on NULL object"},
        {&gSkyBox, 3, nullptr},
    };
    for (const SCase& c : cases) {
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        KelvoVirtualMachine::nativeFunctionExceptionMessage.empty();
        // Hidden before each call, so that a visible layer afterwards can only be the native's
        // work.
        gSkyBox.mLayers[3]->mVisible = false;
        // The block holds the object at 0, the layer index at 4 and the flag at 8.
        kelvoSetPointer(block, 0, c.self);
        kelvoSetInt(block, 4, c.layer);
        kelvoSetBool(block, 8, true);
        CSkyBox_showLayer_proxy(block);
        if (c.message) {
            EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, -10) << c.layer;
            EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage), c.message);
            EXPECT_FALSE(gSkyBox.mLayers[3]->mVisible);
        } else {
            EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
            EXPECT_TRUE(gSkyBox.mLayers[3]->mVisible);
        }
    }
    kelvoSetPointer(block, 0, &gSkyBox);
    kelvoSetFloat(block, 4, 0.5f);
    kelvoSetFloat(block, 8, 1.0f);
    kelvoSetFloat(block, 12, 0.25f);
    CSkyBox_setLightning_proxy(block);
    // 0.5 + 1.0 + 0.25 = 1.75.
    EXPECT_FLOAT_EQ(gSkyBox.mLightningTimer, 1.75f);
    // Later tests share this code, so it is left at zero.
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
}

// A level's script reaches the one sky box through its global: the reference it reads must be the
// sky box's address, so that the natives act on it rather than refuse a stray word.
TEST_F(SkyBoxTest, AScriptReachesTheSkyBoxThroughItsGlobal) {
    // The script lays out its arguments from offset 16 in the order the natives read them: the
    // object first, then the values in 4-byte steps. It shows layer 2 and then starts a lightning
    // of 0.5, 1 and 0.25 seconds.
    static const char* const kProgram = R"K(
    .extern D sky "@CSkyBox gSkyBox"
    .extern N show "void CSkyBox::showLayer{@CSkyBox}(int,bool)"
    .extern N flash "void CSkyBox::setLightning{@CSkyBox}(float,float,float)"
    .func main "void main()"
        mov [16], @sky
        mov [20], #2
        mov [24], one
        call #show, zero, #16
        mov [16], @sky
        mov [20], #f:0.5
        mov [24], #f:1.0
        mov [28], #f:0.25
        call #flash, zero, #16
        ret
)K";
    // The machine and the sky box class are set up before the source is loaded, because its
    // .extern lines name the sky box global and two of its natives.
    KelvoVirtualMachine::init();
    CSkyBox::initClass();
    ASSERT_TRUE(gSkyBox.SetLayerType(2, 1));
    // The layer starts hidden, so its visibility at the end proves that the script's call reached
    // this object.
    gSkyBox.mLayers[2]->mVisible = false;
    std::string err;
    KelvoProgram* program = kelvoLoadSource("sky", nullptr, kProgram, err);
    ASSERT_NE(program, nullptr) << err;
    String error;
    const int slot = KelvoVirtualMachine::createThread("void main()", 0, program, error);
    ASSERT_GE(slot, 0) << error;
    // Runs the thread to its end within this call, so the results can be checked on the next line.
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoFinished) << error;
    EXPECT_TRUE(gSkyBox.mLayers[2]->mVisible);
    EXPECT_FLOAT_EQ(gSkyBox.mLightningTimer, 1.75f);
    KelvoVirtualMachine::kill();
}

// ---- Drawing --------------------------------------------------------------------------------

class SkyBoxPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The back end is brought to a known state, and one loaded by an earlier test is dropped,
        // before acceleration is switched on again.
        resetBackEndUnderVirtualTime();
        unloadDLL();
        CMini3D::idleCheckOnToggle = 0;
        String error;
        ASSERT_TRUE(CMini3D::setAcceleration(error)) << static_cast<const char*>(error);
        initTexture(8);
        CMini3D::blendFlag = 0;
        // The flash fills the screen with the white texture.
        mDisc.add("art/white.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
        // The white texture has to be on the mounted disc before the 2D textures are cached, or
        // the flash would have nothing to draw with.
        mDisc.mount();
        CMini3D::cache2DTextures();
        // The clear's quad is textured: stage 0 must not keep a texture of an earlier test.
        CMini3D::removeTextureFromCache(nullptr);
        CMini3D::selectWhiteTexture(ETextureStage(0));
        // The fog colour (200, 40, 10) is 0xC8280A, the pixel value that the clearing test looks
        // for.
        CMini3D::setFog(200, 40, 10, 0.0f, 100.0f, 1.0f);
    }
    void TearDown() override {
        // The sky goes first, while the texture system its layers depend on is still running.
        gSkyBox.reset();
        killTexture();
        CMini3D::restoreVideoMode();
        CMini3D::idleCheckOnToggle = 1;
    }
    // Fills the frame, draws the sky's group, and returns the frame's middle pixel; `before`
    // gets the pixel as the fill left it.
    uint32_t drawAndLook(int group, uint32_t* before = nullptr) {
        CMini3D::beginScene();
        // The fill is green, so a frame cleared to the fog colour cannot be mistaken for an
        // untouched one.
        CMini3D::setARGB(0xFF00FF00u);
        CMini3D::clear(0x13);
        if (before) {
            *before = middlePixel();
        }
        gSkyBox.draw(group);
        uint32_t after = middlePixel();
        CMini3D::endScene();
        return after;
    }
    static uint32_t middlePixel() {
        uint8_t rgb[3];
        // Reads a single pixel from the middle of the frame buffer and packs it as 0xRRGGBB,
        // without alpha.
        GXHostReadEFB(rgb, GXHostEFBWidth() / 2, GXHostEFBHeight() / 2, 1, 1);
        return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    void loadSky(const SSkyBlockDesc& d) {
        std::string bytes = writeSkyBlock(d);
        CInStreamMemory block(bytes.data(), int(bytes.size()));
        String error;
        CStrList warnings;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(gSkyBox.LoadBinary(block, error, warnings)) << static_cast<const char*>(error);
    }
    CTempDisc mDisc;
};

TEST_F(SkyBoxPictureTest, AnOpaqueFirstLayerCoversTheFrameOtherwiseTheFogColourClearsIt) {
    SSkyBlockDesc d;
    d.layers.resize(1); // a dome of opacity 1; its model is not loaded, so it draws nothing
    loadSky(d);
    uint32_t before = 0;
    EXPECT_EQ(drawAndLook(0, &before), before) << "nothing cleared under an opaque dome";
    // Guards the check above: if the fill already had the fog colour, an unchanged pixel would
    // prove nothing.
    EXPECT_NE(before, 0xC8280Au);
    gSkyBox.showLayer(0, false);
    EXPECT_EQ(drawAndLook(0), 0xC8280Au) << "hidden: cleared to the fog colour";
    gSkyBox.mLayers[0]->mVisible = true;
    gSkyBox.mLayers[0]->GetCommon()->mOpacity = 0.5f;
    EXPECT_EQ(drawAndLook(0), 0xC8280Au) << "not opaque: cleared";

    // Slot 0 empty: never cleared, whatever else there is.
    SSkyBlockDesc later;
    later.layerCount = 2;
    later.layers.resize(2);
    loadSky(later);
    // Type 0 is no known kind, so the call empties the slot and leaves layer 1 as the only one.
    gSkyBox.SetLayerType(0, 0);
    // Even a fully transparent remaining layer does not bring the clearing back; only slot 0 is
    // asked.
    gSkyBox.mLayers[1]->GetCommon()->mOpacity = 0.0f;
    EXPECT_EQ(drawAndLook(0, &before), before);
}

TEST_F(SkyBoxPictureTest, AGroupSwitchReinitialisesOnceAndStarsUseThreeDrawsEach) {
    SSkyBlockDesc d;
    SSkyLayerDesc stars;
    stars.type = 4;
    stars.starCount = 2;
    SSkyLayerDesc none = stars;
    none.starCount = 0;
    SSkyLayerDesc cloud;
    cloud.type = 3;
    cloud.spinStart[1] = 0.5f;
    cloud.spinRate[1] = 1.0f;
    cloud.radius = 1000.0f;
    d.layers = {none, stars, cloud};
    // The empty field is drawn (and draws nothing: it would select the uncached white
    // texture); the others belong to a group never drawn, yet every switch re-initialises them.
    d.groups[0] = 2;
    // No draw below asks for group 9, so any change in these two layers comes from a group switch
    // and not from being drawn.
    d.groups[1] = d.groups[2] = 9;
    loadSky(d);
    // Repeats the engine's random step n times from a given seed. Comparing the result with
    // gRandomNumber tells how many numbers were used in between.
    auto draws = [](unsigned seed, int n) {
        for (int i = 0; i < n; ++i) {
            seed = (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
        }
        return seed;
    };
    gRandomNumber = 1234;
    // The first draw of group 2 counts as a switch, so all layers are re-initialised and the star
    // field picks its stars: 2 * 3 = 6 numbers.
    drawAndLook(2);
    EXPECT_EQ(gRandomNumber, draws(1234, 6)) << "two stars, three draws each; none for the empty field";
    auto* spin = gSkyBox.mLayers[2]->GetSpin();
    gSkyBox.process(0.25f);
    // The heading started at 0.5 and turned at 1 a second for 0.25 seconds.
    EXPECT_FLOAT_EQ(spin->mCurrent.heading, 0.75f);
    drawAndLook(2);
    EXPECT_FLOAT_EQ(spin->mCurrent.heading, 0.75f) << "the same group: no re-initialisation";
    EXPECT_EQ(gRandomNumber, draws(1234, 6));
    // Hidden on purpose, to see the next switch show it again.
    gSkyBox.showLayer(1, false);
    // No layer belongs to group 3, yet asking for it is enough to re-initialise them all.
    drawAndLook(3);
    EXPECT_FLOAT_EQ(spin->mCurrent.heading, 0.5f) << "a new group restarts every layer";
    EXPECT_TRUE(gSkyBox.mLayers[1]->mVisible) << "and shows the hidden ones";
    // The second switch used six more numbers, the same as the first.
    EXPECT_EQ(gRandomNumber, draws(1234, 12));
}

TEST_F(SkyBoxPictureTest, LightningRampsAndFlashes) {
    // The phases are a rise of 0.1, a hold of 0.2 and a fall of 0.3 seconds, while the timer
    // counts down from 0.6.
    gSkyBox.setLightning(0.1f, 0.2f, 0.3f);
    struct SCase {
        float timer, ramp;
    } cases[] = {{0.55f, 0.5f}, {0.4f, 1.0f}, {0.15f, 0.5f}};
    for (const SCase& c : cases) {
        gSkyBox.mLightningTimer = c.timer;
        // Seeded for each row so that the one random number used by the draw is known.
        gRandomNumber = 99;
        drawAndLook(0);
        unsigned next = (99u * 1103515245u + 12345u) & 0x7FFFFFFFu;
        // The ramp is scaled by a random factor, the next 31-bit number divided by 2^31, so the
        // flicker stays at or above 0 and never exceeds the ramp.
        EXPECT_FLOAT_EQ(gSkyBox.mLightningIntensity, c.ramp * float(next) / 2147483648.0f) << c.timer;
    }
    EXPECT_EQ(CMini3D::blendFlag, 0) << "the flash leaves blending as it found it";
    gSkyBox.mLightningTimer = 0.0f;
    // With the timer run out, the draw itself sets the intensity left by the last row back to 0.
    drawAndLook(0);
    EXPECT_EQ(gSkyBox.mLightningIntensity, 0.0f);
}

} // namespace
