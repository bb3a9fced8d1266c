// The environment map (see environment_selection_screen.h).
#include "game/screens/environment_selection_screen.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/game/tools/memory_reports.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/logical_control.h"
#include "game/core/material_textures.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/front_end_state.h"
#include "game/screens/menu_ids.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"

#include <cmath>
#include <cstdio>

namespace {

// Runs a two-page map on which up to four pointers choose an environment. init caches the shared
// images and the data of all areas, then initSelectionScreen picks the page, registers its
// hotspots and places the icon. A choice or a finished environment goes through startWalk, which
// raises one pending flag; update times the walk and then opens the level list or calls
// initSelectionScreen for the other page. Area numbers and environments translate through
// mSelectionScreen, so the page must be set before any such lookup. render draws from the state
// update leaves, with each hovered area looked up afresh.
constexpr int kInterimLastOpenArea = 5;

using MainMenuImage = VelbinMainMenuAsset::Image::EName;
using MainMenuSprite = VelbinMainMenuAsset::Sprite::EName;
constexpr int kNoSprite = -1;
constexpr int kPlanetPage = 0;
constexpr int kSpacePage = 1;
// The two link areas sit on the path like the others: 8 is the last area of the planet page and 9
// the first of the space page. startWalk compares against these numbers, so moving a row in the
// tables means changing them too.
constexpr int kToSpaceArea = 8;
constexpr int kToPlanetArea = 9;
constexpr int kEnvTitleStringId = 15;
constexpr int kDotSpacing = 12;
constexpr float kIconShiftX = 24.0f;
constexpr float kArrowLift = 22.0f;
constexpr float kArrowBobTop = 10.0f;
constexpr float kArrowBobSpeed = 20.0f;
constexpr unsigned kWhite = 0xFFFFFFFFu;
constexpr unsigned kDimmed = 0x44444444u;
constexpr unsigned kEnvTitleColour = 0xFFFB7B24u;
constexpr unsigned kEnvTitleOutline = 0xFF591129u;

// One row for each area, in area-number order, because init copies row i into mAreas[i]. The point
// serves three uses: the path circle, the hover arrow and the place where the icon stands.
struct SAreaRow {
    int page;
    MainMenuImage image;
    float overlayX, overlayY, overlayW, overlayH;
    int sprite;
    float pointX, pointY;
};

// Highlight images and sprites are the main-menu set's files, so the map shares what the menus
// cached.
const SAreaRow kAreaRows[VelbinEnvironmentSelectionScreen::kAreaCount] = {
    {kPlanetPage, VelbinMainMenuAsset::Image::UiEnvSelectGrassOverlay, 59, 245, -1, -1,
     VelbinMainMenuAsset::Sprite::VelgoHeadsPop, 181, 378},
    {kPlanetPage, VelbinMainMenuAsset::Image::UiEnvSelectCavernOverlay, 0, 103, -1, -1,
     VelbinMainMenuAsset::Sprite::Bats, 108, 233},
    {kPlanetPage, VelbinMainMenuAsset::Image::UiEnvSelectIceOverlay, 77, 0, -1, -1,
     VelbinMainMenuAsset::Sprite::Snowing, 207, 114},
    {kPlanetPage, VelbinMainMenuAsset::Image::UiEnvSelectAbovewaterOverlay, 341, 16, -1, -1, kNoSprite, 411, 90},
    {kPlanetPage, VelbinMainMenuAsset::Image::UiEnvSelectUnderwaterOverlay, 441, 90, -1, -1,
     VelbinMainMenuAsset::Sprite::Bubbles, 505, 152},
    {kPlanetPage, VelbinMainMenuAsset::Image::UiEnvSelectWhaleOverlay, 334, 136, -1, -1,
     VelbinMainMenuAsset::Sprite::Whalesquirt, 387, 200},
    {kPlanetPage, VelbinMainMenuAsset::Image::UiEnvSelectLavaOverlay, 351, 212, -1, -1,
     VelbinMainMenuAsset::Sprite::Volcano, 545, 260},
    {kPlanetPage, VelbinMainMenuAsset::Image::UiEnvSelectCityOverlay, 359, 224, -1, -1,
     VelbinMainMenuAsset::Sprite::CityFaces, 533, 368},
    {kPlanetPage, VelbinMainMenuAsset::Image::UiEnvSelectSpace, 270, 238, -1, -1, kNoSprite, 333, 305},
    {kSpacePage, VelbinMainMenuAsset::Image::UiEnv2SelectPlanetVelm, 377, 88, -1, -1, kNoSprite, 412, 119},
    {kSpacePage, VelbinMainMenuAsset::Image::UiEnv2SelectMoonbase, 384, 130, -1, -1,
     VelbinMainMenuAsset::Sprite::MBaseGlow, 467, 271},
    {kSpacePage, VelbinMainMenuAsset::Image::UiEnv2SelectVortex, 0, 0, 640, 480,
     VelbinMainMenuAsset::Sprite::VortexGlow, 174, 357},
    {kSpacePage, VelbinMainMenuAsset::Image::UiEnv2SelectSpinningTower, 0, 0, -1, -1,
     VelbinMainMenuAsset::Sprite::CrownGlow, 146, 175},
};

// The hotspot polygons, area by area: point count, then the points.
struct SHotspot {
    // The number of points, not of floats: a count of 8 uses all 16 entries of xy.
    int count;
    float xy[16];
};
// Indexed by area like kAreaRows, and kept separately from the highlight positions, so moving a
// highlight does not move its hotspot. Area 8, for example, has its highlight at 270, 238 and a
// square hotspot from there to 398, 366.
const SHotspot kHotspots[VelbinEnvironmentSelectionScreen::kAreaCount] = {
    {8, {65, 392, 65, 350, 268, 350, 317, 391, 287, 450, 204, 471, 163, 438, 163, 394}},
    {6, {43, 318, 39, 210, 68, 117, 160, 195, 189, 264, 167, 309}},
    {6, {79, 123, 176, 48, 331, 116, 325, 137, 228, 179, 165, 177}},
    {5, {358, 116, 357, 64, 427, 30, 479, 104, 432, 141}},
    {4, {453, 160, 498, 129, 566, 164, 505, 204}},
    {5, {351, 220, 343, 179, 393, 162, 464, 225, 393, 235}},
    {4, {432, 244, 538, 230, 586, 239, 599, 322}},
    {5, {457, 286, 518, 286, 596, 368, 576, 435, 480, 419}},
    {4, {270, 238, 398, 238, 398, 366, 270, 366}},
    {4, {377, 88, 441, 88, 441, 152, 377, 152}},
    {4, {416, 175, 626, 175, 626, 386, 416, 386}},
    {4, {71, 209, 315, 209, 315, 442, 71, 442}},
    {4, {71, 47, 203, 47, 203, 209, 71, 209}},
};

// A badge shows that the first player has beaten the boss level of that name.
struct SBossBadge {
    // The link between badge and level is the level's name string, not its index. Levels can be
    // reordered without touching this table, but a changed name string id must be changed here as
    // well.
    int nameStringId;
    MainMenuImage image;
    float x, y;
};
// The position in this table is also the index into mBossCleared, so updateBossBadges and render
// must both use the same order.
const SBossBadge kBossBadges[VelbinEnvironmentSelectionScreen::kBossBadgeCount] = {
    {176, VelbinMainMenuAsset::Image::UiBoss1Clear, 146, 201},
    {182, VelbinMainMenuAsset::Image::UiBoss2Clear, 202, 103},
    {180, VelbinMainMenuAsset::Image::UiBoss5Clear, 416, 59},
    {156, VelbinMainMenuAsset::Image::UiBoss3Clear, 529, 114},
    {183, VelbinMainMenuAsset::Image::UiBoss4Clear, 449, 176},
    {140, VelbinMainMenuAsset::Image::UiBoss6Clear, 541, 265},
    {83, VelbinMainMenuAsset::Image::UiBoss7Clear, 384, 380},
};

// With pageLastArea this gives the inclusive range of a page: 0 to 8 or 9 to 12. Hotspots are
// numbered from 0 on either page, so the first area is also the offset between hotspot and area
// numbers.
int pageFirstArea(int page) {
    return page == kSpacePage ? 9 : 0;
}
int pageLastArea(int page) {
    return page == kSpacePage ? 12 : 8;
}

// Gives null when the running game is not a VelbinGame, so callers test the result before they use
// the pending environment or the finished flag.
VelbinGame* envSelectionGame() {
    return dynamic_cast<VelbinGame*>(gGame);
}

} // namespace

