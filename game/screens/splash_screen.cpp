// The splash, title and attract screens (see splash_screen.h).
#include "game/screens/splash_screen.h"

#include "engine/console/home_button.h"
#include "engine/console/logical_controls.h"
#include "engine/files/stream/async_disc.h"
#include "engine/files/text/language.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/os/os_services.h"
#include "engine/ground/os/region.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/hud_poly.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/logical_control.h"
#include "game/core/material_textures.h"
#include "game/core/spline_segment.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Clock ticks in a second; getTime() and the disc-error dialog's times are both divided by it.
constexpr float kSplashTicksPerSecond = 1179648.0f;
constexpr float kFadeTime = 0.5f;
constexpr float kStrapTime = 5.0f;
// Measured on mTotalTime, which stands still during the fade-in.
constexpr float kSkipAfter = 1.0f;
// Limit for both straps together. At just over five seconds each they run A, B, A, B before it is
// passed.
constexpr float kStrapLimit = 20.0f;
constexpr float kPrepareTime = 0.1f;
constexpr float kPictureTime = 3.75f;
constexpr float kEarlyPictureTime = 5.0f; // the 0.8 build's pages
constexpr int kStringEarlySplashNotice = 320;
// From here on mPicture is also the index into mTextures: 0 and 1 are the straps, 2 to 5 are
// Screen1 to Screen4.
constexpr int kFirstPicture = 2;
constexpr int kLastPicture = 5;
// One past the last picture. It has no texture; reaching it is the sign to leave for the main
// menu.
constexpr int kPicturesDone = 6;
constexpr int kStringSplashNotice = 55;
constexpr int kStringTitlePrompt = 60;
constexpr int kSplashSoundMenuOk = 0;

// The controls that skip the straps, in the order they are tested.
constexpr int kSkipControls[] = {
    eControlActionBtn, eControlAltAction, eControlAction1,    eControlAction2,     eControlStart,    eControlSelect,
    eControlAction6,   eControlAction5,   eControlActionLeft, eControlActionRight, eControlActionUp, eControlActionDown,
};

float pictureTime() {
    return isEarlyRevision() ? kEarlyPictureTime : kPictureTime;
}

float clockSeconds() {
    return float(getTime()) / kSplashTicksPerSecond;
}

// The error text is dropped here, so callers learn only whether the texture is loaded. Strap A is
// cached without this helper because its error is printed.
bool cache(textureStruct& texture) {
    String error;
    CStrList messages;
    return CMini3D::cacheTexture(&texture, error, messages);
}

void windowSize(float& w, float& h) {
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    w = x2 - x1;
    h = y2 - y1;
}

// The strap language word of a region: null for the languages the region shows in English.
const char* strapLanguage(ELanguage language, bool noa) {
    switch (language) {
    // Each language has a strap of its own in one region only. French of France gives "French"
    // outside NOA and null inside it, where init then writes "English".
    case eLanguageDutch:
        return noa ? nullptr : "Dutch";
    case eLanguageFrenchFrance:
        return noa ? nullptr : "French";
    case eLanguageGerman:
        return noa ? nullptr : "German";
    case eLanguageItalian:
        return noa ? nullptr : "Italian";
    case eLanguageSpanishSpain:
        return noa ? nullptr : "Spanish";
    case eLanguageFrenchCanada:
        return noa ? "French" : nullptr;
    case eLanguageSpanishMexico:
        return noa ? "Spanish" : nullptr;
    default:
        return nullptr;
    }
}

// The title picture's language word; English for the languages without a picture of their own.
const char* titleLanguage(ELanguage language) {
    switch (language) {
    case eLanguageChinese:
        return "Chinese";
    case eLanguageFrenchFrance:
    case eLanguageFrenchCanada:
        return "French";
    case eLanguageGerman:
        return "German";
    case eLanguageItalian:
        return "Italian";
    case eLanguageJapanese:
        return "Japanese";
    case eLanguageKorean:
        return "Korean";
    case eLanguagePortuguese:
        return "Portuguese";
    case eLanguageSpanishSpain:
    case eLanguageSpanishMexico:
        return "Spanish";
    default:
        return "English";
    }
}

// The strap that failed to load last, named once.
char theLastStrapFailure[VelbinSplashScreen::kNameSize] = {};

// Once only: the destructor gives back again what kill gave back.
void giveBack(textureStruct& texture) {
    ReleaseTextureProperly(&texture);
    texture.slot = 0;
}

} // namespace

// ---- Splash -----------------------------------------------------------------------------------

VelbinSplashScreen::~VelbinSplashScreen() {
    // In a destructor the call goes to this class's own kill. It also covers a screen whose init
    // returned false, after the home menu was already prohibited.
    kill();
}

