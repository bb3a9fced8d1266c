// The environment actors' test world (see envactor_fixture.h).
#include "tests/engine/environment/envactor_fixture.h"

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/environment/curtain.h"
#include "engine/environment/glass.h"
#include "engine/environment/grass.h"
#include "engine/environment/lite_bulb.h"
#include "engine/environment/sign.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/model_cache.h"
#include "engine/render/texture.h"
#include "engine/scene/dynamic_light.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/services/fonts/engine_fonts.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/temp_disc.h"
#include "tools/content/font_writer.h"
#include "tools/content/level_set_writer.h"
#include "tools/content/material_writer.h"
#include "tools/content/model_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>

namespace {

// The game object's frame time, reached through the derived class's view of its base.
class CFrameTimeAccess : public CGame {
  public:
    // Naming the member through the derived class satisfies the access check, yet the pointer it
    // yields is a plain float CGame::*, so it applies to gGame itself. The reference serves both
    // to save the value and to overwrite it.
    static float& frameTime() { return gGame->*(&CFrameTimeAccess::mGameFrameTime); }
};

std::string plainTexture(uint32_t rgba) {
    return makeTexFile(3, {makeTestImage(8, 8, [rgba](int, int) { return rgba; })});
}

// A ramp rising along +x from height 1 at x 60 to 1 + 20·slope at x 80, over z0..z1, facing up.
void addRamp(SSetRoom& room, float slope, float z0, float z1) {
    // The 20 is kRampX1 - kRampX0 and has to change with them. The two triangles share the
    // diagonal from (60, y0, z0) to (80, y1, z1), and their corner order makes both normals point
    // up; swapping two corners would turn a triangle face down.
    const float y0 = 1.0f, y1 = 1.0f + 20.0f * slope;
    SSetTriangle a, b;
    a.a = CVector(kRampX0, y0, z0);
    a.b = CVector(kRampX0, y0, z1);
    a.c = CVector(kRampX1, y1, z1);
    b.a = CVector(kRampX0, y0, z0);
    b.b = CVector(kRampX1, y1, z1);
    b.c = CVector(kRampX1, y1, z0);
    a.features = b.features = 63;
    room.triangles.push_back(a);
    room.triangles.push_back(b);
}

// The slope whose ground normal has the given y: 1/√(1 + s²) = y.
float slopeFor(float normalY) {
    // Needs a y above 0 and at most 1. For 0.9 it gives √(1/0.81 - 1) ≈ 0.4843, for 0.89 about
    // 0.5123, so a smaller y means a steeper ramp.
    return std::sqrt(1.0f / (normalY * normalY) - 1.0f);
}

// Widths differ so that a text's length tells its letters apart, and C is half as high as the
// rest. The last glyph ends at x 58, which has to stay inside the 64 pixel wide page that SetUp
// writes.
STestFont matrixFont() {
    STestFont font;
    font.maxGlyphWidth = 20;
    font.maxGlyphHeight = 20;
    auto glyph = [](const char* code, int x, int width, int height) {
        STestGlyph g;
        g.code = code;
        g.x = x;
        g.width = width;
        g.height = height;
        return g;
    };
    font.glyphs = {glyph(" ", 0, 5, 20), glyph("A", 8, 10, 20), glyph("B", 24, 20, 20), glyph("C", 48, 10, 10)};
    return font;
}

} // namespace

void EnvActorTest::setFrameTime(float seconds) {
    CFrameTimeAccess::frameTime() = seconds;
}

