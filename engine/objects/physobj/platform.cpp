// The moving platform (see platform.h).
#include "engine/objects/physobj/platform.h"

#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/objects/physobj/spinner.h"
#include "engine/physics/body.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/physics.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "engine/services/time/frame_time.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <strings.h>

namespace {

// Moves an actor along a camera path by one number, param, the time along that path. process asks
// the script conditions, advances param towards goalParam and calls positionPlatform, which
// evaluates the path there. Without a rigid body the actor is put straight on the path; with one,
// two motor joints push the body towards it and the actor's pose is read back from the body. setup
// builds the body and motors, so it comes first. An attached platform leaves process early and is
// placed when its parent moves. The script natives work on the same param, goalParam and state.
ProfileTag profileTag_CPlatform_process("CPlatform_process");

// Compared with a squared length, so the value is 0.01 times 0.01 and no square root is needed.
constexpr float kLockDistanceSq = 0.0001f; // 0.01 ft
constexpr float kMotorForce = 10000.0f;

// Brings an angle difference back by one turn at most. That is enough for two angles that each lie
// within plus or minus pi, whose difference stays within two pi. Heading -3.0 to 3.0 gives 6.0,
// which becomes about -0.28: the short way round instead of nearly a full turn.
float wrapOnce(float a) {
    if (a > kPi) {
        a -= kTwoPi;
    } else if (a < -kPi) {
        a += kTwoPi;
    }
    return a;
}

// Three global axes, free stops and strong motors: used by both motor joints.
void setupMotorAxes(dxJoint* j, void (*setParam)(dxJoint*, int, float)) {
    const float inf = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        // The joint parameters of the second and third axis repeat those of the first at steps of
        // 0x100, so axis 2 has its velocity at 0x200 + eParamVel. driveTowards uses the same
        // offsets.
        const int a = axis * 0x100;
        setParam(j, a + eParamVel, 0.0f);
        setParam(j, a + eParamFMax, kMotorForce);
        // Infinite stops leave the axis without a limit, so only the velocity set in driveTowards,
        // and the force allowed above, shape the motion.
        setParam(j, a + eParamLoStop, -inf);
        setParam(j, a + eParamHiStop, inf);
        setParam(j, a + eParamCFM, 0.0f);
    }
}

} // namespace

// Works out the velocities that would close the whole gap in one step of dt. A target 0.2 ft away
// with dt 0.02 gives 10 ft per second. Nothing is stored here: the results go out through v and w,
// and driveTowards loads them into the motors.
void platformDrive(const CVector& p, const CMatrix& R, const CVector& target, const CEulerAngles& targetAngles,
                   float dt, CVector* v, CVector* w) {
    // A paused or zero-length frame would divide by zero below; zero velocities hold the body
    // still instead.
    if (dt <= 0.0f) {
        *v = CVector(0.0f, 0.0f, 0.0f);
        *w = CVector(0.0f, 0.0f, 0.0f);
        return;
    }
    *v = (target - p) / dt;
    // Both orientations are compared as pitch, heading and bank, each difference wrapped by
    // itself, before the result is turned into one angular velocity vector.
    const CEulerAngles e = R.extractPBH();
    const float dp = wrapOnce(targetAngles.pitch - e.pitch);
    const float dh = wrapOnce(targetAngles.heading - e.heading);
    const float db = wrapOnce(targetAngles.bank - e.bank);
    const CVector a = CVector(-dp, dh, db) / dt;
    const CVector omega = R.xformI2B(a);
    *w = CVector(omega.y, omega.x, omega.z); // the angular motor's axes are y, x, z
}

// The class record near the end of the file takes the address of this variable and also the
// literal 30, so the two numbers have to change together.
int CPlatform::fileVersion = 30;

// The event strings are script signatures: the part after the actor's name, such as _shouldStop,
// is what a level script has to define, and each takes the platform itself as its argument. body
// and both motors start as null, which the other methods read as "no physics".
CPlatform::CPlatform()
    : state(kPlatformAtStart), groundType(0), param(0.0f), goalParam(0.0f), movementRate(0.0f),
      forwardMovementRate(1.0f), backwardMovementRate(1.0f), pathActor(nullptr),
      toStartCondition("bool <actor>_shouldMoveToStart(@CPlatform platform)", 8),
      toEndCondition("bool <actor>_shouldMoveToEnd(@CPlatform platform)", 8),
      stopCondition("bool <actor>_shouldStop(@CPlatform platform)", 8),
      arriveAtEndEvent("void <actor>_onArriveAtEnd(@CPlatform platform)", 4),
      arriveAtStartEvent("void <actor>_onArriveAtStart(@CPlatform platform)", 4), oneShot(0), plotAsBoxInShadow(0),
      plotInShadowFlag(1), movingEvent("void <actor>_onMoving(@CPlatform platform)", 4), transparentFlag(0),
      alwaysVisible(false), pushCamera(true), loop(0), damageStyle(0), damageType(eDamageGeneric), lastTarget(pos),
      damageTimer(0.0f), damageAttackId(0), geomContainer(nullptr), geomType(1), geomMaterial(0),
      geomOffset(0.0f, 0.0f, 0.0f), body(nullptr), angularMotor(nullptr), linearMotor(nullptr), modelType(0) {
    modelInstance.setModelName("placeholder.smf");
    processPriority = 50;
}

