// Offscreen pictures of the 3D menus (see menu_picture_scene.h).
#include "tests/game/screens/menu_picture_scene.h"

#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/ui/language_str_map.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/model_writer.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"

#include <cmath>

namespace {

constexpr int kMenuPicStrings = 270; // past the menus' highest string id

// The callback ignores its coordinates, so every texel has the same value and a sampled pixel does
// not depend on where the texture was read.
std::string menuPicTexture(uint32_t rgba, int width = 8, int height = 8) {
    return makeTexFile(3, {makeTestImage(width, height, [rgba](int, int) { return rgba; })});
}

// "ui\Sign" is "art/ui/Sign.tex" on the disc.
std::string menuPicArtPath(const std::string& name) {
    std::string path = "art/" + name + ".tex";
    for (char& c : path) {
        c = c == '\\' ? '/' : c;
    }
    return path;
}

// The square is centred on the model's origin: a size of 2 gives h = 1, so it runs from -1 to 1 in
// x and y. The back part swaps the x signs, which reverses its winding.
std::string menuPicModel(const std::string& texture, float size) {
    SModelDesc model;
    model.materials = {SMaterialDesc{"", texture + ".tga", 0, 0}};
    const float h = size / 2.0f;
    // Both windings: the menus turn their models every way.
    model.parts = {quadPart("front", 0, -h, -h, h, h, 0.0f), quadPart("back", 0, h, -h, -h, h, 0.0f)};
    return writeModelFile(model);
}

} // namespace

bool CMenuPictureScene::setUp(std::string* error) {
    mCamera = std::make_unique<CMini3DCameraGuard>();
    if (!bringUpRendererForPictures(96, error)) {
        return false;
    }
    // From here on the destructor has something to undo. After a failed bring-up the flag stays
    // false and the destructor skips the whole restore.
    mUp = true;
    initScratchMemory();
    mVertices = std::make_unique<CTempVertexBuffer>();
    CMini3D::getAmbientLight(&mAmbient[0], &mAmbient[1], &mAmbient[2]);
    mLightEnable = CMini3D::useLighting;
    // Taken before load() replaces them, so the destructor has the old values even when load()
    // fails early or is never called.
    mSavedRoman = gRomanFont;
    mSavedGlobalsLoaded = gGlobalAssets.mLoaded;
    mSavedMenuLoaded = gMainMenuAssets.mLoaded;
    mDisc = std::make_unique<CTempDisc>();
    addUiTestFont(*mDisc, "uitest");
    STestStringMap english;
    // Ids 0 to 269 become STR_0 to STR_269, all with the same text, so any menu string looks alike
    // in a picture.
    for (int i = 0; i < kMenuPicStrings; ++i) {
        english.strings.push_back({"STR_" + std::to_string(i), "ww"});
    }
    mDisc->add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
    return true;
}

CMenuPictureScene::~CMenuPictureScene() {
    if (!mUp) {
        return;
    }
    // The string map was given mFont in load(), so it goes before the font does.
    Velbin::Text.kill();
    for (const auto& [slot, name] : mMenuModels) {
        gMainMenuAssets.mModels[slot].setModelName(name.c_str());
    }
    for (const auto& [slot, name] : mGlobalModels) {
        gGlobalAssets.mModels[slot].setModelName(name.c_str());
    }
    for (const auto& [slot, saved] : mSavedImages) {
        gGlobalAssets.mImages[slot] = saved;
    }
    gGlobalAssets.mLoaded = mSavedGlobalsLoaded;
    gMainMenuAssets.mLoaded = mSavedMenuLoaded;
    // The global pointer must leave mFont before the font is killed, as mFont is a member and dies
    // with this object.
    gRomanFont = mSavedRoman;
    mFont.kill();
    killScratchMemory();
    tearDownRendererAfterPictures(mAmbient, mLightEnable);
    mVertices.reset();
    mCamera.reset();
}

void CMenuPictureScene::image(int globalImage, uint32_t rgba) {
    // load() asks GetFileName for the same slot, so the path written here and the name cached
    // there agree.
    mDisc->add(menuPicArtPath(VelbinGlobalAsset::Image::GetFileName(VelbinGlobalAsset::Image::EName(globalImage))),
               menuPicTexture(rgba));
    mImages.push_back(globalImage);
}

