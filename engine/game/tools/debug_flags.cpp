// Debug flags, the debug menu over them, the frame-rate spike detector with its profile
// capture, and the cheat words every game screen resets.
#include "engine/console/logical_controls.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/game/game.h"
#include "engine/game/game_hooks.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/os/revision.h"
#include "engine/level/portal_set.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/scene/post_process_fx.h"
#include "engine/scene/render_switches.h"
#include "engine/services/fonts/engine_fonts.h"
#include "engine/services/time/time_factors.h"

#include <cstdio>

namespace {

// Indexed by EDebugFlag, so the order must match the enum. A list shorter than the count would
// still compile and leave null names at its end for getDebugFlagStr to return.
const char* const kDebugFlagNames[CGame::kDebugFlagCount] = {
    "ShowSafeFrame",
    "ShowPerfMeter",
    "ShowDebugValues",
    "UseAIPlayer",
    "UseInfiniplay",
    "UseShapeCam",
    "ScreenSaverMode",
    "Load test save data",
    "Delete save data",
    "Insta-Win",
    "Insta-Lose",
    "PosiTrack",
    "DoTheThing",
    "BigProfileHeads",
    "UnlockAllLevels",
    "UnlockWIIDSLevels",
    "RunLevelLoadingStressTest",
    "ScreenStackDebug",
    "SetStoryProgressToCurrentLevel",
};

// The logical controls the menu answers to (the game's table numbers them).
enum {
    eControlActionDown = 11,
    eControlActionUp = 13,
    eControlActionBtn = 41,
    eControlAltAction = 43,
};

// The screen's safe area, in virtual pixels.
constexpr int kSafeLeft = 50;
constexpr int kSafeTop = 46;
constexpr int kSafeWidth = 540;
constexpr int kSafeHeight = 388;
constexpr int kSplashScreen = 4;
constexpr unsigned kWhite = 0xFFFFFFFFu;
constexpr unsigned kBlack = 0xFF000000u;
const char* const kBuildNumber = "Build: 1.4";
const char* const kEarlyBuildNumber = "Build: 0.8";

// Seconds between switching a hold flag and its pulse, counted down in updateDebugMenu.
constexpr float kHoldSeconds = 4.0f;
// What the story-progress flag writes into every level's results, and how many levels the test
// save data marks done.
constexpr unsigned kStoryProgressHigh = 2345;
constexpr int kStoryProgressLow = 371;
constexpr int kTestSaveLevels = 82;
constexpr int kSpikeSettleFrames = 5;
constexpr float kSpikeRateCeiling = 200.0f;

// Hold flags behave as delayed pulses instead of switches. toggleDebugFlag starts a countdown for
// them, updateDebugMenu raises the flag when it ends, and renderDebugMenu prints the time left.
// Adding a flag here changes all three.
bool isHoldFlag(int flag) {
    return flag == eDebugFlagLoadTestSaveData || flag == eDebugFlagDeleteSaveData || flag == eDebugFlagInstaWin ||
           flag == eDebugFlagInstaLose || flag == eDebugFlagDoTheThing;
}

} // namespace

// Registers the addresses of the live variables, not their values, so the members and globals
// named here have to stay in place while the entries are in use.
void CGame::initDebugInfo() {
    gGVars->insertBool("Rendering", "Limit FPS", &mFrameRateCapped);
    gGVars->insertInt("Rendering", "Render diffuse maps", &gDiffuseMapFlag, 0, 1, 1);
    gGVars->insertInt("Rendering", "Render specular maps", &gSpecMapFlag, 0, 1, 1);
    gGVars->insertInt("Rendering", "Render bump maps", &gBumpMapFlag, 0, 1, 1);
    static const struct {
        const char* name;
        bool* value;
    } kSwitches[] = {
        {"Render set", &gRenderSet},
        {"Render actors", &gRenderActors},
        {"Render opaque set", &gRenderOpaqueSet},
        {"Render transparent set", &gRenderTransparentSet},
        {"Render light mapped set", &gRenderLightMappedSetGeometry},
        {"Render vertex lit set", &gRenderVertexLitSetGeometry},
        {"Render dynamic lights on set", &gRenderDynamicLightsOnSetGeometry},
        {"Render set shadows", &gRenderSetShadows},
        {"Render actor shadows", &gRenderActorShadows},
        {"Render global water", &gRenderGlobalWater},
        {"Render post process fx", &gRenderPostProcessFX},
    };
    for (const auto& entry : kSwitches) {
        gGVars->insertBool("Rendering", entry.name, entry.value);
    }
    // This arms the capture in processProfiling, which clears the variable itself once a spike has
    // been dumped, so the switch goes back to off on its own.
    gGVars->insertBool("Profile", "Frame rate spike mode", &mCaptureNextSpike);
    if (gPostProcessFx) {
        gPostProcessFx->initDebugInfo();
    }
    debugAI();
}

