// The platform kinds of the 3D menus: the settings platform's turning past its unused slot, its
// sliders pressed and dragged and the volumes they hand to the game object and the sound
// engine, the main platform's unlock sequence, the game mode platform's layouts by the number
// of players, and the drop zones the main and difficulty platforms clear; the 0.8 build's
// effects volume applied every update, its hint under the slider title and its cursor states.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/media/sound/sound_engine.h"
#include "game/screens/menu_ids.h"
#include "game/screens/menu_platform_kinds.h"
#include "game/screens/settings_platform.h"
#include "game/screens/velbin_overlay.h"
#include "game/ui/language_str_map.h"
#include "platform/os/os.h"
#include "tests/game/screens/menu_test_controls.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/ui_file_writer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string* ourKindsReports = nullptr;

// Every report of the debug log while it lives.
class CKindsReportCapture {
  public:
    CKindsReportCapture() {
        ourKindsReports = &mText;
        OSSetReportHook([](const char* text) { ourKindsReports->append(text); });
    }
    ~CKindsReportCapture() {
        OSSetReportHook(nullptr);
        ourKindsReports = nullptr;
    }
    std::string mText;
};

class MenuPlatformKindsTest : public CMenuControlsTest {
  protected:
    MenuPlatformKindsTest()
        : CMenuControlsTest({VelbinGlobalAsset::Sound::PlatformRotate, VelbinGlobalAsset::Sound::MenuOkPressed}) {}
    void SetUp() override {
        CMenuControlsTest::SetUp();
        mSavedSettings = gGame->getSaveSettings();
        for (int k = 0; k < 4; ++k) {
            mSavedPlayers[k] = gGame->getCurrentPlayerInfo(k);
            gGame->getCurrentPlayerInfo(k).clear();
        }
        mUnlockedBefore = gGame->isDebugFlagSet(eDebugFlagUnlockAllLevels);
        mRail = menuTestRail();
        mRail.mState = eRailAtPlatform;
        // Pointers aimed straight up, past every column, until a test aims one.
        for (CVector& dir : gVelbinInput->mRayDir) {
            dir = kUnitVectorY;
        }
    }
    void TearDown() override {
        if (gGame->isDebugFlagSet(eDebugFlagUnlockAllLevels) != mUnlockedBefore) {
            gGame->toggleDebugFlag(eDebugFlagUnlockAllLevels);
        }
        for (int k = 0; k < 4; ++k) {
            gGame->getCurrentPlayerInfo(k) = mSavedPlayers[k];
        }
        gGame->getSaveSettings() = mSavedSettings;
        CMenuControlsTest::TearDown();
    }
    // The settings platform in front of the camera, its drawn angle caught up with its notch.
    void initSettings(SettingsPlatform& p, int effects, int music) {
        gGame->getSaveSettings().mSettingA = effects;
        gGame->getSaveSettings().mSettingB = music;
        p.init(CVector(0.0f, -6.0f, 20.0f), 3, &mRail, 0.0f, kZeroVector);
        p.mNotches.mCurAngle = p.mNotches.mTargetAngle;
        p.update(0.0f);
    }
    // The pointer of controller k aimed at the world point, its 2D position at screen height y.
    static void aim(int k, const CVector& at, float y) {
        CVector dir = at;
        dir.normalize();
        gVelbinInput->mRayOrigin[k] = kZeroVector;
        gVelbinInput->mRayDir[k] = dir;
        pointer(k, 320.0f, y);
    }
    static float userVolume(int channel) { return gSound->mChannels[channel].mUserVolume; }

    MenuCameraRail mRail;
    CGame::SaveSettings mSavedSettings;
    CGame::CurrentPlayerInfo mSavedPlayers[4];
    bool mUnlockedBefore = false;
};

TEST_F(MenuPlatformKindsTest, TheSettingsPlatformTurnsPastItsUnusedSlotWithOneSound) {
    SettingsPlatform p;
    initSettings(p, 5, 5);
    EXPECT_EQ(p.getSelectedNotch(), 1) << "turned to the music slider";
    struct Case {
        int button, notch, angleChange;
    } cases[] = {
        {kMenuRotateRightButton, 0, 240}, // 1 -> 2 -> 0
        {kMenuLeftActionButton, 1, -240}, // 0 -> 2 -> 1
        {kMenuRightActionButton, 0, 240},
        {kMenuRotateLeftButton, 1, -240},
    };
    for (const Case& c : cases) {
        CSoundCueSetup::stopAll();
        const int target = p.mNotches.mTargetAngle;
        buttons(2, {c.button});
        p.updateWhenPlatformIsSelected(kMenuTestDt);
        EXPECT_EQ(p.getSelectedNotch(), c.notch) << c.button;
        EXPECT_EQ(p.mNotches.mTargetAngle - target, c.angleChange) << c.button;
        EXPECT_EQ(plays(VelbinGlobalAsset::Sound::PlatformRotate), 1) << c.button;
    }
}