bool VelbinSplashScreen::init(unsigned) {
    mStateEntered = false;
    wiiProhibitHomeMenu();
    gGame->clearCurrentPlayerInfo();
    const bool noa = gBuildRegion == ERegion::NOA;
    const char* region = noa ? "NOA" : "NOE";
    const char* language = strapLanguage(getCurrentLanguage(), noa);
    // The longest result, such as "Splash\strapA_NOA_English", has 25 characters and fits
    // kNameSize with its terminator. Canadian French in NOA gives "Splash\strapA_NOA_French".
    std::snprintf(mNames[0], kNameSize, "Splash\\strapA_%s_%s", region, language ? language : "English");
    std::snprintf(mNames[1], kNameSize, "Splash\\strapB_%s_%s", region, language ? language : "English");
    for (int i = 0; i < 4; ++i) {
        std::snprintf(mNames[2 + i], kNameSize, "Splash\\Screen%d", i + 1);
    }
    for (int i = 0; i < kTextureCount; ++i) {
        mTextures[i] = textureStruct();
        mTextures[i].setName(mNames[i]);
    }
    String error;
    CStrList messages;
    // Strap A is the only texture the screen cannot open without. Strap B is cached when eStrapA
    // is entered, Screen1 in ePrepare, and the other pictures when render first needs them.
    if (!CMini3D::cacheTexture(&mTextures[0], error, messages)) {
        // Named as a failed asset is; the manager builds this screen again every update, so once
        // until a strap loads again.
        if (std::strcmp(theLastStrapFailure, mNames[0]) != 0) {
            std::snprintf(theLastStrapFailure, sizeof(theLastStrapFailure), "%s", mNames[0]);
            debugPrintf("Failed Loading %s\n%s\n", mNames[0], static_cast<const char*>(error));
        }
        return false;
    }
    theLastStrapFailure[0] = 0;
    const float now = clockSeconds();
    debugPrintf("Time from CGame ctor() to VelbinSplashScreen ctor() = %f\n", double(now - gStartTime));
    mLastTickTime = now;
    mTimeInState = 0.0f;
    mTotalTime = 0.0f;
    gGame->resetScreenFade();
    mState = eFadeIn;
    mFadeColour = 0;
    mPicture = 0;
    return true;
}

bool VelbinSplashScreen::kill() {
    for (textureStruct& texture : mTextures) {
        giveBack(texture);
    }
    // The 0.8 build's manager gives the home menu back once the next screen has faded in.
    if (!isEarlyRevision()) {
        wiiEnableHomeMenu();
    }
    return true;
}

EVelbinScreenType VelbinSplashScreen::getType() const {
    return eScrSplash;
}

// Restarts the state's clock and marks its first update. mTotalTime is left alone, so the strap
// limit runs on through the changes between A and B.
void VelbinSplashScreen::enter(int state) {
    mState = state;
    mTimeInState = 0.0f;
    mStateEntered = true;
}

bool VelbinSplashScreen::skipStrapScreenDueToButtonPress() {
    for (int player = 0; player < CGame::kPlayerCount; ++player) {
        // A player without a control instance is passed over, so the remaining players can still
        // skip.
        const SControlInstance* controls = gGame->getControlInstance(player);
        if (!controls) {
            continue;
        }
        for (int control : kSkipControls) {
            if (controls->justPressed(control)) {
                return true;
            }
        }
    }
    return false;
}