// The globals are saved before anything that can fail, because googletest runs TearDown even after
// a failed ASSERT here and TearDown writes the saved values back.
void EnvActorTest::SetUp() {
    mSavedFrameTime = CFrameTimeAccess::frameTime();
    mSavedMatrixFont = gMatrixFont;
    mSavedSeed = gRandomNumber;
    if (mPictures) {
        std::string error;
        ASSERT_TRUE(bringUpRendererForPictures(32, &error)) << error;
    } else {
        initTexture(32);
    }
    initScratchMemory();
    mDisc = std::make_unique<CTempDisc>();

    SLevelSetDesc level = generatedLevel(1, 1, 100.0f, 0, 1);
    // Taking 0.00003 off the slope raises the normal's y by about 0.00001, so rounding can't drop
    // this ramp below 0.9. The other ramp needs no such margin.
    addRamp(level.rooms[0], slopeFor(0.9f) - 0.00003f, kEdgeRampZ - 10.0f, kEdgeRampZ + 10.0f);
    addRamp(level.rooms[0], slopeFor(0.89f), kSteepRampZ - 10.0f, kSteepRampZ + 10.0f);
    mDisc->add("sets/envroom.bst", writeLevelSet(level));

    mDisc->add("art/REDSPARK.tex", plainTexture(0xFF0000FFu));
    mDisc->add("art/reflect.tex", plainTexture(0x000000FFu));
    mDisc->add("art/lights/default_omni_falloff.tex", plainTexture(0xFFFFFFFFu));
    mDisc->add("art/lights/default_spot.tex", plainTexture(0xFFFFFFFFu));
    for (const char* gobo : {"gobo0", "gobo1", "gobo2"}) {
        mDisc->add(std::string("art/") + gobo + ".tex", plainTexture(0xFFFFFFFFu));
    }
    mDisc->add("art/white.tex", plainTexture(0xFFFFFFFFu));

    SModelDesc bulb;
    bulb.materials = {SMaterialDesc{"", "white.tga", 0, 0}};
    bulb.parts = {quadPart("light_on", 0, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f),
                  quadPart("light_off", 0, -0.5f, -0.5f, 0.5f, 0.5f, 0.1f)};
    mDisc->add("models/bulb.smb", writeModelFile(bulb));
    // Copying the bulb keeps its one material, so each further model replaces just the parts list.
    SModelDesc plain = bulb;
    plain.parts = {quadPart("shade", 0, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f)};
    mDisc->add("models/shade.smb", writeModelFile(plain));
    SModelDesc blade = bulb;
    blade.parts = {quadPart("blade", 0, -0.2f, 0.0f, 0.2f, 1.0f, 0.0f)};
    mDisc->add("models/foliage/grass_dead_short.smb", writeModelFile(blade));
    SModelDesc wall = bulb;
    wall.parts = {quadPart("wall", 0, -4.0f, -4.0f, 4.0f, 4.0f, 0.0f)};
    mDisc->add("models/wall.smb", writeModelFile(wall));

    mDisc->add("materials/bowl_chrome1.mtb", makeMtbFile(SMaterialAsset()));
    // The font file and its page texture are made from the same description, which keeps the glyph
    // rectangles and the painted page in step.
    const STestFont font = matrixFont();
    mDisc->add("data/matrix.fnt", makeFntFile(3, font));
    mDisc->add("art/matrix.tex", makeFontPageTex(font, 0, 64, 32));
    // Mounting follows the adds, and the loads below read from the mounted disc. A test that adds
    // a file later mounts again.
    mDisc->mount();
    CMini3D::resetTextureCache();

    String message;
    CStrList messages;
    ASSERT_TRUE(gPortalSet->load("envroom", message, messages)) << static_cast<const char*>(message);
    CModelCache::init();
    mFont = std::make_unique<CBitFont>();
    ASSERT_TRUE(mFont->loadFnt("matrix.fnt", message, messages)) << static_cast<const char*>(message);
    mFont->cache();
    // The global borrows the font that mFont owns, so it has to be pointed elsewhere before mFont
    // is released.
    gMatrixFont = mFont.get();

    // Starting from an empty registry, base classes are registered ahead of the classes derived
    // from them. make() creates by name from this registry, so an actor class new to these tests
    // needs its own line here.
    gActorClassRegistry.clear();
    CEntity::initClass(&gActorClassRegistry);
    CActorBase::initClass(&gActorClassRegistry);
    CActor::initClass(&gActorClassRegistry);
    CCharacterBase::initClass(&gActorClassRegistry);
    CCharacter::initClass(&gActorClassRegistry);
    CGlass::initClass(&gActorClassRegistry);
    CLiteBulb::initClass(&gActorClassRegistry);
    CCurtain::initClass(&gActorClassRegistry);
    CGrass::initClass(&gActorClassRegistry);
    CSign::initClass(&gActorClassRegistry);
    gGameBase = gGame;
    gDynamicLightQueue->mCount = 0;
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    setFrameTime(1.0f / 30.0f);
    // A fixed seed makes every test's random draws repeatable, whatever ran before it.
    gRandomNumber = 12345;
}

void EnvActorTest::TearDown() {
    // The list's head is asked for afresh each time, since the actor just handled is gone. Actors
    // go first because they still refer to the font, geoms, models and textures released below.
    while (CActor* a = gGameBase->getFirstActor()) {
        deleteActor(a);
    }
    gGameBase->buildSetActorList();
    kelvoTakeBackRegions(-1); // the actors handed to natives are gone
    gDynamicLightQueue->mCount = 0;
    gMatrixFont = mSavedMatrixFont;
    mFont.reset();
    resetPhysicsManager();
    CModelCache::kill();
    CMaterialCache::removeUnused(false);
    gPortalSet->unload();
    killScratchMemory();
    killTexture();
    // Mirrors the choice made in SetUp: a full renderer gives back its video mode, while a bare
    // texture table just has its cache reset.
    if (mPictures) {
        CMini3D::restoreVideoMode();
        CMini3D::idleCheckOnToggle = 1;
    } else {
        APIDLLresetTextureCache();
    }
    mDisc.reset();
    setFrameTime(mSavedFrameTime);
    gRandomNumber = mSavedSeed;
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
}

// The actor is named, listed and placed before prepare runs, and prepare runs before set-up, so
// set-up sees the fields a test has chosen. An actor whose set-up fails stays listed, and TearDown
// deletes it. An unknown class fails the test and leaves mError as it was.
CActor* EnvActorTest::make(const char* className, const CVector& at, const std::function<void(CActor&)>& prepare,
                           float heading) {
    String error;
    auto* a = static_cast<CActor*>(gActorClassRegistry.createByClassName(className, error));
    EXPECT_NE(a, nullptr) << className << ": " << static_cast<const char*>(error);
    if (!a) {
        return nullptr;
    }
    gGameBase->giveActorUniqueName(a);
    gGameBase->addActorToList(a);
    CMatrix turned;
    turned.genMatrix(CEulerAngles(0.0f, heading, 0.0f));
    a->setPos(&at, &turned);
    if (prepare) {
        prepare(*a);
    }
    CStrList warnings;
    if (!a->setupGracefully(error, warnings)) {
        mError = static_cast<const char*>(error);
        return nullptr;
    }
    return a;
}

// The character is built directly, without the registry or a set-up call. Rebuilding the set's
// actor list afterwards puts it where actors that look for characters can find it; the game's list
// then holds it until TearDown.
CTestCharacter* EnvActorTest::addCharacter(const CVector& feet) {
    auto* c = new CTestCharacter;
    gGameBase->giveActorUniqueName(c);
    gGameBase->addActorToList(c);
    c->setPos(&feet, &kMatrixIdentity);
    gGameBase->buildSetActorList();
    return c;
}
