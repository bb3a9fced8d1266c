// The whole-game level played from a written input file, as a player's remote would play it: a
// first game, steered by the test, presses B or Z to turn the terminal under each stack and
// down on the cross pad to hurry it; the presses become an input file, and a second game from
// the same seed reads only that file through the controls and the remote input. It must win in
// the same frames with the same events, and the frames it was asked to write are PNG files that
// show the falling shapes.
#include "engine/ground/math/random.h"
#include "engine/render/mini3d.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/screens/screen_mgr.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"
#include "tests/game/tower/tower_e2e_level.h"
#include "tests/game/tower/tower_picture_fixture.h"
#include "tests/game/tower/tower_test_screens.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_disc.h"
#include "tools/content/input_script_writer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A frame image every this many retraces.
constexpr int kInputPlayFrameEvery = 90;

struct SInputPlayPress {
    int frame;          // the game frame whose input poll sees it
    const char* button; // "b", "z" or "down"
    int event;
};

struct SInputPlayGame {
    int frames = 0;
    VelbinTower::ETowerState state = VelbinTower::eTowerStartup;
    std::vector<int> trace;
    int boosted = 0; // stacks hurried by a drop request
};

// The settings keep the pointers they are given, up to the last frame written at exit.
std::string theInputPlayFramesSetting;
std::string theInputPlayEverySetting;

class TowerInputPlayTest : public CTowerPictureFixture {
  protected:
    // Frame images are asked for before the renderer comes up, which reads the settings. The
    // directory is a scratch one unless VELBIN_TOWER_FRAMES names one to keep.
    void SetUp() override {
        const char* asked = std::getenv("VELBIN_TOWER_FRAMES");
        mFramesDir = std::filesystem::path(asked ? std::string(asked) : makeScratchDirectory("tower_frames_"));
        std::filesystem::create_directories(mFramesDir);
        theInputPlayFramesSetting = mFramesDir.string();
        theInputPlayEverySetting = std::to_string(kInputPlayFrameEvery);
        PlatformOverrideSetting("frame-images", theInputPlayFramesSetting.c_str());
        PlatformOverrideSetting("frame-every", theInputPlayEverySetting.c_str());
        CTowerPictureFixture::SetUp();
    }
    void TearDown() override {
        CTowerPictureFixture::TearDown();
        PlatformOverrideSetting("frame-images", nullptr);
        PlatformOverrideSetting("frame-every", nullptr);
        VIInit(); // forgets the directory
        if (!std::getenv("VELBIN_TOWER_FRAMES")) {
            std::filesystem::remove_all(mFramesDir);
        }
    }

    // One game of the level from the fixed seed. Steered: the test chooses the presses and
    // raises their events itself. From the file: only the controls and the input poll act.
    SInputPlayGame playLevel(std::vector<SInputPlayPress>* steered, const std::string& inputFile) {
        SInputPlayGame game;
        gVelbinStats = VelbinStats();
        gRandomNumber = kTowerE2eSeed;
        if (mGame->getFirstActor()) {
            mGame->unloadLevel();
        }
        CTowerEventLog log;
        CTowerTestScreens screens;
        screens.gotoNewScreen(eScrTowerGame, 0);
        picPlay({eTowerPlatChute, eTowerPlatTerminal}, towerE2eRows());
        if (!mTower) {
            return game;
        }
        CScriptedControls* controls = nullptr;
        if (!steered) {
            controls = &picControls();
            controls->bindPlayersToRemotes();
            controls->startFromFile(inputFile);
        }
        int lastPress = -2;
        for (; game.frames < kTowerE2eMaxFrames; ++game.frames) {
            if (controls) {
                controls->frame();
                gVelbinInput->pollInput(kTowerE2eDt);
            } else if (game.frames - lastPress >= 2) {
                // A button goes down and comes up a frame later before the next press.
                lastPress = steer(game.frames, *steered) ? game.frames : lastPress;
            }
            mTower->process(kTowerE2eDt);
            if (controls && (VIGetRetraceCount() + 1) % kInputPlayFrameEvery == 0) {
                // Drawn and handed to the display now, shown (and written) at the next retrace.
                picRenderView(mTower->getViewPos(), mTower->getViewOrient());
                CMini3D::toggle();
            }
            if (towerE2eOver(*mTower)) {
                break;
            }
        }
        game.state = mTower->getState();
        game.trace = log.types();
        for (const VelbinEvent& ev : log.mEvents) {
            game.boosted += ev.type == eVelbinEventPlatformDropRequest;
        }
        mGame->unloadLevel();
        return game;
    }

