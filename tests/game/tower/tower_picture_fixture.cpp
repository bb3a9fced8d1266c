// Tower levels drawn offscreen (see tower_picture_fixture.h).
#include "tests/game/tower/tower_picture_fixture.h"

#include "engine/ground/math/quat.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/model_instance.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>

namespace {

// Puts a written tower level into play, swaps its art for flat colours, draws it with the real
// renderer and reads pixels back. picPlay comes first, since it loads the level and fills the
// model and image slots. picRenderView or picRender then draws a frame, and picProject and
// picScreen read from that frame. The slots are global, so picPlay notes the model names it
// overwrites, and TearDown sets them again.
constexpr float kPicTowerTop = 60.0f;

// Every pixel has the same colour, so a square looks the same whichever part of the texture is
// sampled.
std::string picTexture(uint32_t rgba) {
    return makeTexFile(3, {makeTestImage(8, 8, [rgba](int, int) { return rgba; })});
}

// The name is set first because caching works from it. A failed ASSERT leaves only this helper,
// and the caller carries on.
void picCache(textureStruct& texture, const char* name) {
    texture.setName(name);
    String error;
    CStrList warnings;
    ASSERT_TRUE(CMini3D::cacheTexture(&texture, error, warnings)) << name << ": " << static_cast<const char*>(error);
}

} // namespace

// Splits off the top three bytes and drops alpha: 0x00FFFF80 gives 0, 255, 255.
SPicRGB picRGB(uint32_t rgba) {
    return {int(rgba >> 24), int((rgba >> 16) & 0xFF), int((rgba >> 8) & 0xFF)};
}

// Each channel is compared separately and the limit is exclusive: with a tolerance of 30, a red of
// 226 matches 255 but 225 does not.
bool picNear(const SRGBPixel& p, const SPicRGB& c, int tolerance) {
    return std::abs(p.r - c.r) < tolerance && std::abs(p.g - c.g) < tolerance && std::abs(p.b - c.b) < tolerance;
}

std::string picText(const SRGBPixel& p) {
    return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b);
}

void CTowerPictureFixture::SetUp() {
    // load() reads this flag when it builds a level, and only then gives the room its 200 feet on
    // each side of the origin, so it must be set before a level is loaded.
    mRoomAroundTower = true;
    CTowerPlayFixture::SetUp();
    mCamera = std::make_unique<CMini3DCameraGuard>();
    std::string error;
    ASSERT_TRUE(bringUpRendererForPictures(64, &error)) << error;
    initScratchMemory();
    mQuadVertices = std::make_unique<CTempVertexBuffer>();
    CMini3D::getAmbientLight(&mAmbient[0], &mAmbient[1], &mAmbient[2]);
    mLightEnable = CMini3D::useLighting;
    mSavedType = int(gGameTypeAssets.mLoadedType);
    mSavedGlobalsLoaded = gGlobalAssets.mLoaded;
    // A copy of the whole input object, written back in TearDown after the scripted controls have
    // stopped.
    mSavedInput = *gVelbinInput;
}

void CTowerPictureFixture::TearDown() {
    // Controls are set up only when a test first asks for them, so there may be nothing to stop.
    if (mControlsUp) {
        mControls.tearDown();
    }
    *gVelbinInput = mSavedInput;
    for (const auto& slot : mShapeSlots) {
        gGameTypeAssets.mModels[slot.first].setModelName(slot.second.c_str());
    }
    for (const auto& slot : mBaseSlots) {
        gEnvironmentAssets.mModels[slot.first].setModelName(slot.second.c_str());
    }
    mBaseSlots.clear();
    gGameTypeAssets.mImages[TowerGameTypeAsset::Image::PlatformSelectionRing] = textureStruct();
    gGlobalAssets.mImages[VelbinGlobalAsset::Image::UiCrosshair] = textureStruct();
    gEnvironmentAssets.mImages[5] = textureStruct();
    gGameTypeAssets.mLoadedType = Velbin::EGameType(mSavedType);
    gGlobalAssets.mLoaded = mSavedGlobalsLoaded;
    mList.reset();
    mView.reset();
    CTowerPlayFixture::TearDown();
    killScratchMemory();
    tearDownRendererAfterPictures(mAmbient, mLightEnable);
    mQuadVertices.reset();
    mCamera.reset();
}

