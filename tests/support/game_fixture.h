// The game object's test fixture, for the engine's tests of its game object and the game's of
// its start-up: virtual time, the standard time factors and a dark light pool, a development
// disc that start-up can mount, and a start-up that forgets what an earlier one registered.
#pragma once

#include "engine/actors/entity_class_registry.h"
#include "engine/game/game.h"
#include "engine/physics/physics.h"
#include "engine/render/texture.h"
#include "engine/script/kelvo.h"
#include "engine/services/time/time_factors.h"
#include "platform/os/os.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/start_up_disc.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest.h>

// Virtual time, the standard time factors and a dark light pool for every test.
class GameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mSavedFrameTimeHook = KelvoVirtualMachine::frameTimeHook; // start-up installs the game's
        mSavedTextureFailHook = gTextureFailHook;                 // and the texture failure hook
        OSSetVirtualTime(true);
        gTimeFactor->reset();
        gGame->putOutAllLights();
        gGame->setMovieCaptureEnable(false);
        gGame->setFrameRateCap(false);
    }
    void TearDown() override {
        // A start-up loads the fonts and makes the texture cache holding their pages; both go
        // with the test (a level loaded later would find the cache and cache into it).
        gGame->killFonts();
        killTexture();
        gTimeFactor->reset();
        gGame->setMovieCaptureEnable(false);
        gGame->setFrameRateCap(false);
        // A test that stops game time leaves a zero frame time behind, which a later script
        // start would take as a zero time slice: one ordinary frame puts it back.
        gGame->initFrameTime();
        advanceSeconds(1.0 / 30.0);
        gGame->computeFrameTime(1024.0f);
        KelvoVirtualMachine::frameTimeHook = mSavedFrameTimeHook;
        gTextureFailHook = mSavedTextureFailHook;
        CFileSystemReset::reset();
    }

    void advanceSeconds(double seconds) { OSAdvanceVirtualTime(OSTime(seconds * double(OS_TIMER_CLOCK))); }

    // Start-up mounts the disc's archives: a development disc has loose files and none.
    // It also carries the Roman font that start-up loads.
    static void useDevelopmentDisc(CTempDisc& disc) {
        disc.add("staging.yes", "");
        for (const auto& file : startUpDiscFiles()) {
            disc.add(file.first, file.second);
        }
        disc.mount();
    }

    KelvoVirtualMachine::FrameTimeHook mSavedFrameTimeHook = nullptr;
    TextureFailHook mSavedTextureFailHook = nullptr;

    // The console starts the game once; each test that starts it again first forgets what the
    // last start registered, as a freshly started program would have nothing registered.
    static bool startGame() {
        CFileSystemReset::reset(); // file-info hooks, archives and package handlers
        gActorClassRegistry.clear();
        // Start-up makes the physics worlds afresh; an earlier start-up here never shut down.
        gPhysics->kill();
        return gGame->CGame::init();
    }
};