void VelbinSplashScreen::update(float dt, bool) {
    mTimeInState += dt;
    // Leaving the fade-in out means that skipping opens one second after the strap is fully
    // visible, not one second after init.
    if (mState != eFadeIn) {
        mTotalTime += dt;
    }
    switch (mState) {
    case eFadeIn:
        mPicture = 0;
        // Goes from opaque black to fully transparent over the strap; after 0.25 seconds the
        // factor is 0.5. The clamp is needed because the last update of the state usually
        // overshoots kFadeTime.
        mFadeColour = LerpARGB(0xFF000000u, 0x00000000u, std::clamp(mTimeInState / kFadeTime, 0.0f, 1.0f));
        if (mTimeInState > kFadeTime) {
            enter(eStrapA);
        }
        break;
    case eStrapA:
    case eStrapB: {
        const bool strapA = mState == eStrapA;
        // Strap B is loaded while A is on show, so it is ready for its turn. Coming back from B to
        // A sets the mark again and repeats the request.
        if (strapA && mStateEntered) {
            cache(mTextures[1]);
        }
        // Must be cleared before the changes of state below, because enter sets it again for the
        // next state. Cleared after them, the first update of eStrapA or ePrepare would miss its
        // caching.
        mStateEntered = false;
        mPicture = strapA ? 0 : 1;
        if (mTotalTime > kSkipAfter && skipStrapScreenDueToButtonPress()) {
            enter(eFadeOut);
        }
        // After a skip this test fails, since enter has just set mTimeInState to zero; the
        // fade-out is therefore not replaced by the other strap.
        if (mTimeInState > kStrapTime) {
            enter(strapA ? eStrapB : eStrapA);
        }
        // Tested last so that it wins when a strap's time and the overall limit run out in the
        // same update.
        if (mTotalTime > kStrapLimit) {
            enter(eFadeOut);
        }
        break;
    }
    case eFadeOut:
        mStateEntered = false;
        // The reverse of the fade-in. mPicture is not touched, so whichever strap was showing is
        // the one that darkens.
        mFadeColour = LerpARGB(0x00000000u, 0xFF000000u, std::clamp(mTimeInState / kFadeTime, 0.0f, 1.0f));
        if (mTimeInState > kFadeTime) {
            enter(ePrepare);
        }
        break;
    case ePrepare:
        // Done on the first update only. Screen1 has to be loaded by the time eLoad starts,
        // because it is the picture shown while everything else is thrown away and loaded.
        if (mStateEntered) {
            cache(mTextures[kFirstPicture]);
            // The 0.8 build leaves the fonts to the flush that follows.
            if (!isEarlyRevision()) {
                gGame->cacheFonts();
            }
        }
        mStateEntered = false;
        mFadeColour = 0;
        mPicture = kFirstPicture;
        if (mTimeInState > kPrepareTime) {
            enter(eLoad);
        }
        break;
    case eLoad: {
        mStateEntered = false;
        mFadeColour = 0;
        mPicture = kFirstPicture;
        // Loading ticks measure from this moment. Without it the first tick would count all the
        // time since init, straps included, and turn the page at once.
        mLastTickTime = clockSeconds();
        String message;
        CStrList warnings;
        // The whole load happens inside this one update. Meanwhile loadingTick advances mPicture
        // and mTimeInState, so both may have changed when the call returns.
        FlushEverythingAndLoadMinimumAssets(this, message, warnings, true);
        // The picture clock the loading ticks advanced runs on; the 0.8 build times the page
        // shown then afresh from the end of the flush.
        if (isEarlyRevision()) {
            mTimeInState = 0.0f;
        }
        // Set by hand because enter would zero mTimeInState. If loading took five seconds, Screen2
        // has been up for about 1.25 of its 3.75 seconds and needs only the rest.
        mState = ePictures;
        mStateEntered = true;
        break;
    }
    case ePictures:
        mStateEntered = false;
        mFadeColour = 0;
        // Continues from whichever picture the loading reached. A quick load leaves all four to be
        // timed here, a long one perhaps only Screen4.
        if (mTimeInState > pictureTime()) {
            ++mPicture;
            mTimeInState = 0.0f;
        }
        if (mPicture >= kPicturesDone) {
            mOwner->gotoNewScreen(eScrMainMenu, 0);
        }
        break;
    default:
        break;
    }
}

void VelbinSplashScreen::loadingTick() {
    const float now = clockSeconds();
    float dt = now - mLastTickTime;
    // The 0.8 build counts the plain clock difference, disc-error dialogs and all.
    if (isEarlyRevision()) {
        mTimeInState += dt;
        mLastTickTime = now;
        // Ticks stop at the last picture and never reach kPicturesDone, so only update can leave
        // the screen, after the load has returned.
        if (mPicture < kLastPicture && mTimeInState > kEarlyPictureTime) {
            ++mPicture;
            mTimeInState = 0.0f;
        }
        CMini3D::beginScene();
        render();
        gGame->renderPerformanceMeters();
        CMini3D::endScene();
        return;
    }
    // Both times are brought to the same seconds as mLastTickTime so that they can be compared
    // with it.
    const float exitTime = float(gLastWiiDVDDialogExitTime) / kSplashTicksPerSecond;
    const float entryTime = float(gLastWiiDVDDialogEntryTime) / kSplashTicksPerSecond;
    // The time a disc-error dialog stood the frame loop still is not the pictures' time.
    if (exitTime > mLastTickTime && exitTime > entryTime) {
        // With the last tick at 10, a dialog from 11 to 14 and now at 15, dt falls from 5 to 2. If
        // the dialog opened at 9, before the last tick, only the 4 seconds since that tick come
        // off, because earlier time is not part of dt.
        dt -= exitTime - std::max(entryTime, mLastTickTime);
    }
    // When the dialog took up the whole interval, or the clock has not moved, the tick counts as
    // one frame at 60 per second, so the picture's time still goes forward.
    if (dt <= 0.0f) {
        dt = 1.0f / 60.0f;
    }
    mTimeInState += dt;
    mLastTickTime = now;
    // During a very long load Screen4 stays up and its time keeps growing, so the first update in
    // ePictures can go straight to the main menu.
    if (mPicture < kLastPicture && mTimeInState > kPictureTime) {
        ++mPicture;
        mTimeInState = 0.0f;
    }
    // The tick draws a complete frame of its own, since update is still waiting for the load to
    // return.
    CMini3D::beginScene();
    render();
    gGame->renderPerformanceMeters();
    CMini3D::endScene();
}

