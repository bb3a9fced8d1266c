// The screen base (see base_screen.h).
#include "game/screens/base_screen.h"

#include "engine/console/console_dialogs.h"
#include "engine/console/controller_reading.h"
#include "engine/console/home_button.h"
#include "engine/console/logical_controls.h"
#include "engine/files/text/message_table.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/os/os_services.h"
#include "engine/ground/os/revision.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/screen_mgr.h"
#include "game/ui/language_str_map.h"
#include "platform/pad/wpad.h"

#include <algorithm>
#include <cstring>

namespace {

// Supplies what the game's screens have in common: default handlers that do nothing, a row of
// three bottom buttons, a pair of confirmation buttons, clickable hotspots, the values of a colour
// fade and the check that the players' controllers are fit for play. Confirmation state lives in
// mOwner, which also tells which screen or overlay has the input, so results depend on mOwner
// being set after construction or resetVars. Hotspots are added one by one and read back by index
// through getHotspotState. The controller check repeats its dialogs until the active players'
// remotes pass, with a separate path for the early revision.
constexpr int kImageButton = 19;
constexpr float kButtonHeight = 50.0f;
constexpr float kLabelSize = 5.0f;
constexpr float kMinButtonWidth = 110.0f;
constexpr float kMaxButtonWidth = 160.0f;
constexpr float kLabelMargin = 15.0f;
constexpr float kCaptionMargin = 10.0f;
constexpr int kTicksPerSecond = 1179648;
// Half a second: 1179648 / 2 = 589824 ticks.
constexpr unsigned kNunchukDelayTicks = kTicksPerSecond / 2;
constexpr int kNunchukType = 6;
constexpr int kStringConnectController = 75; // + controller
// The message is found by adding the controller's number 0..3: 71..74 ask for the Nunchuk and
// 75..78 for the controller. The two ranges adjoin, and their texts must stay in controller order.
constexpr int kStringConnectNunchuk = 71;    // + controller
constexpr int kStringDialogOk = 232;
// The 0.8 build's own messages, which the release's text table does not hold: they go through
// the message table as the console's own dialog texts do.
constexpr const char* kRemoveClassicText = "Please remove the Classic Controller and connect the Nunchuk.";
constexpr const char* kRemoveGameCubeText = "Please unplug the GameCube controller.";

float windowWidth() {
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    return x2 - x1;
}

float labelWidth(int stringId) {
    CBitFont* font = Velbin::Text.getFont(stringId);
    // A string without a font counts as width 0, so it does not widen the button row. The size has
    // to be set before the text is measured.
    if (!font) {
        return 0.0f;
    }
    font->setFontSize(kLabelSize);
    FastString text = Velbin::Text.translateSIDToLocalizedKAVString(stringId);
    return float(font->getTextWidth(text));
}

void setUpButton(VelbinButton& button, textureStruct* texture, int stringId, VelbinButton::EButtonAnchor anchor,
                 float x, float y, float width) {
    // A stringId of -1 means no caption and skips the fitting. Otherwise the caption gets the
    // button's width less 10, such as 150 on a button of 160.
    const float size =
        stringId == -1 ? 0.0f : getFontSizeToFitStringIntoWidth(stringId, kLabelSize, width - kCaptionMargin);
    button.init(texture, nullptr, stringId, anchor, x, y, width, kButtonHeight, size);
    // Hiding comes after init, so it holds whatever init did to mHidden. A button without a
    // texture or without a caption is not shown.
    if (!texture || stringId == -1) {
        button.mHidden = true;
    }
}

void dialog(int stringId, int controller) {
    FastString text = Velbin::Text.translateSIDToLocalizedKAVString(stringId);
    FastString ok = Velbin::Text.translateSIDToLocalizedKAVString(kStringDialogOk);
    wiiRunDialog(text, ok, nullptr, nullptr, controller, 0);
}

void englishDialog(const char* english, int controller) {
    FastString ok = Velbin::Text.translateSIDToLocalizedKAVString(kStringDialogOk);
    wiiRunDialog(messageLookup(english), ok, nullptr, nullptr, controller, 0);
}

} // namespace