CPlatform::~CPlatform() {
    freeODEStuff();
}

CEntity* CPlatform::CreateFunc() {
    return new CPlatform;
}

// Runs from the destructor and at each setup, so every pointer is cleared once its object is gone
// and a second call does nothing. The null body also matters to positionPlatform and setPos, which
// test it to decide whether there is a body to move. The motors are objects of their own in the
// physics world and need their own destroy calls.
void CPlatform::freeODEStuff() {
    delete geomContainer;
    geomContainer = nullptr;
    if (body) {
        BodyDestroy(body);
        body = nullptr;
    }
    if (linearMotor) {
        JointDestroy(linearMotor);
        linearMotor = nullptr;
    }
    if (angularMotor) {
        JointDestroy(angularMotor);
        angularMotor = nullptr;
    }
}

// ---- Path -------------------------------------------------------------------------------------

int CPlatform::getKeyCount() const {
    return pathActor ? pathActor->getKeyCount() : 0;
}

float CPlatform::getPathTotalTime() const {
    return getKeyCount() > 0 ? pathActor->getTotalTime() : 0.0f;
}

void CPlatform::startMoving(float goal, float rate) {
    startMovingWithin(goal, rate, getPathTotalTime());
}

// Clamps the goal to the path and picks the direction from where param stands. With T 10, param 4
// and goal 15, the goal becomes 10 and the state forward. A goal equal to param leaves the state
// as it was, so a resting platform doesn't start.
void CPlatform::startMovingWithin(float goal, float rate, float T) {
    goal = std::fmin(std::fmax(goal, 0.0f), T);
    goalParam = goal;
    if (goal > param) {
        state = kPlatformForward;
    } else if (goal < param) {
        state = kPlatformBackward;
    }
    // A positive rate is taken as given. A negative one asks for the configured rate of the chosen
    // direction, which is why the state is settled first. Zero keeps the movementRate of the
    // previous move.
    if (rate > 0.0f) {
        movementRate = rate;
    } else if (rate < 0.0f && (state == kPlatformForward || state == kPlatformBackward)) {
        movementRate = state == kPlatformForward ? forwardMovementRate : backwardMovementRate;
    }
    if (!startSound.isEmpty()) {
        startSfx.start(pos, this, nullptr, 0);
    }
}

void CPlatform::stopMoving() {
    // Keeps the stop sound from playing again for a platform that has already stopped. The two end
    // states aren't covered, so a call there changes them to stopped.
    if (state == kPlatformStopped) {
        return;
    }
    state = kPlatformStopped;
    if (!stopSound.isEmpty()) {
        stopSfx.start(pos, this, nullptr, 0);
    }
}

void CPlatform::setParameter(float value) {
    param = value;
    // In the two end states process writes param back to 0 or T on every frame, which would undo
    // the new value. Changing to stopped lets it stand. A platform under way keeps its state and
    // goal and goes on from the new value. The value isn't clamped here.
    if (state == kPlatformAtStart || state == kPlatformAtEnd) {
        state = kPlatformStopped;
    }
    positionPlatform();
}

void CPlatform::moveToKey(int key, float rate) {
    const int n = getKeyCount();
    if (n < 1) {
        return;
    }
    // Keys out of range go to the nearest end: with 4 keys, -1 becomes 0 and 9 becomes 3. The key
    // is then turned into its time, since the movement code knows only times.
    key = key < 0 ? 0 : key > n - 1 ? n - 1 : key;
    startMoving(pathActor->getKeyStartTime(key), rate);
}

void CPlatform::moveToNextKey(float rate) {
    if (getKeyCount() < 1) {
        return;
    }
    // The small addition absorbs rounding in the time. A platform resting on key 2 may read
    // 1.99995; without it the floor would be 1 and the "next" key would be 2, the one it already
    // stands on. With it the target is 3.
    int k = int(std::floor(pathActor->getKeyForTime(param) + 0.0001f)) + 1;
    moveToKey(k < 1 ? 1 : k, rate);
}

void CPlatform::moveToPrevKey(float rate) {
    if (getKeyCount() < 1) {
        return;
    }
    // On key 0 this asks for key -1, which moveToKey clamps back to 0.
    moveToKey(int(std::floor(pathActor->getKeyForTime(param) + 0.0001f)) - 1, rate);
}

