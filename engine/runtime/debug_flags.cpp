// Debug flags, the debug menu over them, the frame-rate spike detector with its profile
// capture, and the cheat words every game screen resets.
#include "engine/files/text/tweak_vars.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/diagnostics/profile.h"
#include "engine/runtime/game.h"
#include "engine/runtime/logical_controls.h"
#include "engine/runtime/time_factors.h"
#include "engine/scene/post_process_fx.h"
#include "engine/scene/render_switches.h"
#include "engine/world/portal_set.h"

#include <cstdio>

namespace {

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
constexpr int kControlActionDown = 11;
constexpr int kControlActionUp = 13;
constexpr int kControlActionBtn = 41;
constexpr int kControlAltAction = 43;

constexpr float kHoldSeconds = 4.0f;
constexpr int kSpikeSettleFrames = 5;
constexpr float kSpikeRateCeiling = 200.0f;

bool isHoldFlag(int flag) {
    return flag == eDebugFlagLoadTestSaveData || flag == eDebugFlagDeleteSaveData || flag == eDebugFlagInstaWin ||
           flag == eDebugFlagInstaLose || flag == eDebugFlagDoTheThing;
}

} // namespace

void CGame::initDebugInfo() {
    gGVars->insertBool("Rendering", "Limit FPS", &mFrameRateCapped);
    gGVars->insertInt("Rendering", "Render diffuse maps", &gDiffuseMapFlag, 0, 1, 1);
    gGVars->insertInt("Rendering", "Render spec maps", &gSpecMapFlag, 0, 1, 1);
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

bool CGame::isDebugFlagSet(EDebugFlag flag) const {
    return flag >= 0 && flag < kDebugFlagCount && mDebugFlags[flag] != 0;
}

void CGame::toggleDebugFlag(EDebugFlag flag) {
    if (flag < 0 || flag >= kDebugFlagCount) {
        return;
    }
    if (isHoldFlag(flag)) {
        // A running timer ignores the switch; the flag fires once when the timer runs out.
        if (mDebugFlagTimers[flag] <= 0.0f) {
            mDebugFlags[flag] = 0;
            mDebugFlagTimers[flag] = kHoldSeconds;
        }
        return;
    }
    mDebugFlags[flag] = mDebugFlags[flag] ? 0 : 1;
}

void CGame::clearAllDebugFlags() {
    for (int i = 0; i < kDebugFlagCount; ++i) {
        mDebugFlags[i] = 0;
        mDebugFlagTimers[i] = 0.0f;
    }
    mDebugMenuOpen = false;
    mDebugMenuSelection = 0;
}

void CGame::updateDebugMenu(float dt) {
    for (int flag = 0; flag < kDebugFlagCount; ++flag) {
        if (!isHoldFlag(flag)) {
            continue;
        }
        if (mDebugFlagTimers[flag] <= 0.0f) {
            mDebugFlags[flag] = 0;
            continue;
        }
        mDebugFlagTimers[flag] -= dt;
        if (mDebugFlagTimers[flag] <= 0.0f) {
            mDebugFlags[flag] = 1;
        }
    }
    if (!mDebugMenuOpen) {
        return;
    }
    for (SControlInstance& controls : mControls) {
        if (controls.justPressed(kControlAltAction)) {
            mDebugMenuOpen = false;
            return;
        }
        if (controls.justPressed(kControlActionUp)) {
            mDebugMenuSelection = (mDebugMenuSelection + kDebugFlagCount - 1) % kDebugFlagCount;
        }
        if (controls.justPressed(kControlActionDown)) {
            mDebugMenuSelection = (mDebugMenuSelection + 1) % kDebugFlagCount;
        }
        if (controls.justPressed(kControlActionBtn)) {
            toggleDebugFlag(EDebugFlag(mDebugMenuSelection));
        }
    }
}

// The menu draws its rows with the bitmap fonts, which the renderer does not offer yet; until
// then an open menu draws nothing (nothing in the program opens it).
void CGame::renderDebugMenu() {}

void CGame::addDebugValue(char* name, float value) {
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
    gTimeFactor->setCheatTimeFactor(1.0f);
}

void CGameBase::processProfiling() {
    if (mProfileRunning) {
        PROFILE_DUMP();
        PROFILE_RESET();
        mProfileRunning = false;
        mLastFrameRate = 0.0f;
    }
    if (mBlankFrameCounter > 0 || (gPortalSet && gPortalSet->mRestartStreaming)) {
        mSpikeSettleCounter = kSpikeSettleFrames;
    }
    if (mSpikeSettleCounter > 0 || mUnscaledFrameTime <= 0.0f) {
        if (mSpikeSettleCounter > 0) {
            --mSpikeSettleCounter;
        }
        mLastFrameRate = 0.0f;
    } else {
        float fps = 1.0f / mRealElapsedTime;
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
                    mCaptureNextSpike = false;
                }
            }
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
        gController[0].mProfileRequest = false;
        mProfileRequested = true;
    }
}
