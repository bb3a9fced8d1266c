// Characters: the rag-doll's build, start, step, contacts and get-up, the contact callback of the
// main geom (floors, conveyor belts, moving platforms) and the cloth step (see character.h).
#include "engine/characters/character.h"
#include "engine/characters/model_event_playback.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/level/portal_set.h"
#include "engine/media/anim/cloth_sim.h"
#include "engine/media/anim/ragdoll.h"
#include "engine/objects/physobj/conveyor_belt.h"
#include "engine/objects/physobj/platform.h"
#include "engine/physics/body.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/geom.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_classes.h"
#include "engine/services/time/frame_time.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace {

// Loaded when the sim starts; processSoftBodyCollisionCallBack ignores contacts while the count is
// above zero, so the contacts of the first moments do no harm.
constexpr float kContactCooldown = 0.25f;
// The wait between two looks at how far the body has travelled, see the settled test in
// processSoftBodySim.
constexpr float kRestRetest = 0.5f;
constexpr float kGetupTween = 0.3f;
// Length of the downward ray from the root bone that finds the floor to stand up on.
constexpr float kGetupReach = 3.0f;

CVector toVector(const float* v) {
    return CVector(v[0], v[1], v[2]);
}

bool isCharacter(const CActor* a) {
    return a && CEntity::cast(const_cast<CActor*>(a), CCharacter::registryEntry.nameHash);
}

bool isPlatform(const CActor* a) {
    return a && CEntity::cast(const_cast<CActor*>(a), CPlatform::registryEntry.nameHash);
}

} // namespace

// ---- Build and start -----------------------------------------------------------------------------

bool CCharacter::setupSoftBody(String& error, CStrList&) {
    // The sim is allocated once and kept; a later call reuses it through reset(). The nothrow form
    // is what lets new return null here, so the failure can be reported as a fatal error.
    if (!mSoftBodySim) {
        mSoftBodySim = new (std::nothrow) CSoftBodySim;
        if (!mSoftBodySim) {
            gtfoSourceFile = "character";
            gtfoSourceLine = 1199;
            reallyGTFO("CCharacter::setup - Out of memory allocating soft body sim");
        }
    }
    mSoftBodySim->reset();
    // The sim's file name comes from the model's name: the leading "skeletal" directory is dropped
    // and the extension becomes "sbs". snprintf cuts a name that is too long for the buffer.
    char name[kPathBufferSize];
    std::snprintf(name, sizeof(name), "%s", modelInstance.getModelName());
    removeLeadingDirectory(name, "skeletal");
    changeExtension(name, "sbs");
    // setup runs only if load succeeded, and the callback and actor are attached only after both.
    // The caller gets the reason in error.
    if (!mSoftBodySim->load(name, error) || !mSoftBodySim->setup(&modelInstance, error, nullptr, nullptr)) {
        return false;
    }
    mSoftBodySim->setNotifyContactCallback(notifySBSContactFunc, this);
    mSoftBodySim->setActor(this);
    return true;
}

// Hands the character over from normal movement to the rag-doll. Without a sim nothing changes,
// not even the physics mode. The last parameter is not used.
void CCharacter::startSoftBodySim(CVector* vel1, CVector* vel2, int) {
    if (!mSoftBodySim) {
        return;
    }
    mSoftBodySim->startSBS(this, &modelInstance, &pos, &bodyMatrix, vel1, vel2, 0);
    // getDelta is in body space, so it is turned into world space before the move. The rest
    // position is taken after the move, so that this shift does not count as travel in the first
    // rest test.
    moveBy(bodyMatrix.xformB2I(mSoftBodySim->getDelta()));
    mSoftBodyRestPos = pos;
    mSoftBodyRestTimer = kRestRetest;
    // One attack id serves the whole fall: each damage record made by
    // processSoftBodyCollisionCallBack carries it until the next start draws a new one.
    mSoftBodyAttackId = SDamageInfo::getNextAttackId();
    mSoftBodyImpactStrength = 99999.9f;
    mSoftBodyImpactType = 1;
    CVector still(0.0f, 0.0f, 0.0f);
    // A step of zero time: it runs the sim on the model with the moved pos before the animation
    // channels are cleared below.
    mSoftBodySim->process(0.0f, &modelInstance, &still, &pos, &bodyMatrix, 0, 0);
    mSoftBodyStartPending = false;
    mSoftBodyStartImpulse = CVector(0.0f, 0.0f, 0.0f);
    mSoftBodyContactCooldown = kContactCooldown;
    modelInstance.clearChannels();
    onSoftBodySimStart();
}