void VelbinSplashScreen::render() {
    float w, h;
    windowSize(w, h);
    CMini3D::clear(1);
    CMini3D::setARGB(0xFFFFFFFFu);
    // mPicture already names Screen1 here while its texture is being cached, so the frame is left
    // cleared, without picture, caption or fade.
    if (mState == ePrepare) {
        return;
    }
    // mPicture stands at kPicturesDone once the main menu has been asked for; the clamp keeps
    // Screen4 on show until the change happens.
    const int picture = std::clamp(mPicture, 0, kLastPicture);
    textureStruct& texture = mTextures[picture];
    // This is where Screen2 to Screen4 get loaded, each on its first frame. If caching fails, the
    // frame goes without the picture and the next frame tries again.
    const bool ready = CMini3D::isTextureLoaded(&texture) || cache(texture);
    if (ready) {
        if (picture >= kFirstPicture) {
            if (!isEarlyRevision()) {
                DrawRect(0.0f, 0.0f, 640.0f, 480.0f, 0xFF000000u, ePolyBlendOpaque);
            }
            // Information pictures are drawn as a square of the window's height, centred: in a
            // window of 640 by 480 the left edge is at 80. The black rectangle before it covers
            // the strips at both sides.
            DrawQuad(texture, (w - h) / 2.0f, 0.0f, h, h, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f, true);
        } else {
            DrawQuad(texture, 0.0f, 0.0f, w, h, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f, true);
        }
    }
    // The 0.8 build's caption stands on the last page, with the fonts the flush cached.
    if (isEarlyRevision()) {
        if (mPicture == kLastPicture) {
            DrawTextWithShadowToFit(kStringEarlySplashNotice, w / 2.0f, 375.0f, 0xFFFEFFFFu, 0xFF000000u, 4.5f,
                                    EAnchorPoint(0x22), float(CGameBase::getSafeAreaSizeX()), 2);
        }
    } else if (mPicture == kFirstPicture) {
        // Asked for on every frame of this picture, because the caption is up while the flush runs
        // and the fonts cached in ePrepare may have gone with it.
        gGame->cacheFonts();
        DrawTextWithShadowToFit(kStringSplashNotice, w / 2.0f, 375.0f, 0xFFFEFFFFu, 0xFF000000u, 4.5f,
                                EAnchorPoint(0x22), float(CGameBase::getSafeAreaSizeX()), 2);
    }
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    // Drawn last so that the fade covers picture and caption alike. It uses the window's own
    // corners, not just its size, and a colour of 0 leaves the frame as it is.
    DrawRect(x1, y1, x2 - x1, y2 - y1, mFadeColour, ePolyBlendAlpha);
}

int VelbinSplashScreen::getNumLoadingScreenTextures() {
    return kTextureCount;
}

textureStruct* VelbinSplashScreen::getLoadingScreenTexture(int index) {
    // The pointer leads into this screen and is valid only while the screen exists; an index
    // outside 0 to 5 gives null.
    return index >= 0 && index < kTextureCount ? &mTextures[index] : nullptr;
}

const char* VelbinSplashScreen::getLoadingScreenTextureName(int index) {
    return index >= 0 && index < kTextureCount ? mNames[index] : nullptr;
}

void VelbinSplashScreen::handleHomeButton() {
    // The earlier builds passed the press on once the splash had run a second after its fade-in.
    const bool passed = gBuildRevision == ERevision::Release ? mPicture >= kFirstPicture : mTotalTime >= kSkipAfter;
    // In the release revision this opens with ePrepare, the state that first sets mPicture to
    // kFirstPicture.
    if (passed) {
        VelbinBaseScreen::handleHomeButton();
    }
}

void VelbinSplashScreen::checkControllersAndShowDialogIfNecessary() {
    // Relies on the order of EState: ePrepare, eLoad and ePictures come after eFadeOut. During the
    // straps and their fades the check is held back.
    if (mState > eFadeOut) {
        VelbinBaseScreen::checkControllersAndShowDialogIfNecessary();
    }
}