// An init that fails halfway returns without giving back what it had already cached; this call
// releases it when the screen is destroyed.
VelbinEnvironmentSelectionScreen::~VelbinEnvironmentSelectionScreen() {
    kill();
}

// Tries the sources from most to least specific: the level just played, the last level in the
// first player's profile, the first environment a player may enter, and finally grass. Both level
// indices are checked against the table before they are used as subscripts.
Velbin::EEnvironmentType VelbinEnvironmentSelectionScreen::startEnvironment() const {
    // The 0.8 build started on the last level played whatever level had just been played.
    const int current = gGame->getCurrentLevelIndex();
    if (!isEarlyRevision() && isLevelInTable(current)) {
        return Velbin::LevelProperties[current].mEnvType;
    }
    // The last level played comes from the save file: one outside the table counts as none.
    if (const CGame::PlayerProfile* profile = getFirstPlayerProfile()) {
        if (isLevelInTable(profile->mLastLevel)) {
            return Velbin::LevelProperties[profile->mLastLevel].mEnvType;
        }
    }
    // Counts through the environment values in order, so the lowest accessible one wins.
    for (int environment = Velbin::eEnvGrass; environment <= Velbin::eEnvSpinningTower; ++environment) {
        if (gGame->isEnvironmentAccessibleToAnyPlayers(environment)) {
            return Velbin::EEnvironmentType(environment);
        }
    }
    return Velbin::eEnvGrass;
}

