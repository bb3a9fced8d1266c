// The rolling ball vehicle (see phys_ball_actor.h).
#include "engine/objects/physobj/phys_ball_actor.h"

#include "engine/actors/level_actors.h"
#include "engine/console/logical_controls.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/physics/body.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstddef>
#include <new>

// Drives a ball-shaped vehicle by applying forces and torques to a single physics body. setup
// sizes a sphere from the model's bounding box and builds the body; process then reads the
// player's controls into members and turns them into rolling torque, jumps and bursts relative to
// the main view's heading. Script natives and the registered properties write the same tuning
// members. Most of these are read afresh by each process, while mass reaches an existing body only
// through setMass or a new setup.
const char* const kPhysBallDefualtModel = "50GallonDrumGreen.smf";

namespace {

ProfileTag ourBallProcessTag("CPhysBallActor_process");

constexpr unsigned long kBallCategoryBits = 0x4;
constexpr unsigned long kBallCollideBits = 0x10d7;
// The test is a strict comparison and the input is not rescaled past the edge: with a torque of
// 500, an input of 0.1 gives nothing and 0.11 gives 55.
constexpr float kStickDeadZone = 0.1f; // exact values at the edge do nothing

// Logical controls the ball reads.
constexpr int kControlAction3 = 6; // jump
constexpr int kControlAction5 = 8; // burst
constexpr int kControlCharacterX = 20;
constexpr int kBallControlCharacterZ = 21;

// One button's edge: the trigger fires once per press.
void updateButtonEdge(bool held, bool& latch, bool& trigger) {
    // Held, held, released over three calls gives trigger true, false, false and latch true, true,
    // false. The trigger lasts until the next call, so this has to run once per process for each
    // button.
    trigger = false;
    if (latch && !held) {
        latch = false;
    } else if (held && !latch) {
        trigger = true;
        latch = true;
    }
}

CPhysBallActor* ballSelf(void* block, const char* method) {
    // The object sits at offset 0 of the argument block and the natives' float at offset 4. On
    // null a script exception is raised and null is still returned, so each caller must test the
    // result.
    CPhysBallActor* self = kelvoArgPointer<CPhysBallActor>(block, 0);
    if (!self) {
        String error;
        error.printf("CPhysBallActor::%s - called on NULL object", method);
        KelvoVirtualMachine::nativeFunctionException(error, eKelvoNativeException);
    }
    return self;
}

} // namespace

void CPhysBallActor_setMass_proxy(void* block) {
    if (CPhysBallActor* self = ballSelf(block, "setMass")) {
        self->setMass(kelvoArgFloat(block, 4));
    }
}

// The natives that only store a tuning value.
#define PHYS_BALL_SETTER(method, member)                                                                               \
    void CPhysBallActor_##method##_proxy(void* block) {                                                                \
        if (CPhysBallActor* self = ballSelf(block, #method)) {                                                         \
            self->member = kelvoArgFloat(block, 4);                                                                    \
        }                                                                                                              \
    }
// Storing is enough for these six, because process passes them to the body each time it runs. Mass
// is not among them, since it has to be pushed into the body.
PHYS_BALL_SETTER(setTorque, torque)
PHYS_BALL_SETTER(setMaxAngularVelocity, maxAngularVelocity)
PHYS_BALL_SETTER(setMaxLinearVelocity, maxLinearVelocity)
PHYS_BALL_SETTER(setDampening, dampeningForce)
PHYS_BALL_SETTER(setBurstForce, burstForce)
PHYS_BALL_SETTER(setJumpForce, jumpForce)
#undef PHYS_BALL_SETTER

namespace {

// initClass exports these entries as a group and looks up setMass alone to tell whether that has
// been done. A change to the setMass prototype needs the same change in that lookup string.
const struct {
    const char* prototype;
    KelvoNativeFunction proxy;
} kBallNatives[] = {
    {"void setMass(float _mass)", CPhysBallActor_setMass_proxy},
    {"void setTorque(float _torque)", CPhysBallActor_setTorque_proxy},
    {"void setMaxAngularVelocity(float _max)", CPhysBallActor_setMaxAngularVelocity_proxy},
    {"void setMaxLinearVelocity(float _max)", CPhysBallActor_setMaxLinearVelocity_proxy},
    {"void setDampening(float _dampen)", CPhysBallActor_setDampening_proxy},
    {"void setBurstForce(float _busrt)", CPhysBallActor_setBurstForce_proxy},
    {"void setJumpForce(float _jump)", CPhysBallActor_setJumpForce_proxy},
};

} // namespace

int CPhysBallActor::fileVersion = 1;