VelbinBaseScreen::VelbinBaseScreen() {
    // These two are set here because resetVars leaves them as they are.
    mFadeStart = 0;
    mConfirmationData = 0;
    resetVars();
}

void VelbinBaseScreen::resetVars() {
    // Until mOwner is set again, the confirmation state reads as none and hotspot states read as
    // -1.
    mOwner = nullptr;
    mGame = nullptr;
    mMenu = nullptr;
    mBand = false;
    clearHotspots();
    for (int i = 0; i < kMaxHotspots; ++i) {
        mHotspotStates[i] = -1;
    }
    for (VelbinButton& button : mBottomButtons) {
        button.mHidden = true;
    }
    for (VelbinButton& button : mConfirmButtons) {
        button.mHidden = true;
    }
    mFadeTarget = 0;
    mFadeCurrent = 0;
    mFadeElapsed = 0.0f;
    mFadeDuration = 0.0f;
}

bool VelbinBaseScreen::init(unsigned) {
    return true;
}
bool VelbinBaseScreen::kill() {
    return true;
}
void VelbinBaseScreen::update(float, bool) {}
void VelbinBaseScreen::render() {}

void VelbinBaseScreen::renderTransition(textureStruct& texture, float t) {
    // The alpha passed is 1 - t, so the picture fades out as t goes from 0 to 1: at 0.25 it is
    // 0.75. A t outside that range draws nothing.
    if (t >= 0.0f && t <= 1.0f) {
        DrawQuad(texture, 0.0f, 0.0f, 640.0f, 480.0f, AlphaColor(1.0f - t, 0xFFFFFFFFu), eHAlignLeft, eVAlignTop, 0.0f,
                 true);
    }
}

void VelbinBaseScreen::processInput(float, bool) {}
EVelbinScreenType VelbinBaseScreen::getType() const {
    return eScrBase;
}
void VelbinBaseScreen::okPressed(int) {}
void VelbinBaseScreen::backPressed(int) {}
void VelbinBaseScreen::leftSoftButtonPressed(int) {}
void VelbinBaseScreen::middleSoftButtonPressed(int) {}
void VelbinBaseScreen::rightSoftButtonPressed(int) {}
void VelbinBaseScreen::loadingTick() {}
int VelbinBaseScreen::getNumLoadingScreenTextures() {
    return 0;
}
textureStruct* VelbinBaseScreen::getLoadingScreenTexture(int) {
    return nullptr;
}
const char* VelbinBaseScreen::getLoadingScreenTextureName(int) {
    return nullptr;
}
void VelbinBaseScreen::handleHomeButton() {
    wiiHandleHomeButton(false, true);
}
void VelbinBaseScreen::leftConfirmationButtonPressed(int) {}
void VelbinBaseScreen::rightConfirmationButtonPressed(int) {}

int VelbinBaseScreen::getConfirmationState() const {
    return mOwner ? int(mOwner->mConfirmationState) : Velbin::eConfirmNone;
}

void VelbinBaseScreen::returnFromConfirmationScreen() {
    // The state belongs to the owner, so clearing it here ends the confirmation for the owner's
    // other screens too.
    if (mOwner) {
        mOwner->mConfirmationState = Velbin::eConfirmNone;
    }
    mConfirmButtons[0].mHidden = true;
    mConfirmButtons[1].mHidden = true;
}

void VelbinBaseScreen::initBottomButtons(textureStruct* leftTexture, int leftStringId, textureStruct* middleTexture,
                                         int middleStringId, textureStruct* rightTexture, int rightStringId, float y,
                                         bool band) {
    float width = kMinButtonWidth;
    // The widest label sets one width for the three buttons, between 110 and 160. Labels of 90 and
    // 120 give 135; a label of 150 would need 165, gets 160, and setUpButton then fits it into
    // 150.
    for (int label : {leftStringId, rightStringId, middleStringId}) {
        if (label != -1) {
            width = std::max(width, labelWidth(label) + kLabelMargin);
        }
    }
    initBottomButtonsWithButtonWidth(leftTexture, leftStringId, middleTexture, middleStringId, rightTexture,
                                     rightStringId, std::min(width, kMaxButtonWidth), y, band);
}