const char* CGame::getDebugFlagStr(EDebugFlag flag) const {
    if (flag < 0 || flag >= kDebugFlagCount) {
        return "Unknown Debug Flag Name";
    }
    return kDebugFlagNames[flag];
}

// A flag outside the table reads as off, so callers need no range check of their own.
bool CGame::isDebugFlagSet(EDebugFlag flag) const {
    return flag >= 0 && flag < kDebugFlagCount && mDebugFlags[flag] != 0;
}

void CGame::toggleDebugFlag(EDebugFlag flag) {
    if (flag < 0 || flag >= kDebugFlagCount) {
        return;
    }
    // These actions run at once on every call, ahead of the timer test below; the four seconds
    // delay only the flag's value.
    switch (flag) {
    case eDebugFlagUnlockWIIDSLevels:
        // The save setting flips from its own value, and the debug flag of the same index flips
        // separately at the end of the method.
        mSaveSettings.mHandheldUnlocked = mSaveSettings.mHandheldUnlocked ? 0 : 1;
        break;
    case eDebugFlagSetStoryProgressToCurrentLevel:
        setStoryProgressToCurrentLevel();
        break;
    case eDebugFlagLoadTestSaveData:
        loadTestSaveData();
        break;
    case eDebugFlagDeleteSaveData:
        deleteSaveData();
        break;
    default:
        break;
    }
    if (isHoldFlag(flag)) {
        // A running timer ignores the switch; the flag fires once when the timer runs out.
        if (mDebugFlagTimers[flag] <= 0.0f) {
            // The flag is lowered first so that it stays off for the whole countdown, even if the
            // last pulse has not yet been cleared by updateDebugMenu.
            mDebugFlags[flag] = 0;
            mDebugFlagTimers[flag] = kHoldSeconds;
        }
        return;
    }
    mDebugFlags[flag] = mDebugFlags[flag] ? 0 : 1;
}

void CGame::setStoryProgressToCurrentLevel() {
    // Counts the levels to mark done, at least one. With a current level index of 7, levels 0 to 6
    // become done and the last level is 6; with index 0 or 1, only level 0 is done.
    const int done = mCurrentLevelIndex > 1 ? mCurrentLevelIndex : 1;
    for (const CurrentPlayerInfo& info : mCurrentPlayerInfo) {
        // A slot naming no profile would be written outside the profiles: it is skipped.
        if (info.mIcon == 0 || info.mProfile < 0 || info.mProfile >= kProfileCount) {
            continue;
        }
        PlayerProfile& p = mProfiles[info.mProfile];
        p.mLastLevel = done - 1;
        for (int l = 0; l < kProfileLevels; ++l) {
            // Levels from the current one onwards are cleared, so earlier progress beyond it is
            // lost. The two result values below go into every level, done or not.
            p.mLevelDone[l] = l < done ? 1 : 0;
            p.mLevelFlagA[l] = 0;
            p.mLevelFlagB[l] = 0;
            p.mLevelHigh[l] = kStoryProgressHigh;
            p.mLevelLow[l] = kStoryProgressLow;
        }
    }
}

// Overwrites the first profile, whichever profiles the players are using, and then saves.
// kTestSaveLevels must not exceed the length of the level arrays; levels beyond it keep what they
// had.
void CGame::loadTestSaveData() {
    PlayerProfile& p = mProfiles[0];
    p.mIcon = 2;
    p.mLastLevel = 15;
    for (int l = 0; l < kTestSaveLevels; ++l) {
        p.mLevelDone[l] = 1;
        p.mLevelFlagA[l] = 1;
        p.mLevelFlagB[l] = 1;
        p.mLevelLow[l] = l;
        // Gives each level a distinct value: 0 for level 0, 63312 for level 1 and 5128272 for
        // level 81, the last one.
        p.mLevelHigh[l] = unsigned(l) * 63312u;
    }
    saveProfiles();
}