// Locked mode lasts until onSoftBodySimStop switches back to simulated, so the two calls have to
// stay paired.
void CCharacter::onSoftBodySimStart() {
    setPhysicsMode(ePhysicsModeLocked);
}

void CCharacter::onSoftBodySimStop() {
    setPhysicsMode(ePhysicsModeSimulated);
    mSoftBodyGetupValue = 0;
}

// The caller uses both results twice, for setAnimation and for the tween target, so the index and
// frame must describe the same pose.
int CCharacter::getGetupFromSoftbodyAni(float& frame) {
    frame = 0.0f;
    return 1;
}

int CCharacter::getGetupFromSoftbodyDir() {
    if (!modelInstance.isModelLoaded()) {
        return 0;
    }
    const CQuat q = modelInstance.getBoneOrientInParentBoneSpace(0);
    CMatrix m;
    m.fromQuatL2P(q);
    // Turns the z axis of bone 0 by the bone's orientation and looks at its height. An unturned
    // bone gives (0, 0, 1), whose y is 0, so the answer is 0; a z axis that points upward gives 1,
    // and processSoftBodySim then adds half a turn to the heading.
    return m.xformB2I(CVector(0.0f, 0.0f, 1.0f)).y > 0.0f ? 1 : 0;
}

// ---- Step and get-up -----------------------------------------------------------------------------

void CCharacter::processSoftBodySim(float dt) {
    disableCharacterCollision(true);
    if (!mSoftBodySim) {
        return;
    }
    CVector still(0.0f, 0.0f, 0.0f);
    // While this time lasts, the animation is advanced first, so that the sim works from the
    // current frame's pose.
    if (mSoftBodyAnimateTime > 0.0f) {
        advanceAnimation(dt);
        mSoftBodySim->process(dt, &modelInstance, &still, &pos, &bodyMatrix, 1, 0);
    } else {
        mSoftBodySim->process(dt, &modelInstance, &still, &pos, &bodyMatrix, 0, 0);
    }
    // Asked after the step, because the step itself can end the sim.
    if (!mSoftBodySim->isSBSActive()) {
        return;
    }
    moveBy(bodyMatrix.xformB2I(mSoftBodySim->getDelta()));
    const bool dead = getDeadState() != 0;
    if (dead) {
        mSuppressLookAt = 1;
    }
    bool settled = false;
    if (earlyOutFromSoftBodySim() && mSoftBodyRestTimer <= 0.0f) {
        // The comparison is on squared length. A body that moved 0.8 gives 0.64 and counts as
        // settled; one that moved 1.5 gives 2.25, so the present position becomes the new
        // reference and the wait starts again.
        if ((pos - mSoftBodyRestPos).lengthSq() < 1.0f) {
            settled = true;
        } else {
            mSoftBodyRestPos = pos;
            mSoftBodyRestTimer = kRestRetest;
        }
    }
    // processNotifyContactCallBack sets mContactTime back to zero, so the first test asks for a
    // stretch without contacts of the main geom.
    const bool ready = mContactTime > 1.0f || mSoftBodySim->isSBSAtRest() || mSoftBodySim->isSBSNearRest();
    // A settled body skips these tests, even when it is dead or still tweening. Otherwise the dead
    // stay down, and a running tween is never started over.
    if (!settled && (dead || mSoftBodySim->isTweeningActive() || !ready)) {
        return;
    }
    float frame = 0.0f;
    const int anim = getGetupFromSoftbodyAni(frame);
    setAnimation(anim, frame, 0.0f, 0);
    float heading = mSoftBodySim->tweenToAnimation(anim, frame, kGetupTween);
    if (getGetupFromSoftbodyDir() == 1) {
        heading += kPi;
    }
    // The half turn can push the heading past pi: 2.0 + 3.14 = 5.14 wraps to about -1.14. Pitch
    // and bank stay as they were.
    heading = wrapPi(heading);
    const CEulerAngles turned(orient.pitch, heading, orient.bank);
    {
        // The braces end the scratch query's life before the sim is stepped again.
        CScratchLocalCleanupHelper<CCollisionInfo> query;
        const CVector root = pos + bodyMatrix.xformB2I(modelInstance.getBoneOrgInBodySpace(0));
        query->setupRay(root, root - CVector(0.0f, kGetupReach, 0.0f));
        // With actors ignored, only the level itself can supply the floor point. On a miss only
        // the new angles are passed.
        query->ignoreAllActors();
        if (gPortalSet->collisionDetection(*query) && query->resultCount > 0) {
            const CVector at = query->getResult()->point;
            setPosEulerAngles(&at, &turned);
        } else {
            setPosEulerAngles(nullptr, &turned);
        }
    }
    mSoftBodySim->process(dt, &modelInstance, &still, &pos, &bodyMatrix, 0, 0);
    onSoftBodySimStop();
    // A settled body ends its sim at once. Otherwise the sim is left running, with the tween
    // requested above.
    if (settled) {
        mSoftBodySim->stopSBS();
    }
}