void VelbinBaseScreen::initBottomButtonsWithButtonWidth(textureStruct* leftTexture, int leftStringId,
                                                        textureStruct* middleTexture, int middleStringId,
                                                        textureStruct* rightTexture, int rightStringId, float width,
                                                        float y, bool band) {
    const float margin = float(CGameBase::getSafeAreaBorderX());
    // A y of 0 asks for the default, the safe area's height plus half a border: a height of 432
    // and a border of 24 give 444.
    if (y == 0.0f) {
        y = float(CGameBase::getSafeAreaSizeY()) + 0.5f * float(CGameBase::getSafeAreaBorderY());
    }
    const float window = windowWidth();
    setUpButton(mBottomButtons[eLeftButton], leftTexture, leftStringId, VelbinButton::eButtonAnchorLeft, margin, y,
                width);
    setUpButton(mBottomButtons[eRightButton], rightTexture, rightStringId, VelbinButton::eButtonAnchorRight,
                window - margin, y, width);
    setUpButton(mBottomButtons[eMiddleButton], middleTexture, middleStringId, VelbinButton::eButtonAnchorCentre,
                window / 2.0f, y, width);
    mBand = band;
}

void VelbinBaseScreen::setHotspot(int pointCount, const float* xy) {
    // Counts the points already stored, before mHotspotCount changes. The hotspots' points lie one
    // after another in a single array, and the new ones start at index total.
    int total = 0;
    for (int i = 0; i < mHotspotCount; ++i) {
        total += mHotspotPointCounts[i];
    }
    if (pointCount < 4) {
        debugPrintf("VelbinBaseScreen::setHotspot - a hotspot needs at least 4 points, not %d.\n", pointCount);
        return;
    }
    if (mHotspotCount >= kMaxHotspots) {
        debugPrintf("VelbinBaseScreen::setHotspot - the screen holds at most %d hotspots.\n", kMaxHotspots);
        return;
    }
    // The tests come before the first write, so a refused hotspot changes nothing and takes no
    // index. With >=, the last slot of mHotspotPoints stays unused.
    if (total + pointCount >= kMaxHotspotPoints) {
        debugPrintf("VelbinBaseScreen::setHotspot - the hotspots hold fewer than %d points.\n", kMaxHotspotPoints);
        return;
    }
    mHotspotPointCounts[mHotspotCount++] = pointCount;
    for (int i = 0; i < pointCount; ++i) {
        mHotspotPoints[total + i] = CVector2D(xy[2 * i], xy[2 * i + 1]);
    }
}