// Zeroing the timers matters as much as zeroing the flags: a countdown left running would raise
// its flag later. Profiles and save settings changed by toggles are not restored.
void CGame::clearAllDebugFlags() {
    for (int i = 0; i < kDebugFlagCount; ++i) {
        mDebugFlags[i] = 0;
        mDebugFlagTimers[i] = 0.0f;
    }
    mDebugMenuOpen = false;
    mDebugMenuSelection = 0;
}

// Timers run even while the menu is closed, so a hold flag still fires after the player leaves it.
// They are stepped before the input is read, so a countdown started in this call first loses time
// in the next one.
void CGame::updateDebugMenu(float dt) {
    for (int flag = 0; flag < kDebugFlagCount; ++flag) {
        if (!isHoldFlag(flag)) {
            continue;
        }
        if (mDebugFlagTimers[flag] <= 0.0f) {
            // Ends the pulse. The update that exhausts the timer raises the flag, and the next one
            // lands here and lowers it, so code that polls the flag has one update's span to see
            // it.
            mDebugFlags[flag] = 0;
            continue;
        }
        // The timer is not clamped and may stop slightly below zero, which is why idle is tested
        // as <= 0 and not as equality.
        mDebugFlagTimers[flag] -= dt;
        if (mDebugFlagTimers[flag] <= 0.0f) {
            mDebugFlags[flag] = 1;
        }
    }
    if (!mDebugMenuOpen) {
        return;
    }
    for (SControlInstance& controls : mControls) {
        if (controls.justPressed(eControlAltAction)) {
            mDebugMenuOpen = false;
            // Closing ends the whole update, so presses on the remaining controllers are not
            // handled in this frame.
            return;
        }
        if (controls.justPressed(eControlActionUp)) {
            // Adding the count before subtracting keeps the left side of the remainder from going
            // negative, so moving up from row 0 lands on the last row.
            mDebugMenuSelection = (mDebugMenuSelection + kDebugFlagCount - 1) % kDebugFlagCount;
        }
        if (controls.justPressed(eControlActionDown)) {
            mDebugMenuSelection = (mDebugMenuSelection + 1) % kDebugFlagCount;
        }
        if (controls.justPressed(eControlActionBtn)) {
            toggleDebugFlag(EDebugFlag(mDebugMenuSelection));
        }
    }
}

namespace {

bool splashScreenShowing() {
    // Without game hooks the answer is no, so the menu and meters are still drawn.
    return gGameHooks && gGameHooks->getCurrentScreenType() == kSplashScreen;
}

// The font's line height at its scale, truncated.
int scaledLineHeight(const CBitFont& font) {
    return int(float(font.lineHeight) * font.scale);
}

} // namespace

// Scrolls just far enough to keep the selection on the last visible row. At a line height of 30,
// 388 / 30 gives 12 rows: selection 11 starts at row 0, and selection 15 starts at row 4. A height
// of zero or less counts as room for every flag, which gives row 0.
int CGame::getDebugMenuFirstRow(int lineHeight) const {
    const int rows = lineHeight > 0 ? kSafeHeight / lineHeight : kDebugFlagCount;
    const int first = mDebugMenuSelection - rows + 1;
    return first > 0 ? first : 0;
}

void CGame::renderDebugMenu() {
    if (!mDebugMenuOpen || splashScreenShowing()) {
        return;
    }
    CMini3D::clear(1);
    if (!gRomanFont) {
        return;
    }
    CBitFont& font = *gRomanFont;
    // The scale must be set before measuring, because scaledLineHeight reads it from the font. The
    // font is shared, and the meters set a different scale, so each drawing method sets its own.
    font.setScale(0.3f);
    const int lineHeight = scaledLineHeight(font) + 6;
    const int rows = kSafeHeight / lineHeight;
    // This must get the same line height that gave the row count above, or the selected flag could
    // fall outside the rows drawn.
    const int first = getDebugMenuFirstRow(lineHeight);
    int y = kSafeTop;
    for (int flag = first; flag < kDebugFlagCount && flag < first + rows; ++flag) {
        font.drawText(kSafeLeft, y, kWhite, kBlack, flag == mDebugMenuSelection ? "->" : "  ");
        font.drawText(kSafeLeft + 20, y, kWhite, kBlack, getDebugFlagStr(EDebugFlag(flag)));
        font.drawText(320, y, kWhite, kBlack, mDebugFlags[flag] ? "On" : "Off");
        if (isHoldFlag(flag)) {
            char timer[32];
            std::snprintf(timer, sizeof(timer), "(%3.2f) ", double(mDebugFlagTimers[flag]));
            font.drawText(400, y, kWhite, kBlack, timer);
        }
        y += lineHeight;
    }
    font.drawText(10, 10, kWhite, kBlack, isEarlyRevision() ? kEarlyBuildNumber : kBuildNumber);
}