TEST_F(MenuPlatformKindsTest, UpAndDownChangeTheFrontSliderAndTheVolumesFollow) {
    SettingsPlatform p;
    initSettings(p, 10, 7);
    EXPECT_EQ(p.mSliders[0].mValue, 10);
    EXPECT_EQ(p.mSliders[1].mValue, 7);
    EXPECT_EQ(p.mSliders[2].mMax, 1);
    CKindsReportCapture log;
    // Music in front: up raises it; the music channel follows every update.
    buttons(0, {kMenuUpActionButton});
    p.updateWhenPlatformIsSelected(kMenuTestDt);
    EXPECT_EQ(p.mSliders[1].mValue, 8);
    EXPECT_EQ(gGame->getSaveSettings().mSettingB, 8);
    EXPECT_FLOAT_EQ(userVolume(2), 0.8f);
    gSound->setChannelVolume(2, 0.0f);
    buttons(0, {});
    p.updateWhenPlatformIsSelected(kMenuTestDt);
    EXPECT_FLOAT_EQ(userVolume(2), 0.8f) << "set again every update";
    EXPECT_EQ(log.mText.find("SOUND Volume"), std::string::npos) << "the effects volume did not change";

    // Effects in front: up at 10 keeps 10, down lowers it, logs and sets its three channels.
    buttons(0, {kMenuRotateRightButton});
    p.updateWhenPlatformIsSelected(kMenuTestDt);
    ASSERT_EQ(p.getSelectedNotch(), 0);
    buttons(1, {kMenuUpActionButton});
    p.updateWhenPlatformIsSelected(kMenuTestDt);
    EXPECT_EQ(p.mSliders[0].mValue, 10);
    for (int channel : {0, 1, 3}) {
        gSound->setChannelVolume(channel, 1.0f);
    }
    buttons(3, {kMenuDownActionButton});
    p.updateWhenPlatformIsSelected(kMenuTestDt);
    EXPECT_EQ(p.mSliders[0].mValue, 9);
    EXPECT_EQ(gGame->getSaveSettings().mSettingA, 9);
    EXPECT_EQ(log.mText.find("SOUND Volume: 0.900000\n") != std::string::npos, !isEarlyRevision())
        << "the 0.8 build does not log it: " << log.mText;
    for (int channel : {0, 1, 3}) {
        EXPECT_FLOAT_EQ(userVolume(channel), 0.9f) << channel;
    }
    EXPECT_FLOAT_EQ(userVolume(2), 0.8f);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), 0) << "presses are silent";
    // Down at 0 keeps 0.
    p.mSliders[0].mValue = 0;
    buttons(3, {});
    buttons(3, {kMenuDownActionButton});
    p.updateWhenPlatformIsSelected(kMenuTestDt);
    EXPECT_EQ(p.mSliders[0].mValue, 0);
}

// The 0.8 build applies the effects volume on every update, so another change of its channels
// lasts one update; the release sets them only when the slider's value changes.
TEST_F(MenuPlatformKindsTest, TheEffectsSliderWinsOverOtherVolumeChangesInTheEarlyBuild) {
    SettingsPlatform p;
    initSettings(p, 6, 7);
    buttons(0, {});
    p.updateWhenPlatformIsSelected(kMenuTestDt);
    for (int channel : {0, 1, 3}) {
        gSound->setChannelVolume(channel, 0.2f);
    }
    p.updateWhenPlatformIsSelected(kMenuTestDt);
    const float kept[3] = {0.2f, 0.2f, 0.6f}; // by ERevision: release, interim, early
    for (int channel : {0, 1, 3}) {
        EXPECT_FLOAT_EQ(userVolume(channel), kept[int(gBuildRevision)]) << channel;
    }
    EXPECT_EQ(gGame->getSaveSettings().mSettingA, 6);
}

