// The settings platform (see settings_platform.h).
#include "game/screens/settings_platform.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/os/revision.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/logical_control.h"
#include "game/screens/menu_ids.h"

#include <algorithm>

namespace {

// Volumes are whole steps from 0 to 10; the sound engine gets them divided by 10, so 7 becomes
// 0.7.
constexpr int kMaxVolume = 10;
constexpr float kHintY = 367.0f;
// Effects play on channels 0, 3 and 1, music on channel 2.
constexpr int kEffectsChannels[] = {0, 3, 1};
constexpr int kMusicChannel = 2;

struct SliderSetup {
    VelbinGlobalAsset::Model::EName filled, empty;
    VelbinGlobalAsset::Image::EName icon;
    int stringIdA, stringIdB, captionId;
};
// Rows are in slider order: effects, music, unused. The unused slot has a row too, because init
// sets up all three sliders.
constexpr SliderSetup kSliderSetups[SettingsPlatform::kSliders] = {
    {VelbinGlobalAsset::Model::ShapeSquareA, VelbinGlobalAsset::Model::ShapeSquareAGrey,
     VelbinGlobalAsset::Image::UiOptionsIconFX, 260, 262, 265},
    {VelbinGlobalAsset::Model::ShapeStarA, VelbinGlobalAsset::Model::ShapeStarAGrey,
     VelbinGlobalAsset::Image::UiOptionsIconMusic, 260, 262, 261},
    {VelbinGlobalAsset::Model::ShapeTriangleA, VelbinGlobalAsset::Model::ShapeTriangleAGrey,
     VelbinGlobalAsset::Image::UiOptionsIconMusic, 264, 263, -1},
};

// The saved settings block's two settings are the volumes, effects first.
int& effectsVolume() {
    // A reference, so assigning through it changes the saved settings in place. gGame must exist.
    return gGame->getSaveSettings().mSettingA;
}
int& musicVolume() {
    return gGame->getSaveSettings().mSettingB;
}

void setChannelVolume(int channel, float volume) {
    // Without a sound engine the channel change is dropped, while the saved setting still takes
    // the value.
    if (gSound) {
        gSound->setChannelVolume(channel, volume);
    }
}

} // namespace

void SettingsPlatform::init(CVector pos, int notches, MenuCameraRail* rail, float railDistance, CVector camOffset) {
    MenuPlatform::init(pos, notches, rail, railDistance, camOffset);
    mNotches.setCurrentNotch(kMusicSlider);
    // The sliders start from the saved volumes, so the first update does not overwrite them with
    // other values.
    const int values[kSliders] = {effectsVolume(), musicVolume(), 0};
    const int maxima[kSliders] = {kMaxVolume, kMaxVolume, 1};
    for (int i = 0; i < kSliders; ++i) {
        const SliderSetup& s = kSliderSetups[i];
        mSliders[i].init(values[i], 0, maxima[i], VelbinGlobalAssets::get(s.filled), VelbinGlobalAssets::get(s.empty),
                         VelbinGlobalAssets::get(s.icon), s.stringIdA, s.stringIdB, s.captionId);
        mSliders[i].mPos = mSlots[i].mPos;
    }
}

void SettingsPlatform::updateWhenPlatformIsSelected(float dt) {
    MenuPlatform::updateWhenPlatformIsSelected(dt);
    // The unused slot never stays in front: a turn onto it goes on to the next one.
    if (mNotches.mCurNotch == kUnusedSlider) {
        for (int k = 0; k < kMenuPlayers; ++k) {
            const MenuTurnPresses presses = GetMenuTurnPresses(k);
            // One step for each player pressing; left wins when a player presses both.
            if (presses.left) {
                mNotches.rotate(-1);
            } else if (presses.right) {
                mNotches.rotate(+1);
            }
        }
    }
    // Read after the skip above, so the rest of the update works on the slot that ended up in
    // front.
    const int front = mNotches.mCurNotch;
    for (int j = 0; j < kSliders; ++j) {
        // Starts at the front slot and wraps: with front 1 the order is 1, 2, 0.
        const int i = (front + j) % kSliders;
        // Copied on every update so that the sliders follow their slots; each is turned along the
        // line from its slot to the platform's centre. The unused one is placed but not updated.
        mSliders[i].mPos = mSlots[i].mPos;
        mSliders[i].mOrient = delta2Orient(mPos - mSlots[i].mPos);
        if (i != kUnusedSlider) {
            mSliders[i].update(dt);
        }
    }
    if (front >= 0 && front < kSliders && front != kUnusedSlider) {
        mSliders[front].displayTextForSlider();
    }
    if (mSliders[kEffectsSlider].mChanged) {
        VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::MenuOkPressed);
    }
    if (front >= 0 && front < kSliders) {
        VelbinSliderBar& slider = mSliders[front];
        for (int k = 0; k < kMenuPlayers; ++k) {
            const SControlInstance* controls = gGame->getControlInstance(k);
            const bool up = controls && controls->justPressed(eControlActionUp);
            const bool down = controls && controls->justPressed(eControlActionDown);
            if (mIncreaseButton.getButtonState(k) == VelbinButton::eClicked || up) {
                // Up is applied before down, each held to the slider's range: pressing both at 5
                // gives 6 and then 5, but at the maximum of 10 it gives 10 and then 9.
                slider.mValue = std::min(slider.mValue + 1, slider.mMax);
            }
            if (mDecreaseButton.getButtonState(k) == VelbinButton::eClicked || down) {
                slider.mValue = std::max(slider.mValue - 1, slider.mMin);
            }
        }
    }
    // Taken after the presses are applied, so a step is heard and saved in the same update.
    const int effects = mSliders[kEffectsSlider].mValue;
    // The 0.8 build applies the effects volume on every update, so the slider's value wins over
    // any other change of those channels; the release only when it changed.
    const bool early = isEarlyRevision();
    // The saved setting doubles as the last applied value, so the channels are written once per
    // change in the release.
    if (early || effects != effectsVolume()) {
        effectsVolume() = effects;
        if (!early) {
            debugPrintf("SOUND Volume: %f\n", double(float(effects) / 10.0f));
        }
        for (int channel : kEffectsChannels) {
            setChannelVolume(channel, float(effects) / 10.0f);
        }
    }
    // Music has no such test: its setting and channel are written on every update, so the slider
    // overrides any other change to channel 2 while the platform is selected.
    musicVolume() = mSliders[kMusicSlider].mValue;
    setChannelVolume(kMusicChannel, float(musicVolume()) / 10.0f);
}

void SettingsPlatform::renderWhenPlatformIsSelected() {
    // Both volume sliders are drawn whichever is in front; the unused one is left out.
    mSliders[kEffectsSlider].render();
    mSliders[kMusicSlider].render();
    // The 0.8 build's hint goes with the slider title (VelbinSliderBar::displayTextForSlider).
    if (isEarlyRevision()) {
        return;
    }
    float left, top, right, bottom;
    getSafeFrameCoordinates(left, top, right, bottom);
    // Centred at half the window's width and fitted to the width of the safe frame.
    DrawTextWithShadowToFit(kSettingsHintStringId, (CMini3D::winX2 - CMini3D::winX1) / 2.0f, kHintY, 0xFFFEFFFFu,
                            0xFF342C2Au, 4.5f, eAnchorCentre, right - left, 2);
}