CPhysBallActor::CPhysBallActor()
    : mass(5.0f), torque(500.0f), maxAngularVelocity(25.0f), maxLinearVelocity(50.0f), dampeningForce(0.99f),
      burstForce(5000.0f), jumpForce(1000.0f), radius(2.0f), inputX(0.0f), inputZ(0.0f), jumpHeld(false),
      burstHeld(false), jumpLatch(false), burstLatch(false), jumpTrigger(false), burstTrigger(false), view(nullptr) {
    // Only a default name is given here; the model is loaded by the cache call in setup.
    modelInstance.setModelName(kPhysBallDefualtModel);
}

CPhysBallActor::~CPhysBallActor() {
    // The view following the ball must not be left with it as its target.
    if (view) {
        view->reset(nullptr);
        view = nullptr;
    }
}

CEntity* CPhysBallActor::CreateFunc() {
    // Gives null when memory runs out instead of throwing.
    return new (std::nothrow) CPhysBallActor;
}

void CPhysBallActor::setMyBoundingBox() {
    setBoundingBox(modelInstance.getBoundingBox());
}

void CPhysBallActor::setMass(float value) {
    mass = value;
    // Before the first setup there is no body, so only the member changes, and setup uses it when
    // it builds one. With a body, its mass record is read first so that only the mass value is
    // replaced.
    if (body) {
        Mass m;
        BodyGetMass(body, &m);
        m.mass = value;
        BodySetMass(body, &m);
    }
}

bool CPhysBallActor::setup(String& error, CStrList& warnings) {
    if (!CVehicle::setup(error, warnings) || !modelInstance.cache(error, warnings, true)) {
        return false;
    }
    // The model must be cached before its box is read, and the box must be set before the radius
    // and sphere centre are taken from it.
    setMyBoundingBox();
    actorFlags |= kActorFlag_Collidable;
    hideDamageAndWheelParts(modelInstance);
    // Every set-up builds a new body, with the tuning of the moment.
    if (body) {
        BodyDestroy(body);
        body = nullptr;
    }
    const CVector extent = boundingBox.size();
    const float largest = std::fmax(extent.x, std::fmax(extent.y, extent.z));
    // Half the longest side: a box of 4 by 6 by 5 gives a radius of 3, and the sphere's size below
    // is the diameter, 6, on each axis.
    radius = 0.5f * largest;
    body = BodyCreate(gPhysics->mWorld);
    // The callback is a static function of the base class, so the context is what ties the body to
    // this actor.
    BodySetNotifyContext(body, this);
    BodySetNotifyMovedCallback(body, &CVehicle::bodyMovedCallback);
    cogOffset = CVector(0.0f, 0.0f, 0.0f);
    SGeomInfo sphere;
    sphere.setDefaults();
    sphere.type = EGeomType::eGeomSphere;
    sphere.centre = boundingBox.center();
    sphere.size = CVector(2.0f * radius, 2.0f * radius, 2.0f * radius);
    sphere.rotation = kMatrixIdentity;
    char message[kGeomMessageSize] = {};
    // A failure reports its reason through the message buffer, which becomes the setup error. The
    // actor is then neither placed, woken nor flagged to draw.
    if (!geomContainer.setup(1, &sphere, body, mass, kBallCategoryBits, kBallCollideBits, &cogOffset, message)) {
        error = message;
        return false;
    }
    geomContainer.setActor(this);
    placeBody(pos, bodyMatrix);
    wake();
    actorFlags |= kActorFlag_Draws;
    return true;
}

CVector CPhysBallActor::getCameraHeading() {
    if (!gMainView) {
        return CVector(0.0f, 0.0f, 0.0f);
    }
    CVector f = orient2Delta(gMainView->mOrient);
    // Dropping the height and rescaling keeps the heading at length 1 however steeply the camera
    // looks: (0.3, -0.87, 0.4) has a ground length of 0.5 and becomes (0.6, 0, 0.8).
    f.y = 0.0f;
    const float length = std::sqrt(f.x * f.x + f.z * f.z);
    // Looking straight down leaves only rounding noise on the ground plane.
    if (length < 1e-6f) {
        return CVector(0.0f, 0.0f, 0.0f);
    }
    return CVector(f.x / length, 0.0f, f.z / length);
}

