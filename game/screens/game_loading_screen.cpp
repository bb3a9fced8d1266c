// The game loading and unloading screens (see game_loading_screen.h).
#include "game/screens/game_loading_screen.h"

#include "engine/console/home_button.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/os/os_services.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/portal_set.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/level_table.h"
#include "game/core/velbin_game.h"
#include "game/screens/front_end_state.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Carries the player into a level and back out of it. On the way in, init starts the animation,
// the first update loads and readies the level, and the next one opens the game screen for its
// game type; a failure at either step goes through giveUp. On the way out, init tears the level
// down and brings the main menu's assets back, the first update only lets a frame pass, and the
// second moves to the target. Both screens share the helpers that start the sprite, draw a frame
// during a blocking call and search the stack for a level select.
constexpr float kLoadingTicksPerSecond = 1179648.0f;
constexpr float kLongestStep = 1.0f / 60.0f;
constexpr const char* kLoadingSprite = "DefaultLoading.sa";
constexpr int kSoundSwell1 = 9;
constexpr int kEndingToMainMenu = 345;

// A sprite that is already loaded is only restarted, and the name is then ignored.
void startSprite(Sprite& sprite, const char* name = kLoadingSprite) {
    if (!sprite.mLoaded) {
        sprite.load(name, true);
    }
    sprite.play(false, 0.0f, 1.0f, false);
}

// The first three messages, each ending in a line feed.
String firstThree(const CStrList& list) {
    String text;
    for (int i = 0; i < list.count() && i < 3; ++i) {
        text += list.get(i);
        text += "\n";
    }
    return text;
}

} // namespace

bool levelLoadingAnimationName(const char* levelFile, char* out, int outSize) {
    // A null name counts as length 0 and is refused by the length test. That test comes first
    // because length is unsigned: length - 4 would wrap around for a shorter name.
    const size_t length = levelFile ? std::strlen(levelFile) : 0;
    // Only a real three-letter extension gives way: a shorter name has none to replace.
    if (length < 5 || levelFile[length - 4] != '.' || size_t(outSize) < length) {
        return false;
    }
    // The last three characters must all belong to the extension. In "lvl.a\b" the fourth
    // character from the end is a dot, but the separator behind it shows that the dot is part of a
    // folder name.
    for (size_t i = length - 3; i < length; ++i) {
        if (levelFile[i] == '.' || levelFile[i] == '\\' || levelFile[i] == '/') {
            return false;
        }
    }
    // Copies up to and including the dot, then adds "sa". For "x.lvl", length 5, two characters
    // are copied and "x.sa" takes 5 bytes with its terminator, so an outSize equal to the source's
    // length is just enough.
    std::memcpy(out, levelFile, length - 3);
    std::strcpy(out + length - 3, "sa");
    return true;
}

void drawLoadingSpriteFrame(Sprite& sprite, float& lastTickTime) {
    // The first call after an init finds lastTickTime at 0, so dt is the whole clock reading; the
    // cap on the step below absorbs that.
    const float now = float(getTime()) / kLoadingTicksPerSecond;
    const float dt = now - lastTickTime;
    lastTickTime = now;
    CMini3D::beginScene();
    CMini3D::clear(1);
    CMini3D::setARGB(0xFFFFFFFFu);
    // Playback is asked for again whenever the sprite's time is negative, which keeps the
    // animation looping through a long load.
    if (sprite.mTime < 0.0f) {
        sprite.play(false, 0.0f, 1.0f, false);
    }
    // However long the load blocked, the animation moves one step.
    sprite.update(std::min(dt, kLongestStep));
    sprite.render(-1.0f);
    gVelbinOverlay->render();
    gGame->renderPerformanceMeters();
    CMini3D::endScene();
}