// The settings hint: the 0.8 build queues it under each slider title it queues, at full size;
// the release draws it as the platform's own line instead.
TEST_F(MenuPlatformKindsTest, TheEarlySliderTitleCarriesTheSettingsHint) {
    CUiTestScene scene(640, 480);
    STestStringMap english;
    for (int id = 0; id <= 265; ++id) {
        english.strings.push_back({"STR_" + std::to_string(id), "t" + std::to_string(id)});
    }
    scene.disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
    scene.disc.mount();
    ASSERT_TRUE(Velbin::Text.init());
    Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &scene.font);
    VelbinSliderBar slider;
    slider.init(5, 0, 10, nullptr, nullptr, nullptr, 260, 262, 265);
    slider.mPos = CVector(0.0f, -5.0f, 20.0f);
    gVelbinOverlay->init();
    slider.displayTextForSlider();
    int titles = 0, hints = 0;
    float hintY = 0.0f;
    for (int i = 0; i < gVelbinOverlay->mTexts.mCount; ++i) {
        const SOverlayText& t = gVelbinOverlay->mTexts[i];
        if (std::string(t.text) == "t265") {
            ++titles;
        } else if (std::string(t.text) == "t207") {
            EXPECT_EQ(titles, 9) << "after the title and its outline";
            ++hints;
            hintY = t.colour == 0xFFFEFFFFu ? t.y : hintY;
            EXPECT_FLOAT_EQ(t.size, 4.5f);
        }
    }
    EXPECT_EQ(titles, 9);
    EXPECT_EQ(hints, isEarlyRevision() ? 9 : 0);
    if (isEarlyRevision()) {
        scene.font.setFontSize(4.5f);
        EXPECT_FLOAT_EQ(hintY, 367.0f - float(scene.font.maxGlyphHeight) * scene.font.scale / 2.0f) << "centred";
    }
    gVelbinOverlay->init();
    Velbin::Text.kill();
}

TEST_F(MenuPlatformKindsTest, ADraggedSliderFollowsThePointerOneStepAnUpdate) {
    CUiTestScene screen(640, 480); // a 640 x 480 window, y down
    VelbinSliderBar slider;
    slider.init(9, 0, 10, nullptr, nullptr, nullptr, 260, 262, 265);
    slider.mPos = CVector(0.0f, -5.0f, 20.0f);
    float topX, topY, belowX, belowY;
    ASSERT_TRUE(MenuPlatform::projectToScreen(slider.stepPos(9), topX, topY));
    ASSERT_TRUE(MenuPlatform::projectToScreen(slider.stepPos(8), belowX, belowY));
    // Grabbed at step 3 with the pointer between the two top steps: held, unchanged.
    aim(1, slider.stepPos(3), (topY + belowY) / 2.0f);
    buttons(1, {kMenuPointerButton});
    slider.update(kMenuTestDt);
    EXPECT_EQ(slider.mHoveredStep, 4) << "neighbouring steps overlap: the highest one met";
    EXPECT_TRUE(slider.mDragging);
    EXPECT_EQ(slider.mDragController, 1);
    EXPECT_EQ(gVelbinInput->mUICursorState[1], eUICursorGrab);
    EXPECT_EQ(slider.mValue, 9);
    EXPECT_FALSE(slider.mChanged);
    // Above the top step: one step up an update, then held at the top without a change.
    aim(1, slider.stepPos(3), topY - 30.0f);
    buttons(1, {kMenuPointerButton});
    slider.update(kMenuTestDt);
    EXPECT_EQ(slider.mValue, 10);
    EXPECT_TRUE(slider.mChanged);
    slider.update(kMenuTestDt);
    EXPECT_EQ(slider.mValue, 10);
    EXPECT_FALSE(slider.mChanged) << "dragging past the top at the top is no change";
    // Below the step under the top: down one step an update.
    aim(1, slider.stepPos(3), belowY + 200.0f);
    slider.update(kMenuTestDt);
    slider.update(kMenuTestDt);
    EXPECT_EQ(slider.mValue, 8);
    EXPECT_TRUE(slider.mChanged);
    // Another controller's release does not drop it; the dragger's does.
    buttonsOf({{1, kMenuPointerButton}, {2, kMenuPointerButton}});
    buttonsOf({{1, kMenuPointerButton}});
    slider.update(kMenuTestDt);
    EXPECT_TRUE(slider.mDragging);
    buttons(1, {});
    slider.update(kMenuTestDt);
    EXPECT_FALSE(slider.mDragging);
    EXPECT_EQ(slider.mDragController, -1);
    EXPECT_EQ(gVelbinInput->mUICursorState[1], eUICursorPoint);
    const int settled = slider.mValue;
    slider.update(kMenuTestDt);
    EXPECT_EQ(slider.mValue, settled) << "no longer follows";
}