// Gives the path's own velocity at param, scaled by the rate and negated when running backward: a
// path velocity of 3 at rate 2 gives -6 on the way back. In every state but the two moving ones
// the result is zero.
CVector CPlatform::getInertialVelocity() {
    if (getKeyCount() < 1 || (state != kPlatformForward && state != kPlatformBackward)) {
        return CVector(0.0f, 0.0f, 0.0f);
    }
    return pathActor->getVelocity(param, true) * (state == kPlatformForward ? movementRate : -movementRate);
}

void CPlatform::positionPlatform() {
    if (getKeyCount() < 1) {
        return; // no path, or one without keys: the platform keeps its place
    }
    CameraPathSKey key;
    pathActor->wEval(param, &key);
    // process compares this height with the actor's on the next frame to decide whether damage
    // style 2 applies.
    lastTarget = key.position;
    if (!body) {
        setPosEulerAngles(&key.position, &key.orient);
        return;
    }
    driveTowards(key.position, key.orient, getGameFrameTime());
}

// First copies the body's present pose to the actor, then sets the motors for the next physics
// step. The actor therefore follows what the simulation made of the last command, and a body held
// up by something lags behind the path instead of jumping to it.
void CPlatform::driveTowards(const CVector& target, const CEulerAngles& angles, float dt) {
    const CMatrix R = rotationToMatrix(BodyGetRotation(body));
    const float* b = BodyGetPosition(body);
    // The body sits at the geometry's centre, not at the actor's origin, so the offset, turned
    // into world axes, is taken off. createODEStuff and setPos add the same offset in the other
    // direction.
    const CVector actorPos = CVector(b[0], b[1], b[2]) - R.xformB2I(geomOffset);
    // The base version is named on purpose: the override in this class would write the pose
    // straight back into the body it was just read from.
    CActor::setPos(&actorPos, &R);
    // Close enough to the target, the body is locked in place and the motors are left alone, so
    // the platform doesn't creep or jitter at rest. The unlock further down releases it once the
    // target moves away again.
    if ((target - pos).lengthSq() <= kLockDistanceSq) {
        BodyLock(body);
        return;
    }
    CVector v, w;
    // The motors push the body from the actor's pose towards the path's.
    platformDrive(pos, R, target, angles, dt, &v, &w);
    JointSetLMotorParam(linearMotor, eParamVel, v.x);
    JointSetLMotorParam(linearMotor, 0x100 + eParamVel, v.y);
    JointSetLMotorParam(linearMotor, 0x200 + eParamVel, v.z);
    JointSetAMotorParam(angularMotor, eParamVel, w.x);
    JointSetAMotorParam(angularMotor, 0x100 + eParamVel, w.y);
    JointSetAMotorParam(angularMotor, 0x200 + eParamVel, w.z);
    BodyUnlock(body);
    BodyEnable(body);
}

// Searches for the time on the path at which the platform's own tag point lies nearest the
// parent's, measured along the direction of travel. It walks param in steps of s and turns round
// with half the step whenever it has gone past. If the point sought is at 2.3 on a straight path
// of unit speed, param goes 0, 1, 2, 3, 2.5, 2, 2.25 and so on.
void CPlatform::computeAttachPositionAlongPath(const CVector& female, const CVector& maleLocal) {
    if (getKeyCount() < 2) {
        debugPrintf("**WARNING** %s attached to parent using male/female, but isn't on a path\n", getName());
        return;
    }
    const float T = getPathTotalTime();
    float s = 1.0f;
    // Ends once the step has shrunk to 0.0001, which takes 14 halvings from 1, or after 100 rounds
    // if it hasn't settled by then. The search starts from the current param, so a parent that
    // moves little needs few long steps.
    for (int i = 0; i < 100 && std::fabs(s) > 0.0001f; ++i) {
        CameraPathSKey key;
        pathActor->wEval(param, &key);
        CMatrix R;
        R.genMatrix(key.orient);
        const CVector W = key.position + R.xformB2I(maleLocal);
        const CVector u = pathActor->getVelocity(param, true);
        // The dot product is positive when moving forward along the path brings the points closer.
        // Multiplied by s it tells whether the present step goes the right way; zero counts as
        // passed, so an exact match still shrinks the step.
        if ((u * (female - W)) * s <= 0.0f) {
            s = -0.5f * s;
        }
        // The best place lies before the start of the path, so the start is the answer. The next
        // test does the same for the far end.
        if (param <= 0.0f && s < 0.0f) {
            param = 0.0f;
            break;
        }
        if (param >= T && s > 0.0f) {
            param = T;
            break;
        }
        param += s;
        // A step that overshoots an end is cut off there and sent back inwards at half its size,
        // which keeps param within 0 and T.
        if (param <= 0.0f) {
            param = 0.0f;
            s = std::fabs(0.5f * s);
        } else if (param >= T) {
            param = T;
            s = -std::fabs(0.5f * s);
        }
    }
    positionPlatform();
}