// Fills the boxes, bars and labels without drawing, stacked downwards from the safe area's corner.
// Meters 0 to 2 are time, vertices and polygons, and the rest index the two heaps, so
// kPerfMeterCount may not exceed 5.
int CGame::getPerformanceMeters(SPerfMeter out[kPerfMeterCount], int textHeight) const {
    const int width = kSafeWidth / 3;
    const int left = kSafeLeft + int(CMini3D::winX1);
    int top = kSafeTop + int(CMini3D::winY1);
    const float time = mUnscaledFrameTime;
    const struct {
        SHeap* heap;
        const char* name;
    } kHeaps[2] = {{&gOurHeap, "MEM1"}, {&gOurMem2Heap, "MEM2"}};
    for (int i = 0; i < kPerfMeterCount; ++i) {
        SPerfMeter& m = out[i];
        switch (i) {
        case 0:
            m.value = time;
            // The limit is about 33.8 ms, slightly longer than a 30 FPS frame, so a steady 30 FPS
            // stays green.
            m.limit = 1.0f / 29.6f;
            std::snprintf(m.label, sizeof(m.label), "Time: %.1fms (%.2f FPS)", double(time * 1000.0f),
                          double(1.0f / time));
            break;
        case 1:
            m.value = float(CMini3D::stats.vertexCount);
            m.limit = 250000.0f;
            std::snprintf(m.label, sizeof(m.label), "Vert: %d", CMini3D::stats.vertexCount);
            break;
        case 2:
            m.value = float(CMini3D::stats.polyCount);
            m.limit = 130000.0f;
            std::snprintf(m.label, sizeof(m.label), "Poly: %d", CMini3D::stats.polyCount);
            break;
        default: {
            const SHeap& heap = *kHeaps[i - 3].heap;
            m.value = float(heap.usedBytes) / 1048576.0f;
            // The limit is the heap's used and free bytes together, in megabytes. Adding them as
            // doubles keeps the sum from wrapping in integer arithmetic.
            m.limit = float(double(heap.usedBytes) + double(heap.freeBytes)) / 1048576.0f;
            const int megabytes = int(m.value);
            // The fraction of a megabyte is shown as kilobytes: 12.5 gives 12M 512K.
            std::snprintf(m.label, sizeof(m.label), "%s: %dM %dK ", kHeaps[i - 3].name, megabytes,
                          int((m.value - float(megabytes)) * 1024.0f));
            break;
        }
        }
        m.x1 = left;
        m.y1 = top;
        m.x2 = left + width;
        m.y2 = top + textHeight + 4;
        // The bar is scaled, not clamped. The box is 180 pixels wide, so a value at twice its
        // limit gives a bar of 360 pixels that runs past the box.
        m.barX2 = left + (m.limit > 0.0f ? int(float(width) * m.value / m.limit) : 0);
        m.barColour = m.value < m.limit ? 0xFF00B000u : 0xFFB00000u;
        // The box is textHeight + 4 high, so this step leaves a gap of 3 pixels between meters.
        top += textHeight + 7;
    }
    return kPerfMeterCount;
}

void CGame::renderPerformanceMeters() {
    if (!mDebugFlags[eDebugFlagShowPerfMeter] || splashScreenShowing()) {
        return;
    }
    // Without a font the height stays 0, and the bars are still drawn, in boxes 4 pixels high and
    // without labels.
    int textHeight = 0;
    if (gRomanFont) {
        gRomanFont->setScale(0.4f);
        textHeight = scaledLineHeight(*gRomanFont);
    }
    SPerfMeter meters[kPerfMeterCount];
    getPerformanceMeters(meters, textHeight);
    for (const SPerfMeter& m : meters) {
        const uint32_t saved = CMini3D::constantColorARGB;
        CMini3D::setARGB(kBlack);
        CMini3D::boxFill(m.x1, m.y1, m.x2, m.y2);
        CMini3D::setARGB(m.barColour);
        CMini3D::boxFill(m.x1, m.y1, m.barX2, m.y2);
        // The outline comes after the bar so that the bar cannot cover the box's edge.
        CMini3D::setARGB(kBlack);
        CMini3D::boxOutline(m.x1, m.y1, m.x2, m.y2);
        if (gRomanFont) {
            gRomanFont->drawText(m.x1 + 2, m.y1 + 1, kWhite, kBlack, m.label);
        }
        CMini3D::setARGB(saved);
    }
}