// The release's cursor setter hides a disconnected remote's cursor; the 0.8 build's slider
// writes the grab and the release straight into the state.
TEST_F(MenuPlatformKindsTest, TheEarlySliderWritesTheCursorStateStraight) {
    CUiTestScene screen(640, 480);
    VelbinSliderBar slider;
    slider.init(5, 0, 10, nullptr, nullptr, nullptr, 260, 262, 265);
    slider.mPos = CVector(0.0f, -5.0f, 20.0f);
    gVelbinInput->mConnected[1] = false;
    const EUICursorState grabbed[3] = {eUICursorHidden, eUICursorHidden, eUICursorGrab}; // by ERevision
    const EUICursorState released[3] = {eUICursorHidden, eUICursorHidden, eUICursorPoint};
    aim(1, slider.stepPos(3), 240.0f);
    buttons(1, {kMenuPointerButton});
    slider.update(kMenuTestDt);
    ASSERT_TRUE(slider.mDragging);
    EXPECT_EQ(gVelbinInput->mUICursorState[1], grabbed[int(gBuildRevision)]);
    buttons(1, {});
    slider.update(kMenuTestDt);
    EXPECT_EQ(gVelbinInput->mUICursorState[1], released[int(gBuildRevision)]);
}

TEST_F(MenuPlatformKindsTest, OnlyDraggingTheEffectsSliderSounds) {
    CUiTestScene screen(640, 480);
    struct Case {
        int which, start, value, sounds;
    } cases[] = {
        {0, 5, 7, 2},   // one step an update, a sound each
        {1, 5, 7, 0},   // the music slider is silent
        {0, 10, 10, 0}, // dragged past the top at the top: no change, no sound
    };
    for (const Case& c : cases) {
        const int which = c.which;
        CSoundCueSetup::stopAll();
        SettingsPlatform p;
        initSettings(p, c.start, c.start);
        VelbinSliderBar& slider = p.mSliders[which];
        // The column stands on its rim slot.
        const CVector foot = p.mSlots[which].mPos;
        float x, y;
        // The pointer above the top filled step.
        ASSERT_TRUE(MenuPlatform::projectToScreen(foot + CVector(0.0f, float(c.start), 0.0f), x, y)) << which;
        aim(0, foot + CVector(0.0f, 2.0f, 0.0f), y - 40.0f);
        buttons(0, {});
        buttons(0, {kMenuPointerButton});
        p.updateWhenPlatformIsSelected(kMenuTestDt);
        ASSERT_TRUE(slider.mDragging) << which;
        p.updateWhenPlatformIsSelected(kMenuTestDt);
        EXPECT_EQ(slider.mValue, c.value) << which;
        EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), c.sounds) << which << " from " << c.start;
        EXPECT_EQ(which == 0 ? gGame->getSaveSettings().mSettingA : gGame->getSaveSettings().mSettingB, c.value);
    }
}

TEST_F(MenuPlatformKindsTest, TheUnlockSequenceIsExactlyTheCountOfRightTurnsThenDown) {
    constexpr int n = MainMenuPlatform::kUnlockTurns;
    struct Case {
        const char* what;
        std::vector<char> steps; // r right, l left, d down; players take turns
        bool alreadyOn, unlocked;
        int sounds, countAfter;
    } cases[] = {
        {"exact", {}, false, true, 1, 0},
        {"one more", {'r'}, false, false, 0, n + 1},
        {"left restarts", {'l'}, false, true, 1, 0},
        {"already on", {}, true, true, 1, 0},
    };
    for (const Case& c : cases) {
        CSoundCueSetup::stopAll();
        if (gGame->isDebugFlagSet(eDebugFlagUnlockAllLevels) != c.alreadyOn) {
            gGame->toggleDebugFlag(eDebugFlagUnlockAllLevels);
        }
        std::vector<char> steps;
        if (c.steps == std::vector<char>{'l'}) {
            steps.assign(5, 'r');
            steps.push_back('l');
        }
        steps.insert(steps.end(), n, 'r');
        if (c.steps == std::vector<char>{'r'}) {
            steps.push_back('r');
        }
        steps.push_back('d');
        gGame->getSaveSettings().mHandheldUnlocked = 0;
        MainMenuPlatform p;
        p.init(kZeroVector, 4, &mRail, 0.0f, kZeroVector);
        int player = 0;
        for (char s : steps) {
            const int button = s == 'r'   ? kMenuRotateRightButton
                               : s == 'l' ? kMenuLeftActionButton
                                          : kMenuDownActionButton;
            buttons(player, {});
            buttons(player, {button});
            player = (player + 1) % 4;
            p.updateWhenPlatformIsSelected(kMenuTestDt);
        }
        EXPECT_EQ(gGame->isDebugFlagSet(eDebugFlagUnlockAllLevels), c.unlocked) << c.what;
        EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), c.sounds) << c.what;
        EXPECT_EQ(p.mUnlockCount, c.countAfter) << c.what;
        // The 0.8 build's sequence also unlocks the handheld levels, when it switches the flag on.
        const bool handheld = isEarlyRevision() && c.unlocked && !c.alreadyOn;
        EXPECT_EQ(gGame->getSaveSettings().mHandheldUnlocked, handheld ? 1 : 0) << c.what;
    }
    // Down at another count keeps the count; nothing counts while the camera moves.
    MainMenuPlatform p;
    p.init(kZeroVector, 4, &mRail, 0.0f, kZeroVector);
    p.mUnlockCount = 3;
    buttons(0, {kMenuDownActionButton});
    p.updateWhenPlatformIsSelected(kMenuTestDt);
    EXPECT_EQ(p.mUnlockCount, 3);
    mRail.mState = eRailApproach;
    buttons(0, {kMenuRotateRightButton});
    p.updateWhenPlatformIsSelected(kMenuTestDt);
    EXPECT_EQ(p.mUnlockCount, 3);
}

