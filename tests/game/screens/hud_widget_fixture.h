// For tests of the HUD widgets: a 640 x 480 screen picture with the UI test font as the roman
// font (glyphs 10 pixels at size 12, so 5 at the HUD's size 6), textures of one colour written
// onto its disc by name, and the statistics, the players, the overlay batch and the counter
// collection put back as the test found them.
#pragma once

#include "engine/game/game.h"
#include "engine/render/font.h"
#include "engine/render/texture_struct.h"
#include "engine/render/vertex_types.h"
#include "game/core/velbin_stats.h"
#include "tests/support/ui_test_font.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class CHudWidgetTest : public ::testing::Test {
  protected:
    CHudWidgetTest();
    void SetUp() override;
    void TearDown() override;

    // A width x height texture of one RGBA colour (0xRRGGBBAA) under the texture name ("ui\\X.tga"), written
    // onto the disc (mounted again); cache it with cacheImage or let the widget do it.
    void addTexture(const std::string& name, int width, int height, uint32_t rgba);
    // A texture record named and cached; the test's to give back (TearDown empties the cache).
    textureStruct cacheImage(const std::string& name);
    // One player, with a profile, on that controller, who is then the first player.
    static void firstPlayerIs(int controller);

    CUiTestScene mScene;
    VelbinStats mSavedStats;
    CBitFont* mSavedRoman = nullptr;
    CGame::CurrentPlayerInfo mSavedPlayers[4];
    // The game type's assets count as not loaded while a widget test runs: a level an earlier test
    // loaded leaves their handles behind, whose textures this test's cache does not hold.
    int mSavedGameTypeLoaded = -1;
};

// The left, top, right and bottom of a caught quad list's vertices.
struct SQuadBounds {
    float left, top, right, bottom;
};
SQuadBounds boundsOf(const std::vector<SD3DTLVertex>& list);
