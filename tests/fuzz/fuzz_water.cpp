// The level water's animation ("sets\*.wdf"): the input is the file. It loads or is refused with
// its message and leaves no animation; one that loads steps its frames, answers heights under
// points and is drawn about a camera above the sea by the real back end.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/level/portal_set.h"
#include "engine/level/water.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/scene/display_list.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/water_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> ourVertexScratch(0x80000);
CDisplayList* ourList = nullptr;
CDisplayListScene* ourScene = nullptr;

void initWater() {
    std::string error;
    if (!bringUpRendererForPictures(8, &error)) {
        fuzzCheckFailed(error.c_str(), __FILE__, __LINE__);
    }
    fuzzDiscFile("art/white.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
    initScratchMemory();
    CMini3D::tempVertexBuffer = ourVertexScratch.data();
    CMini3D::cache2DTextures();
    gSpecialTextures.clear();
    for (int i = 0; i < 3; ++i) {
        gSpecialTextures.request(16, 16, 0); // small: the reflection is drawn into them each input
    }
    CMini3D::createSpecialTextures();
    gPortalSet->mWaterEnabled = 1;
    gPortalSet->mWaterOverSkyLevel = 0.75f;
    gPortalSet->mNumVisibleRooms = 0;
    static CDisplayList theList;
    static CDisplayListScene theScene;
    ourList = &theList;
    ourScene = &theScene;
}

void killWater() {
    gWater.kill();
}

// The camera at `eye` looking down by `pitch` radians, handed to the renderer.
void aim(const CVector& eye, float pitch) {
    CMatrix orient;
    orient.genMatrix(CEulerAngles(pitch, 0.0f, 0.0f));
    ourScene->visibility.setProjection(0, 1.0f, 1.0f, 1.0f, 2000.0f);
    ourScene->visibility.setWindow(0.0f, 0.0f, 64.0f, 48.0f); // a small window: few pixels to fill
    ourScene->visibility.setView(eye, orient);
    ourScene->visibility.setCameraToMini3D();
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
}

void runWater(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    String error;
    if (!gWater.loadBinary(in, error)) {
        FUZZ_CHECK(error[0] != 0);
        FUZZ_CHECK(gWater.getNumFrames() == 0 && CWater::precomp == nullptr);
        return;
    }
    FUZZ_CHECK(gWater.getNumFrames() >= 1 && gWater.getSize() >= 1 && gWater.getSize() <= CWater::kMaxSize);
    gWater.setHeight(0.0f, 0.0f);
    for (int frame = 0; frame < 3; ++frame) {
        for (const CVector& p : {CVector(0.0f, 0.0f, 0.0f), CVector(-123.4f, 5.0f, 987.6f)}) {
            const float h = gWater.getDynamicHeight(&p);
            FUZZ_CHECK(std::isfinite(h));
        }
        gWater.process(1.0f / 30.0f);
    }
    aim(CVector(10.0f, 200.0f, 10.0f), 1.2f); // high over the sea: a few coarse patches
    CMini3D::beginScene();
    gWater.render(*ourList, ourScene);
    gWater.renderOverSkyBox();
    CMini3D::endScene();
    killWater();
}

void seedsWater(FuzzSeeds& out) {
    out.push_back({"waves", writeWaterAnimation(3, 8, 0.1f)});
    out.push_back({"single_cell", writeWaterAnimation(2, 1, -0.5f)});
    SWaterAnimationDesc still;
    still.frames = 1;
    still.size = 16;
    still.multiplier = 2.0f;
    out.push_back({"still", writeWaterAnimation(still)});
}

// A damaged file ends in no stop of its own: every fault is refused with the file's message.
const SFuzzTarget kWater = {"water_animation", initWater, runWater, seedsWater, nullptr, killWater};
const CFuzzRegistration theWater(kWater);

} // namespace
