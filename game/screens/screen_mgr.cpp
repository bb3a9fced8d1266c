// The screen manager (see screen_mgr.h).
#include "game/screens/screen_mgr.h"

#include "engine/console/controller_reading.h"
#include "engine/console/home_button.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/os/revision.h"
#include "engine/media/sound/sound_cache.h"
#include "engine/render/hud_poly.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_input.h"
#include "game/screens/velbin_menu.h"
#include "game/ui/hud_text.h"
#include "game/ui/language_str_map.h"

#include <algorithm>

namespace {

// Keeps a stack of screen entries, each with its own stack of overlay entries, and holds live
// objects only for the top screen and its top overlay. The goto, jump and clear calls edit the
// entries alone; the next update compares their serials with those of the live objects and builds,
// initialises and drops to match. That delay lets a screen's handler pop its own entry without
// being deleted while it runs. Drawing and input work on the live objects, and an open
// confirmation holds back their normal updates and input.
VelbinScreenMgr theVelbinScreenMgr;

constexpr const char* kSwitchFailure = "Screen Switch Failure! Please Re-install!";
constexpr const char* kPrevOverlayMismatch =
    "VelbinScreenMgr::gotoPrevOverlay - expected overlay was not the top overlay.\n";
constexpr float kConfirmFadeTime = 0.85f;
constexpr int kImageMenuBlock = 14;
constexpr int kImageDarkBlock = 27;
constexpr int kImageMessageWindow = 86;

// The music's step clock: the percentage it reaches at each step, the last row starting over.
struct SMusicStep {
    float time;
    int percent;
};
// The rows must stay in descending time, since updateEvolvedMusic takes the first one already
// reached. At 30 s the first three rows fail and the fourth gives 60 percent. Before 13.57 s no
// row matches and the level set earlier stays.
const SMusicStep kMusicSteps[] = {
    {67.84546661376953f, 20},  {54.276371002197266f, 100}, {40.707279205322266f, 80},
    {27.138185501098633f, 60}, {13.569092750549316f, 40},
};

void drawWindowRect(unsigned colour) {
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    DrawRect(x1, y1, x2 - x1, y2 - y1, colour, ePolyBlendAlpha);
}

bool oneOf(int type, std::initializer_list<int> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

VelbinScreenMgr* gVelbinScreenMgr = &theVelbinScreenMgr;

void VelbinScreenMgr::VelbinOverlayContext::clear() {
    mSerial = kEmptySerial;
    mParam = 0;
    mType = eScrNull;
    mSavedSelection = 0;
}

void VelbinScreenMgr::VelbinScreenContext::clear() {
    mSerial = kEmptySerial;
    mParam = 0;
    mType = eScrNull;
    for (VelbinOverlayContext& overlay : mOverlays) {
        overlay.clear();
    }
    mOverlayCount = 0;
}

void VelbinScreenMgr::VelbinScreenContext::clearOverlays() {
    while (mOverlayCount > 0) {
        mOverlays[--mOverlayCount].clear();
    }
}

// Serials are handed out by incrementing mLastSerial first, so the first entry gets 1 and differs
// from the initial mCurScreenSerial of 0, which is what gets its screen built.
VelbinScreenMgr::VelbinScreenMgr()
    : mTransitionTime(0.0f), mSwitchError(nullptr), mCurScreenSerial(0), mLastSerial(0), mNumContexts(0),
      mCurScreen(nullptr), mCurOverlaySerial(0), mCurOverlay(nullptr), mMainMenuState(0),
      mConfirmationState(Velbin::eConfirmNone), mConfirmLeftLabelId(0), mConfirmRightLabelId(0), mConfirmTitleId(0),
      mConfirmMessageId(0), mConfirmTime(0.0f), mConfirmImage(nullptr), mMusicTime(0.0f), mMusicEvolving(false) {
    for (VelbinScreenContext& context : mContexts) {
        context.clear();
    }
}

// This may follow an explicit kill: drop leaves null pointers behind, so the second pass finds
// nothing to free.
VelbinScreenMgr::~VelbinScreenMgr() {
    kill();
}

void VelbinScreenMgr::init() {}

void VelbinScreenMgr::kill() {
    drop(mCurScreen);
    drop(mCurOverlay);
}

// Takes the pointer by reference so that the manager's own member becomes null. The menu is shut
// down before its screen, while the screen that holds it still exists.
void VelbinScreenMgr::drop(VelbinBaseScreen*& screen) {
    if (!screen) {
        return;
    }
    if (screen->mMenu) {
        screen->mMenu->kill();
    }
    screen->kill();
    delete screen;
    screen = nullptr;
}

// The result points into the fixed context array and names the top only until the next push or
// pop. Code that has called a screen's init or update has to fetch it again.
VelbinScreenMgr::VelbinScreenContext* VelbinScreenMgr::top() {
    return mNumContexts > 0 ? &mContexts[mNumContexts - 1] : nullptr;
}

// The live objects are asked, not the stack entries, so when a switch is requested it is the
// screen being left that decides.
bool VelbinScreenMgr::transitionApplies() const {
    if (!mCurScreen || oneOf(mCurScreen->getType(), {eScrSplash, eScrGameLoading})) {
        return false;
    }
    return !mCurOverlay || !oneOf(mCurOverlay->getType(), {eScrTowerResults, eScrTowerTryAgain});
}

// Despite its name this also restarts the transition clock read by getTransitionT. In the early
// revision the home menu shut here is opened again by render once that clock has run 0.5 s.
void VelbinScreenMgr::rumbleRule() {
    if (!transitionApplies()) {
        return;
    }
    // The 0.8 build left the rumble running and kept the home menu shut until the fade ended.
    if (isEarlyRevision()) {
        wiiProhibitHomeMenu();
    } else {
        for (int c = 0; c < 4; ++c) {
            gForceFeedback->toggle(c, 0.0f, 0.0f, 0.0f);
        }
    }
    mTransitionTime = 0.0f;
}

void VelbinScreenMgr::logStack() const {
    if (!gGame->isDebugFlagSet(eDebugFlagScreenStackDebug)) {
        return;
    }
    debugPrintf("SCREEN_STACK_DEBUG\n");
    for (int i = 0; i < mNumContexts; ++i) {
        const char* name = getScreenTypeStr(mContexts[i].mType);
        debugPrintf("%s\n", name ? name : "");
    }
}

// Records the request only. The screen underneath keeps its type, parameter, overlays and serial,
// from which it is built anew when it comes back to the top. A full stack is refused before
// anything changes.
bool VelbinScreenMgr::gotoNewScreen(EVelbinScreenType type, unsigned param) {
    if (mNumContexts >= kMaxContexts) {
        debugPrintf("VelbinScreenMgr::gotoNewScreen - the stack holds at most %d screens.\n", kMaxContexts);
        return false;
    }
    rumbleRule();
    ++mNumContexts;
    ++mLastSerial;
    // The count was raised first, so top already names the new slot; clear then wipes whatever the
    // slot held.
    VelbinScreenContext& context = *top();
    context.clear();
    context.mSerial = mLastSerial;
    context.mType = type;
    context.mParam = param;
    logStack();
    return true;
}

bool VelbinScreenMgr::gotoNewOverlay(EVelbinScreenType type, unsigned param) {
    VelbinScreenContext* context = top();
    if (!context || context->mOverlayCount >= kMaxOverlays) {
        debugPrintf("VelbinScreenMgr::gotoNewOverlay - a screen holds at most %d overlays.\n", kMaxOverlays);
        return false;
    }
    rumbleRule();
    // Screens and overlays draw from one counter, so a serial given to one is not given to the
    // other, and two openings of the same overlay type still count as different entries.
    ++mLastSerial;
    VelbinOverlayContext& overlay = context->mOverlays[context->mOverlayCount++];
    overlay.mSerial = mLastSerial;
    overlay.mType = type;
    overlay.mParam = param;
    overlay.mSavedSelection = 0;
    return true;
}

int VelbinScreenMgr::getOverlayType() const {
    return mCurOverlay ? int(mCurOverlay->getType()) : 0;
}

// Pops from the top down to the nearest screen of the type: with A, B, C stacked, a jump to A
// removes C and B. The overlays of the starting top are cleared first; a target found deeper keeps
// its own.
bool VelbinScreenMgr::jumpToScreen(EVelbinScreenType type, unsigned param) {
    rumbleRule();
    if (VelbinScreenContext* context = top()) {
        context->clearOverlays();
    }
    while (VelbinScreenContext* context = top()) {
        if (context->mType == type) {
            context->mParam = param;
            // When the live screen already has this type its serial could match the entry's, and
            // the new parameter would never reach an init. A fresh serial forces the rebuild. For
            // a live screen of another type the serials differ already.
            if (mCurScreen && mCurScreen->getType() == type) {
                context->mSerial = ++mLastSerial;
            }
            logStack();
            return true;
        }
        context->clear();
        --mNumContexts;
    }
    // Callers ask screenIsOnStack first or know the type is there: a miss unwinds everything.
    return false;
}

// The entry uncovered here has an older serial than the live screen, so the next update rebuilds
// it from its stored type and parameter, along with its top overlay if it has one.
bool VelbinScreenMgr::gotoPrevScreen() {
    if (mNumContexts < 2) {
        debugPrintf("VelbinScreenMgr::gotoPrevScreen - the last screen stays on the stack.\n");
        return false;
    }
    rumbleRule();
    top()->clearOverlays();
    top()->clear();
    --mNumContexts;
    logStack();
    return true;
}

bool VelbinScreenMgr::gotoPrevOverlay(EVelbinScreenType expectedType) {
    rumbleRule();
    VelbinScreenContext* context = top();
    if (!context || context->mOverlayCount == 0) {
        debugPrintf("%s", kPrevOverlayMismatch);
        return false;
    }
    VelbinOverlayContext& overlay = context->mOverlays[context->mOverlayCount - 1];
    // eScrCount serves as the wildcard that accepts whatever overlay is on top; with another type
    // a mismatch leaves the overlays as they are.
    if (expectedType != eScrCount && expectedType != overlay.mType) {
        debugPrintf("%s", kPrevOverlayMismatch);
        return false;
    }
    overlay.clear();
    --context->mOverlayCount;
    return true;
}

// Unlike the checked form, this one also reports success when there is no overlay to pop.
bool VelbinScreenMgr::gotoPrevOverlay() {
    rumbleRule();
    VelbinScreenContext* context = top();
    if (context && context->mOverlayCount > 0) {
        context->mOverlays[context->mOverlayCount - 1].clear();
        --context->mOverlayCount;
    }
    return true;
}

bool VelbinScreenMgr::clearOverlays() {
    if (VelbinScreenContext* context = top()) {
        context->clearOverlays();
    }
    return true;
}

VelbinBaseScreen* VelbinScreenMgr::createScreen(EVelbinScreenType type) {
    return CreateVelbinScreen(type);
}

// Owner and game are set before the caller runs init, so init can already use them. A null from
// the factory is passed on for the caller to treat as a failure.
VelbinBaseScreen* VelbinScreenMgr::build(EVelbinScreenType type) {
    VelbinBaseScreen* screen = createScreen(type);
    if (screen) {
        screen->mOwner = this;
        screen->mGame = gGame;
    }
    return screen;
}

// Brings the live screen, then the live overlay, in line with the top of the stack. It returns
// false only when an object could not be created or its init refused; an empty stack counts as
// success and leaves the live objects alone.
bool VelbinScreenMgr::switchToNewScreenAsNeeded() {
    VelbinScreenContext* context = top();
    if (!context) {
        return true;
    }
    if (context->mSerial != mCurScreenSerial) {
        // The new object is constructed while the old one still exists, but its init runs only
        // after the old one has been killed and deleted. The serial is stored before init so that
        // a stack change made inside init shows up as a mismatch afterwards.
        VelbinBaseScreen* screen = build(context->mType);
        drop(mCurScreen);
        mCurScreen = screen;
        mCurScreenSerial = context->mSerial;
        if (!screen || !screen->init(context->mParam)) {
            // Back to the bottom context, whose screen the next update builds again.
            context->clearOverlays();
            while (mNumContexts > 1) {
                top()->clear();
                --mNumContexts;
            }
            drop(mCurScreen);
            mCurScreenSerial = kEmptySerial;
            return false;
        }
        // The screen's init may have changed the stack: the caller switches again.
        context = top();
        if (!context || context->mSerial != mCurScreenSerial) {
            return true;
        }
    }
    if (context->mOverlayCount == 0) {
        drop(mCurOverlay);
        mCurOverlaySerial = kEmptySerial;
        return true;
    }
    VelbinOverlayContext& entry = context->mOverlays[context->mOverlayCount - 1];
    // Matching serials mean the live overlay belongs to this very entry, so it is kept with its
    // state instead of being built again.
    if (entry.mSerial == mCurOverlaySerial) {
        mSwitchError = nullptr;
        return true;
    }
    VelbinBaseScreen* overlay = build(entry.mType);
    drop(mCurOverlay);
    mCurOverlay = overlay;
    mCurOverlaySerial = entry.mSerial;
    const bool ok = overlay && overlay->init(entry.mParam);
    if (ok) {
        if (overlay->mMenu) {
            // A new overlay's entry holds 0. One that was covered gets back the row update last
            // stored: if row 3 was highlighted when another overlay opened on top, the rebuilt
            // overlay starts on row 3.
            overlay->mMenu->setSelected(entry.mSavedSelection);
        }
        mSwitchError = nullptr;
        return true;
    }
    // The overlay's init may have changed the stack; the failure empties what is on top now.
    if (VelbinScreenContext* now = top()) {
        now->clearOverlays();
    }
    drop(mCurOverlay);
    mCurOverlaySerial = kEmptySerial;
    return false;
}

void VelbinScreenMgr::updateObject(VelbinBaseScreen* screen, float dt, bool covered) {
    screen->update(dt, covered);
    // A duration of 0 means no fade is running, which also keeps the division below from dividing
    // by zero. On finishing, both times return to 0 and the exact target colour is set instead of
    // an interpolated one.
    if (screen->mFadeDuration != 0.0f) {
        screen->mFadeElapsed += dt;
        if (screen->mFadeElapsed >= screen->mFadeDuration) {
            screen->mFadeElapsed = screen->mFadeDuration = 0.0f;
            screen->mFadeCurrent = screen->mFadeTarget;
        } else {
            const float t = std::clamp(screen->mFadeElapsed / screen->mFadeDuration, 0.0f, 1.0f);
            screen->mFadeCurrent = LerpARGB(screen->mFadeStart, screen->mFadeTarget, t);
        }
    }
    for (VelbinButton& button : screen->mBottomButtons) {
        if (!button.mHidden) {
            button.update(dt);
        }
    }
    // A screen that sets mUpdatesOwnMenu advances the menu itself; without this test its menu
    // would step twice a frame.
    if (screen->mMenu && !screen->mUpdatesOwnMenu) {
        screen->mMenu->update(dt);
    }
}

void VelbinScreenMgr::update(float dt) {
    updateEvolvedMusic(dt);
    mTransitionTime += dt;
    bool switched = true;
    // A screen whose init changes the stack is followed at once by the one it asked for.
    for (int guard = 0; guard <= kMaxContexts * (kMaxOverlays + 1); ++guard) {
        switched = switchToNewScreenAsNeeded();
        const VelbinScreenContext* context = top();
        // Only the screen's serial is compared. An overlay requested by a screen's init is built
        // within the same call, while one requested by an overlay's init waits for the next
        // update.
        if (!switched || !context || context->mSerial == mCurScreenSerial) {
            break;
        }
    }
    if (!switched) {
        mSwitchError = kSwitchFailure;
    } else if (mConfirmationState == Velbin::eConfirmNone) {
        if (mCurScreen) {
            updateObject(mCurScreen, dt, mCurOverlay != nullptr);
        }
        VelbinScreenContext* context = top();
        // The stack is read after the screen's update, which may have removed the overlays; the
        // overlay object still alive is then not updated.
        if (mCurOverlay && context && context->mOverlayCount > 0) {
            updateObject(mCurOverlay, dt, false);
            // The overlay's update may have popped its own entry.
            context = top();
            if (context && context->mOverlayCount > 0 && mCurOverlay->mMenu) {
                VelbinOverlayContext& entry = context->mOverlays[context->mOverlayCount - 1];
                // After its update the overlay's entry may have gone or been covered. The type
                // test keeps its highlighted row out of an entry of another type.
                if (mCurOverlay->getType() == entry.mType) {
                    entry.mSavedSelection = mCurOverlay->mMenu->mHighlighted;
                }
            }
        }
    }
    // Tested anew instead of in an else, so a confirmation opened during the updates above starts
    // its fade and buttons in the same frame. The clamp keeps the image's alpha within 255.
    if (mConfirmationState != Velbin::eConfirmNone) {
        mConfirmTime = std::min(mConfirmTime + dt, kConfirmFadeTime);
        for (VelbinBaseScreen* screen : {mCurScreen, mCurOverlay}) {
            if (!screen || (screen == mCurOverlay && (!top() || top()->mOverlayCount == 0))) {
                continue;
            }
            for (VelbinButton& button : screen->mConfirmButtons) {
                if (!button.mHidden) {
                    button.update(dt);
                }
            }
        }
    }
}

void VelbinScreenMgr::routeButtons(VelbinBaseScreen* screen, int c, bool menuRouting) {
    // While a confirmation is open its two buttons are the only input handled, and the return
    // keeps a click from also reaching the screen's soft buttons or menu.
    if (mConfirmationState != Velbin::eConfirmNone) {
        if (screen->getButtonState(VelbinBaseScreen::eConfirmLeft, unsigned(c)) == VelbinButton::eClicked) {
            screen->leftConfirmationButtonPressed(c);
        }
        if (screen->getButtonState(VelbinBaseScreen::eConfirmRight, unsigned(c)) == VelbinButton::eClicked) {
            screen->rightConfirmationButtonPressed(c);
        }
        return;
    }
    if (menuRouting) {
        if (gVelbinInput->isJustReleased(VelbinInput::eMenuOk, c)) {
            screen->okPressed(c);
        } else if (gVelbinInput->isJustReleased(VelbinInput::eMenuBack, c)) {
            screen->backPressed(c);
        }
    }
    if (screen->getButtonState(VelbinBaseScreen::eLeftButton, unsigned(c)) == VelbinButton::eClicked) {
        screen->leftSoftButtonPressed(c);
    }
    if (screen->getButtonState(VelbinBaseScreen::eMiddleButton, unsigned(c)) == VelbinButton::eClicked) {
        screen->middleSoftButtonPressed(c);
    }
    if (screen->getButtonState(VelbinBaseScreen::eRightButton, unsigned(c)) == VelbinButton::eClicked) {
        screen->rightSoftButtonPressed(c);
    }
    if (menuRouting && screen->mMenu) {
        if (gVelbinInput->isJustReleased(VelbinInput::eMenuUp, c)) {
            screen->mMenu->pressUp(c);
        }
        if (gVelbinInput->isJustReleased(VelbinInput::eMenuDown, c)) {
            screen->mMenu->pressDown(c);
        }
    }
}

void VelbinScreenMgr::processInput(float dt) {
    for (VelbinBaseScreen* screen : {mCurOverlay, mCurScreen}) {
        if (screen) {
            // Each hotspot holds the number of the controller pointing at it, or -1. Controllers
            // are tested in rising order and overwrite one another, so if 0 and 2 both point at a
            // hotspot it ends as 2.
            std::fill(screen->mHotspotStates, screen->mHotspotStates + VelbinBaseScreen::kMaxHotspots, -1);
        }
    }
    for (int c = 0; c < 4; ++c) {
        const float x = gVelbinInput->getX2D(c), y = gVelbinInput->getY2D(c);
        for (VelbinBaseScreen* screen : {mCurOverlay, mCurScreen}) {
            if (!screen) {
                continue;
            }
            int first = 0;
            for (int h = 0; h < screen->mHotspotCount; ++h) {
                if (PointInPoly(x, y, screen->mHotspotPoints + first, screen->mHotspotPointCounts[h])) {
                    screen->mHotspotStates[h] = c;
                }
                // The polygons lie one after another in a single point array. With counts of 4 and
                // 3 the second hotspot starts at point 4, so the offset has to advance whether or
                // not the test hit.
                first += screen->mHotspotPointCounts[h];
            }
        }
    }
    for (int c = 0; c < 4; ++c) {
        // On the main menu the manager passes on only soft buttons and confirmation clicks: OK,
        // back and menu steps are left out, and a live overlay gets no button routing.
        if (mCurScreen && mCurScreen->getType() == eScrMainMenu) {
            routeButtons(mCurScreen, c, false);
            continue;
        }
        // A handler may change the stack; the objects stay until the next update.
        if (mCurOverlay) {
            routeButtons(mCurOverlay, c, true);
        }
        if (mCurScreen) {
            routeButtons(mCurScreen, c, true);
        }
    }
    // Read after the routing, because a button handler may just have opened a confirmation. A
    // screen under an overlay still gets its input call, with false as the flag.
    if (mConfirmationState == Velbin::eConfirmNone) {
        if (mCurOverlay) {
            mCurOverlay->processInput(dt, true);
        }
        if (mCurScreen) {
            mCurScreen->processInput(dt, mCurOverlay == nullptr);
        }
    }
}

void VelbinScreenMgr::renderObject(VelbinBaseScreen* screen) {
    screen->render();
    if (screen->mMenu) {
        screen->mMenu->render();
    }
    // The top byte is the fade's alpha: 0x80000000 darkens the window, while 0x00FFFFFF draws
    // nothing and is skipped. The fade covers this object's picture and menu.
    if ((screen->mFadeCurrent >> 24) != 0) {
        drawWindowRect(screen->mFadeCurrent);
    }
}

void VelbinScreenMgr::render() {
    if (mCurScreen) {
        renderObject(mCurScreen);
    }
    if (mCurOverlay) {
        renderObject(mCurOverlay);
    }
    // Only the topmost object shows its band and bottom buttons, so an overlay's replace those of
    // the screen below. They are drawn after both fades and are not tinted by them.
    if (VelbinBaseScreen* owner = mCurOverlay ? mCurOverlay : mCurScreen) {
        if (owner->mBand) {
            DrawWallpaper(VelbinGlobalAssets::getImage(kImageMenuBlock), 0.0f, 410.0f, 640.0f, 70.0f);
        }
        for (int b : {VelbinBaseScreen::eLeftButton, VelbinBaseScreen::eMiddleButton, VelbinBaseScreen::eRightButton}) {
            if (!owner->mBottomButtons[b].mHidden) {
                owner->mBottomButtons[b].render();
            }
        }
    }
    // The 0.8 build opens the home menu again on every frame once a fade has ended.
    if (isEarlyRevision() && transitionApplies() && getTransitionT() >= 1.0f) {
        wiiEnableHomeMenu();
    }
    renderConfirmationScreen();
}

void VelbinScreenMgr::renderConfirmationScreen() {
    if (mConfirmationState == Velbin::eConfirmNone) {
        return;
    }
    // Only the image at the end uses this alpha; the backdrop, window and text appear at once.
    // Half way, at 0.425 s, it is 127.
    const unsigned alpha = unsigned(255.0f * mConfirmTime / kConfirmFadeTime);
    if (textureStruct* dark = VelbinGlobalAssets::getImage(kImageDarkBlock)) {
        DrawQuad(*dark, 0.0f, 0.0f, 640.0f, 480.0f, 0x28FFFFFFu, eHAlignLeft, eVAlignTop, 0.0f, true);
    }
    if (textureStruct* window = VelbinGlobalAssets::getImage(kImageMessageWindow)) {
        float x1, y1, x2, y2;
        CMini3D::getWindow(&x1, &y1, &x2, &y2);
        DrawQuad(*window, (x1 + x2) / 2.0f, (y1 + y2) / 2.0f, 380.0f, 300.0f, 0xFF3333AAu, eHAlignCenter, eVAlignCenter,
                 0.0f, true);
    }
    DrawTextWithShadow(int(mConfirmTitleId), 100.0f, 85.0f, 0xFFFF8E33u, 0xFF531B1Cu, 6.0f, EAnchorPoint(33), 2);
    TextParams params;
    params.font = Velbin::Text.getFont(int(mConfirmMessageId));
    params.reserved = 0;
    params.anchor = eAnchorCentre;
    params.fontSize = 4.5f;
    params.colour = 0xFFFEFFFFu;
    params.shadowColour = 0xFF342C2Au;
    params.scaleX = params.scaleY = 0.85f;
    params.left = 155;
    params.top = 145;
    params.right = 485;
    params.bottom = 390;
    {
        HUDText message;
        FastString text = Velbin::Text.translateSIDToLocalizedKAVString(int(mConfirmMessageId));
        message.init(text, params, nullptr, 0, 0.0f);
        message.render();
    }
    if (VelbinBaseScreen* owner = mCurOverlay ? mCurOverlay : mCurScreen) {
        for (VelbinButton& button : owner->mConfirmButtons) {
            if (!button.mHidden) {
                button.render();
            }
        }
    }
    if (mConfirmImage) {
        DrawQuad(*mConfirmImage, 485.0f, 85.0f, 64.0f, 64.0f, (alpha << 24) | 0x00FFFFFFu, eHAlignCenter, eVAlignCenter,
                 0.0f, true);
    }
}

void VelbinScreenMgr::handleHomeButton() {
    if (mCurScreen) {
        mCurScreen->handleHomeButton();
    }
}

void VelbinScreenMgr::checkControllersAndShowDialogIfNecessary() {
    if (mCurScreen) {
        mCurScreen->checkControllersAndShowDialogIfNecessary();
    }
}

bool VelbinScreenMgr::curScreenIsLoadingScreen() const {
    return mCurScreen && oneOf(mCurScreen->getType(), {eScrGameLoading, eScrGameUnloading, eScrSplash});
}

// Reads the entries, so a screen counts from the moment it is pushed, before its object exists.
// Overlays are not searched.
bool VelbinScreenMgr::screenIsOnStack(EVelbinScreenType type) const {
    for (int i = 0; i < mNumContexts; ++i) {
        if (mContexts[i].mType == type) {
            return true;
        }
    }
    return false;
}

bool VelbinScreenMgr::isCurScreenOrOverlayInteractive() const {
    // Both lists hold bare type numbers, so inserting or reordering values in the screen type enum
    // changes which screens count here without any compile error.
    if (mCurScreen && oneOf(mCurScreen->getType(), {2, 5, 6, 16, 19, 22, 26, 27, 29, 30})) {
        return true;
    }
    return mCurOverlay && oneOf(mCurOverlay->getType(), {13, 14, 15, 17, 19, 23, 31});
}

float VelbinScreenMgr::getTransitionT() const {
    // Half a second runs from 0 to 1, so 0.25 s gives 0.5; afterwards the result stays at 1 until
    // a switch restarts the clock.
    return std::clamp(mTransitionTime / 0.5f, 0.0f, 1.0f);
}

void VelbinScreenMgr::setEvolvingBackgroundMusic(HSound* layers, HSound base) {
    // The menus' base is the definitions' first cue, which no asset set caches (the cues sort by
    // name, and an environment's ambience comes first): its samples are cached before it starts,
    // else it could not play.
    if (const CSoundCue* cue = base.dereference()) {
        base.cache(cue->mName, true);
    }
    mMusic.init(layers, base);
    mMusic.mHasBase = false; // the base keeps its level
    // The level and the clock start together at the state the last row of kMusicSteps returns to,
    // so the first pass runs like the later ones.
    mMusic.setEvolvedPercentage(20);
    mMusicEvolving = true;
    mMusicTime = 0.0f;
}

void VelbinScreenMgr::stopEvolvingMusic() {
    mMusic.kill();
    mMusicEvolving = false;
    mMusicTime = 0.0f;
}

void VelbinScreenMgr::updateEvolvedMusic(float dt) {
    mMusic.update(dt);
    mMusicTime += dt;
    if (!mMusicEvolving) {
        return;
    }
    for (const SMusicStep& step : kMusicSteps) {
        if (mMusicTime >= step.time) {
            // The 20 percent row is recognised by its value, and it alone restarts the clock.
            // Another row given 20 would cut the cycle short at its own time.
            if (step.percent == 20) {
                mMusicTime = 0.0f;
            }
            mMusic.setEvolvedPercentage(step.percent);
            return;
        }
    }
}