void VelbinBaseScreen::setHotspotRect(float x1, float y1, float x2, float y2) {
    const float xy[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
    setHotspot(4, xy);
}

void VelbinBaseScreen::setHotspotRectWhenAnchoredToPoint(float x1, float y1, float x2, float y2, EAnchorPoint anchor) {
    // The rectangle comes in centred on the anchor point and moves by half its size. (100, 100) to
    // (140, 120) with left and top becomes (120, 110) to (160, 130), which puts its top left
    // corner on the old centre. An axis without a flag stays centred.
    const float hw = (x2 - x1) / 2.0f;
    const float hh = (y2 - y1) / 2.0f;
    const float dx = (anchor & eAnchorLeft) ? hw : (anchor & eAnchorRight) ? -hw : 0.0f;
    const float dy = (anchor & eAnchorTop) ? hh : (anchor & eAnchorBottom) ? -hh : 0.0f;
    setHotspotRect(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
}

int VelbinBaseScreen::getHotspotState(int index) const {
    if (!mOwner || index < 0 || index >= kMaxHotspots) {
        return -1;
    }
    // An overlay takes the place of the screen beneath it, so that screen gets -1 while the
    // overlay is up, even if its mHotspotStates still holds older values.
    const VelbinBaseScreen* routed = mOwner->mCurOverlay ? mOwner->mCurOverlay : mOwner->mCurScreen;
    return routed == this ? mHotspotStates[index] : -1;
}

void VelbinBaseScreen::clearHotspots() {
    mHotspotCount = 0;
    std::fill(mHotspotPointCounts, mHotspotPointCounts + kMaxHotspots, 0);
    std::fill(mHotspotPoints, mHotspotPoints + kMaxHotspotPoints, CVector2D(0.0f, 0.0f));
}

void VelbinBaseScreen::fadeFromTo(unsigned fromColour, unsigned toColour, float duration) {
    mFadeStart = mFadeCurrent = fromColour;
    mFadeTarget = toColour;
    mFadeElapsed = 0.0f;
    mFadeDuration = duration;
}

int VelbinBaseScreen::getButtonState(unsigned buttonIndex, unsigned controller) const {
    // Indices 0..2 are the bottom buttons, 3 and 4 the confirmation pair, so 4 reads
    // mConfirmButtons[1]. Larger ones, including a negative number turned unsigned, give 0, as a
    // hidden button does.
    const VelbinButton* button = buttonIndex < 3   ? &mBottomButtons[buttonIndex]
                                 : buttonIndex < 5 ? &mConfirmButtons[buttonIndex - 3]
                                                   : nullptr;
    return button && !button->mHidden ? button->getButtonState(int(controller)) : 0;
}

void VelbinBaseScreen::displayConfirmationScreen(Velbin::EConfirmationState state, unsigned titleId, unsigned messageId,
                                                 unsigned leftLabelId, unsigned rightLabelId, textureStruct* image) {
    if (mOwner) {
        mOwner->mConfirmTime = 0.0f;
        mOwner->mConfirmationState = state;
        mOwner->mConfirmLeftLabelId = leftLabelId;
        mOwner->mConfirmRightLabelId = rightLabelId;
        mOwner->mConfirmTitleId = titleId;
        mOwner->mConfirmMessageId = messageId;
        mOwner->mConfirmImage = image;
    }
    textureStruct* button = VelbinGlobalAssets::getImage(kImageButton);
    // The buttons are set up even without an owner. Their anchor positions lie evenly about x =
    // 320, 170 to either side.
    mConfirmButtons[0].init(button, nullptr, int(leftLabelId), VelbinButton::eButtonAnchorLeft, 150.0f, 340.0f, 110.0f,
                            kButtonHeight, kLabelSize);
    mConfirmButtons[1].init(button, nullptr, int(rightLabelId), VelbinButton::eButtonAnchorRight, 490.0f, 340.0f,
                            110.0f, kButtonHeight, kLabelSize);
}

bool VelbinBaseScreen::isCurrentLevelLastInEnvironment() const {
    const int level = gGame->getCurrentLevelIndex();
    const int count = Velbin::LevelProperties.mCount;
    if (level < 0 || level >= count) {
        return false;
    }
    int next = level + 1;
    // Levels that isWiiDSLevel picks out are passed over: from level 4, with 5 picked out, the
    // comparison is with 6.
    while (next < count && gGame->isWiiDSLevel(next)) {
        ++next;
    }
    // Past the table there is no level of the same environment.
    return next >= count || Velbin::LevelProperties[level].mEnvType != Velbin::LevelProperties[next].mEnvType;
}

bool VelbinBaseScreen::nunchukTestDelayed() {
    const unsigned now = getTime();
    // A time below the stored start, as after the counter wraps, restarts the wait; otherwise the
    // unsigned difference below could come out huge and end it at once.
    if (!mNunchukClockStarted || now < unsigned(mNunchukClockStart)) {
        mNunchukClockStarted = true;
        mNunchukClockStart = int(now);
    }
    // With a start at 1000000, a test at 1500000 is still delayed (500000 < 589824) and one at
    // 1600000 is not. The flag then stays off until a connect dialog sets it again.
    if (mNunchukDelayFlag && now - unsigned(mNunchukClockStart) < kNunchukDelayTicks) {
        debugPrintf("Delaying nunchuk test\n");
        return true;
    }
    mNunchukDelayFlag = false;
    return false;
}

void VelbinBaseScreen::checkControllersAndShowDialogIfNecessary() {
    if (isEarlyRevision()) {
        checkControllersAsEarlyBuild();
        return;
    }
    const int players = gGame->getNumPlayers();
    if (players <= 0) {
        return;
    }
    const VelbinGame* game = dynamic_cast<VelbinGame*>(gGame);
    const bool choosingPlayers = game && game->mMainMenuState == 1;
    if (!choosingPlayers && getControllersPluggedInCount() > players) {
        for (int c = 0; c < 4; ++c) {
            bool belongs = false;
            for (int slot = 0; slot < CGame::kPlayerCount; ++slot) {
                // Goes through the slots up to kPlayerCount, not just as many as there are
                // players, so a controller held by a further slot stays connected.
                belongs = belongs || gGame->getCurrentPlayerInfo(slot).mController == c;
            }
            if (!belongs) {
                WPADDisconnect(c);
                gVelbinInput->setUICursor(c, eUICursorHidden);
            }
        }
    }
    int controller = -1;
    for (int i = 0; i < players; ++i) {
        controller = gGame->getNextActivePlayerController(controller);
        if (controller < 0 || controller >= 4) {
            continue;
        }
        // Stays with this controller until it passes. While the delay runs, a connected remote of
        // whatever type passes, so a Nunchuk not yet reported after a reconnection brings up no
        // dialog; a later call tests it again.
        for (;;) {
            const bool delayed = nunchukTestDelayed();
            const SController& pad = gController[controller];
            if (pad.mType == 0) {
                dialog(kStringConnectController + controller, controller);
                // Read after the dialog call returns, so time spent in that call does not use up
                // the half second.
                mNunchukClockStart = int(getTime());
                mNunchukClockStarted = true;
                mNunchukDelayFlag = true;
            } else if (!delayed && pad.mType != kNunchukType) {
                dialog(kStringConnectNunchuk + controller, controller);
            } else {
                break;
            }
        }
    }
}

ERemoteProblem earlyRemoteProblem(int controllerType) {
    switch (controllerType) {
    case 0:
        return eRemoteDisconnected;
    case kNunchukType:
        return eRemotePasses;
    case 7:
        return eRemoteWithClassic;
    // A type outside the three named ones counts as lacking the Nunchuk, so a further accepted
    // type needs a case of its own.
    default:
        return eRemoteWithoutNunchuk;
    }
}

// The 0.8 build: no settle time after a reconnection, a message of its own for a Classic
// Controller, and a GameCube pad on any port blocks every screen, with players or without.
void VelbinBaseScreen::checkControllersAsEarlyBuild() {
    const int players = gGame->getNumPlayers();
    if (players >= 1) {
        const VelbinGame* game = dynamic_cast<VelbinGame*>(gGame);
        const bool choosingPlayers = game && game->mMainMenuState == 1;
        if (!choosingPlayers && getControllersPluggedInCount() > players) {
            for (int c = 0; c < 4; ++c) {
                bool belongs = false;
                for (int slot = 0; slot < CGame::kPlayerCount; ++slot) {
                    belongs = belongs || gGame->getCurrentPlayerInfo(slot).mController == c;
                }
                if (!belongs) {
                    WPADDisconnect(c);
                }
            }
        }
        int controller = -1;
        for (int i = 0; i < players; ++i) {
            controller = gGame->getNextActivePlayerController(controller);
            if (controller < 0 || controller >= 4) {
                continue;
            }
            for (;;) {
                // The type is read again on each pass, so the next message fits the present
                // problem: a remote that reconnects without its Nunchuk gets the Nunchuk message
                // next.
                const ERemoteProblem problem = earlyRemoteProblem(gController[controller].mType);
                if (problem == eRemoteDisconnected) {
                    dialog(kStringConnectController + controller, controller);
                } else if (problem == eRemoteWithClassic) {
                    englishDialog(kRemoveClassicText, controller);
                } else if (problem == eRemoteWithoutNunchuk) {
                    dialog(kStringConnectNunchuk + controller, controller);
                } else {
                    break;
                }
            }
        }
    }
    for (int port = 4; port < 8; ++port) {
        // Entries 4..7 of gController are the GameCube ports. A port holds the loop until its type
        // reads 0, and the message goes out with controller -1 because it concerns no one remote.
        while (gController[port].mType != 0) {
            englishDialog(kRemoveGameCubeText, -1);
        }
    }
}
