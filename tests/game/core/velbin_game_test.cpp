// The game object and the game's turns in the engine's game object: the one instance behind
// gGame, the first screen it asks for, the overlay's teardown and the fade's colour blend.
#include "engine/actors/entity_class_registry.h"
#include "engine/files/archive/package.h"
#include "engine/game/game_hooks.h"
#include "engine/ground/memory/heap.h"
#include "engine/physics/physics.h"
#include "engine/render/hud_poly.h"
#include "game/core/velbin_game.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"
#include "platform/os/os.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/start_up_disc.h"
#include "tests/support/temp_disc.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(VelbinGameHooks, StartUpRunsOnTheGamesObjectAndAsksForTheSplashScreen) {
    ASSERT_NE(dynamic_cast<VelbinGame*>(gGame), nullptr);
    CFileSystemReset fileSystem; // start-up registers the file-info hooks; they go with the test
    OSSetVirtualTime(true);
    gActorClassRegistry.clear();
    clearPackageLoadHandlers();
    CTempDisc disc;
    disc.add("staging.yes", "");
    for (const auto& file : startUpDiscFiles()) {
        disc.add(file.first, file.second);
    }
    disc.mount();
    // A manager of the test's own takes start-up's request; the game's is put back after.
    auto manager = std::make_unique<VelbinScreenMgr>();
    struct SPutBack {
        VelbinScreenMgr* saved = gVelbinScreenMgr;
        ~SPutBack() { gVelbinScreenMgr = saved; }
    } putBack;
    gVelbinScreenMgr = manager.get();
    gPhysics->kill(); // start-up makes the physics worlds afresh; a start-up before never shut down
    ASSERT_TRUE(gGame->CGame::init());
    ASSERT_EQ(manager->mNumContexts, 1);
    EXPECT_EQ(manager->mContexts[0].mType, eScrSplash);
    EXPECT_EQ(manager->mCurScreen, nullptr) << "the screen is built by the next update";
    // The game's classes are registered among the engine's.
    EXPECT_NE(gActorClassRegistry.findByClassName("VelbinTower"), nullptr);
    EXPECT_NE(gActorClassRegistry.findByClassName("CActor"), nullptr);
    gGame->killFonts(); // the start-up's fonts go with the disc they came from
}

TEST(VelbinGameHooks, OverlayTeardownDestroysTheQueueAndGivesBackTheStorage) {
    CVelbinOverlay* overlay = gVelbinOverlay;
    overlay->init();
    CHUDPoly quad;
    quad.width = quad.height = 8.0f;
    for (int i = 0; i < 20; ++i) { // past the reserved slots: the list has grown
        overlay->addImage(quad);
    }
    const void* images = overlay->mImages.mData;
    const void* texts = overlay->mTexts.mData;
    ASSERT_NE(images, nullptr);
    ASSERT_NE(texts, nullptr);
    // Whether the storage is in use, asked of the heap itself: the largest free block says
    // nothing when an earlier test left a larger hole elsewhere.
    const void* start = nullptr;
    int size = 0;
    ASSERT_TRUE(ourFindUsedBlock(images, &start, &size));

    gGameHooks->killOverlay();
    EXPECT_EQ(overlay->mImages.mCount, 0);
    EXPECT_EQ(overlay->mImages.mData, nullptr);
    EXPECT_EQ(overlay->mTexts.mData, nullptr);
    EXPECT_FALSE(ourFindUsedBlock(images, &start, &size)) << "the image storage is given back";
    EXPECT_FALSE(ourFindUsedBlock(texts, &start, &size)) << "the text storage is given back";

    gGameHooks->killOverlay(); // an empty overlay: nothing to give back
    EXPECT_EQ(overlay->mImages.mData, nullptr);
    overlay->init(); // as start-up leaves it for the tests that follow
    EXPECT_EQ(overlay->mImages.mAllocated, CVelbinOverlay::kReservedImages);
    EXPECT_EQ(overlay->mTexts.mAllocated, CVelbinOverlay::kReservedTexts);
}

TEST(VelbinGameHooks, FadeBlendsEachChannelTruncatedAndSaturated) {
    struct Case {
        unsigned from, to;
        float t;
        unsigned expected;
    } cases[] = {
        {0xFF000000u, 0x00000000u, 0.5f, 0x7F000000u}, // 127.5 truncates
        {0x00102030u, 0xFF405060u, 0.0f, 0x00102030u},
        {0x00102030u, 0xFF405060u, 1.0f, 0xFF405060u},
        {0x00102030u, 0xFF405060u, -2.0f, 0x00000000u}, // t is not clamped: the channels saturate
        {0x00102030u, 0xFF405060u, 3.0f, 0xFFA0B0C0u},
        {0xFF00FF00u, 0x00FF00FFu, 0.25f, 0xBF3FBF3Fu}, // channels move apart, each on its own
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gGameHooks->blendColors(c.from, c.to, c.t), c.expected)
            << std::hex << c.from << " " << c.to << " " << c.t;
    }
}

} // namespace