// ---- Title ------------------------------------------------------------------------------------

bool VelbinTitleScreen::init(unsigned) {
    char name[kTextureNameSize];
    std::snprintf(name, sizeof(name), "ui\\TitleScreenTitle%s.%s", titleLanguage(getCurrentLanguage()), "tga");
    for (textureStruct& texture : mTextures) {
        texture = textureStruct();
    }
    mTextures[eTitle].setName(name);
    mTextures[eBackground].setName("ui\\TitleScreenBack.tga");
    mTextures[eButtonA].setName("ui\\WiimoteButtonA.tga");
    mTextures[eButtonB].setName("ui\\WiimoteButtonB.tga");
    mTextures[ePlus].setName("ui\\TitleScreenPlus.tga");
    // All five must load before the screen opens, because render draws each of them without asking
    // whether it is there.
    for (ETexture texture : {eTitle, eBackground, ePlus, eButtonA, eButtonB}) {
        if (!cache(mTextures[texture])) {
            return false;
        }
    }
    mPulseTime = 0.0f;
    mStartDelayTime = 0.0f;
    mStarted = false;
    gGame->resetScreenFade();
    gGame->fadeFromTo(0xFF000000u, 0x00000000u, 0.5f);
    return true;
}

bool VelbinTitleScreen::kill() {
    for (textureStruct& texture : mTextures) {
        giveBack(texture);
    }
    return true;
}

EVelbinScreenType VelbinTitleScreen::getType() const {
    return eScrTitle;
}

void VelbinTitleScreen::update(float dt, bool) {
    mPulseTime += dt;
    for (int player = 0; player < CGame::kPlayerCount; ++player) {
        const SControlInstance* controls = gGame->getControlInstance(player);
        if (!controls) {
            continue;
        }
        const bool alt = controls->isPressed(eControlAltAction);
        const bool action = controls->isPressed(eControlActionBtn);
        // Either button alone cuts the opening fade short; starting takes both.
        if (alt || action) {
            gGame->resetScreenFade();
        }
        // Both buttons must be held by the same player, but need not go down in the same frame.
        // mStarted then latches: the cue plays once, and letting go does not cancel the start.
        if (alt && action && !mStarted) {
            if (HSound* cue = VelbinGlobalAssets::getSound(kSplashSoundMenuOk)) {
                cue->start(nullptr, nullptr, 0, false);
            }
            mStarted = true;
        }
    }
    if (mStarted) {
        // The count runs outside the player loop, so it goes up once per update however many
        // players hold the buttons. The quarter second lets the cue begin before the screen
        // changes.
        mStartDelayTime += dt;
        if (mStartDelayTime > 0.25f) {
            mOwner->gotoNewScreen(eScrMainMenu, 0);
        }
    }
}

void VelbinTitleScreen::render() {
    float w, h;
    windowSize(w, h);
    // One full swing takes two seconds: the value is 0.5 at the start, 1 (white) after half a
    // second and 0 (the first colour) after one and a half.
    const float pulse = (1.0f + std::sin(3.14159265f * mPulseTime)) / 2.0f;
    const unsigned prompt = LerpARGB(0xFFFCE95Cu, 0xFFFFFFFFu, pulse);
    DrawQuad(mTextures[eBackground], 0.0f, 0.0f, w, h, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f, true);
    DrawQuad(mTextures[eTitle], w / 2.0f, 118.0f, -1.0f, -1.0f, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, 0.0f, true);
    DrawQuad(mTextures[eButtonA], 278.0f, 336.0f, -1.0f, -1.0f, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, 0.0f, true);
    DrawQuad(mTextures[ePlus], 319.0f, 336.0f, -1.0f, -1.0f, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, 0.0f, true);
    DrawQuad(mTextures[eButtonB], 355.0f, 336.0f, -1.0f, -1.0f, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, 0.0f, true);
    gVelbinOverlay->addText(kStringTitlePrompt, 320.0f, 392.0f, prompt, 0xFF342C2Au, 5.0f, EAnchorPoint(0x22), 2);
}

// ---- Attract ----------------------------------------------------------------------------------

bool VelbinAttractScreen::init(unsigned) {
    // Nothing is loaded, so opening cannot fail and kill has nothing to give back.
    return true;
}
bool VelbinAttractScreen::kill() {
    return true;
}
void VelbinAttractScreen::update(float, bool) {}
void VelbinAttractScreen::render() {}
EVelbinScreenType VelbinAttractScreen::getType() const {
    return eScrAttract;
}