bool VelbinEnvironmentSelectionScreen::init(unsigned) {
    // Back from a level, the heaps show what it left behind (the level screens are gone by now).
    logEngineHeapFigures();
    // updateBossBadges only ever sets these flags, so a badge from an earlier profile would stay
    // lit if they were not cleared here.
    for (bool& badge : mBossCleared) {
        badge = false;
    }
    mBackgroundTex = textureStruct();
    if (!cacheNamedTexture(mCircleTex, "ui\\SSCircle.tga") || !cacheNamedTexture(mVelbinTex, "ui\\SSVelbin.tga") ||
        !cacheNamedTexture(mDotTex, "ui\\SSDot.tga") || !cacheNamedTexture(mArrowTex, "ui\\SSArrow.tga")) {
        return false;
    }
    Velbin::EEnvironmentType start = startEnvironment();
    // The 0.8 build kept no environment to come back to.
    VelbinGame* pending = isEarlyRevision() ? nullptr : envSelectionGame();
    // A pending environment overrides startEnvironment and is used once: resetting it to -1 lets
    // the next visit choose its start normally.
    if (VelbinGame* game = pending; game && game->mPendingEnvironment != -1) {
        start = Velbin::EEnvironmentType(game->mPendingEnvironment);
        game->mPendingEnvironment = -1;
    }
    for (int area = 0; area < kAreaCount; ++area) {
        const SAreaRow& row = kAreaRows[area];
        SelectableAreaInfo& info = mAreas[area];
        info.mSelectionScreen = row.page;
        info.mOverlayPos.set(row.overlayX, row.overlayY);
        info.mOverlaySize.set(row.overlayW, row.overlayH);
        info.mPoint.set(row.pointX, row.pointY);
        char file[96] = "";
        if (row.sprite != kNoSprite) {
            std::snprintf(file, sizeof(file), "%s.sa",
                          VelbinMainMenuAsset::Sprite::GetFileName(MainMenuSprite(row.sprite)));
        }
        info.mSprite.load(file, true); // a sprite that fails to load only stays empty
        info.mSprite.play(false, 0.0f, 1.0f, false);
        std::snprintf(file, sizeof(file), "%s.tga", VelbinMainMenuAsset::Image::GetFileName(row.image));
        if (!cacheNamedTexture(info.mOverlayTex, file)) {
            return false;
        }
    }
    return initSelectionScreen(start);
}