void CPhysBallActor::process(float) {
    ProfileScope scope(ourBallProcessTag);
    // Without a local player or a control instance, the input members keep their last values and
    // the code below still acts on them.
    if (localPlayerIndex >= 0 && gGameBase) {
        if (const SControlInstance* controls = getControlInstance(localPlayerIndex)) {
            inputX = controls->getControlState(kControlCharacterX);
            inputZ = controls->getControlState(kBallControlCharacterZ);
            jumpHeld = controls->isPressed(kControlAction3);
            burstHeld = controls->isPressed(kControlAction5);
        }
    }
    if (!body) {
        return;
    }
    BodySetAutoDisableTimerToMax(body);
    // Drag and both speed limits are applied again in each process, so a changed tuning value
    // takes effect on the next one.
    BodyAddDrag(body, dampeningForce);
    BodySetAngularVelLimit(body, maxAngularVelocity);
    BodySetLinearVelLimit(body, maxLinearVelocity);
    // With no main view, or one looking straight down, the heading is zero. Bursts and rolling
    // then add nothing, while a jump still works.
    const CVector f = getCameraHeading();
    updateButtonEdge(jumpHeld, jumpLatch, jumpTrigger);
    updateButtonEdge(burstHeld, burstLatch, burstTrigger);
    if (jumpTrigger) {
        BodyAddExternalForce(body, 0.0f, jumpForce, 0.0f);
    }
    if (burstTrigger) {
        // The heading's y is 0, so a burst pushes along the ground plane only.
        BodyAddExternalForce(body, f.x * burstForce, f.y * burstForce, f.z * burstForce);
    }
    const bool rollZ = std::fabs(inputZ) > kStickDeadZone;
    const bool rollX = std::fabs(inputX) > kStickDeadZone;
    if (rollZ) {
        // The axis across the heading: rolling about it moves the ball along the heading.
        CVector a(-f.z, 0.0f, f.x);
        const float length = std::sqrt(a.x * a.x + a.z * a.z);
        a = length > 0.0f ? CVector(a.x / length, 0.0f, a.z / length) : CVector(0.0f, 0.0f, 0.0f);
        // With heading (0, 0, 1) the axis is (-1, 0, 0); an input of -0.5 and a torque of 500 give
        // k = -250 and a torque of (250, 0, 0).
        const float k = inputZ * torque;
        BodyAddExternalTorque(body, a.x * k, a.y * k, a.z * k);
    }
    // Turning about the heading itself rolls the ball sideways. Both torques may be added in one
    // process, which gives a diagonal roll.
    if (rollX) {
        const float k = -inputX * torque;
        BodyAddExternalTorque(body, f.x * k, f.y * k, f.z * k);
    }
}

void CPhysBallActor::addToDisplayList(CDisplayList& list) {
    // Must be paired with instanceRestore at the end, which is why a ball out of view skips the
    // drawing but does not return early.
    instance(list);
    int flags = modelInstance.getDisplayListFlags();
    if (flags & kNodeOpaque) {
        flags |= kNodeCastsShadows;
    }
    // The result holds the passes the box is visible in, and only those are handed on, so the
    // model call needs no rejection test of its own.
    const int visible = list.checkBox(boundingBox, flags);
    if (visible & kNodeAnyPass) {
        const SModelRenderOptions options;
        modelInstance.addToDisplayListNoTrivialReject(list, visible, options);
    }
    list.instanceRestore();
}

ENTITY_CLASS_RECORD(CPhysBallActor, CVehicle, &CPhysBallActor::CreateFunc, &CPhysBallActor::fileVersion, 1,
                    int(sizeof(CPhysBallActor)));

void CPhysBallActor::initProperties() {
    typedef CEntityProperty P;
    CEntityClassType& c = registryEntry;
    c.add(P::eDataModelInstance, "Model", "modelInstance", ENTITY_MEMBER_OFFSET(CPhysBallActor, modelInstance), true,
          int(sizeof(CModelInstance)));
    const struct {
        const char* label;
        const char* key;
        unsigned offset;
    } floats[] = {
        {"Mass", "mass", ENTITY_MEMBER_OFFSET(CPhysBallActor, mass)},
        {"Torque", "torque", ENTITY_MEMBER_OFFSET(CPhysBallActor, torque)},
        {"Max Angular Velocity", "maxAngularVelocity", ENTITY_MEMBER_OFFSET(CPhysBallActor, maxAngularVelocity)},
        {"Max Linear Velocity", "maxLinearVelocity", ENTITY_MEMBER_OFFSET(CPhysBallActor, maxLinearVelocity)},
        {"Dampening", "dampeningForce", ENTITY_MEMBER_OFFSET(CPhysBallActor, dampeningForce)},
        {"Burst Force", "burstForce", ENTITY_MEMBER_OFFSET(CPhysBallActor, burstForce)},
        {"Jump Force", "jumpForce", ENTITY_MEMBER_OFFSET(CPhysBallActor, jumpForce)},
    };
    // Each entry is registered as a four-byte float at its offset, so a member added to the table
    // must be a float.
    for (const auto& f : floats) {
        c.add(P::eDataFloat, f.label, f.key, f.offset, true, 4);
    }
}

void CPhysBallActor::initClass(CEntityClassTypeRegistry* registry) {
    // The class record is registered before its properties are added to it.
    registerDerivedEntityClass(registry, &registryEntry);
    initProperties();
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void CPhysBallActor::setMass{@CPhysBallActor}(float)")) {
        for (const auto& n : kBallNatives) {
            KelvoVirtualMachine::exportNativeFunction("CPhysBallActor", n.prototype, n.proxy);
        }
    }
}