void returnToLevelSelectOrMainMenu(VelbinScreenMgr* manager) {
    // Goes from the last context to the first, so of several level selects the one with the
    // highest index wins. The return directly after the jump matters, since a jump can change the
    // contexts being walked.
    for (int i = manager->mNumContexts - 1; i >= 0; --i) {
        const EVelbinScreenType type = manager->mContexts[i].mType;
        if (type == eScrEnvironmentSelect || type == eScrLMPRLevelSelect || type == eScrMinigameSelect ||
            type == eScrDevLevelSelect) {
            manager->jumpToScreen(type, 0);
            return;
        }
    }
    // When the jump is refused, the main menu is opened as a new screen, so that the player always
    // has somewhere to go.
    if (!manager->jumpToScreen(eScrMainMenu, 0)) {
        manager->gotoNewScreen(eScrMainMenu, 0);
    }
}

// ---- Loading ----------------------------------------------------------------------------------

VelbinGameLoadingScreen::~VelbinGameLoadingScreen() {
    // Runs a second time after an explicit kill, so kill must stay callable twice.
    kill();
}

bool VelbinGameLoadingScreen::init(unsigned param) {
    // Paired with the enable call in kill: the HOME menu stays shut for as long as this screen is
    // up.
    wiiProhibitHomeMenu();
    mLastTickTime = 0.0f;
    // Kept unsigned, so that a level of -1 becomes a huge number and fails the checks against the
    // table's count.
    mLevel = param;
    // The 0.8 build's stress run hands over to the game screen without loading the level.
    const bool stress = isEarlyRevision() && gGame->isDebugFlagSet(eDebugFlagRunLevelLoadingStressTest);
    // Starting in eLoaded makes the first update skip the loading branch and go directly to
    // opening the game screen.
    mState = stress ? eLoaded : eLoading;
    preLoad();
    return true;
}

bool VelbinGameLoadingScreen::kill() {
    mSprite.kill();
    wiiEnableHomeMenu();
    return true;
}

EVelbinScreenType VelbinGameLoadingScreen::getType() const {
    return eScrGameLoading;
}

void VelbinGameLoadingScreen::preLoad() {
    if (VelbinGame* game = dynamic_cast<VelbinGame*>(gGame)) {
        game->resetLevelClock();
    }
    // A level outside the table leaves gLevelToLoad as it was; the loading branch of update then
    // turns the level away.
    if (mLevel < unsigned(Velbin::LevelProperties.mCount)) {
        std::strncpy(gLevelToLoad, Velbin::LevelProperties[int(mLevel)].mFileName, sizeof(gLevelToLoad) - 1);
        // strncpy writes no terminator when the name fills the buffer, so the last byte is set by
        // hand.
        gLevelToLoad[sizeof(gLevelToLoad) - 1] = 0;
    }
    // The 0.8 build plays a level's own animation, "data\<level>.sa", where there is one.
    char animation[sizeof(gLevelToLoad)];
    // The prefix "data\" takes five characters, so the eight spare bytes leave room for it before
    // the longest animation name.
    char path[sizeof(gLevelToLoad) + 8];
    const bool own = isEarlyRevision() && levelLoadingAnimationName(gLevelToLoad, animation, int(sizeof(animation)));
    if (own) {
        std::snprintf(path, sizeof(path), "data\\%s", animation);
    }
    // A missing animation file falls back on the shared sprite. path is filled only when own is
    // true, and the order of the && keeps it from being read otherwise.
    startSprite(mSprite, own && FileExists(path) ? animation : kLoadingSprite);
    String message;
    CStrList warnings;
    LoadAssetsForLevel(int(mLevel), message, warnings);
}

EVelbinScreenType VelbinGameLoadingScreen::gameScreenType() const {
    // mLevel must be a table index here; in the normal flow the loading step has already turned
    // away anything else.
    const Velbin::LevelProperty& row = Velbin::LevelProperties[int(mLevel)];
    switch (row.mGameType) {
    case Velbin::eGameTypeTower:
        return row.mIsLMPRLevel ? eScrLMPRGame : eScrTowerGame;
    case Velbin::eGameTypeSkydiving:
        return eScrSkydivingGame;
    case Velbin::eGameTypeMiniGame:
        return eScrMiniGame;
    default:
        return eScrNull;
    }
}