// Runs both from init and from update at the end of a page-link walk. It therefore resets all walk
// and pointer state itself and leaves alone the area data and small textures, which both pages
// share.
bool VelbinEnvironmentSelectionScreen::initSelectionScreen(Velbin::EEnvironmentType environment) {
    mArrowBob = 0.0f;
    mArrowBobRising = true;
    // Cleared before startWalk below may raise one again. After a page-link walk this is also what
    // lowers the flag that led here; left up, it would switch pages again.
    mOpenLevelListPending = mSwitchToPlanetPending = mSwitchToSpacePending = false;
    // The city has a number on both pages, area 7 on the planet and area 9 in space, but it is not
    // in this list, so opening on the city shows the planet page.
    const bool space = environment == Velbin::eEnvMoonbase || environment == Velbin::eEnvVortex ||
                       environment == Velbin::eEnvSpinningTower;
    mSelectionScreen = space ? kSpacePage : kPlanetPage;

    const VelbinGame* game = envSelectionGame();
    const int current = gGame->getCurrentLevelIndex();
    // Looks for the first later level that is not a handheld level. If level 20 ends an
    // environment and 21 is a handheld level, next becomes 22; -1 means that no such level
    // follows.
    int next = -1;
    if (game && game->isEnvironmentFinished() && isLevelInTable(current)) {
        for (int level = current + 1; level < Velbin::LevelProperties.mCount; ++level) {
            if (!gGame->isWiiDSLevel(level)) {
                next = level;
                break;
            }
        }
    }
    // The game asks for the advance only where a level follows; without one the icon stands.
    if (next >= 0) {
        // Both lookups use the page chosen above. Going from environment 7 to 8 on the planet page
        // walks from area 7 to area 8, the link. The space page then repeats the lookup and walks
        // from area 9 to area 10, where the level list opens.
        mPreviousArea = environmentToArea(Velbin::LevelProperties[current].mEnvType);
        startWalk(environmentToArea(Velbin::LevelProperties[next].mEnvType));
    } else {
        mCurrentArea = environmentToArea(environment);
    }

    giveBackTexture(mBackgroundTex); // the other page's image
    const MainMenuImage page =
        space ? VelbinMainMenuAsset::Image::UiEnv2SelectBack : VelbinMainMenuAsset::Image::UiEnvSelectBack;
    char file[64];
    std::snprintf(file, sizeof(file), "%s.tga", VelbinMainMenuAsset::Image::GetFileName(page));
    if (!cacheNamedTexture(mBackgroundTex, file)) {
        return false;
    }

    // The old page's polygons must go first, since hoveredArea takes hotspot 0 to be the first
    // area of the page shown.
    clearHotspots();
    for (int area = pageFirstArea(mSelectionScreen); area <= pageLastArea(mSelectionScreen); ++area) {
        setHotspot(kHotspots[area].count, kHotspots[area].xy);
    }
    // Forgets hovers and presses of the previous page, so a press begun there cannot match an area
    // here.
    for (int p = 0; p < 4; ++p) {
        mHoveredArea[p] = kNoArea;
        mPressedArea[p] = -1;
    }
    initBottomButtons(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton), kBackLabelStringId, nullptr, -1,
                      nullptr, -1, 0.0f, false);
    return true;
}

// The two pages overlap in environments 7 and 8: area 7 on the planet and area 9 in space both
// give 7, while area 8 and area 10 both give 8. A link area thus stands for the environment just
// across the page boundary.
Velbin::EEnvironmentType VelbinEnvironmentSelectionScreen::areaToEnvironment(int area) const {
    if (mSelectionScreen == kPlanetPage && area >= 0 && area <= 8) {
        return Velbin::EEnvironmentType(area);
    }
    if (mSelectionScreen == kSpacePage && area >= 9 && area <= 12) {
        return Velbin::EEnvironmentType(area - 2);
    }
    return Velbin::EEnvironmentType(kNoEnvironment);
}

// Searches the shown page by inverting areaToEnvironment, so the two cannot disagree. Environment
// 8 gives area 8 on the planet page and area 10 on the space page.
int VelbinEnvironmentSelectionScreen::environmentToArea(Velbin::EEnvironmentType environment) const {
    for (int area = pageFirstArea(mSelectionScreen); area <= pageLastArea(mSelectionScreen); ++area) {
        if (areaToEnvironment(area) == environment) {
            return area;
        }
    }
    return -1;
}

// The range check comes first because update passes the result of hoveredArea straight in, and
// kNoArea, 13, must count as closed.
bool VelbinEnvironmentSelectionScreen::isAreaOpen(int area) const {
    if (area < 0 || area >= kAreaCount) {
        return false;
    }
    // The interim build opens the first six areas only, whatever the progress and the mode.
    if (isInterimRevision()) {
        return area <= kInterimLastOpenArea;
    }
    if (gGame->getGameMode() == kPartyPlayMode) {
        return true;
    }
    return gGame->isEnvironmentAccessibleToAnyPlayers(areaToEnvironment(area));
}