TEST_F(MenuPlatformKindsTest, TheGameModePlatformLaysItselfOutForThePlayers) {
    struct Case {
        int players, layout, notches;
        std::vector<int> labels;
    } cases[] = {
        {0, 0, 1, {248}}, {1, 0, 1, {248}}, {2, 1, 2, {226, 228}}, {3, 2, 1, {226}}, {4, 2, 1, {226}},
    };
    GameModePlatform p;
    p.init(CVector(0.0f, -2.0f, 14.0f), 4, &mRail, 5.0f, CVector(0.0f, 1.0f, 2.0f));
    EXPECT_EQ(p.mLayout, GameModePlatform::kLayoutNone);
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k) {
            gGame->getCurrentPlayerInfo(k).mIcon = k < c.players ? k + 1 : 0;
        }
        p.mDescSlot = 0;
        const int layoutBefore = p.mLayout;
        p.updateWhenPlatformIsSelected(kMenuTestDt);
        EXPECT_EQ(p.mLayout, c.layout) << c.players;
        EXPECT_EQ(p.mNotches.mNumNotches, c.notches) << c.players;
        EXPECT_EQ(p.mDescSlot, layoutBefore == c.layout ? 0 : -1) << "laid out again only on a change";
        for (int i = 0; i < MenuPlatform::kMaxSlots; ++i) {
            const bool used = i < c.notches;
            EXPECT_EQ(p.mSlots[i].mEnabled, used) << c.players << " slot " << i;
            if (used) {
                EXPECT_EQ(p.mSlots[i].mLabelId, c.labels[i]) << c.players;
                EXPECT_EQ(p.mSlots[i].mTarget, eMenuPlatformDifficulty);
            }
        }
        EXPECT_FLOAT_EQ(p.mRailDistance, 5.0f);
        EXPECT_FLOAT_EQ(p.mPos.z, 14.0f);
    }
}

TEST_F(MenuPlatformKindsTest, TheMainAndDifficultyPlatformsClearTheDropZones) {
    MainMenuPlatform main;
    DifficultyPlatform difficulty;
    ExtraOptionsPlatform extra;
    PausePlatform pause;
    MenuPlatform* platforms[] = {&main, &difficulty, &extra, &pause};
    const int types[] = {0, 5, 4, 7};
    const bool clears[] = {true, true, false, false};
    for (int j = 0; j < 4; ++j) {
        platforms[j]->init(kZeroVector, 4, &mRail, 0.0f, kZeroVector);
        EXPECT_EQ(platforms[j]->getPlatformType(), types[j]);
        for (int k = 0; k < 4; ++k) {
            gGame->getCurrentPlayerInfo(k).mState = k;
        }
        buttons(0, {});
        buttons(0, {kMenuRotateRightButton});
        platforms[j]->updateWhenPlatformIsSelected(kMenuTestDt);
        EXPECT_EQ(platforms[j]->getSelectedNotch(), 1) << "every kind turns";
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(gGame->getCurrentPlayerInfo(k).mState, clears[j] ? 5 : k) << types[j];
        }
    }
}

} // namespace