void VelbinGameLoadingScreen::giveUp() {
    // This can follow a successful load too, when the level could not be readied or its game type
    // has no screen, so the level is unloaded before anything else.
    gGame->unloadLevel();
    gGame->setCurrentLevelIndex(-1);
    // Back where leaving a level goes: the map (with the list it had open) or the race list.
    const EVelbinScreenType target = levelSelectAfterALevel(*mOwner);
    if (mOwner->screenIsOnStack(target)) {
        mOwner->jumpToScreen(target, 0);
    } else {
        returnToLevelSelectOrMainMenu(mOwner);
    }
}

void VelbinGameLoadingScreen::update(float, bool) {
    const bool known = mLevel < unsigned(Velbin::LevelProperties.mCount);
    const char* file = known ? Velbin::LevelProperties[int(mLevel)].mFileName : "";
    if (mState == eLoading) {
        // Set before the load, so that code running inside it already sees the new level as the
        // current one.
        gGame->setCurrentLevelIndex(known ? int(mLevel) : -1);
        String message;
        // Retrying a level that cannot load would keep the screen up for good.
        if (!known || !gGame->loadLevel(file, message)) {
            debugPrintf(" !! Can't load level %s.\n%s !! ", file, static_cast<const char*>(message));
            giveUp();
            return;
        }
        if (!postLoad()) {
            giveUp();
            return;
        }
        mState = eLoaded;
        // The change of screen waits for the next update, so loading a level and starting its game
        // screen do not share one call.
        return;
    }
    debugPrintf("Level is done loading.\n");
    // Comes after the load has succeeded: a level that cannot be loaded or readied leaves the
    // music playing for the list the player returns to.
    mOwner->stopEvolvingMusic();
    const EVelbinScreenType screen = gameScreenType();
    if (screen == eScrNull) {
        debugPrintf("Level '%s' has a game type no screen plays.\n", file);
        giveUp();
        return;
    }
    gVelbinScreenMgr->gotoNewScreen(screen, 0);
}

bool VelbinGameLoadingScreen::postLoad() {
    CStrList errors;
    CStrList warnings;
    const char* file = Velbin::LevelProperties[int(mLevel)].mFileName;
    const bool ready = gGame->getReady(errors, warnings);
    // Errors are printed on failure and warnings on success, at most three of either. Warnings
    // alone do not stop the level.
    if (!ready) {
        debugPrintf("Unable to get ready for level '%s'\n\n%s", file, static_cast<const char*>(firstThree(errors)));
    } else if (warnings.count() > 0) {
        debugPrintf("Unable to get ready for level '%s'\n\n%s", file, static_cast<const char*>(firstThree(warnings)));
    }
    return ready;
}

void VelbinGameLoadingScreen::render() {
    // Only draws. The animation is advanced by loadingTick, not here or in update.
    mSprite.render(-1.0f);
}

void VelbinGameLoadingScreen::loadingTick() {
    // The helper keeps no state between ticks, so the time of the last one lives in the screen.
    drawLoadingSpriteFrame(mSprite, mLastTickTime);
}

int VelbinGameLoadingScreen::getNumLoadingScreenTextures() {
    return mSprite.getNumTextures();
}
textureStruct* VelbinGameLoadingScreen::getLoadingScreenTexture(int index) {
    return mSprite.getTexture(index);
}
const char* VelbinGameLoadingScreen::getLoadingScreenTextureName(int index) {
    return mSprite.getTextureName(index);
}
void VelbinGameLoadingScreen::rightSoftButtonPressed(int) {}

// ---- Unloading --------------------------------------------------------------------------------

VelbinGameUnloadingScreen::~VelbinGameUnloadingScreen() {
    kill();
}

bool VelbinGameUnloadingScreen::init(unsigned param) {
    wiiProhibitHomeMenu();
    HSound layers[4];
    for (int i = 0; i < 4; ++i) {
        // The four layers have consecutive sound ids, 9 to 12. A sound that is not found leaves
        // its layer as HSound constructs it.
        if (HSound* swell = VelbinGlobalAssets::getSound(kSoundSwell1 + i)) {
            layers[i] = *swell;
        }
    }
    mOwner->setEvolvingBackgroundMusic(layers, HSound(0));
    // Set before preLoad, whose ticks can already draw through this screen while init is still
    // running.
    mLastTickTime = 0.0f;
    // Here the parameter is the screen to go to afterwards, not a level index as in the loading
    // screen.
    mTarget = EVelbinScreenType(param);
    mState = eJustBuilt;
    preLoad();
    return true;
}