    // As a player would: B turns the terminal a notch one way, Z the other, toward the slot of
    // the falling stack's kind; once it is there, down hurries the stack. True when pressed.
    bool steer(int frame, std::vector<SInputPlayPress>& presses) {
        VelbinPlatform* terminal = platform(1);
        const int stackIdx = terminal->mClosestStack.mStack;
        const int n = mTower->numSlots();
        if (!VelbinStackMgr::isIndex(stackIdx) || terminal->isTurning() || n < 2) {
            return false;
        }
        const VelbinStack& s = stack(stackIdx);
        const int under = (terminal->mNotchAspect.mCurNotch + s.mRadialPos) % n;
        const int notches = ((s.mShape - under) % n + n) % n;
        SInputPlayPress press = {frame, nullptr, 0};
        if (notches == n - 1) {
            press = {frame, "z", eVelbinEventAction6Pressed};
        } else if (notches > 0) {
            press = {frame, "b", eVelbinEventAltActionPressed};
        } else if (s.mSpeedMode == VelbinStack::eSpeedNormal) {
            press = {frame, "down", eVelbinEventDownActionPressed};
        } else {
            return false;
        }
        presses.push_back(press);
        const VelbinEvent ev = {press.event, 0, 0, 0, 0, 1};
        gVelbinEvents.triggerEvent(ev, false);
        return true;
    }

    std::filesystem::path mFramesDir;
};

TEST_F(TowerInputPlayTest, TheLevelIsWonFromAWrittenInputFileAndItsFramesAreWritten) {
    std::vector<SInputPlayPress> presses;
    const SInputPlayGame steered = playLevel(&presses, "");
    ASSERT_EQ(steered.state, VelbinTower::ePostGameWinIdle) << "after " << steered.frames << " frames";
    int turnsB = 0, turnsZ = 0, drops = 0;
    for (const SInputPlayPress& p : presses) {
        turnsB += p.event == eVelbinEventAltActionPressed;
        turnsZ += p.event == eVelbinEventAction6Pressed;
        drops += p.event == eVelbinEventDownActionPressed;
    }
    EXPECT_GT(turnsB, 0);
    EXPECT_GT(turnsZ, 0);
    EXPECT_GT(drops, 0);

    // Poll k of the file's game reads the lines stamped k + 1: the first poll follows one retrace.
    CInputScriptWriter script;
    script.at(0).remote(0, "connect").remote(0, "extension stick");
    for (const SInputPlayPress& p : presses) {
        script.at(unsigned(p.frame + 1)).remote(0, std::string("press ") + p.button);
        script.at(unsigned(p.frame + 2)).remote(0, std::string("release ") + p.button);
    }
    const std::filesystem::path input = mFramesDir / "input.txt";
    ASSERT_TRUE(script.writeFile(input.string()));

    const SInputPlayGame fromFile = playLevel(nullptr, input.string());
    EXPECT_EQ(fromFile.state, VelbinTower::ePostGameWinIdle) << "after " << fromFile.frames << " frames";
    EXPECT_EQ(fromFile.frames, steered.frames);
    EXPECT_EQ(fromFile.trace, steered.trace);
    EXPECT_EQ(fromFile.boosted, drops) << "every press of down hurried a stack";

    // The frames asked for, each a picture of the whole window; the shapes' colours show in some.
    const GXRenderModeObj* mode = VIGetConfiguredMode();
    ASSERT_NE(mode, nullptr);
    int images = 0, withShapes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mFramesDir)) {
        const std::string name = entry.path().filename().string();
        SPngImage image;
        if (name.rfind("frame_", 0) != 0 || !readPng(entry.path().string(), image)) {
            continue;
        }
        ++images;
        EXPECT_EQ(image.width, 640) << name;
        EXPECT_EQ(image.height, int(mode->xfbHeight)) << name;
        bool shape = false;
        for (size_t at = 0; at + 2 < image.rgb.size() && !shape; at += 3) {
            const SRGBPixel p = {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
            for (uint32_t colour : kPicShapeColour) {
                shape = shape || picNear(p, picRGB(colour), 24);
            }
        }
        withShapes += shape;
    }
    EXPECT_GE(images, fromFile.frames / kInputPlayFrameEvery - 1);
    EXPECT_GT(withShapes, 0);
}

} // namespace
