// The game's turns in the engine's game object (see engine/runtime/game_hooks.h): its 2D layer,
// overlay, screens, remote input, light pool and asset sets at their points of the engine's
// start-up, frame and shut-down, and the registration of the script groups and entity classes,
// the engine's and the game's in one order.
#include "engine/ai/actor_group.h"
#include "engine/ai/ai_classes.h"
#include "engine/ai/medium_people.h"
#include "engine/anim/anim_classes.h"
#include "engine/characters/character_classes.h"
#include "engine/effects/effects_classes.h"
#include "engine/entity/actor_base.h"
#include "engine/entity/entity.h"
#include "engine/entity/entity_class_registry.h"
#include "engine/entity/entity_classes.h"
#include "engine/entity/script/kelvo_globals.h"
#include "engine/envactors/envactor_classes.h"
#include "engine/envactors/volfog.h"
#include "engine/envactors/vollite.h"
#include "engine/envactors/water_actor.h"
#include "engine/envactors/wind.h"
#include "engine/files/text/tagged_text_globals.h"
#include "engine/physobj/box_actor.h"
#include "engine/physobj/box_test.h"
#include "engine/physobj/conveyor_belt.h"
#include "engine/physobj/joint_actors.h"
#include "engine/physobj/physical_actor_classes.h"
#include "engine/physobj/physics_object.h"
#include "engine/physobj/platform.h"
#include "engine/physobj/spinner.h"
#include "engine/render/hud_poly.h"
#include "engine/render/render_classes.h"
#include "engine/render/waveform.h"
#include "engine/runtime/editor_tools.h"
#include "engine/runtime/game_hooks.h"
#include "engine/runtime/runtime_classes.h"
#include "engine/runtime/time_factors.h"
#include "engine/scene/game_view.h"
#include "engine/scene/scene_classes.h"
#include "engine/scene/skybox.h"
#include "engine/sound/sound_classes.h"
#include "engine/world/world_classes.h"
#include "game/core/asset_sets.h"
#include "game/core/core_classes.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_cam_shaker.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/levelactors/levelactor_classes.h"
#include "game/levelactors/light_pool.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/uilib/cobrisk_2d.h"
#include "game/screens/velbin_overlay.h"
#include "game/skydiving/skydiving_classes.h"
#include "game/tower/tower_classes.h"

#include <new>