bool VelbinGameUnloadingScreen::kill() {
    mSprite.kill();
    wiiEnableHomeMenu();
    return true;
}

EVelbinScreenType VelbinGameUnloadingScreen::getType() const {
    return eScrGameUnloading;
}

void VelbinGameUnloadingScreen::preLoad() {
    if (isEarlyRevision()) {
        preLoadAsEarlyBuild();
        return;
    }
    // The ticks between the blocking steps let the animation move on, by at most 1/60 s each,
    // however long a step took.
    gGame->loadingTickCallback();
    startSprite(mSprite);
    gGame->loadingTickCallback();
    gGame->unloadLevel();
    gGame->loadingTickCallback();
    gPortalSet->unload();
    gGame->loadingTickCallback();
    gNavMesh->empty();
    // Released after the level, its portals and its navigation mesh, so that the assets go once
    // their users are gone.
    gLevelAssets.releaseAssets();
    gGame->loadingTickCallback();
    gGame->resetUnused();
    // A set that is still loaded is left alone. Otherwise it is loaded last, after the level has
    // been torn down.
    if (!gMainMenuAssets.isLoaded()) {
        String message;
        CStrList warnings;
        gMainMenuAssets.loadAssets(message, warnings);
    }
}

// The 0.8 build tears the level down first, without a loading tick, then starts the animation.
void VelbinGameUnloadingScreen::preLoadAsEarlyBuild() {
    gGame->unloadLevel();
    gPortalSet->unload();
    gNavMesh->empty();
    gLevelAssets.releaseAssets();
    gGame->resetUnused();
    startSprite(mSprite);
    if (!gMainMenuAssets.isLoaded()) {
        String message;
        CStrList warnings;
        gMainMenuAssets.loadAssets(message, warnings);
    }
}

void VelbinGameUnloadingScreen::update(float, bool) {
    // The first update only changes the state, which leaves room for a frame between init and the
    // change of screen.
    if (mState == eJustBuilt) {
        mState = eLeaving;
        return;
    }
    // The 0.8 build knows no ending rule: it unwinds to the target, or pushes it when it is gone.
    if (isEarlyRevision()) {
        if (mOwner->screenIsOnStack(mTarget)) {
            mOwner->jumpToScreen(mTarget, 0);
        } else {
            mOwner->gotoNewScreen(mTarget, 0);
        }
        return;
    }
    if (mTarget == eScrEnding) {
        // The ending is reached through the main menu: 345 tells it apart from an ordinary return,
        // which passes 0.
        mOwner->jumpToScreen(eScrMainMenu, kEndingToMainMenu);
    } else if (mOwner->screenIsOnStack(mTarget)) {
        mOwner->jumpToScreen(mTarget, 0);
    } else {
        // A target that is gone would keep this screen up for good.
        debugPrintf("VelbinGameUnloadingScreen - %s is not on the stack.\n",
                    getScreenTypeStr(mTarget) ? getScreenTypeStr(mTarget) : "the target");
        returnToLevelSelectOrMainMenu(mOwner);
    }
}

void VelbinGameUnloadingScreen::render() {
    mSprite.render(-1.0f);
}

void VelbinGameUnloadingScreen::loadingTick() {
    drawLoadingSpriteFrame(mSprite, mLastTickTime);
}

int VelbinGameUnloadingScreen::getNumLoadingScreenTextures() {
    return mSprite.getNumTextures();
}
textureStruct* VelbinGameUnloadingScreen::getLoadingScreenTexture(int index) {
    return mSprite.getTexture(index);
}
const char* VelbinGameUnloadingScreen::getLoadingScreenTextureName(int index) {
    return mSprite.getTextureName(index);
}
