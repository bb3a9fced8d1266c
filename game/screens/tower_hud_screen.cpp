// The tower HUD overlay (see tower_hud_screen.h).
#include "game/screens/tower_hud_screen.h"

#include "engine/console/controller_reading.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/render/hud_poly.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/screens/player_colours.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/stat_counters.h"
#include "game/screens/velbin_overlay.h"
#include "game/tower/velbin_tower.h"
#include "game/ui/sprite.h"

#include <cstdio>

namespace {

int hudGameMode() {
    // No game counts as mode 0, which gives the widgets of HUD type 0 their fullest layout.
    return gGame ? gGame->getGameMode() : 0;
}

// Queues a quad of the texture with its edges aligned on (x, y).
void queueHudImage(textureStruct* texture, float x, float y, float w, float h, unsigned colour, EHAlignment hAlign,
                   EVAlignment vAlign) {
    if (!texture || !gVelbinOverlay) {
        return;
    }
    CHUDPoly quad;
    quad.texture = texture;
    quad.x = x;
    quad.y = y;
    quad.width = w;
    quad.height = h;
    quad.colour = colour;
    quad.alignX = hAlign;
    quad.alignY = vAlign;
    gVelbinOverlay->addImage(quad);
}

} // namespace

// Every widget is reset here because initWidgets later sets up only those of one HUD type, while
// the others remain members of the screen.
VelbinTowerHudScreen::VelbinTowerHudScreen() {
    mLoseMeter.resetVars();
    mBonkIndicator.resetVars();
    mScoreCounter.resetVars();
    mGuruTime.resetVars();
    mScreenScrub.resetVars();
    mVampireHUD.resetVars();
    mYetiHUD.resetVars();
    mRavoDeviHUD.resetVars();
    mVelbotHUD.resetVars();
    mBonusStageHUD.resetVars();
}

VelbinTowerHudScreen::~VelbinTowerHudScreen() {
    // The screen's own kill() releases nothing, so the meter is let go here.
    mLoseMeter.kill();
}

VelbinTower* VelbinTowerHudScreen::tower() {
    CActor* actor = gGame ? gGame->getCurrentGameTypeActor() : nullptr;
    return static_cast<VelbinTower*>(CEntity::cast(actor, VelbinTower::registryEntry.nameHash));
}

// The sprites belong to the level's assets, not to this screen, and k is not checked. Callers must
// keep it within 0..3.
Sprite& VelbinTowerHudScreen::prompt(int k) {
    return gLevelAssets.mSprites[k];
}

bool VelbinTowerHudScreen::init(unsigned) {
    // -2 differs from any index the tower holds, so the first update sees a change and chimes for
    // the opening prompt even when the index is still -1.
    mLastSAIndex = kNoIndexSeen;
    VelbinTower* t = tower();
    // Without a tower no widget is set up, yet init still succeeds, and update and render fall
    // back to HUD type 0.
    if (t) {
        initWidgets(t->mAlternateHUDType, t->getLocalPlayerIndex());
    }
    mHUDAlpha = 1.0f;
    return true;
}

void VelbinTowerHudScreen::centreGuruTimer() {
    int w = 0, h = 0;
    if (textureStruct* face = VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::UiGuruTimer)) {
        CMini3D::getTextureWH(face, w, h);
    }
    mGuruTime.mPosOverride = true;
    // Half the window width less half the face: 640 and a 64-wide face give 320 - 32 = 288 for the
    // left edge. If the face is missing, w is 0 and the digits start just right of the middle.
    mGuruTime.mOverrideX = (CMini3D::winX2 - CMini3D::winX1) * 0.5f - float(w / 2);
    mGuruTime.mOverrideY = 0.0f;
}

