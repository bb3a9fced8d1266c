// The light switch (see light_switch.h).
#include "game/actors/light_switch.h"

#include "engine/actors/property_rows.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/tower/velbin_tower.h"

#include <new>

namespace {

constexpr unsigned kSwitchActorFlags = 9;
constexpr float kLightSwitchDegToRad = 0.0174533f;

// Draws one model at its own transform. An instance without a model returns before the transform
// is pushed, so pushes and restores stay paired.
void addModel(CDisplayList& list, const CModelInstance& model, const CVector& position, const CEulerAngles& angles) {
    if (!model.getModelPtr()) {
        return;
    }
    list.instance(position, GenMatrix(angles));
    SModelRenderOptions options;
    options.setDefaults();
    model.addToDisplayList(list, options);
    list.instanceRestore();
}

} // namespace

ENTITY_CLASS_RECORD(VelbinLightSwitch, VelbinActor, &VelbinLightSwitch::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinLightSwitch)));

// Adds the two model rows to the class record. Each row ties a member to its offset and size, so a
// member whose type changes needs its row changed too.
void VelbinLightSwitch::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinLightSwitch C;
    const int model = int(sizeof(CModelInstance));
    const SPropertyRow rows[] = {
        {P::eDataModelInstance, "Switch Base", "mBase", ENTITY_MEMBER_OFFSET(C, mBase), model},
        {P::eDataModelInstance, "The Switch", "mSwitch", ENTITY_MEMBER_OFFSET(C, mSwitch), model},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

CEntity* VelbinLightSwitch::CreateFunc() {
    return new (std::nothrow) VelbinLightSwitch;
}

// Both models start with a placeholder name, which stands until the properties name another.
VelbinLightSwitch::VelbinLightSwitch() {
    mBase.setModelName("placeholder.smf");
    mSwitch.setModelName("placeholder.smf");
}

bool VelbinLightSwitch::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kSwitchActorFlags;
    restOnActorValid = false;
    // A missing model or cue leaves the switch without it; the level still plays.
    String ignored;
    CStrList ignoredWarnings;
    mBase.cache(ignored, ignoredWarnings, true);
    mSwitch.cache(ignored, ignoredWarnings, true);
    // Without a base model the box stays as the actor's own set-up left it, and hitByHammer
    // measures its reach from that box.
    if (mBase.getModelPtr()) {
        setBoundingBox(mBase.getBoundingBox());
    }
    mSound.cache("LightSwitch", ignored, ignoredWarnings, true);
    mTower = VelbinTower::findTowerFor(getName());
    return true;
}

// Needs mTower, which process checks before calling. The test is a sphere around `pos`: half the
// box's diagonal plus the hammer's radius. A 2 by 2 by 1 box has a diagonal of 3, so with a hammer
// radius of 0.5 the reach is 2. It stops at the first match, so one call uses up one hammer.
bool VelbinLightSwitch::hitByHammer() {
    const CBoundingBox3D& box = getBoundingBox();
    const float reach = 0.5f * (box.max - box.min).length() + mTower->getThrownHammerRadius();
    for (int i = 0; i < mTower->mThrownHammers.mCount; ++i) {
        VelbinTower::ThrowingHammer& hammer = mTower->mThrownHammers[i];
        // A hammer destroyed earlier this frame waits for the tower to remove it.
        if (!hammer.mDestroyed && (hammer.mPos - pos).length() <= reach) {
            hammer.destroyHammer(true);
            return true;
        }
    }
    return false;
}

// Moves the lever by the share of kTurnTime that has passed: 0.05 s of 0.2 s is a quarter, so a
// turn from 0 to 45 degrees stands at 11.25.
void VelbinLightSwitch::turn(float fromDegrees, float toDegrees, const char* line, float brightness,
                             int32_t nextState) {
    float f = mTimer / kTurnTime;
    // The clamp makes a long frame end exactly on toDegrees and not swing past it.
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    mLeverAngle = fromDegrees + (toDegrees - fromDegrees) * f;
    if (mTimer >= kTurnTime) {
        debugPrintf("%s", line);
        // The brightness is global to the game and jumps only when the lever arrives; it does not
        // fade during the turn.
        gameBrightness = brightness;
        mState = nextState;
        mTimer = 0.0f;
    }
}

void VelbinLightSwitch::process(float dt) {
    if (!mTower) {
        return; // no tower: no hammers to test
    }
    mTimer += dt;
    switch (mState) {
    case eUp:
    case eDown:
        if (hitByHammer()) {
            mSound.start(nullptr, nullptr, 0, false);
            // Relies on the order of EState, where each resting state is followed by its turn: eUp
            // 0 to eTurningDown 1, eDown 2 to eTurningUp 3.
            ++mState;
            // The timer also runs while the lever rests, so without this reset a turn would count
            // as finished on its first frame.
            mTimer = 0.0f;
        }
        break;
    case eTurningDown:
        turn(0.0f, kLeverDegrees, "Darken\n", 0.0f, eDown);
        break;
    case eTurningUp:
        turn(kLeverDegrees, 0.0f, "Lighten!\n", 0.5f, eUp);
        break;
    default:
        break;
    }
}

void VelbinLightSwitch::addToDisplayList(CDisplayList& list) {
    addModel(list, mBase, pos, orient);
    // The lever shares the base's position and differs in pitch alone, so it swings about its
    // model's origin. At 45 degrees the pitch is about 0.785 radians less.
    const CEulerAngles lever(orient.pitch - mLeverAngle * kLightSwitchDegToRad, orient.heading, orient.bank);
    addModel(list, mSwitch, pos, lever);
}
