// The level switch (see velbin_switch.h).
#include "game/bosses/velbin_switch.h"

#include "engine/actors/property_rows.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/math/geometry.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/strlist.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/level_table.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/tower/velbin_tower.h"

#include <new>

namespace {

// The switch takes these flags in setup once the base actor's own set-up has run.
constexpr unsigned kBladeSwitchActorFlags = 9;
constexpr int kBladeSwitchEventArgSize = 4; // the switch
constexpr float kBladeSwitchDegToRad = 0.0174533f;
// Player slots 0 to 3 are polled for pointers each frame.
constexpr int kBladeSwitchPlayers = 4;

// The loaded level's name string id; -1 when the level table has no row for it.
int bladeSwitchLevelNameId() {
    // An index outside the table gives -1, which can't equal kNoReticleLevelNameId (113), so a
    // level without a row is treated as one that shows the reticle.
    const int level = gGame->getCurrentLevelIndex();
    if (level < 0 || level >= Velbin::LevelProperties.mCount) {
        return -1;
    }
    return Velbin::LevelProperties[level].mNameStringID;
}

void bladeSwitchAddModel(CDisplayList& list, const CModelInstance& model) {
    if (!model.getModelPtr()) {
        return;
    }
    SModelRenderOptions options;
    options.setDefaults();
    model.addToDisplayList(list, options);
}

} // namespace

ENTITY_CLASS_RECORD(VelbinSwitch, VelbinActor, &VelbinSwitch::CreateFunc, nullptr, 1, int(sizeof(VelbinSwitch)));

void VelbinSwitch::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinSwitch C;
    const int model = int(sizeof(CModelInstance));
    const int command = int(sizeof(CEventCommand));
    // Each row ties a property to a member by byte offset and size, so a member whose type changes
    // needs its row's type and size changed with it.
    const SPropertyRow rows[] = {
        {P::eDataModelInstance, "Switch Base", "mModelInstanceBase", ENTITY_MEMBER_OFFSET(C, mModelInstanceBase),
         model},
        {P::eDataModelInstance, "The Switch", "mModelInstanceSwitch", ENTITY_MEMBER_OFFSET(C, mModelInstanceSwitch),
         model},
        {P::eDataFloat, "Off Position Blade Angle", "mOffAngle", ENTITY_MEMBER_OFFSET(C, mOffAngle), 4},
        {P::eDataFloat, "On Position Blade Angle", "mOnAngle", ENTITY_MEMBER_OFFSET(C, mOnAngle), 4},
        {P::eDataEventCommand, "Switch On Command (Kelvo Script)", "mSwitchOnEvent",
         ENTITY_MEMBER_OFFSET(C, mSwitchOnEvent), command},
        {P::eDataEventCommand, "Switch Off Command (Kelvo Script)", "mSwitchOffEvent",
         ENTITY_MEMBER_OFFSET(C, mSwitchOffEvent), command},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

CEntity* VelbinSwitch::CreateFunc() {
    // A failed allocation comes back as null instead of throwing, so whoever creates the switch
    // has to expect null.
    return new (std::nothrow) VelbinSwitch;
}

// The script signatures are fixed here and bound later in setup. The identity rotation is what the
// blade is drawn with until the first updateBlade.
VelbinSwitch::VelbinSwitch()
    : mSwitchOnEvent("void <actor>_onSwitch(@VelbinSwitch switchActor)", kBladeSwitchEventArgSize),
      mSwitchOffEvent("void <actor>_offSwitch(@VelbinSwitch switchActor)", kBladeSwitchEventArgSize),
      mBladeRotation(quatIdentity) {
    mModelInstanceBase.setModelName("placeholder.smf");
    mModelInstanceSwitch.setModelName("placeholder.smf");
}

bool VelbinSwitch::setup(String& error, CStrList& warnings) {
    // The on event binds first and a failure stops there, so the error text belongs to the first
    // event that failed.
    if (!mSwitchOnEvent.setup(error) || !mSwitchOffEvent.setup(error)) {
        return false;
    }
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    // Set after the base set-up, so these values stand whatever it wrote.
    actorFlags = kBladeSwitchActorFlags;
    restOnActorValid = false;
    // Without its models the switch draws nothing but still answers to its bounding sphere.
    String ignored;
    CStrList ignoredWarnings;
    // The throwaway string and list keep a missing model out of the caller's error and warnings.
    mModelInstanceBase.cache(ignored, ignoredWarnings, true);
    mModelInstanceSwitch.cache(ignored, ignoredWarnings, true);
    // Without a base model, the box left by the actor's set-up stays in place.
    if (mModelInstanceBase.getModelPtr()) {
        setBoundingBox(mModelInstanceBase.getBoundingBox());
    }
    mReticle.initAndResizeBig();
    return true;
}

// The script sees mixed state: when switching on, mBladeTarget is already 0 while mIsOff is still
// 1.
void VelbinSwitch::toggleSwitch() {
    if (mIsOff == 1) {
        mBladeTarget = 0;
        callEventCommandPassingThis(mSwitchOnEvent);
        mIsOff = 0;
    } else {
        mBladeTarget = 1;
        callEventCommandPassingThis(mSwitchOffEvent);
        mIsOff = 1;
    }
    VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::Switch);
}