void VelbinTowerHudScreen::initWidgets(int hudType, int player) {
    // The cases here, in updateWidgets and in renderWidgets belong together: a widget added to a
    // HUD type needs its line in all three. An unknown type sets up nothing.
    switch (hudType) {
    case 0:
        mScoreCounter.finalizeInit(player, eStatScore);
        mLoseMeter.finalizeInit(player);
        mGuruTime.finalizeInit(false);
        mScreenScrub.finalizeInit(player);
        mVampireHUD.finalizeInit();
        mYetiHUD.finalizeInit();
        mBonusStageHUD.finalizeInit();
        break;
    case 1:
    case 3:
        // Types 1 and 3 need no score widget, since their scores are drawn straight from the
        // statistics by drawFourPlayerHUD.
        mGuruTime.finalizeInit(false);
        centreGuruTimer();
        break;
    case 2:
        mScoreCounter.finalizeInit(player, eStatSkyPoints);
        mRavoDeviHUD.finalizeInit();
        // The one layout whose countdown is enabled, so only here can it show the time-out text
        // and end the level through updateWidgets.
        mGuruTime.finalizeInit(true);
        centreGuruTimer();
        break;
    case 4:
        mScoreCounter.finalizeInit(player, eStatScore);
        mLoseMeter.finalizeInit(player);
        mBonkIndicator.finalizeInit();
        mGuruTime.finalizeInit(false);
        mVelbotHUD.finalizeInit();
        mBonusStageHUD.finalizeInit();
        break;
    default:
        break;
    }
}

void VelbinTowerHudScreen::update(float dt, bool) {
    // Without a tower the widgets still step as HUD type 0, so a display they run also ends.
    VelbinTower* t = tower();
    if (t) {
        // Prompts need a tower because they pause and resume it, so they are skipped without one.
        updatePrompts(dt, t);
    }
    updateWidgets(dt, t ? t->mAlternateHUDType : 0, t);
}

void VelbinTowerHudScreen::updatePrompts(float dt, VelbinTower* t) {
    const int sa = t->mSATriggerIndex;
    if (sa != mLastSAIndex) {
        mLastSAIndex = sa;
        // The prompt number is the index plus one: index -1 belongs to prompt 0 and index 2 to
        // prompt 3. The range test keeps the lookup inside the four sprites, and a level without
        // that prompt changes index silently.
        if (sa >= -1 && sa <= 2 && prompt(sa + 1).mLoaded) {
            VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::TutorialChime);
        }
    }
    // Prompts 0..2 repeat while the index stays; the last plays once, from fireSATrigger.
    if (sa >= -1 && sa <= 1 && prompt(sa + 1).mTime < 0.0f && prompt(sa + 1).mLoaded) {
        prompt(sa + 1).play(false, 0.0f, 1.0f, false);
    }
    // The scan comes after the restart above, so a repeating prompt that has just run out is
    // already playing again when it is looked at, and the tower is not resumed between two rounds.
    // Each sprite is judged before its own step, so one that ends in this step is noticed on the
    // next update.
    bool playing = false, ended = false;
    for (int k = 0; k < kPrompts; ++k) {
        Sprite& s = prompt(k);
        if (s.mLoaded && s.mTime >= 0.0f) {
            playing = true;
        } else if (s.mLoaded && s.mFadeDuration >= 0.0f) {
            // A loaded prompt at rest asks for a resume only while its mFadeDuration is not
            // negative; one with a negative value leaves the tower's pause alone.
            ended = true;
        }
        s.update(dt);
    }
    // The 0.8 build's prompts leave the rumble alone.
    const bool rumbleSwitch = !isEarlyRevision();
    if (rumbleSwitch) {
        // Switched on every update and off again below while a prompt plays, so rumble returns by
        // itself when the prompts end. A value set elsewhere lasts only until the next update with
        // a tower.
        gIsRumbleEnabled = true;
    }
    if (playing) {
        // The test keeps a prompt that runs for many frames from pausing the tower again on each
        // of them.
        if (!t->isGameplayPaused()) {
            t->pauseGameplay();
        }
        // render reads this flag to hide the widgets while the prompt is up.
        t->mSAShowing = true;
        if (rumbleSwitch) {
            gIsRumbleEnabled = false;
        }
    } else if (ended && t->isGameplayPaused()) {
        // Reached only when no prompt plays, so one that has ended can't resume the tower while
        // the next is showing.
        t->unpauseGameplay();
    }
}