// A hotspot's state is compared with the player number, and hotspots count from 0 on each page: on
// the space page hotspot 2 is area 11.
int VelbinEnvironmentSelectionScreen::hoveredArea(int player) const {
    const int first = pageFirstArea(mSelectionScreen);
    for (int area = first; area <= pageLastArea(mSelectionScreen); ++area) {
        if (getHotspotState(area - first) == player) {
            return area;
        }
    }
    return kNoArea;
}

bool VelbinEnvironmentSelectionScreen::overlayOpen() const {
    return mOwner && mOwner->getCurrentOverlay();
}

// Raises the flag that decides what happens on arrival. The caller need not set mPreviousArea for
// a chosen area, since update keeps it equal to the current area while no walk is pending.
void VelbinEnvironmentSelectionScreen::startWalk(int area) {
    if (area == kToPlanetArea) {
        mSwitchToPlanetPending = true;
    } else if (area == kToSpaceArea) {
        mSwitchToSpacePending = true;
    } else {
        mOpenLevelListPending = true;
    }
    mMoveTime = 0.0f;
    // Compared before mCurrentArea is overwritten: choosing the area the icon already stands on
    // takes 0.2 instead of 0.5.
    mMoveDuration = area == mCurrentArea ? kWalkInPlaceTime : kWalkTime;
    mCurrentArea = area;
}

void VelbinEnvironmentSelectionScreen::update(float dt, bool) {
    for (SelectableAreaInfo& area : mAreas) {
        area.mSprite.update(dt);
        // A negative time marks a sprite that has run out; starting it again here is what makes it
        // loop.
        if (area.mSprite.mTime < 0.0f) {
            area.mSprite.play(false, 0.0f, 1.0f, false);
        }
    }

    for (int p = 0; p < 4; ++p) {
        gVelbinInput->setUICursor(p, eUICursorPoint);
        const int area = hoveredArea(p);
        if (isAreaOpen(area)) {
            // Sound and rumble come only on entering an open area. mHoveredArea is updated for
            // closed areas too, so coming back from one counts as entering again.
            if (area != mHoveredArea[p]) {
                playGlobalSound(VelbinGlobalAsset::Sound::MenuScroll);
                vibrateWiimote(p, 1.0f, 1.0f, isEarlyRevision() ? 0.1f : 0.05f);
            }
            const SControlInstance* controls = gGame->getControlInstance(p);
            // Read afresh for each player, so once one player's release has started a walk, a
            // later player in this loop cannot redirect it in the same frame.
            if (controls && !overlayOpen() && !walkPending()) {
                if (controls->justPressed(eControlActionBtn)) {
                    gVelbinInput->setUICursor(p, eUICursorPress);
                    mPressedArea[p] = area;
                } else if (controls->justReleased(eControlActionBtn) && mPressedArea[p] == area) {
                    // A release chooses the area only if the last press recorded for this player
                    // was on it; a release over another open area drops the press.
                    playGlobalSound(VelbinGlobalAsset::Sound::MenuOkPressed);
                    gVelbinInput->setUICursor(p, eUICursorPoint);
                    startWalk(area);
                } else if (controls->justReleased(eControlActionBtn)) {
                    mPressedArea[p] = -1;
                    gVelbinInput->setUICursor(p, eUICursorPoint);
                }
            }
        }
        mHoveredArea[p] = area;
    }

    // The direction turns only at the limits, and the step is added afterwards, so the value can
    // pass 0 or 10 by one step. At speed 20 each way takes about half a unit of dt.
    if (mArrowBob <= 0.0f) {
        mArrowBobRising = true;
    } else if (mArrowBob >= kArrowBobTop) {
        mArrowBobRising = false;
    }
    mArrowBob += (mArrowBobRising ? kArrowBobSpeed : -kArrowBobSpeed) * dt;

    VelbinGame* game = envSelectionGame();
    if (walkPending()) {
        mMoveTime += dt;
        if (mMoveTime >= mMoveDuration) {
            // The duration is zeroed before the page is rebuilt, because initSelectionScreen may
            // start a new walk and set it again.
            mMoveTime = mMoveDuration = 0.0f;
            if (mOpenLevelListPending) {
                mOpenLevelListPending = false;
                if (mOwner) {
                    mOwner->gotoNewOverlay(eScrLevelSelectOverlay, unsigned(areaToEnvironment(mCurrentArea)));
                }
            } else {
                // The new page carries on an advance that crosses pages, so the flag goes after.
                initSelectionScreen(mSwitchToPlanetPending ? Velbin::eEnvCity : Velbin::eEnvMoonbase);
            }
            if (game) {
                game->setEnvironmentFinished(false);
            }
        }
    } else {
        mMoveTime = mMoveDuration = 0.0f;
        mPreviousArea = mCurrentArea;
    }

    updateBossBadges();
}

