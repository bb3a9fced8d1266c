// The game's turns in the engine's game object (see engine/game/game_hooks.h): its 2D layer,
// overlay, screens, remote input, light pool and asset sets at their points of the engine's
// start-up, frame and shut-down, and the offer of the game's classes (game/game_classes.cpp) to
// the engine's start-up registration.
#include "engine/actors/entity.h"
#include "engine/game/game_hooks.h"
#include "engine/scene/game_view.h"
#include "game/actors/cine_cam.h"
#include "game/actors/light_pool.h"
#include "game/core/asset_sets.h"
#include "game/core/core_classes.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_cam_shaker.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/game_classes.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"
#include "game/ui/cobrisk_2d.h"

namespace {

class VelbinGameHooks : public CGameHooks {
  public:
    void init2d() override { ::init2d(); }
    void kill2d() override { ::kill2d(); }
    void initOverlay() override { gVelbinOverlay->init(); }
    void registerClasses() override { registerGameClasses(); }
    void initScreens() override {
        gVelbinScreenMgr->init();
        gVelbinScreenMgr->gotoNewScreen(eScrSplash, 0);
    }
    void pollInput(float dt) override {
        gVelbinInput->pollInput(dt);
        // The poll heeded the block byte of the frame before; this frame's actors set it anew.
        if (VelbinGame* game = dynamic_cast<VelbinGame*>(gGame)) {
            game->mPointerBlockedThisFrame = false;
        }
    }
    void updateScreens(float dt) override {
        gVelbinScreenMgr->processInput(dt);
        gVelbinScreenMgr->update(dt);
    }
    void handleHomeButton() override { gVelbinScreenMgr->handleHomeButton(); }
    void checkControllers() override { gVelbinScreenMgr->checkControllersAndShowDialogIfNecessary(); }
    void drawLoadingFrame() override {
        if (gVelbinScreenMgr->curScreenIsLoadingScreen() && gVelbinScreenMgr->getCurrentScreen()) {
            gVelbinScreenMgr->getCurrentScreen()->loadingTick();
        }
    }
    void renderScreens() override { gVelbinScreenMgr->render(); }
    void renderOverlay() override { gVelbinOverlay->render(); }
    void renderInput() override { gVelbinInput->render(); }
    // The engine loads the fonts of the language answered (the map's current one, also when
    // the files failed).
    int setTheLanguageAndLoadTheLanguageFiles() override {
        VelbinGlobalAssets::setTheLanguageAndLoadTheLanguageFiles();
        return int(Velbin::Text.mCurrentLanguage);
    }
    void applyLoadedFontsToLanguageCharacterMaps() override {
        VelbinGlobalAssets::applyLoadedFontsToLangaugeCharacterMaps();
    }
    unsigned blendColors(unsigned from, unsigned to, float t) override { return LerpARGB(from, to, t); }
    void finalizeInput() override { gVelbinInput->finalizeInit(); }
    void clearLightPool() override { VelbinLightPool::clear(); }
    int getCurrentScreenType() override {
        VelbinBaseScreen* screen = gVelbinScreenMgr->getCurrentScreen();
        return screen ? int(screen->getType()) : -1;
    }
    void setMini3DLightsFromPool(char& slot) override { VelbinLightPool::setMini3DLightsFromPool(slot); }
    void killScreens() override { gVelbinScreenMgr->kill(); }
    void killOverlay() override { gVelbinOverlay->kill(); }
    void releaseAssetSets() override { ReleaseAllAssetSets(); }
};

VelbinGameHooks theGameHooks;

// The game types' cameras for the engine's game views: a game type's gameplay camera, a cine
// camera's pose and the game's camera shaker.
class VelbinGameViewCameras : public CGameViewCameras {
  public:
    bool attachGameType(CActor* actor, CGameView* view) override {
        VelbinGameType* type = gameType(actor);
        if (type) {
            type->mView = view;
        }
        return type != nullptr;
    }
    bool getGameTypeView(CActor* actor, CVector* pos, CEulerAngles* orient) override {
        const VelbinGameType* type = gameType(actor);
        if (type) {
            *pos = type->getViewPos();
            *orient = type->getViewOrient();
        }
        return type != nullptr;
    }
    void getCineCamView(VelbinCineCam* cam, CVector* pos, CEulerAngles* orient) override {
        *pos = cam->mCameraPos;
        *orient = cam->mCameraOrient;
    }
    bool updateCameraShaker(float dt, CVector* posOffset, CVector* targetOffset) override {
        VelbinGame* game = dynamic_cast<VelbinGame*>(gGame);
        VelbinCamShaker* shaker = game ? game->mCamShaker : nullptr;
        if (!shaker) {
            return false;
        }
        shaker->update(dt);
        *posOffset = shaker->getPosOffset();
        *targetOffset = shaker->getTargetOffset();
        return true;
    }

  private:
    static VelbinGameType* gameType(CActor* actor) {
        return static_cast<VelbinGameType*>(CEntity::cast(actor, VelbinGameType::registryEntry.nameHash));
    }
};

VelbinGameViewCameras theGameViewCameras;
// Installed with the hooks: a program that has the title's hooks has its cameras.
const bool theCamerasInstalled = (gGameViewCameras = &theGameViewCameras, true);

} // namespace

CGameHooks* gGameHooks = &theGameHooks;
