// Offscreen pictures of the 3D menus through the real back end: the renderer brought up for
// pictures over a scratch disc, the UI test font as the roman font and the font of every string
// of an English map whose string i reads "ww", and plain one-colour textures and flat models
// put into the global and main-menu asset slots the menus draw. Models are squares facing
// both ways in their own z = 0 plane. Everything it replaces is put back when it goes.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/render/font.h"
#include "game/core/asset_names.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/temp_disc.h"
#include "tests/support/temp_vertex_buffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct textureStruct;

class CMenuPictureScene {
  public:
    // False with the reason when the renderer cannot come up.
    bool setUp(std::string* error);
    ~CMenuPictureScene();

    // Written onto the disc now, cached by load(): a global image, a main-menu model, a global
    // model (a square `size` feet across), all of one colour (RGBA).
    void image(int globalImage, uint32_t rgba);
    void menuModel(int slot, uint32_t rgba, float size);
    void globalModel(int slot, uint32_t rgba, float size);
    // A texture of its own name for a screen to cache (e.g. the menu's title picture).
    void texture(const std::string& name, uint32_t rgba, int width, int height);
    // Mounts the disc and caches what was written; false with the first failure.
    bool load(std::string* error);

    // A frame: cleared to black, drawn by `draw`, lighting off so colours show as they are.
    template <class F> void frame(F draw) {
        beginFrame();
        draw();
        endFrame();
    }
    // The pixel at a point of the 640 x 480 screen.
    static SRGBPixel pixel(float x, float y);
    // Where a world point lands in the current view; false off the screen.
    static bool project(const CVector& p, float& x, float& y);

    CBitFont mFont;

  private:
    void beginFrame();
    void endFrame();
    void model(std::vector<std::pair<int, std::string>>& list, int slot, uint32_t rgba, float size, const char* prefix);

    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
    std::unique_ptr<CMini3DCameraGuard> mCamera;
    std::unique_ptr<CTempVertexBuffer> mVertices;
    bool mUp = false;
    float mAmbient[3] = {};
    int mLightEnable = 0;
    CBitFont* mSavedRoman = nullptr;
    bool mSavedGlobalsLoaded = false, mSavedMenuLoaded = false;
    std::vector<int> mImages;                               // global image slots written
    std::vector<std::pair<int, std::string>> mMenuModels;   // slot, the name it had
    std::vector<std::pair<int, std::string>> mGlobalModels; // slot, the name it had
    std::vector<std::pair<int, textureStruct>> mSavedImages;
};