void VelbinEnvironmentSelectionScreen::updateBossBadges() {
    // The 0.8 build's map had no badges.
    if (isEarlyRevision() || gGame->getGameMode() != 0 || mSelectionScreen != kPlanetPage) {
        return;
    }
    // Badges follow the first player's profile alone; other players' progress does not light them.
    const CGame::PlayerProfile* profile = getFirstPlayerProfile();
    if (!profile) {
        return;
    }
    // Only the rows the table has, and only as many as a profile records.
    int count = Velbin::LevelProperties.mCount;
    if (count > CGame::kProfileLevels) {
        count = CGame::kProfileLevels;
    }
    for (int level = 0; level < count; ++level) {
        if (!isLevelABossLevel(level) || !hasProfileCompletedLevel(profile, level)) {
            continue;
        }
        for (int badge = 0; badge < kBossBadgeCount; ++badge) {
            if (kBossBadges[badge].nameStringId == Velbin::LevelProperties[level].mNameStringID) {
                mBossCleared[badge] = true;
            }
        }
    }
}

// Moves along area numbers rather than straight between two points. Halfway through a walk from
// area 2 to area 5 the parameter is 3.5, so the position is looked up between areas 3 and 4 and
// the icon follows the path.
CVector2D VelbinEnvironmentSelectionScreen::iconPosition() const {
    float parameter = float(mCurrentArea);
    // A duration of zero means no walk, which also keeps the division below from dividing by zero.
    if (mMoveDuration > 0.0f) {
        float k = mMoveTime / mMoveDuration;
        k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
        parameter = k * float(mCurrentArea) + (1.0f - k) * float(mPreviousArea);
    }
    float indices[kAreaCount], xs[kAreaCount], ys[kAreaCount];
    for (int area = 0; area < kAreaCount; ++area) {
        indices[area] = float(area);
        xs[area] = mAreas[area].mPoint.x + kIconShiftX;
        ys[area] = mAreas[area].mPoint.y;
    }
    return CVector2D(EvaluateGraphPoints(parameter, indices, xs, kAreaCount),
                     EvaluateGraphPoints(parameter, indices, ys, kAreaCount));
}

void VelbinEnvironmentSelectionScreen::drawLine(float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    // Rounding down makes the real spacing at least 12. From area 0 at 181, 378 to area 1 at 108,
    // 233 the length is about 162, so n is 13, the step about 12.5, and 12 dots are drawn.
    const int n = int(std::sqrt(dx * dx + dy * dy) / float(kDotSpacing));
    if (n <= 0) {
        return;
    }
    const float stepX = dx / float(n), stepY = dy / float(n);
    const float length = std::sqrt(stepX * stepX + stepY * stepY);
    // The angle from straight up, signed by the side the step points to.
    float angle = std::acos(-stepY / length) * 180.0f / 3.14159265f;
    // acos cannot tell left from right. Straight up gives 0 and a step to the right 90; a step to
    // the left also gives 90 and becomes -90 here.
    if (stepX < 0.0f) {
        angle = -angle;
    }
    for (int i = 1; i < n; ++i) {
        DrawQuad(mDotTex, x0 + float(i) * stepX, y0 + float(i) * stepY, 8.0f, 8.0f, kWhite, eHAlignCenter,
                 eVAlignCenter, angle, true);
    }
}