namespace {

void registerScriptGroups() {
    CEntity::initClass(&gActorClassRegistry);
    CGlobalEntity::initClass(&gActorClassRegistry);
    ActorBaseGlobals::initClass();
    AnimatedModelGlobals::initClass();
    CinematGlobals::initClass();
    KelvoGlobals::initClass();
    ParticleFxGlobals::initClass();
    PhysicsJointGlobals::initClass();
    TaggedTextGlobals::initClass();
    VolFogGlobals::initClass();
    WaveformControlGlobals::initClass();
    AIGlobals::initClass();
    CharacterGlobals::initClass();
    CharacterTypesGlobals::initClass();
    GameGlobals::initClass();
    GamesysGlobals::initClass();
    OverlayGlobals::initClass();
    TimefactGlobals::initClass();
    SoundGlobals::initClass();
    VelbinGameTypeGlobals::initClass();
    CActorGroup::initClass();
    CBreaker::initClass();
    CEditorTools::initClass();
    CPortalLight::initClass();
    CRoom::initClass();
    CSkyBox::initClass();
    HSound::initClass();
    HSoundInstance::initClass();
    SDamageInfo::initClass();
    SDOFPlanes::initClass();
    SJointData::initClass();
    SScriptWalkInfo::initClass();
    STerrainTypeInfo::initClass();
    SWaveformControl::initClass();
    SSfxInfo::initClass();
    VelbinInputGlobals::initClass();
    VelbinStatGlobals::initClass();
}

// Base classes always come before the classes derived from them.
void registerActorClasses() {
    CEntityClassTypeRegistry* r = &gActorClassRegistry;
    CActorBase::initClass(r);
    CActor::initClass(r);
    CAINode::initClass(r);
    CBarrier::initClass(r);
    CBoneSimActorBase::initClass(r);
    CBoneSimActor::initClass(r);
    CBoxActor::initClass(r);
    CBoxTest::initClass(r);
    CCharacterBase::initClass(r);
    CCharacter::initClass(r);
    CHuman::initClass(r);
    CMainCharacter::initClass(r);
    CCinematicSkeletonModel::initClass(r);
    VelbinActor::initClass(r);
    VelbinGameType::initClass(r);
    VelbinCineCam::initClass(r);
    VelbinTower::initClass(r);
    VelbinPlatform::initClass(r);
    VelbinLight::initClass(r);
    VelbinSkydivingGameType::initClass(r);
    VelbinSkyFlyingEnemy::initClass(r);
    VelbinSkyRing::initClass(r);
    VelbinSpline::initClass(r);
    VelbinSwitch::initClass(r);
    VelbinInputModels::initClass(r);
    VelbinShape::initClass(r);
    VelbinBlockingVolume::initClass(r);
    VelbinBlockingVolumeShooter::initClass(r);
    VelbinPivot::initClass(r);
    VelbinLinearActuator::initClass(r);
    VelbinPibbetSpawn::initClass(r);
    VelbinFlock::initClass(r);
    VelbinFlockManipulator::initClass(r);
    VelbinSquidBoss::initClass(r);
    VelbinVampireMonster::initClass(r);
    VelbinYeti::initClass(r);
    VelbinUnderwaterBubbles::initClass(r);
    VelbinUnderwaterBubbleEmitter::initClass(r);
    VelbinUnderwaterBubbleBV::initClass(r);
    VelbinSkyBossBase::initClass(r);
    VelbinSkyBossZeppelin::initClass(r);
    VelbinSkyBossAirplane::initClass(r);
    VelbinSkyBossPrince::initClass(r);
    VelbinAnimatedTagAttachments::initClass(r);
    VelbinPirateJoustingGameType::initClass(r);
    VelbinPirateShip::initClass(r);
    VelbinClouds::initClass(r);
    VelbinLightSwitch::initClass(r);
    VelbinHammerBlocker::initClass(r);
    VelbinModelEmitter::initClass(r);
    VelbinRavoDevi::initClass(r);
    VelbinRobotBoss::initClass(r);
    CConbelt::initClass(r);
    CCurtain::initClass(r);
    CEmitter::initClass(r);
    CFixedJointActor::initClass(r);
    CGlass::initClass(r);
    CGrass::initClass(r);
    CHingeActor::initClass(r);
    CLiteBulb::initClass(r);
    CMediumPeople::initClass(r);
    CMirror::initClass(r);
    CMirrorGizmo::initClass(r);
    CPathPoint::initClass(r);
    CPhysicsObjectBase::initClass(r);
    CPhysicsObject::initClass(r);
    VelbinPhysicsModel::initClass(r);
    VelbinShapePhys::initClass(r);
    VelbinPibbet::initClass(r);
    CSplinePath::initClass(r);
    CAiSplinePath::initClass(r);
    CCameraPathActor::initClass(r);
    CPlatform::initClass(r);
    CProp::initClass(r);
    VelbinProp::initClass(r);
    VelbinEnvironmentProp::initClass(r);
    CAnimatedModel::initClass(r);
    CRTTGizmo::initClass(r);
    CSign::initClass(r);
    CSpinner::initClass(r);
    CTrigger::initClass(r);
    CUniversalJointActor::initClass(r);
    CVehicle::initClass(r);
    CBoat::initClass(r);
    CCar::initClass(r);
    CPhysBallActor::initClass(r);
    CVolFog::initClass(r);
    CVolLite::initClass(r);
    CWaterActorBase::initClass(r);
    CWaterActor::initClass(r);
    CWayPoint::initClass(r);
    CWindActor::initClass(r);
}

class VelbinGameHooks : public CGameHooks {
  public:
    void init2d() override { ::init2d(); }
    void kill2d() override { ::kill2d(); }
    void initOverlay() override { gVelbinOverlay->init(); }
    void registerClasses() override {
        registerScriptGroups();
        registerActorClasses();
    }
    void initScreens() override {
        gVelbinScreenMgr->init();
        gVelbinScreenMgr->gotoNewScreen(eScrSplash, 0);
    }
    void pollInput(float dt) override { gVelbinInput->pollInput(dt); }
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
    // The language files are not built yet: the interface reads English, in the Roman font.
    int setTheLanguageAndLoadTheLanguageFiles() override { return 1; }
    void applyLoadedFontsToLanguageCharacterMaps() override {}
    unsigned blendColors(unsigned from, unsigned to, float t) override { return LerpARGB(from, to, t); }
    void finalizeInput() override { gVelbinInput->finalizeInit(); }
    void clearLightPool() override { VelbinLightPool::clear(); }
    int getCurrentScreenType() override {
        VelbinScreenBase* screen = gVelbinScreenMgr->getCurrentScreen();
        return screen ? int(screen->getType()) : -1;
    }
    void setMini3DLightsFromPool(char& slot) override { VelbinLightPool::setMini3DLightsFromPool(slot); }
    void killScreens() override { gVelbinScreenMgr->kill(); }
    void killOverlay() override {
        // The queued polygons live in raw engine-heap storage: destroyed by hand, last first.
        CVelbinOverlay* overlay = gVelbinOverlay;
        for (int i = overlay->mPolyCount - 1; i >= 0; --i) {
            overlay->mPolys[i].~CHUDPoly();
        }
        overlay->mPolyCount = 0;
        ::operator delete(overlay->mPolys);
        overlay->mPolys = nullptr;
        overlay->mPolyCapacity = 0;
    }
    void releaseAssetSets() override {
        VelbinMainMenuAssets::releaseAssets();
        VelbinGlobalAssets::releaseAssets();
        VelbinGameTypeAssets::releaseAssets();
        VelbinEnvironmentAssets::releaseAssets();
    }
};

VelbinGameHooks theGameHooks;

// The game types' cameras for the engine's game views. No cinematic camera and no camera
// shaker are built yet, so those keep the engine's answers.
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