void VelbinTowerHudScreen::updateWidgets(float dt, int hudType, VelbinTower* t) {
    const int mode = hudGameMode();
    switch (hudType) {
    case 0:
        // Modes 1 and 2 go without the score and the two boss displays; in any other mode type 0
        // steps nothing.
        if (mode == 0) {
            mScoreCounter.update(dt);
            mLoseMeter.update(dt);
            mGuruTime.update(dt);
            mScreenScrub.update(dt);
            mYetiHUD.update(dt);
            mVampireHUD.update(dt);
            mBonusStageHUD.update(dt);
        } else if (mode == 1 || mode == 2) {
            mLoseMeter.update(dt);
            mGuruTime.update(dt);
            mScreenScrub.update(dt);
            mBonusStageHUD.update(dt);
        }
        break;
    case 1:
    case 3:
        mGuruTime.update(dt);
        break;
    case 2:
        mGuruTime.update(dt);
        // gGame is used without a test because type 2 is only passed along with a tower, and
        // tower() finds that through gGame. With more players the score corners replace the
        // counter, so it isn't stepped.
        if (gGame->getNumPlayers() == 1) {
            mScoreCounter.update(dt);
        }
        mRavoDeviHUD.update(dt);
        // Every update once timed out: the tower takes the first call.
        if (t && mGuruTime.triggerTimeOut()) {
            t->alternateWin(0.1f);
        }
        break;
    case 4:
        mScoreCounter.update(dt);
        mLoseMeter.update(dt);
        mBonkIndicator.update(dt);
        mGuruTime.update(dt);
        mVelbotHUD.update(dt);
        mBonusStageHUD.update(dt);
        break;
    default:
        break;
    }
}

void VelbinTowerHudScreen::render() {
    // The HUD gives way to the cinema bars: with mHUDAlpha 1 and the bars at 0.25 it is drawn at
    // 0.75, and with the bars fully in it is gone.
    const float a = mHUDAlpha * (1.0f - (gGame ? gGame->getCineBarsLinearT() : 0.0f));
    // Leaves before the tower's last layer too, so in this mode nothing at all is drawn from here.
    if (gGame && gGame->isDebugFlagSet(eDebugFlagScreenSaverMode)) {
        return;
    }
    VelbinTower* t = tower();
    // A showing prompt hides the widgets only; the tower's last layer and the prompts are still
    // drawn below.
    if (!t || !t->mSAShowing) {
        renderWidgets(a, t ? t->mAlternateHUDType : 0);
    }
    // The 0.8 build draws the tower's last layer over the prompts, the release under them.
    const bool lastOnTop = isEarlyRevision();
    if (t && !lastOnTop) {
        t->renderLast();
    }
    for (int k = 0; k < kPrompts; ++k) {
        prompt(k).render(a);
    }
    if (t && lastOnTop) {
        t->renderLast();
    }
}

void VelbinTowerHudScreen::renderWidgets(float a, int hudType) {
    // The order of calls within a case is the order in which the widgets are drawn, so moving a
    // line can change what covers what. The choice of type and mode follows updateWidgets.
    const int mode = hudGameMode();
    switch (hudType) {
    case 0:
        if (mode == 0) {
            mScoreCounter.render(a);
            mLoseMeter.render(a);
            mGuruTime.render(a);
            mBonusStageHUD.render(a);
            mYetiHUD.render(a);
            mVampireHUD.render(a);
            mScreenScrub.render(a);
            gVelbinStatCounterCollection.render(a, 50);
        } else if (mode == 1 || mode == 2) {
            mLoseMeter.render(a);
            gVelbinStatCounterCollection.render(a, 0);
            mGuruTime.render(a);
            mBonusStageHUD.render(a);
            mScreenScrub.render(a);
        }
        break;
    case 1:
    case 3:
        drawFourPlayerHUD(hudType == 1 ? eStatShapesNetted : eStatBoidsNetted, nullptr);
        mGuruTime.render(a);
        break;
    case 2:
        // One player gets the counter and the boss display; several get a corner each, with the
        // timer kept in both layouts.
        if (gGame->getNumPlayers() == 1) {
            mScoreCounter.render(a);
            mRavoDeviHUD.render(a);
            mGuruTime.render(a);
            mBonusStageHUD.render(a);
        } else {
            drawFourPlayerHUD(eStatSkyPoints, nullptr);
            mGuruTime.render(a);
        }
        mGuruTime.render(a); // twice in this layout
        break;
    case 4:
        mScoreCounter.render(a);
        mLoseMeter.render(a);
        mBonkIndicator.render(a);
        mGuruTime.render(a);
        mVelbotHUD.render(a);
        mBonusStageHUD.render(a);
        break;
    default:
        break;
    }
}