// ---- Contacts ------------------------------------------------------------------------------------

void CCharacter::notifyContactFunc(void* ctx, const dxJointContactGroup* group) {
    if (ctx) {
        static_cast<CCharacter*>(ctx)->processNotifyContactCallBack(group);
    }
}

// ctx is the character that setupSoftBody registered, so the registration must not outlive it.
void CCharacter::notifySBSContactFunc(void* ctx, const dxJointContactGroup* group) {
    if (ctx) {
        static_cast<CCharacter*>(ctx)->processSoftBodyCollisionCallBack(group);
    }
}

void CCharacter::processSoftBodyCollisionCallBack(const dxJointContactGroup* group) {
    if (!isSoftBodyActive() || mSoftBodyContactCooldown > 0.0f || !group->geom1 || !group->geom2) {
        return;
    }
    dxGeom* g1 = group->geom1;
    dxGeom* g2 = group->geom2;
    CActor* a1 = GeomGetActor(g1);
    CActor* a2 = GeomGetActor(g2);
    // Set from the pair of actors before the check that one of them is this character.
    mInContact = (isCharacter(a1) && isPlatform(a2)) || (isCharacter(a2) && isPlatform(a1));
    float sense = 1.0f; // contact normals point from geom 2 toward geom 1
    dxGeom* mine = g1;
    dxGeom* other = g2;
    // Sorts the pair into own and other geom. If ours is geom 2, the normal (0, 1, 0) is used as
    // (0, -1, 0), so it points toward us either way.
    if (a1 != this) {
        if (a2 != this) {
            return;
        }
        mine = g2;
        other = g1;
        sense = -1.0f;
    }
    dxBody* myBody = GeomGetBody(mine);
    dxBody* otherBody = GeomGetBody(other);
    const CVector myVel = myBody ? toVector(BodyGetLinearVel(myBody)) : CVector(0.0f, 0.0f, 0.0f);
    const CActor* otherActor = GeomGetActor(other);
    const dxJointContact* contacts = group->contacts();
    for (int i = 0; i < group->count; ++i) {
        const ContactGeom& c = contacts[i].contact.geom;
        const CVector normal = toVector(c.normal) * sense;
        // A product of zero or less means our body moves into the surface, along it, or not at
        // all; a geom without a body counts as still. Contacts between the character's own parts
        // are left out.
        if (otherActor != this && normal * myVel <= 0.0f) {
            mSoftBodyHitPending = true;
        }
        if (!otherBody) {
            continue;
        }
        const float speed = toVector(BodyGetLinearVel(otherBody)).length();
        // Only the other body's speed counts, not the relative speed. With a threshold of 30 it
        // has to exceed 5. There is no break, so a group with three contacts can call getHurt
        // three times with the same attack id.
        if (6.0f * speed > mSoftBodyImpactSpeed) {
            SDamageInfo damage;
            damage.reset();
            damage.attackId = mSoftBodyAttackId;
            damage.damageType = mSoftBodyImpactType;
            damage.strength = mSoftBodyImpactStrength;
            damage.wSourceOfDamage = wBoundsCenter;
            damage.whoFired = this;
            damage.collision.reset();
            damage.collision.result.reset();
            damage.collision.result.point = toVector(c.pos);
            damage.collision.result.normal = normal;
            damage.collision.other.actor = const_cast<CActor*>(otherActor);
            damage.collision.other.room = -1;
            damage.collision.other.breaker = -1;
            getHurt(damage);
        }
    }
}