// ---- Set-up -----------------------------------------------------------------------------------

bool CPlatform::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    // Model type 2 has no model to load. It also gets no geometry and no damage below, and a fixed
    // box half a foot wide in place of the model's bounds.
    if (modelType != 2 && !modelInstance.cache(error, warnings, true)) {
        return false;
    }
    actorFlags &= ~(kActorFlag_Draws | kActorFlag_Collidable);
    // Type 1 can be collided with but isn't drawn; other types apart from 2 get both flags.
    if (modelType == 1) {
        actorFlags |= kActorFlag_Collidable;
    } else if (modelType == 2) {
        geomType = 0;
        damageStyle = 0;
    } else {
        actorFlags |= kActorFlag_Draws | kActorFlag_Collidable;
    }
    if (geomType != 0) {
        actorFlags |= kActorFlag_Collidable;
    }
    if (modelType == 2) {
        setBoundingBox(CBoundingBox3D(CVector(-0.25f, 0.0f, -0.25f), CVector(0.25f, 0.5f, 0.25f)));
    } else {
        setBoundingBox(modelInstance.getBoundingBox());
    }
    freeODEStuff();
    if (!createODEStuff(error)) {
        return false;
    }
    positionPlatform();
    CEventBase* const events[] = {&toStartCondition, &toEndCondition,     &stopCondition,
                                  &arriveAtEndEvent, &arriveAtStartEvent, &movingEvent};
    for (CEventBase* e : events) {
        if (!e->setup(error)) {
            return false;
        }
    }
    setProcessRadius(900.0f);
    HSound* const cues[] = {&activeSfx, &stopSfx, &startSfx};
    const String* const names[] = {&activeSound, &stopSound, &startSound};
    for (int i = 0; i < 3; ++i) {
        String cueError;
        // A sound that can't be loaded gives a warning and setup still succeeds. An empty name
        // means no sound was chosen, so it is passed over silently.
        if (!cues[i]->cache(*names[i], cueError, warnings, true) && !names[i]->isEmpty()) {
            warnings.addf("%s", static_cast<const char*>(cueError));
        }
    }
    return true;
}

bool CPlatform::createODEStuff(String& error) {
    // Without geometry there is no body and no motor, and positionPlatform then sets the actor's
    // pose directly.
    if (geomType == 0) {
        return true;
    }
    body = BodyCreate(gPhysics->mWorld);
    geomContainer = new CGeomContainer;
    if (!geomContainer) {
        GTFO("CPlatform::setup - Out of memory");
    }
    char message[kGeomMessageSize];
    message[0] = 0;
    // geomOffset is passed by address and holds the offset between actor and body from here on. On
    // failure it is reset to zero, while the body and container made so far stay in their members,
    // for freeODEStuff to release at the next setup or in the destructor.
    if (!geomContainer->setup(&modelInstance, body, CPhysics::convertLbsToMass(200.0f), EGeomType(geomType),
                              boundingBox, 0x1000, 0x56, &geomOffset, message)) {
        error = message;
        geomOffset = CVector(0.0f, 0.0f, 0.0f);
        return false;
    }
    geomContainer->setMaterial(EGeomMaterial(geomMaterial));
    geomContainer->setActor(this);
    linearMotor = JointCreateLMotor(gPhysics->mWorld, nullptr);
    JointSetActor(linearMotor, this);
    // The null second body ties the motor to the fixed world, so the platform is pushed relative
    // to the level and not to another body.
    JointAttach(linearMotor, body, nullptr);
    JointSetLMotorNumAxes(linearMotor, 3);
    JointSetLMotorAxis(linearMotor, 0, 0, 1.0f, 0.0f, 0.0f);
    JointSetLMotorAxis(linearMotor, 1, 0, 0.0f, 1.0f, 0.0f);
    JointSetLMotorAxis(linearMotor, 2, 0, 0.0f, 0.0f, 1.0f);
    setupMotorAxes(linearMotor, JointSetLMotorParam);
    angularMotor = JointCreateAMotor(gPhysics->mWorld, nullptr);
    JointSetActor(angularMotor, this);
    JointSetAMotorMode(angularMotor, 1);
    JointSetAMotorNumAxes(angularMotor, 3);
    // The axes are y, x, z in that order. platformDrive swaps the first two components of its
    // result to match, so a change here needs the same change there.
    JointSetAMotorAxis(angularMotor, 0, 0, 0.0f, 1.0f, 0.0f);
    JointSetAMotorAxis(angularMotor, 1, 0, 1.0f, 0.0f, 0.0f);
    JointSetAMotorAxis(angularMotor, 2, 0, 0.0f, 0.0f, 1.0f);
    JointAttach(angularMotor, body, nullptr);
    setupMotorAxes(angularMotor, JointSetAMotorParam);
    // Starts the body at the actor's present pose; otherwise the first driveTowards would read the
    // body's initial pose back and move the actor there.
    const CVector c = pos + bodyMatrix.xformB2I(geomOffset);
    BodySetPosition(body, c.x, c.y, c.z);
    float R[12];
    matrixToRotation(bodyMatrix, R);
    BodySetRotation(body, R);
    return true;
}