void VelbinTowerHudScreen::fireSATrigger(int trigger) {
    // trigger + 1 reaches at most 3, the last prompt. Trigger 1, for example, stops prompt 1 and
    // starts prompt 2. Prompt 0 is never started here, only by updatePrompts.
    if (hudGameMode() != 0 || trigger < 0 || trigger > 2) {
        return;
    }
    prompt(trigger).stop();
    if (prompt(trigger + 1).mLoaded) {
        prompt(trigger + 1).play(false, 0.0f, 1.0f, false);
    }
}

void VelbinTowerHudScreen::drawFourPlayerHUD(EVelbinStat stat, textureStruct* icon) {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    getSafeFrameCoordinates(left, top, right, bottom);
    for (int i = 0; i < 4; ++i) {
        const CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(i);
        const int c = info.mController;
        // c picks the corner and indexes the border colours, so a controller outside 0..3 must be
        // skipped, as is a player without an icon.
        if (info.mIcon == 0 || c < 0 || c > 3) {
            continue;
        }
        // Controller 0 sits bottom right, 1 bottom left, 2 top left and 3 top right.
        const bool rightSide = c == 0 || c == 3;
        const bool bottomSide = c == 0 || c == 1;
        // The signs point from the corner into the screen, so one set of offsets serves all four
        // corners.
        const float sx = rightSide ? -1.0f : 1.0f;
        const float sy = bottomSide ? -1.0f : 1.0f;
        const float cx = rightSide ? right : left;
        const float cy = bottomSide ? bottom : top;
        const EHAlignment hAlign = rightSide ? eHAlignRight : eHAlignLeft;
        const EVAlignment vAlign = bottomSide ? eVAlignBottom : eVAlignTop;
        // The box is pushed 16 pixels outward so that it frames the picture. For controller 2 with
        // the corner at (40, 30) it spans 24 to 88 across, and a 64-pixel picture, halved to 32,
        // spans 40 to 72, centred in it.
        queueHudImage(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiProfileSelectBox), cx - sx * 16.0f,
                      cy - sy * 16.0f, 64.0f, 64.0f, Velbin::kPlayerBorderColor[c], hAlign, vAlign);
        textureStruct* picture = gGame->getProfilePicForPlayer(gGame->getPlayerIndexWithController(c));
        int w = 0, h = 0;
        if (picture) {
            CMini3D::getTextureWH(picture, w, h);
            w /= 2;
            h /= 2;
            queueHudImage(picture, cx, cy, float(w), float(h), 0xFFFFFFFFu, hAlign, vAlign);
        }
        if (icon) {
            // The icon borrows the picture's halved size, not its own.
            queueHudImage(icon, cx + sx * 58.0f, cy, float(w), float(h), 0xFFFFFFFFu, hAlign, eVAlignCenter);
        }
        char text[16];
        // Statistics are kept by controller, hence c and not the loop's i.
        std::snprintf(text, sizeof(text), "%i", gVelbinStats.getStat(stat, c));
        if (gVelbinOverlay) {
            // The value stands 21 pixels inward of the picture, level with its middle: a 32-wide
            // picture at (40, 30) puts it at x = 40 + 53 = 93, y = 30 + 16 = 46. On the right side
            // the offset runs left from the edge and the anchor changes with it.
            gVelbinOverlay->addUnlocalizedTextWithShadow(gRomanFont, text, cx + sx * float(w + 21),
                                                         cy + sy * (float(w) * 0.5f), Velbin::kPlayerColor[i],
                                                         0xFF751729u, 4.5f, EAnchorPoint(rightSide ? 0x24 : 0x21), 2);
        }
    }
}