void CTowerPictureFixture::picPlay(const std::vector<int>& types, const CLevelFileWriter::Pairs& towerRows) {
    // The tower stands inside the set's room, whose lights the drawn shapes ask for. The
    // platforms' own models stay out of the pictures: what is checked is drawn over the background.
    std::vector<std::pair<int, CLevelFileWriter::Pairs>> placed;
    for (size_t i = 0; i < types.size(); ++i) {
        // Heights step down from 60: platform 0 is at 60, platform 1 one spacing lower, and so on.
        // Each camera is level with its platform and 20 feet in front on -z.
        const std::string y = std::to_string(kPicTowerTop - kTowerPlatformSpacing * float(i));
        placed.push_back(
            {int(i), {{"pos", "0, " + y + ", 0"}, {"mCamPos", "0, " + y + ", -20"}, {"mPlatformDoesNotDraw", "1"}}});
    }
    // Has to run before the swaps below: they need mTower and the level's disc, and a load reloads
    // the environment's assets, which would undo the emptied bases.
    playTypes(types, towerRows, placed);
    ASSERT_NE(mTower, nullptr);
    // The early build has no row that hides a platform's base model: the bases are let go.
    for (int slot : {EnvironmentAsset::Model::Plat3, EnvironmentAsset::Model::Plat4, EnvironmentAsset::Model::Plat5}) {
        CModelInstance& base = gEnvironmentAssets.mModels[slot];
        // Only the first name seen for a slot is kept. A second picPlay in one test would
        // otherwise save the replacement as if it were the original.
        bool saved = false;
        for (const auto& s : mBaseSlots) {
            saved = saved || s.first == slot;
        }
        if (!saved) {
            mBaseSlots.emplace_back(slot, base.getModelName());
        }
        base.setModelName("");
    }
    gGameTypeAssets.mLoadedType = Velbin::eGameTypeTower;
    CTempDisc& disc = mLevel->disc();
    // For kind 0 the disc gets art/picshape0.tex and models/picshape0.smb, while the material asks
    // for picshape0.tga and the model slot below for picshape0.smf. The base name has to agree in
    // all four.
    for (int k = 0; k < 5; ++k) {
        const std::string name = "picshape" + std::to_string(k);
        disc.add("art/" + name + ".tex", picTexture(kPicShapeColour[k]));
        SModelDesc model;
        model.materials = {SMaterialDesc{"", name + ".tga", 0, 0}};
        model.parts = {quadPart(name, 0, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f)};
        disc.add("models/" + name + ".smb", writeModelFile(model));
    }
    disc.add("art/picring.tex", picTexture(kPicRingColour));
    disc.add("art/piccursor.tex", picTexture(kPicCursorColour));
    disc.add("art/pictarget.tex", picTexture(kPicTargetColour));
    // Mounted once all the files are added and before anything is cached from them.
    disc.mount();
    String error;
    CStrList warnings;
    for (int k = 0; k < 5; ++k) {
        // The slot depends on the tower's own shape set, so this needs the loaded tower. Only the
        // normal, unsquished model of each kind is replaced.
        const int slot = GetShapeModelIndex(Velbin::EShape(k), Velbin::EShapeSet(mTower->mShapeSet),
                                            Velbin::EShapeSquishType(0), Velbin::eShapeDeathNormal);
        // The result is used as an array index next, so a negative one must stop here.
        ASSERT_GE(slot, 0);
        CModelInstance& model = gGameTypeAssets.mModels[slot];
        bool saved = false;
        for (const auto& s : mShapeSlots) {
            saved = saved || s.first == slot;
        }
        if (!saved) {
            mShapeSlots.emplace_back(slot, model.getModelName());
        }
        ASSERT_TRUE(model.setModelName(("picshape" + std::to_string(k) + ".smf").c_str()));
        ASSERT_TRUE(model.cache(error, warnings, false)) << static_cast<const char*>(error);
    }
    picCache(gGameTypeAssets.mImages[TowerGameTypeAsset::Image::PlatformSelectionRing], "picring");
    gGlobalAssets.mLoaded = true;
    picCache(gGlobalAssets.mImages[VelbinGlobalAsset::Image::UiCrosshair], "piccursor");
    picCache(gEnvironmentAssets.mImages[5], "pictarget");
}