// ---- Per frame --------------------------------------------------------------------------------

void CPlatform::process(float dt) {
    ProfileScope profile(profileTag_CPlatform_process);
    damageTimer = std::fmax(damageTimer - dt, 0.0f);
    // oneShot is 0 for a platform that can repeat, 1 for one that may still run once and 2 when
    // that run is over. An attached platform is placed by attachParentMovedNotify, so its own
    // conditions aren't asked.
    if (oneShot >= 2 || attachParent) {
        return;
    }
    const float T = getPathTotalTime();
    bool moving = false;
    switch (state) {
    case kPlatformAtStart:
        if (callEventConditionPassingThis(toEndCondition)) {
            startMoving(T, forwardMovementRate);
        }
        param = 0.0f;
        break;
    case kPlatformAtEnd:
        if (callEventConditionPassingThis(toStartCondition)) {
            startMoving(0.0f, backwardMovementRate);
        }
        param = T;
        break;
    case kPlatformStopped:
        // The condition for the end is asked first, so it wins when both would be true.
        if (callEventConditionPassingThis(toEndCondition)) {
            startMoving(T, forwardMovementRate);
        } else if (callEventConditionPassingThis(toStartCondition)) {
            startMoving(0.0f, backwardMovementRate);
        }
        break;
    case kPlatformForward:
        if (callEventConditionPassingThis(stopCondition)) {
            stopMoving();
            break;
        }
        param += dt * movementRate;
        // Raised after param has advanced and before it is held to the goal, so param may lie
        // slightly beyond goalParam at this point.
        callEventCommandPassingThis(movingEvent);
        // Passing the goal has two outcomes. With T 10 and goal 10, 10.05 is an arrival at the
        // end: the event is raised and oneShot used up. With goal 6, 6.02 is set back to 6 and the
        // platform just stops, without an arrival event.
        if (param > goalParam) {
            if (param >= T) {
                if (loop) {
                    // Keeps the overshoot so the loop runs evenly: 10.3 on a path of 10 goes on at
                    // 0.3, still moving forward.
                    param -= T;
                } else {
                    param = goalParam;
                    stopMoving();
                    // Has to follow stopMoving, which sets the state to stopped. The backward case
                    // does the same for the start.
                    state = kPlatformAtEnd;
                }
                callEventCommandPassingThis(arriveAtEndEvent);
                if (oneShot) {
                    oneShot = 2;
                }
            } else {
                param = goalParam;
                stopMoving();
            }
        } else {
            moving = true;
        }
        break;
    case kPlatformBackward:
        if (callEventConditionPassingThis(stopCondition)) {
            stopMoving();
            break;
        }
        param -= dt * movementRate;
        callEventCommandPassingThis(movingEvent);
        if (param < goalParam) {
            if (param <= 0.0f) {
                if (loop) {
                    state = kPlatformAtEnd;
                    param += T;
                } else {
                    param = goalParam;
                    stopMoving();
                    state = kPlatformAtStart;
                }
                callEventCommandPassingThis(arriveAtStartEvent);
                if (oneShot) {
                    oneShot = 2;
                }
            } else {
                param = goalParam;
                stopMoving();
            }
        } else {
            moving = true;
        }
        break;
    default:
        break;
    }
    if (moving) {
        if (activeSfx && !activeSoundInstance.isActive()) {
            activeSoundInstance = activeSfx.start(&pos, this, nullptr, 0);
        }
    } else {
        activeSoundInstance.stop(false);
    }
    // Style 1 counts on every moving frame, style 2 unless the last path target lay below the
    // actor, that is, unless the platform is on its way down. A new attack id is drawn at most
    // once in 3 seconds.
    if (moving && (damageStyle == 1 || (damageStyle == 2 && !(lastTarget.y < pos.y)))) {
        if (damageTimer <= 0.0f) {
            damageTimer = 3.0f;
            damageAttackId = SDamageInfo::getNextAttackId();
        }
    }
    const CVector old = pos;
    positionPlatform();
    // Measured from the distance really covered, not from the path, so a platform held back by the
    // simulation passes a lower speed to its sound. A zero dt gives zero velocity instead of a
    // division by zero.
    const CVector velocity = dt > 0.0f ? (pos - old) / dt : CVector(0.0f, 0.0f, 0.0f);
    activeSoundInstance.setVelocity(velocity);
    if (geomType != 0 && geomContainer && velocity.lengthSq() > 0.0001f) {
        geomContainer->setPosition(pos + bodyMatrix.xformB2I(geomOffset));
        geomContainer->setRotation(bodyMatrix);
    }
}

