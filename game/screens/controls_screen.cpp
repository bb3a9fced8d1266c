// The controls screen (see controls_screen.h).
#include "game/screens/controls_screen.h"

#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/screens/menu_ids.h"
#include "game/screens/screen_mgr.h"

#include <cstdio>

namespace {} // namespace

VelbinControlsScreen::~VelbinControlsScreen() {
    kill();
}

bool VelbinControlsScreen::init(unsigned) {
    initBottomButtons(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton), kBackLabelStringId, nullptr, -1,
                      nullptr, -1, 0.0f, false);
    // Its own copy of the main-menu set's sprite, from the same file.
    const char* name = VelbinMainMenuAsset::Sprite::GetFileName(VelbinMainMenuAsset::Sprite::Controls);
    char file[64] = "";
    if (name && name[0]) {
        std::snprintf(file, sizeof(file), "%s.%s", name, "sa");
    }
    mSprite.load(file, true); // a missing file leaves the screen its band and button
    mSprite.play(false, 0.0f, 1.0f, false);
    return true;
}

void VelbinControlsScreen::update(float dt, bool) {
    if (mSprite.mTime < 0.0f) {
        mSprite.play(false, 0.0f, 1.0f, false);
    }
    mSprite.update(dt);
}

void VelbinControlsScreen::render() {
    mSprite.render(-1.0f);
}

void VelbinControlsScreen::leftSoftButtonPressed(int) {
    if (mOwner) {
        mOwner->gotoPrevScreen();
    }
}

bool VelbinControlsScreen::kill() {
    mSprite.kill();
    return true;
}
