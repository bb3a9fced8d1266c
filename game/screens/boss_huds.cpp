// The tower HUD's boss panels (see boss_huds.h).
#include "game/screens/boss_huds.h"

#include "engine/actors/actor.h"
#include "engine/game/game.h"
#include "engine/render/mini3d.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/bosses/boss_classes.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/velbin_stats.h"
#include "game/screens/velbin_overlay.h"

#include <cstdio>

namespace {

// Draws the boss panels from statistics, so the bosses never call into them. The vampire and yeti
// panels look for their actor once in finalizeInit, copy the statistics in update and draw from
// those copies, with a fade clock that runs while their fight statistic is positive. The ape and
// robot panels keep no state and read the statistics as they draw. All four draw pictures through
// drawBossImage, which skips a picture that is not loaded, and the counts go to the overlay as
// text.
constexpr unsigned kBossTextColour = 0xFFECAF78u;
constexpr unsigned kBossTextShadow = 0xFF751729u;
constexpr float kBossTextSize = 6.0f;

float clampBoss(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The bottom right corner of the safe area.
float bossRight() {
    return float(CGameBase::getSafeAreaBorderX() + CGameBase::getSafeAreaSizeX());
}
float bossBottom() {
    return float(CGameBase::getSafeAreaBorderY() + CGameBase::getSafeAreaSizeY());
}

// The level's actor of that name when it is of the class.
bool levelHoldsBoss(const char* name, int classHash) {
    // The name alone is not enough: an actor of that name but another class fails the cast and
    // counts as no boss.
    return gGameBase && CEntity::cast(gGameBase->findActorByName(name), classHash) != nullptr;
}

// An environment picture with its right and bottom edges at the point, in white at the alpha;
// a negative size is the texture's own. Nothing while no environment is loaded.
void drawBossImage(int image, float x, float y, float width, float height, float alpha) {
    if (const textureStruct* texture = VelbinEnvironmentAssets::get(EnvironmentAsset::Image::EName(image))) {
        DrawQuad(*texture, x, y, width, height, AlphaColor(alpha, 0xFFFFFFFFu), eHAlignRight, eVAlignBottom, 0.0f,
                 true);
    }
}

// "x<count>" queued on the overlay.
void queueBossCount(int count, float x, float y, EAnchorPoint anchor, float size, float alpha) {
    if (!gVelbinOverlay) {
        return;
    }
    // The longest text, x-2147483648, takes 12 characters and the terminator, well within the
    // buffer.
    char text[32];
    std::snprintf(text, sizeof(text), "x%i", count);
    gVelbinOverlay->addUnlocalizedTextWithShadow(gRomanFont, text, x, y, AlphaColor(alpha, kBossTextColour),
                                                 AlphaColor(alpha, kBossTextShadow), size, anchor, 2);
}

} // namespace

void VampireBossHUD::resetVars() {
    mNettedCount = 0;
    mVampireStage = 0;
    mPopScale = 0.0f;
    mActive = 0;
    mFadeTime = 0.0f;
}

void VampireBossHUD::finalizeInit() {
    // Decided once here and not looked at again in update, so the boss must already be in the
    // level when this runs.
    mActive = levelHoldsBoss("VelbinVampireMonster0", VelbinVampireMonster::registryEntry.nameHash) ? 1 : 0;
}

void VampireBossHUD::update(float dt) {
    if (!mActive) {
        return;
    }
    const int player = gGame ? gGame->getFirstPlayerController() : 0;
    const int netted = gVelbinStats.getStat(eStatBatsNetted, player);
    // Any change of the count, up or down, starts the pop. The same update already takes dt off
    // it, so a 0.05 s frame shows 1.15 and the text is back to normal size after 0.2 s.
    if (netted != mNettedCount) {
        mPopScale = 1.2f;
    }
    mNettedCount = netted;
    mVampireStage = gVelbinStats.getStat(eStatVampireStage, player);
    // The lower bound also lifts the 0 left by resetVars to the resting size of 1 on the first
    // update.
    mPopScale = clampBoss(mPopScale - dt, 1.0f, 2.0f);
    if (gVelbinStats.getStat(eStatVampireAwake, 0) > 0) {
        // The clock only adds up and is not cleared when the vampire stops being awake, so a panel
        // that comes back does not fade in again.
        mFadeTime += dt;
    }
}

void VampireBossHUD::render(float alpha) {
    if (!mActive || gVelbinStats.getStat(eStatVampireAwake, 0) == 0) {
        return;
    }
    // The clock in seconds serves as the fade factor: at 0.25 s an alpha of 0.8 gives 0.2, and
    // from 1 s on the alpha passes unchanged.
    const float a = alpha * clampBoss(mFadeTime, 0.0f, 1.0f);
    // The stage is added to BossUI1 to pick the picture, so it is held to 0..3 and BossUI1 to
    // BossUI4 must stay consecutive in the image table.
    const int stage = mVampireStage < 0 ? 0 : mVampireStage > 3 ? 3 : mVampireStage;
    drawBossImage(EnvironmentAsset::Image::BossUI1 + stage, bossRight() + 40.0f, bossBottom() + 30.0f, -1.0f, -1.0f, a);
    drawBossImage(EnvironmentAsset::Image::BossUI5, bossRight() - 35.0f, bossBottom() + 30.0f, -1.0f, -1.0f, a);
    queueBossCount(mNettedCount, 500.0f, 435.0f, eAnchorBottomLeft, kBossTextSize * mPopScale, a);
}

void YetiBossHUD::resetVars() {
    mYetiStage = 0;
    mActive = 0;
    mFadeTime = 0.0f;
}

void YetiBossHUD::finalizeInit() {
    mActive = levelHoldsBoss("VelbinYeti0", VelbinYeti::registryEntry.nameHash) ? 1 : 0;
}

void YetiBossHUD::update(float dt) {
    if (!mActive) {
        return;
    }
    mYetiStage = gVelbinStats.getStat(eStatYetiStage, 0);
    if (gVelbinStats.getStat(eStatYetiFight, 0) > 0) {
        mFadeTime += dt;
    }
}

void YetiBossHUD::render(float alpha) {
    if (!mActive || gVelbinStats.getStat(eStatYetiFight, 0) == 0) {
        return;
    }
    const int stage = mYetiStage < 0 ? 0 : mYetiStage > 3 ? 3 : mYetiStage;
    // The screen's own corner: the picture runs off the safe area.
    drawBossImage(EnvironmentAsset::Image::BossUI1 + stage, 640.0f, 480.0f, -1.0f, -1.0f,
                  alpha * clampBoss(mFadeTime, 0.0f, 1.0f));
}

void RavoDeviHUD::render(float alpha) {
    if (const textureStruct* texture = VelbinEnvironmentAssets::get(EnvironmentAsset::Image::BossUI1)) {
        int width = 0, height = 0;
        // Only the width is the texture's own; the height is fixed at 82, so the picture is
        // stretched or squeezed if its texture is of another height. The const_cast is there
        // because getTextureWH takes a non-const texture.
        CMini3D::getTextureWH(const_cast<textureStruct*>(texture), width, height);
        drawBossImage(EnvironmentAsset::Image::BossUI1, bossRight(), bossBottom(), float(width), 82.0f, alpha);
    }
    // Queued outside the test above, so the count shows even when the picture is not loaded.
    queueBossCount(gVelbinStats.getStat(eStatPlanesDowned, 0), bossRight(), bossBottom(), eAnchorBottomRight,
                   kBossTextSize, alpha);
}

void VelbotHUD::render(float alpha) {
    if (gVelbinStats.getStat(eStatRobotWalkIns, 0) == 0) {
        return;
    }
    struct SPart {
        int image;
        EVelbinStat stat; // how strongly it shows, 0..255; the base always fully
    };
    // A stat of -1 marks the base. All the parts are drawn at their own size from the same corner,
    // so the pictures have to line up from their bottom right edges.
    const SPart parts[] = {{EnvironmentAsset::Image::BossUI1, EVelbinStat(-1)},
                           {EnvironmentAsset::Image::BossUI2, eStatRobotRightArm},
                           {EnvironmentAsset::Image::BossUI3, eStatRobotLeftArm},
                           {EnvironmentAsset::Image::BossUI4, eStatRobotRightLeg}};
    for (const SPart& part : parts) {
        // The negative stat is tested before getStat is reached, so the marker is never looked up.
        // A limb at 51 shows at 0.2 of the alpha, and one at 0 or below is fully transparent.
        const float strength =
            part.stat < 0 ? 1.0f : clampBoss(float(gVelbinStats.getStat(part.stat, -1)) / 255.0f, 0.0f, 1.0f);
        drawBossImage(part.image, bossRight(), bossBottom(), -1.0f, -1.0f, alpha * strength);
    }
}