// ---- Overrides --------------------------------------------------------------------------------

bool CPlatform::readPropertyText(const char* key, CInStream& in, String& error) {
    const bool ok = CActor::readPropertyText(key, in, error);
    if (strcasecmp(key, "hPathActor") == 0) {
        pathActor =
            static_cast<CCameraPathActor*>(CEntity::cast(hPathActor.get(), CCameraPathActor::registryEntry.nameHash));
    }
    return ok;
}

void CPlatform::onEnabled(bool on) {
    CActor::onEnabled(on);
    if (geomContainer) {
        if (on) {
            geomContainer->enable();
        } else {
            geomContainer->disable();
        }
    }
}

// Places the actor and carries its body along. Position and matrix may each be null, and the part
// left out isn't sent to the body. The base call comes first because the offset below needs the
// updated pos and bodyMatrix.
void CPlatform::setPos(const CVector* newPos, const CMatrix* matrix) {
    CActor::setPos(newPos, matrix);
    if (!body) {
        return;
    }
    if (newPos) {
        const CVector c = pos + bodyMatrix.xformB2I(geomOffset);
        BodySetPosition(body, c.x, c.y, c.z);
    }
    if (matrix) {
        float R[12];
        matrixToRotation(*matrix, R);
        BodySetRotation(body, R);
    }
}

bool CPlatform::shouldWeGoTransparent() {
    return transparentFlag != 0;
}

bool CPlatform::getTagToBodyMatrix(const char* tag, CXForm* out) {
    return modelInstance.getTagToBodyMatrix(tag, out);
}

void CPlatform::addToDisplayList(CDisplayList& list) {
    instance(list);
    if (CDisplayListNode* node = modelInstance.addToDisplayList(list, SModelRenderOptions())) {
        node->flags |= 0x1000;
    }
    list.instanceRestore();
}

bool CPlatform::collideWithMe(CCollisionInfo& q) {
    // A platform set not to push the camera drops out of queries with purpose 4 before any
    // geometry is looked at.
    if (!pushCamera && q.purpose == 4) {
        return false;
    }
    const CModel* model = modelInstance.getModelPtr();
    // Purpose 7 goes straight to the bounding box, even for model type 2, which answers no other
    // query. The remaining purposes use the model's collision meshes if it has some, and the box
    // if not.
    if (q.purpose != 7) {
        if (modelType == 2) {
            return false;
        }
        if (model && model->collisionMeshCount > 0) {
            bool hit = false;
            // Collision meshes are numbered after the ordinary parts: with 5 parts and 2 meshes
            // the loop visits 5 and 6.
            const int first = model->getPartCount();
            for (int part = first; part < first + model->collisionMeshCount; ++part) {
                // The call stands before "|| hit" so that it runs for every mesh; the other way
                // round the first hit would skip the rest.
                hit = collideWithModelCollisionPart(*this, q, *model, part, modelInstance.getFrame(), groundType,
                                                    nullptr) ||
                      hit;
            }
            return hit;
        }
    }
    return collideWithMyBoundingBox(q);
}

// Kind 1 only repositions the platform, kind 0 goes only to the base class, and the remaining
// kinds do both, repositioning first.
void CPlatform::restingOnActorNotify(SRestingOnActorNotify& n) {
    if (n.kind == 1) {
        positionPlatform();
        return;
    }
    if (n.kind != 0) {
        positionPlatform();
    }
    CActor::restingOnActorNotify(n);
}

// When the parent is a platform too and the tags "female" and "male" exist on the two models, this
// platform slides along its own path until the tags meet as closely as they can. Otherwise the
// base class handles the move.
void CPlatform::attachParentMovedNotify(const CXForm& parentToWorld) {
    auto* parent = static_cast<CPlatform*>(CEntity::cast(attachParent, registryEntry.nameHash));
    CXForm female, male;
    if (parent && parent->modelInstance.getTagToBodyMatrix("female", &female) &&
        modelInstance.getTagToBodyMatrix("male", &male)) {
        const CVector F = parent->pos + parent->bodyMatrix.xformB2I(female.extractTrans());
        computeAttachPositionAlongPath(F, male.extractTrans());
        return;
    }
    CActor::attachParentMovedNotify(parentToWorld);
}

// ---- Script natives ---------------------------------------------------------------------------

