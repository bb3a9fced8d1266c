// The race level list (see lmpr_level_select_screen.h).
#include "game/screens/lmpr_level_select_screen.h"

#include "engine/files/strings/kstring.h"
#include "engine/files/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/material_textures.h"
#include "game/screens/front_end_state.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"

#include <cstdio>

namespace {

constexpr int kTitleStringId = 14;
constexpr int kBackLabelStringId = 213;
constexpr int kPlayLabelStringId = 236;
constexpr unsigned kNormalColour = 0xFFFB7B24u;
constexpr unsigned kChosenColour = 0xFFF9FF41u;
constexpr unsigned kLockedColour = 0xFF9C8F87u;
constexpr unsigned kOutline = 0xFF591129u;

void windowSize(float& w, float& h) {
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    w = x2 - x1;
    h = y2 - y1;
}

bool cacheNamed(textureStruct& texture, const char* name) {
    texture = textureStruct();
    texture.setName(name);
    String error;
    CStrList messages;
    return CMini3D::cacheTexture(&texture, error, messages);
}

void giveBack(textureStruct& texture) {
    ReleaseTextureProperly(&texture);
    texture.slot = 0;
}

} // namespace

VelbinLMPRLevelSelectScreen::~VelbinLMPRLevelSelectScreen() {
    kill();
}

bool VelbinLMPRLevelSelectScreen::init(unsigned) {
    if (!cacheNamed(mBackgroundTex, "ui\\EnvSelectBack.tga") ||
        !cacheNamed(mPanelTex, "ui\\MultiplayerSelectionScreen.tga")) {
        return false;
    }
    float w, h;
    windowSize(w, h);
    VelbinMenu& menu = mLevelMenu;
    menu.mItemSize = 4.5f;
    menu.mHighlightedSize = 5.0f;
    menu.mNormalColour = kNormalColour;
    menu.mNormalOutline = kOutline;
    menu.mChosenColour = kChosenColour;
    menu.mChosenOutline = kOutline;
    menu.mLockedColour = kLockedColour;
    menu.mLockedOutline = kOutline;
    menu.mAnchor = eAnchorMiddleLeft;
    menu.mExtraLineSpacing = 5.5f;
    menu.mColumnLayout = true;
    menu.mRowsPerColumn = 8;
    menu.mColumnSpacing = 128.0f;
    menu.mFirstItemX = 120.0f;
    menu.mFirstItemY = 120.0f;
    menu.mAreaLeft = w * 0.2f;
    menu.mAreaRight = w * 0.8f;
    menu.mAreaTop = h * 0.25f;
    menu.mAreaBottom = h * 0.85f;
    menu.mChooseOnRelease = true;
    menu.mAutoScroll = false;
    menu.finalizeInit(this);
    mMenu = &mLevelMenu;

    // The counter restarts whenever the environment differs from the last listed level's.
    int previousEnvironment = -1;
    int counter = 0;
    for (int level = 0; level < Velbin::LevelProperties.mCount; ++level) {
        const Velbin::LevelProperty& row = Velbin::LevelProperties[level];
        if (!row.mIsLMPRLevel) {
            continue;
        }
        counter = row.mEnvType == previousEnvironment ? counter + 1 : 1;
        previousEnvironment = row.mEnvType;
        char text[32];
        std::snprintf(text, sizeof(text), "%i - %i", int(row.mEnvType) + 1, counter);
        if (menu.addUnlocalizedItem(text, true, false, nullptr)) {
            menu.setMenuItemValue(menu.mItemCount - 1, level);
        }
    }
    textureStruct* button = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton);
    initBottomButtons(button, kBackLabelStringId, nullptr, -1, button, kPlayLabelStringId, 0.0f, false);
    return true;
}

void VelbinLMPRLevelSelectScreen::update(float dt, bool) {
    mLevelMenu.update(dt);
    const int chosen = mLevelMenu.mChosen;
    const int level = chosen >= 0 && chosen < mLevelMenu.mItemCount ? mLevelMenu.getMenuItemValue(chosen) : -1;
    mChosenNameSID = isLevelInTable(level) ? Velbin::LevelProperties[level].mNameStringID : -1;
    updateLevelListPressFeedback(*this, mLevelMenu);
}

void VelbinLMPRLevelSelectScreen::render() {
    float w, h;
    windowSize(w, h);
    DrawQuad(mBackgroundTex, 0.0f, 0.0f, w, h, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f, true);
    DrawQuad(mPanelTex, w / 2.0f, h / 2.0f, -1.0f, -1.0f, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, 0.0f, true);
    if (gVelbinOverlay) {
        gVelbinOverlay->addText(kTitleStringId, 133.0f, 75.0f, kNormalColour, kOutline, 6.0f, eAnchorMiddleLeft, 2);
    }
    if (mChosenNameSID >= 0) {
        DrawTextWithShadowToFit(mChosenNameSID, w / 2.0f, 410.0f, kNormalColour, kOutline, 5.0f, eAnchorCentre, 200.0f,
                                2);
    }
}

void VelbinLMPRLevelSelectScreen::rightSoftButtonPressed(int) {
    const int chosen = mLevelMenu.mChosen;
    if (chosen < 0 || chosen >= mLevelMenu.mItemCount) {
        return; // no race level in the table
    }
    playGlobalSound(VelbinGlobalAsset::Sound::MenuOkPressed);
    if (mOwner) {
        mOwner->gotoNewScreen(eScrGameLoading, unsigned(mLevelMenu.getMenuItemValue(chosen)));
    }
}

void VelbinLMPRLevelSelectScreen::leftSoftButtonPressed(int) {
    if (mOwner) {
        mOwner->gotoPrevScreen();
    }
}

bool VelbinLMPRLevelSelectScreen::kill() {
    giveBack(mPanelTex);
    giveBack(mBackgroundTex);
    return true;
}