// Nothing is recorded for load(), so this texture is neither cached nor restored by the scene.
void CMenuPictureScene::texture(const std::string& name, uint32_t rgba, int width, int height) {
    mDisc->add(menuPicArtPath(name), menuPicTexture(rgba, width, height));
}

// Slot 5 with the prefix "picmenu" writes art/picmenu5.tex and models/picmenu5.smb, and load()
// then names the model picmenu5.smf. The separate prefixes keep a menu slot and a global slot of
// the same number from sharing files.
void CMenuPictureScene::model(std::vector<std::pair<int, std::string>>& list, int slot, uint32_t rgba, float size,
                              const char* prefix) {
    const std::string name = std::string(prefix) + std::to_string(slot);
    mDisc->add("art/" + name + ".tex", menuPicTexture(rgba));
    mDisc->add("models/" + name + ".smb", menuPicModel(name, size));
    // The name half is only a place for load() to store what the slot was called before.
    list.emplace_back(slot, std::string());
}

void CMenuPictureScene::menuModel(int slot, uint32_t rgba, float size) {
    model(mMenuModels, slot, rgba, size, "picmenu");
}

void CMenuPictureScene::globalModel(int slot, uint32_t rgba, float size) {
    model(mGlobalModels, slot, rgba, size, "picglobal");
}

bool CMenuPictureScene::load(std::string* error) {
    mDisc->mount();
    if (!mFont.loadFnt("uitest.fnt")) {
        *error = "the test font";
        return false;
    }
    mFont.cache();
    gRomanFont = &mFont;
    if (!Velbin::Text.init()) {
        *error = "the string map";
        return false;
    }
    Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &mFont);
    String message;
    CStrList warnings;
    // Both sets count as loaded from here, though only the slots listed by this scene are filled
    // below.
    gGlobalAssets.mLoaded = true;
    gMainMenuAssets.mLoaded = true;
    for (int slot : mImages) {
        // Saved before the slot is touched, so a failed cacheTexture still leaves the destructor a
        // copy to put back. List each slot once: a second entry would save the scene's own
        // texture.
        mSavedImages.emplace_back(slot, gGlobalAssets.mImages[slot]);
        textureStruct& t = gGlobalAssets.mImages[slot];
        t = textureStruct();
        t.setName(VelbinGlobalAsset::Image::GetFileName(VelbinGlobalAsset::Image::EName(slot)));
        if (!CMini3D::cacheTexture(&t, message, warnings)) {
            *error = static_cast<const char*>(message);
            return false;
        }
    }
    auto cacheModels = [&](std::vector<std::pair<int, std::string>>& list, CModelInstance* models, const char* prefix) {
        // The entry is bound by reference, so the old name lands in the member list that the
        // destructor reads.
        for (auto& [slot, saved] : list) {
            saved = models[slot].getModelName();
            const std::string name = std::string(prefix) + std::to_string(slot) + ".smf";
            if (!models[slot].setModelName(name.c_str()) || !models[slot].cache(message, warnings, false)) {
                *error = name + ": " + static_cast<const char*>(message);
                return false;
            }
        }
        return true;
    };
    // The && stops at the first list that fails, so the error keeps the first failure.
    return cacheModels(mMenuModels, gMainMenuAssets.mModels, "picmenu") &&
           cacheModels(mGlobalModels, gGlobalAssets.mModels, "picglobal");
}

void CMenuPictureScene::beginFrame() {
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    CMini3D::beginScene();
    CMini3D::clear(3);
    CMini3D::setLightEnable(0);
    CMini3D::setAmbientLight(1.0f, 1.0f, 1.0f);
}

void CMenuPictureScene::endFrame() {
    CMini3D::endScene();
}

SRGBPixel CMenuPictureScene::pixel(float x, float y) {
    return readEFBPixel(int(std::lround(x * scaleX)), int(std::lround(y * scaleY)));
}

bool CMenuPictureScene::project(const CVector& p, float& x, float& y) {
    CMini3D::setOrigin(kZeroVector);
    const float v[3] = {p.x, p.y, p.z};
    STVertex t{};
    CMini3D::rotatePoint(v, &t);
    // A point needs a zero code and must lie within 1 to 639 across and 1 to 479 down, so one at x
    // = 0.5 is refused. On false, x and y keep their old values.
    if (t.code != 0 || t.sx < 1.0f || t.sy < 1.0f || t.sx > 639.0f || t.sy > 479.0f) {
        return false;
    }
    x = t.sx;
    y = t.sy;
    return true;
}