void VelbinEnvironmentSelectionScreen::render() {
    float ww, wh;
    getWindowSize(ww, wh);
    DrawQuad(mBackgroundTex, 0.0f, 0.0f, ww, wh, kWhite, eHAlignLeft, eVAlignTop, 0.0f, true);

    const int first = pageFirstArea(mSelectionScreen), last = pageLastArea(mSelectionScreen);
    for (int area = first; area <= last; ++area) {
        SelectableAreaInfo& info = mAreas[area];
        // Closed areas get their overlay as a dark cover. Open ones show the plain background
        // until a pointer is on them, when the same image is added as light.
        if (!isAreaOpen(area)) {
            DrawQuad(info.mOverlayTex, info.mOverlayPos.x, info.mOverlayPos.y, info.mOverlaySize.x, info.mOverlaySize.y,
                     kDimmed, eHAlignLeft, eVAlignTop, 0.0f, true);
            continue;
        }
        bool hovered = false;
        for (int p = 0; p < 4; ++p) {
            hovered = hovered || hoveredArea(p) == area;
        }
        if (!hovered) {
            continue;
        }
        DrawQuadWithOtherBlends(info.mOverlayTex, info.mOverlayPos.x, info.mOverlayPos.y, info.mOverlaySize.x,
                                info.mOverlaySize.y, kWhite, eHAlignLeft, eVAlignTop, 0.0f, ePolyBlendAdd);
        info.mSprite.render(-1.0f);
        DrawQuad(mArrowTex, info.mPoint.x, info.mPoint.y - kArrowLift - mArrowBob, -1.0f, -1.0f, kWhite, eHAlignCenter,
                 eVAlignCenter, 0.0f, true);
    }

    // The path stops before the first closed area, even if a later one is open. With areas 0 to 5
    // open and 6 closed, six circles and five dotted lines appear. The page's first circle is
    // drawn even when that area is closed.
    for (int area = first; area <= last; ++area) {
        const CVector2D& point = mAreas[area].mPoint;
        DrawQuad(mCircleTex, point.x, point.y, -1.0f, -1.0f, kWhite, eHAlignCenter, eVAlignCenter, 0.0f, true);
        if (area == last || !isAreaOpen(area + 1)) {
            break;
        }
        drawLine(point.x, point.y, mAreas[area + 1].mPoint.x, mAreas[area + 1].mPoint.y);
    }

    if (!overlayOpen() && gVelbinOverlay) {
        gVelbinOverlay->addText(kEnvTitleStringId, 56.0f, 58.0f, kEnvTitleColour, kEnvTitleOutline, 6.0f,
                                eAnchorMiddleLeft, 2);
    }
    if (mSelectionScreen == kPlanetPage) {
        for (int badge = 0; badge < kBossBadgeCount; ++badge) {
            // The badge images belong to the shared main-menu set, not to this screen, so they are
            // drawn only while that set is loaded and kill does not release them.
            if (mBossCleared[badge] && gMainMenuAssets.isLoaded()) {
                DrawQuad(gMainMenuAssets.mImages[kBossBadges[badge].image], kBossBadges[badge].x, kBossBadges[badge].y,
                         64.0f, 64.0f, kWhite, eHAlignLeft, eVAlignTop, 0.0f, true);
            }
        }
    }
    const CVector2D icon = iconPosition();
    DrawQuad(mVelbinTex, icon.x, icon.y, 32.0f, 32.0f, kWhite, eHAlignCenter, eVAlignCenter, 0.0f, true);
}

void VelbinEnvironmentSelectionScreen::leftSoftButtonPressed(int) {
    if (overlayOpen()) {
        return;
    }
    // The 0.8 build's button led to the main menu from the space page too.
    if (mSelectionScreen == kSpacePage && !isEarlyRevision()) {
        if (VelbinGame* game = envSelectionGame()) {
            // Without this, init would take its start from the level just played, which may lie in
            // space and bring the space page straight back.
            game->mPendingEnvironment = Velbin::eEnvCity;
        }
        // Built again from the start, so what the first build cached is given back first.
        kill();
        init(0);
        return;
    }
    if (mOwner) {
        mOwner->jumpToScreen(eScrMainMenu, 0);
    }
}

bool VelbinEnvironmentSelectionScreen::kill() {
    giveBackTexture(mBackgroundTex);
    giveBackTexture(mCircleTex);
    giveBackTexture(mVelbinTex);
    giveBackTexture(mDotTex);
    giveBackTexture(mArrowTex);
    for (SelectableAreaInfo& area : mAreas) {
        area.mSprite.kill();
        giveBackTexture(area.mOverlayTex);
    }
    return true;
}
