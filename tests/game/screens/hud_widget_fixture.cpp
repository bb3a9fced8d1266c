// The HUD widgets' test fixture (see hud_widget_fixture.h).
#include "tests/game/screens/hud_widget_fixture.h"

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/screens/stat_counters.h"
#include "game/screens/velbin_overlay.h"
#include "tools/content/texture_asset_writer.h"

#include <algorithm>

// Puts the global state that HUD widgets read into a known condition before each test and writes
// the saved copies back after it. SetUp copies each global into a member before changing it, and
// TearDown restores from those members, so a new global needs a line in both. In between,
// addTexture and cacheImage supply images, firstPlayerIs picks the player, and boundsOf measures
// the resulting quads.
CHudWidgetTest::CHudWidgetTest() : mScene(640, 480) {}

void CHudWidgetTest::SetUp() {
    mSavedStats = gVelbinStats;
    gVelbinStats.clearAllStats();
    mSavedRoman = gRomanFont;
    // The global now points into this fixture's own scene, so TearDown has to put the old pointer
    // back before mScene is destroyed.
    gRomanFont = &mScene.font;
    gVelbinOverlay->init();
    // The records are only copied here, not cleared; a test that depends on its players calls
    // firstPlayerIs.
    for (int i = 0; i < 4; ++i) {
        mSavedPlayers[i] = gGame->getCurrentPlayerInfo(i);
    }
    mSavedGameTypeLoaded = int(gGameTypeAssets.mLoadedType);
    gGameTypeAssets.mLoadedType = Velbin::EGameType(-1);
}

void CHudWidgetTest::TearDown() {
    gVelbinStatCounterCollection.resetVars();
    gVelbinOverlay->init();
    for (int i = 0; i < 4; ++i) {
        gGame->getCurrentPlayerInfo(i) = mSavedPlayers[i];
    }
    // Has to follow the loop above, so that the first player is worked out from the restored
    // records.
    gGame->resetFirstPlayerController(-1);
    gRomanFont = mSavedRoman;
    gVelbinStats = mSavedStats;
    gGameTypeAssets.mLoadedType = Velbin::EGameType(mSavedGameTypeLoaded);
}

// The name is cut at its last dot; without one, rfind gives npos and the whole name is kept.
void CHudWidgetTest::addTexture(const std::string& name, int width, int height, uint32_t rgba) {
    // "ui\\X.tga" lives at "art/ui/X.tex".
    std::string path = name.substr(0, name.rfind('.'));
    std::replace(path.begin(), path.end(), '\\', '/');
    mScene.disc.add("art/" + path + ".tex",
                    makeTexFile(3, {makeTestImage(width, height, [rgba](int, int) { return rgba; })}));
    mScene.disc.mount();
}

// The player sits in slot 0 whatever the controller: firstPlayerIs(2) gives record 0 controller 2
// and leaves record 2 cleared.
void CHudWidgetTest::firstPlayerIs(int controller) {
    for (int i = 0; i < 4; ++i) {
        gGame->getCurrentPlayerInfo(i).clear();
    }
    CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(0);
    info.mIcon = 1;
    info.mController = controller;
    info.mProfile = 0;
    gGame->resetFirstPlayerController(-1);
}

textureStruct CHudWidgetTest::cacheImage(const std::string& name) {
    textureStruct texture;
    texture.setName(name.c_str());
    String error;
    CStrList warnings;
    // A failure is recorded without stopping the test, since gtest's fatal checks cannot be used
    // in a function that returns a value.
    EXPECT_TRUE(CMini3D::cacheTexture(&texture, error, warnings)) << name << ": " << static_cast<const char*>(error);
    return texture;
}

// The list must not be empty, as the first vertex seeds all four sides. Vertices (10, 20) and (30,
// 5) give left 10, top 5, right 30, bottom 20.
SQuadBounds boundsOf(const std::vector<SD3DTLVertex>& list) {
    SQuadBounds b{list[0].sx, list[0].sy, list[0].sx, list[0].sy};
    for (const SD3DTLVertex& v : list) {
        b.left = std::min(b.left, v.sx);
        b.top = std::min(b.top, v.sy);
        b.right = std::max(b.right, v.sx);
        b.bottom = std::max(b.bottom, v.sy);
    }
    return b;
}