void CGame::addDebugValue(char* name, float value) {
    // Once the table is full, further values are dropped silently.
    if (mDebugValueCount >= kDebugValueCount) {
        return;
    }
    mDebugValues[mDebugValueCount].mName = name;
    mDebugValues[mDebugValueCount].mValue = value;
    ++mDebugValueCount;
}

void CGameBase::resetCheats() {
    for (int& word : mCheats) {
        word = 0;
    }
}

void CGame::resetCheats() {
    CGameBase::resetCheats();
    // gTimeFactor must exist by the time cheats are reset, as it is used here without a test.
    gTimeFactor->setCheatTimeFactor(1.0f);
}

// Called once per frame. A requested profile starts at the end of one call and is dumped at the
// top of the next, so it covers the span between them. Spike detection sits in between and
// compares this frame's rate with the last one.
void CGameBase::processProfiling() {
    if (mProfileRunning) {
        PROFILE_DUMP();
        PROFILE_RESET();
        mProfileRunning = false;
        // Zero means there is no earlier rate to compare with, so this frame cannot be reported as
        // a spike.
        mLastFrameRate = 0.0f;
    }
    if (mBlankFrameCounter > 0 || (gPortalSet && gPortalSet->mDemandStreaming)) {
        // Reloaded on every blank or streaming frame, so the countdown really begins when they
        // end. One count is used up in this same call.
        mSpikeSettleCounter = kSpikeSettleFrames;
    }
    if (mSpikeSettleCounter > 0 || mUnscaledFrameTime <= 0.0f) {
        if (mSpikeSettleCounter > 0) {
            --mSpikeSettleCounter;
        }
        mLastFrameRate = 0.0f;
    } else {
        float fps = 1.0f / mRealElapsedTime;
        // A spike is a frame rate that falls to less than half the last one, with both below the
        // ceiling. From 60 fps, 25 is a spike because 60 > 50, but 30 is not because 60 > 60
        // fails.
        bool spike = mLastFrameRate > 0.0f && mLastFrameRate < kSpikeRateCeiling && fps < kSpikeRateCeiling &&
                     mLastFrameRate > 2.0f * fps;
        if (spike) {
            char text[160];
            std::snprintf(text, sizeof(text), "** FRAME RATE SPIKE ** %.1fms to %1.fms (%.1f fps to %.1f fps).",
                          1000.0f / mLastFrameRate, 1000.0f / fps, mLastFrameRate, fps);
            debugPrintf("%s\n", text);
            if (mCaptureNextSpike) {
                if (gProfileStatus != 1) {
                    debugPrintf("**WANRING** Profile buffer empty, can't save profile of spike.\n");
                } else {
                    PROFILE_DUMP();
                    PROFILE_RESET();
                    // One capture per arming. In the branch above, the switch stays on and the
                    // next spike gets another try.
                    mCaptureNextSpike = false;
                }
            }
            // The next five calls are skipped, the sixth only records a rate, and the seventh is
            // the first that can report again.
            mSpikeSettleCounter = kSpikeSettleFrames;
        } else {
            if (mCaptureNextSpike) {
                // The profiler always holds just the last frame, ready for the next spike.
                PROFILE_RESET();
                PROFILE_START();
            }
            mLastFrameRate = fps;
        }
    }
    // Requests are taken after the dump and the spike check, since starting one resets the
    // profiler and would discard the frame they need.
    processRequestProfile();
    if (mProfileRequested) {
        PROFILE_RESET();
        PROFILE_START();
        mProfileRequested = false;
        mProfileRunning = true;
    }
}

void CGameBase::processRequestProfile() {
    if (gController[0].mProfileRequest) {
        // Clearing the controller's request as it is taken makes one request yield one profile.
        // Only the first controller is read.
        gController[0].mProfileRequest = false;
        mProfileRequested = true;
    }
}
