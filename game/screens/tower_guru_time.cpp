// The guru-time countdown (see tower_guru_time.h).
#include "game/screens/tower_guru_time.h"

#include "engine/game/game.h"
#include "engine/render/mini3d.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/spline_segment.h"
#include "game/screens/tower_readings.h"
#include "game/screens/velbin_overlay.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kGuruTimeOutText = 69;
constexpr int kGuruTickSeconds = 5;
constexpr float kGuruSlide = -80.0f;
constexpr unsigned kGuruRed = 0xFFFF0000u;
constexpr unsigned kGuruTextColour = 0xFFECAF78u;
constexpr unsigned kGuruOutline = 0xFF751729u;
constexpr float kGuruTextScale = 6.0f;
constexpr int kGuruOutlineDistance = 2;
constexpr float kGuruDigitGap = 5.0f;
constexpr float kGuruDigitRaise = 3.0f;

int guruController() {
    return gGame ? gGame->getFirstPlayerController() : 0;
}
} // namespace

// Leaves mReadings alone, so readings set by a caller survive a reset.
void VelbinTowerGuruTime::resetVars() {
    mActive = false;
    mEnabled = false;
    mPosOverride = false;
    mOverrideX = 0.0f;
    mOverrideY = 0.0f;
}

const VelbinTowerReadings& VelbinTowerGuruTime::readings() const {
    return mReadings ? *mReadings : VelbinTowerReadings::live();
}

// Goes below zero once play outlasts par: par 60 and 61 s played give -1. The drawing and the
// time-out both rely on that sign.
float VelbinTowerGuruTime::remaining() const {
    const int c = guruController();
    return readings().getParTime(c) - readings().getActualPlayTime(c);
}

int VelbinTowerGuruTime::tickCrossed(float remaining, float dt) {
    // Counting up from 1 makes the lowest crossed second win: 3.2 s left and a dt of 1.5 reach
    // 1.7, passing 3 and 2, and give 2. The bounds are closed above and open below, so exactly 3.0
    // ticks once and the next frame at 2.98 doesn't. Zero is not tested, so reaching it makes no
    // tick.
    for (int k = 1; k <= kGuruTickSeconds; ++k) {
        if (remaining >= float(k) && remaining - dt < float(k)) {
            return k;
        }
    }
    return 0;
}

void VelbinTowerGuruTime::update(float dt) {
    // One sound per update, however many seconds went by. mEnabled is not asked, so the ticks also
    // sound in layouts without a time-out.
    if (tickCrossed(remaining(), dt) != 0) {
        VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::GuruTimeFadeTick);
    }
}

bool VelbinTowerGuruTime::triggerTimeOut() const {
    // Strictly below the delay: with par 60 it is still false at 61.5 s played and true after
    // that, for as long as the reading stays there.
    return mEnabled && remaining() < -kTimeOutDelay;
}

void VelbinTowerGuruTime::render(float alpha) {
    const int c = guruController();
    // State 0 shows the full par time whatever the play time reads, active play shows the running
    // countdown, and other states draw nothing.
    if (readings().getState(c) == 0) {
        drawGuruTimer(readings().getParTime(c), alpha);
    } else if (readings().isActivePlayState(c)) {
        drawGuruTimer(remaining(), alpha);
    }
}

void VelbinTowerGuruTime::drawGuruTimer(float r, float alpha) {
    // Past zero the face and digits are gone, and only an enabled countdown puts up the text.
    // Without this return the digits would go on into negative numbers.
    if (r < 0.0f) {
        if (mEnabled && gVelbinOverlay) {
            gVelbinOverlay->addText(kGuruTimeOutText, 320.0f, 240.0f, AlphaColor(alpha, kGuruTextColour),
                                    AlphaColor(alpha, kGuruOutline), kGuruTextScale, eAnchorCentre,
                                    kGuruOutlineDistance);
        }
        return;
    }
    // An override is taken as it is, with neither the safe area border nor the start-up slide
    // added.
    const float x = mPosOverride ? mOverrideX : float(CGameBase::getSafeAreaBorderX());
    const float y = mPosOverride ? mOverrideY
                                 : towerStartupSlide(readings(), guruController(), kGuruSlide) +
                                       float(CGameBase::getSafeAreaBorderY());
    // Fades out over the last second, reddens over the last five.
    const float a = alpha * std::clamp(r, 0.0f, 1.0f);
    // 1 from five seconds up, 0 at the end. At 2.5 s left it is 0.5, so face and digits are
    // halfway to red, while the fade, which covers only the last second, has not begun.
    const float t = std::clamp(r, 0.0f, float(kGuruTickSeconds)) / float(kGuruTickSeconds);
    const unsigned imageColour = LerpARGB(kGuruRed, 0xFFFFFFFFu, t);
    const unsigned digitColour = LerpARGB(kGuruRed, kGuruTextColour, t);
    textureStruct* face = VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::UiGuruTimer);
    // The sizes stay 0 without a face, and the digits then move left to 5 pixels from x instead of
    // vanishing.
    int w = 0, h = 0;
    if (face) {
        CMini3D::getTextureWH(face, w, h);
        DrawQuad(*face, x, y, -1.0f, -1.0f, AlphaColor(a, imageColour), eHAlignLeft, eVAlignTop, 0.0f, true);
    }
    char text[16];
    // The cast drops the fraction, so 4.9 shows as 4 and the whole last second shows 0 while it
    // fades.
    std::snprintf(text, sizeof(text), "%i", int(r));
    if (gVelbinOverlay) {
        // The digits sit right of the face at its mid-height, raised a little: a 64 by 64 face at
        // (40, 30) puts them at x = 40 + 64 + 5 = 109 and y = 30 + 32 - 3 = 59.
        gVelbinOverlay->addUnlocalizedTextWithShadow(gRomanFont, text, x + float(w) + kGuruDigitGap,
                                                     y + float(h) * 0.5f - kGuruDigitRaise, AlphaColor(a, digitColour),
                                                     AlphaColor(a, kGuruOutline), kGuruTextScale, eAnchorMiddleLeft,
                                                     kGuruOutlineDistance);
    }
}