namespace {
// Fetches the platform a script call was made on; the proxies do nothing when it is null. The
// offset depends on the native's return type: a result takes the first 4 bytes of the block, so
// the receiver is at 4 and arguments start at 8. For void natives they are at 0 and 4.
CPlatform* platformSelf(void* block, int offset, const char* method) {
    return static_cast<CPlatform*>(kelvoArgReceiver(block, offset, int(sizeof(CPlatform)), "CPlatform", method));
}
} // namespace

void CPlatform_getParameter_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 4, "getParameter")) {
        kelvoSetFloat(block, 0, self->param);
    }
}

void CPlatform_setParameter_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 0, "setParameter")) {
        self->setParameter(kelvoArgFloat(block, 4));
    }
}

void CPlatform_startMoving_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 0, "startMoving")) {
        self->startMoving(kelvoArgFloat(block, 4), kelvoArgFloat(block, 8));
    }
}

void CPlatform_moveToStart_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 0, "moveToStart")) {
        // Uses the configured rate, so a positive one replaces whatever setMovementRate set
        // before. moveToEnd does likewise.
        self->startMoving(0.0f, self->backwardMovementRate);
    }
}

void CPlatform_moveToEnd_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 0, "moveToEnd")) {
        self->startMoving(self->getPathTotalTime(), self->forwardMovementRate);
    }
}

void CPlatform_moveToNextKey_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 0, "moveToNextKey")) {
        self->moveToNextKey(kelvoArgFloat(block, 4));
    }
}

void CPlatform_moveToPrevKey_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 0, "moveToPrevKey")) {
        self->moveToPrevKey(kelvoArgFloat(block, 4));
    }
}

void CPlatform_moveToKey_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 0, "moveToKey")) {
        self->moveToKey(kelvoArgInt(block, 4), kelvoArgFloat(block, 8));
    }
}

void CPlatform_stopMoving_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 0, "stopMoving")) {
        self->stopMoving();
    }
}

void CPlatform_getPathTotalTime_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 4, "getPathTotalTime")) {
        kelvoSetFloat(block, 0, self->getPathTotalTime());
    }
}

void CPlatform_getMovementRate_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 4, "getMovementRate")) {
        kelvoSetFloat(block, 0, self->movementRate);
    }
}

void CPlatform_setMovementRate_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 0, "setMovementRate")) {
        self->movementRate = kelvoArgFloat(block, 4);
    }
}

void CPlatform_enableParts_proxy(void* block) {
    if (CPlatform* self = platformSelf(block, 4, "enableParts")) {
        const char* pattern = kelvoArgString(block, 8);
        // Without a loaded model the count is 0, which leads to the same warning as a pattern that
        // matches nothing. The script gets the count in both cases.
        const int n = self->modelInstance.getModelPtr()
                          ? self->modelInstance.enablePartsByNamePattern(pattern, kelvoArgBool(block, 12))
                          : 0;
        if (n == 0) {
            debugPrintf("WARNING: %s doesn't have any parts matching '%s'\n", self->getName(), pattern);
        }
        kelvoSetInt(block, 0, n);
    }
}

// ---- Registration -----------------------------------------------------------------------------

ENTITY_CLASS_RECORD(CPlatform, CActor, &CPlatform::CreateFunc, &CPlatform::fileVersion, 30, int(sizeof(CPlatform)));