void VelbinSwitch::updateReticle(float dt) {
    CVector2D screen;
    if (!WorldToScreen(pos, screen, false) || mIsOff != 0) {
        return; // hidden: the reticle keeps its size until shown again
    }
    // The level without a reticle restarts it at full size each frame instead of drawing it.
    if (bladeSwitchLevelNameId() == kNoReticleLevelNameId) {
        mReticle.initAndResizeBig();
    } else {
        mReticle.updateShrinkAndRender(dt, screen);
    }
}

void VelbinSwitch::updateBlade(float dt) {
    // The caps follow each step, so an off angle below the on angle is reached in one frame.
    if (mBladeTarget == 1) {
        mBladeAngle += kBladeDegreesPerSecond * dt;
        if (mBladeAngle > mOffAngle) {
            mBladeAngle = mOffAngle;
        }
    } else {
        mBladeAngle -= kBladeDegreesPerSecond * dt;
        if (mBladeAngle < mOnAngle) {
            mBladeAngle = mOnAngle;
        }
    }
    // Rotates the local axis (-1, 0, 0) by the actor's orientation with v + 2w(u x v) + 2u x (u x
    // v), which holds for a unit quaternion. With no rotation u is zero and the axis stays (-1, 0,
    // 0).
    const CQuat q = euler2quat_L2P(orient);
    const CVector u(q.x, q.y, q.z);
    const CVector v(-1.0f, 0.0f, 0.0f);
    const CVector uv = u.crossProduct(v);
    const CVector axis = v + uv * (2.0f * q.w) + u.crossProduct(uv) * 2.0f;
    // The product already contains the actor's orientation, so drawing must not apply orient to
    // the blade again.
    mBladeRotation = q * quatRotAxis(mBladeAngle * kBladeSwitchDegToRad, axis);
}

bool VelbinSwitch::updatePointers() {
    VelbinTower* tower = static_cast<VelbinTower*>(
        CEntity::cast(gGameBase->getCurrentGameTypeActor(), VelbinTower::registryEntry.nameHash));
    bool clicked = false;
    // Without an input object no pointer is polled and the result is false. The loop doesn't stop
    // at the first click, so the hand of each player pointing here is still marked.
    for (int p = 0; p < kBladeSwitchPlayers && gVelbinInput; ++p) {
        CVector origin;
        CVector dir;
        gVelbinInput->getPointerRay(origin, dir, p);
        float t = 0.0f;
        // The target is larger than the switch: a bounding radius of 10 accepts rays within 14 of
        // the centre.
        if (!rayIntersectSphere(origin, dir, wBoundsCenter, boundingSphereRadius * kPointerRadiusScale, &t)) {
            continue;
        }
        // Hovering alone opens the hand, claims the pointer and blocks other pointer actions; the
        // release below only decides the click.
        gVelbinInput->mOpenHand[p] = true;
        if (tower) {
            tower->mPointerClaimed = true;
        }
        BlockPointerActionsThisFrame();
        const SControlInstance* controls = gGame->getControlInstance(p);
        // Only the release is tested, so a press begun elsewhere counts if the pointer is over the
        // switch when the control is let go.
        if (controls && controls->justReleased(eControlActionBtn)) {
            clicked = true;
        }
    }
    return clicked;
}

// Reticle and blade run before the clicks are read, so a flip first shows in them on the next
// frame.
void VelbinSwitch::process(float dt) {
    updateReticle(dt);
    updateBlade(dt);
    const bool clicked = updatePointers();
    // Two clicks, or a click and a request, flip the switch once.
    if (clicked || (mRequestSwitchOn && mIsOff == 1)) {
        toggleSwitch();
    }
    // Cleared even when unused, so a request made while the switch is already on is dropped, not
    // kept for later. If a click arrives with it, the click turns the switch off and the request
    // is lost.
    mRequestSwitchOn = false;
}

void VelbinSwitch::prepareRender(bool reset) {
    mModelInstanceBase.prepareRender(reset);
}

void VelbinSwitch::addToDisplayList(CDisplayList& list) {
    // Each instance call is paired with a restore, and a missing model skips only the drawing in
    // between, so the transform stack stays balanced.
    list.instance(pos, GenMatrix(orient));
    bladeSwitchAddModel(list, mModelInstanceBase);
    list.instanceRestore();
    CXForm blade = kXFormIdentity;
    blade.setRotationFromQuat(mBladeRotation);
    blade.setTrans(pos);
    list.instance(blade);
    bladeSwitchAddModel(list, mModelInstanceSwitch);
    list.instanceRestore();
}