void CCharacter::processNotifyContactCallBack(const dxJointContactGroup* group) {
    // These two are reset even when a geom is missing, since the call alone proves a contact.
    mContactTime = 0.0f;
    mInContact = false;
    if (!group->geom1 || !group->geom2) {
        return;
    }
    dxGeom* mine = group->geom1;
    dxGeom* other = group->geom2;
    float sense = 1.0f;
    // The material tells which geom is the character's; if both carry it, geom 1 is taken.
    if (GeomGetMaterial(mine) != eGeomMaterialCharacter) {
        mine = group->geom2;
        other = group->geom1;
        sense = -1.0f;
    }
    dxBody* myBody = GeomGetBody(mine);
    dxBody* otherBody = GeomGetBody(other);
    const CVector myLast = myBody ? toVector(BodyGetLastLinearVel(myBody)) : CVector(0.0f, 0.0f, 0.0f);
    const CVector otherLast = otherBody ? toVector(BodyGetLastLinearVel(otherBody)) : CVector(0.0f, 0.0f, 0.0f);
    // 16 is the square of a relative speed of 4: velocities of 3 and -1 along one axis just reach
    // it. Gentler contacts, such as standing, are not passed on.
    if ((myLast - otherLast).lengthSq() >= 16.0f) {
        standardActorODEContactNotify(this, group);
    }
    const dxJointContact* contacts = group->contacts();
    CActor* otherActor = GeomGetActor(other);
    if (GeomGetMaterial(other) == eGeomMaterialConveyor) {
        auto* belt =
            otherActor ? static_cast<CConbelt*>(CEntity::cast(otherActor, CConbelt::registryEntry.nameHash)) : nullptr;
        if (!belt) {
            gtfoSourceFile = "character";
            gtfoSourceLine = 1721;
            reallyGTFO("notifyContact - Material is conveyor but actor isn't");
        }
        if (belt->isEnabled()) {
            const CMatrix& m = belt->bodyMatrix;
            const CVector right = m.getBodyXAxisInInertialSpace();
            const CVector up = m.getBodyYAxisInInertialSpace();
            const CVector forward = m.getBodyZAxisInInertialSpace();
            // The y parts of the belt's three axes. For an unturned belt this is (0, 1, 0): a
            // contact normal straight up gives 1 and passes the 0.8 limit, a sideways one gives 0
            // and is skipped.
            const CVector ys(right.y, up.y, forward.y);
            for (int i = 0; i < group->count; ++i) {
                const CVector normal = toVector(contacts[i].contact.geom.normal);
                if (normal * ys <= 0.8f) {
                    continue;
                }
                const CVector zs(right.z, up.z, forward.z);
                const CVector xs(right.x, up.x, forward.x);
                CVector along;
                bool moves = true;
                // For an unturned belt, 1 to 4 mean +z, -z, -x and +x. Any other value leaves
                // mSupportVelocity as it was.
                switch (belt->currentDirection) {
                case 1:
                    along = zs;
                    break;
                case 2:
                    along = zs * -1.0f;
                    break;
                case 3:
                    along = xs * -1.0f;
                    break;
                case 4:
                    along = xs;
                    break;
                default:
                    moves = false;
                    break;
                }
                if (moves) {
                    mSupportVelocity = along * belt->movementSpeed;
                    if (mBody) {
                        mBody->autoDisableTimer = 1.0f;
                    }
                }
                // The first contact that passes decides; the velocity is assigned, not summed, so
                // more contacts would not make the belt faster.
                break;
            }
        }
    } else if (otherBody && isPlatform(otherBody->actor)) {
        // Turn rate times frame time is this frame's turn: 0.5 radians per second over 0.02
        // seconds gives 0.01.
        mExtraDeltaHeading = BodyGetAngularVel(otherBody)[1] * getGameFrameTime();
        float v[3];
        // Velocity of the platform at the character's position, so a rider away from the centre of
        // a turning platform is carried around with it.
        BodyGetPointVel(otherBody, pos.x, pos.y, pos.z, v);
        mSupportVelocity = toVector(v);
    }
    for (int i = 0; i < group->count; ++i) {
        // Above 0.5 the surface is tilted less than 60 degrees from level. The first such contact
        // picks the flag; both flags are only ever set here, never cleared.
        if (contacts[i].contact.geom.normal[1] * sense > 0.5f) {
            if (GeomGetClass(other) == eGeomSet) {
                mTouchingFloor = true;
            } else {
                mOnTopOfAnotherGeom = true;
            }
            break;
        }
    }
}

// ---- Cloth -----------------------------------------------------------------------------------------

void CCharacter::processClothSim(float dt) {
    const int fidelity = getClothFidelity();
    if (fidelity == 0) {
        return;
    }
    // Checked before the cloth pointer, so a bad fidelity is reported even for a character without
    // cloth.
    if (fidelity < 0 || fidelity > 3) {
        gtfoSourceFile = "character";
        gtfoSourceLine = 1615;
        reallyGTFO("CCharacter::processClothSim - Don't know how to handle cloth sim");
    }
    if (!mClothSim) {
        return;
    }
    mClothSim->pump();
    // The cloth is given the move since mLastPos in body space, so mLastPos must still hold the
    // earlier position when this runs.
    CVector movement = bodyMatrix.xformI2B(pos - mLastPos);
    stepClothSim(*mClothSim, fidelity, dt, modelInstance, movement, pos, bodyMatrix);
}