// May be called more than once: the properties and the script exports each have their own check
// for being there already.
void CPlatform::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef CPlatform C;
    CEntityClassType& c = registryEntry;
    // This is the first property added below and stands for the whole set, so renaming it in one
    // place only would add the list again at the next call.
    if (!c.findProperty("modelInstance")) {
        const int str = int(sizeof(String));
        const int cond = int(sizeof(CEventCondition));
        const int cmd = int(sizeof(CEventCommand));
        c.add(P::eDataModelInstance, "Model", "modelInstance", ENTITY_MEMBER_OFFSET(C, modelInstance), true,
              int(sizeof(CModelInstance)));
        c.add(P::eDataInt, "State", "state", ENTITY_MEMBER_OFFSET(C, state), true, 4);
        c.add(P::eDataInt, "Ground Type", "groundType", ENTITY_MEMBER_OFFSET(C, groundType), true, 4);
        c.add(P::eDataFloat, "Current time", "param", ENTITY_MEMBER_OFFSET(C, param), true, 4);
        c.add(P::eDataFloat, "Forward movement rate", "forwardMovementRate",
              ENTITY_MEMBER_OFFSET(C, forwardMovementRate), true, 4);
        c.add(P::eDataFloat, "Backward movement rate", "backwardMovementRate",
              ENTITY_MEMBER_OFFSET(C, backwardMovementRate), true, 4);
        c.add(P::eDataActorHandle, "Path", "hPathActor", ENTITY_MEMBER_OFFSET(C, hPathActor), true,
              int(sizeof(CEntityHandle<CActor>)));
        c.add(P::eDataEventCondition, "Move to start condition", "toStartCondition",
              ENTITY_MEMBER_OFFSET(C, toStartCondition), true, cond);
        c.add(P::eDataEventCondition, "Move to end condition", "toEndCondition",
              ENTITY_MEMBER_OFFSET(C, toEndCondition), true, cond);
        c.add(P::eDataEventCondition, "Stop condition", "stopCondition", ENTITY_MEMBER_OFFSET(C, stopCondition), true,
              cond);
        c.add(P::eDataEventCommand, "Arrive at End Event", "arriveAtEndEvent",
              ENTITY_MEMBER_OFFSET(C, arriveAtEndEvent), true, cmd);
        c.add(P::eDataEventCommand, "Arrive at Start Event", "arriveAtStartEvent",
              ENTITY_MEMBER_OFFSET(C, arriveAtStartEvent), true, cmd);
        c.add(P::eDataString, "Start sound", "startSound", ENTITY_MEMBER_OFFSET(C, startSound), true, str);
        c.add(P::eDataString, "Stop sound", "stopSound", ENTITY_MEMBER_OFFSET(C, stopSound), true, str);
        c.add(P::eDataString, "Active sound", "activeSound", ENTITY_MEMBER_OFFSET(C, activeSound), true, str);
        c.add(P::eDataInt, "One Shot", "oneShot", ENTITY_MEMBER_OFFSET(C, oneShot), true, 4);
        c.add(P::eDataInt, "Plot as a box in shadow", "plotAsBoxInShadow", ENTITY_MEMBER_OFFSET(C, plotAsBoxInShadow),
              true, 4);
        c.add(P::eDataInt, "Plot in shadow flag", "plotInShadowFlag", ENTITY_MEMBER_OFFSET(C, plotInShadowFlag), true,
              4);
        c.add(P::eDataEventCommand, "Event to raise when moving", "movingEvent", ENTITY_MEMBER_OFFSET(C, movingEvent),
              true, cmd);
        c.add(P::eDataBool, "Is always Visible ?", "alwaysVisible", ENTITY_MEMBER_OFFSET(C, alwaysVisible), true, 1);
        c.add(P::eDataBool, "Push Camera ?", "pushCamera", ENTITY_MEMBER_OFFSET(C, pushCamera), true, 1);
        c.add(P::eDataInt, "Should loop ?", "loop", ENTITY_MEMBER_OFFSET(C, loop), true, 4);
        c.add(P::eDataInt, "Damage style", "damageStyle", ENTITY_MEMBER_OFFSET(C, damageStyle), true, 4);
        c.add(P::eDataInt, "Damage type", "damageType", ENTITY_MEMBER_OFFSET(C, damageType), true, 4);
        c.add(P::eDataInt, "Geom type", "geomType", ENTITY_MEMBER_OFFSET(C, geomType), true, 4);
        c.add(P::eDataInt, "Geom material type", "geomMaterial", ENTITY_MEMBER_OFFSET(C, geomMaterial), true, 4);
        c.add(P::eDataInt, "Model type", "modelType", ENTITY_MEMBER_OFFSET(C, modelType), true, 4);
    }
    static const SKelvoNativeEntry kNatives[] = {
        {"float getParameter()", CPlatform_getParameter_proxy},
        {"void setParameter(float param)", CPlatform_setParameter_proxy},
        {"void startMoving(float goalParam, float movementRate)", CPlatform_startMoving_proxy},
        {"void moveToStart()", CPlatform_moveToStart_proxy},
        {"void moveToEnd()", CPlatform_moveToEnd_proxy},
        {"void moveToNextKey(float movementRate)", CPlatform_moveToNextKey_proxy},
        {"void moveToPrevKey(float movementRate)", CPlatform_moveToPrevKey_proxy},
        {"void moveToKey(int keyIndex, float movementRate)", CPlatform_moveToKey_proxy},
        {"void stopMoving()", CPlatform_stopMoving_proxy},
        {"float getPathTotalTime()", CPlatform_getPathTotalTime_proxy},
        {"float getMovementRate()", CPlatform_getMovementRate_proxy},
        {"void setMovementRate(float movementRate)", CPlatform_setMovementRate_proxy},
        {"int enableParts(string namePattern, bool flag)", CPlatform_enableParts_proxy},
    };
    // Exports wait for a running virtual machine; a call made before that registers the properties
    // alone, and a later one can still add the natives. getParameter marks the whole table as
    // exported, so its signature here has to agree with the first entry.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("float CPlatform::getParameter{@CPlatform}()")) {
        KelvoVirtualMachine::exportMemberVariable("CPlatform", "@CCameraPathActor pathActor",
                                                  int(ENTITY_MEMBER_OFFSET(C, pathActor)));
        kelvoExportNatives("CPlatform", kNatives);
    }
}