void CTowerPictureFixture::picRenderView(const CVector& pos, const CEulerAngles& orient) {
    mView = std::make_unique<CGameView>();
    mView->setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    mView->setFocalLength(18.0f, eZoomAuto);
    mView->mPos = mView->mVisPos = pos;
    mView->mOrient = orient;
    // With portal visibility off, what is drawn does not depend on which room the view stands in.
    mView->mRenderOptions.usePortalVisibility = false;
    mView->mRenderOptions.setLightingMode(ELightingMode(2)); // unlit: the ambient colour is white
    CMini3D::setAmbientLight(1.0f, 1.0f, 1.0f);
    mList = std::make_unique<CDisplayList>();
    mView->createDisplayList(*mList); // every actor of the level adds its nodes, the tower's stacks among them
    CMini3D::beginScene();
    CMini3D::clear(3);
    mView->renderDisplayList(*mList);
    CMini3D::endScene();
}

// Zero angles look along +z, towards the side the squares face. For a point at (0, 60, 0) and a
// distance of 20, the view stands at (0, 60, -20).
void CTowerPictureFixture::picRender(const CVector& at, float distance) {
    picRenderView(at - CVector(0.0f, 0.0f, distance), CEulerAngles(0.0f, 0.0f, 0.0f));
}

// Uses the camera state left by the last view drawn, so a render must come first. Points within
// one pixel of the 640 x 480 edge count as outside, and then out is left untouched.
bool CTowerPictureFixture::picProject(const CVector& p, SRGBPixel* out) {
    const float v[3] = {p.x, p.y, p.z};
    STVertex t{};
    CMini3D::rotatePoint(v, &t);
    if (t.sx < 1.0f || t.sy < 1.0f || t.sx > 639.0f || t.sy > 479.0f) {
        return false;
    }
    *out = picScreen(t.sx, t.sy);
    return true;
}

// Scales from the 640 x 480 screen to the size of the real frame buffer, then rounds to the
// nearest pixel.
SRGBPixel CTowerPictureFixture::picScreen(float x, float y) {
    return readEFBPixel(int(std::lround(x * scaleX)), int(std::lround(y * scaleY)));
}

// The background is the fog colour of the loaded level's portal set; the fog distances are fetched
// only because the call returns them too.
SPicRGB CTowerPictureFixture::picBackground() const {
    int fog[3];
    float start, end, maximum;
    gPortalSet->getFog(&fog[0], &fog[1], &fog[2], &start, &end, &maximum);
    return {fog[0], fog[1], fog[2]};
}

// Asks the stacks for the shape's current place; the rotation that comes with it is dropped.
CVector CTowerPictureFixture::picShapePos(int stack, int shape) {
    CVector pos;
    CQuat rot;
    stacks().getShapePosandOrient(stack, shape, pos, rot);
    return pos;
}

// Sets the controls up on the first call and returns the same object afterwards; the flag also
// tells TearDown to stop them.
CScriptedControls& CTowerPictureFixture::picControls() {
    if (!mControlsUp) {
        mControls.setUp(false);
        mControlsUp = true;
    }
    return mControls;
}
