// Debris chunks of the level set (see set_chunks.h). They step only in the set's process; the
// model-chunk pools keep their own records and never step these.
#include "engine/level/set_chunks.h"

#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "engine/level/breaker.h"
#include "engine/level/debris_chunks.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/water.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_classes.h"

#include <cmath>
#include <initializer_list>
#include <new>

namespace {

// Flies broken-off pieces of the level from launch to rest. The two CPortalSet create functions
// take the next slot of a fixed ring, fill it through setupChunk and put it on the active list;
// processChunks then steps each active chunk and drops those that end. A chunk with a body follows
// the physics engine, one without follows processParticle, and a body left standing on edge can
// change to the second kind midway. Slots are reused, so life above zero marks a chunk as still
// flying.
CChunkable* chunkList = nullptr;
int chunkCount = 0;
int nextChunk = 0;
CChunkable* activeChunkList[kSetChunkSlots];
int activeChunkCount = 0;

constexpr float kPi = 3.14159265358979f;
constexpr float kNoImpact = 999.9f;

float uniform() {
    return float(inlineRand()) / 2147483648.0f;
}

// Adds or removes a single turn, so the input may lie at most one turn outside the range 0 to 2
// pi: 6.5 becomes about 0.217 and -1 about 5.283.
float wrapAngle(float a) {
    if (a >= 2.0f * kPi) {
        return a - 2.0f * kPi;
    }
    if (a < 0.0f) {
        return a + 2.0f * kPi;
    }
    return a;
}

// Allocates the whole ring on first use, then hands out slots in order, wrapping from 511 to 0.
// The slot's links are cleared here, but its body and geom are left for setupChunk to release.
CChunkable* takeSlot() {
    if (!chunkList) {
        chunkList = new (std::nothrow) CChunkable[kSetChunkSlots];
        if (!chunkList) {
            GTFO("Out of memory");
        }
    }
    CChunkable* c = &chunkList[nextChunk];
    if (chunkCount < kSetChunkSlots) {
        ++chunkCount;
    }
    nextChunk = (nextChunk + 1) % kSetChunkSlots;
    // Only a chunk still flying loses its piece. One that has ended has life 0, so its piece stays
    // where it came to rest and its old breaker pointer is not followed.
    if (c->life > 0.0f && c->breaker && c->pieceIndex >= 0) {
        // The oldest debris gives way: its piece disappears.
        c->breaker->logicalParts[c->pieceIndex].state = 0;
        c->breaker->setPartStatus();
    }
    c->breaker = nullptr;
    c->pieceIndex = -1;
    c->modelChunk = nullptr;
    return c;
}

// A slot taken over while still flying is already listed. Skipping the duplicate keeps it from
// being stepped twice in a pass and bounds the list by the number of slots.
void addActive(CChunkable* c) {
    for (int i = 0; i < activeChunkCount; ++i) {
        if (activeChunkList[i] == c) {
            return;
        }
    }
    activeChunkList[activeChunkCount++] = c;
}

// The thinnest axis of x, y, z lengths.
int thinnestAxis(float x, float y, float z) {
    // Lengths 4, 0.5 and 2 give 1; three equal lengths give 0.
    if (y < x) {
        return z < y ? 2 : 1;
    }
    return z < x ? 2 : 0;
}

void setupChunk(CChunkable* c, const CVector& sizeIn, const CVector& pos, const CEulerAngles& orient,
                const CVector& vel) {
    // release zeroes life, so it has to come before life is set below.
    c->release();
    c->setObjType(eTimeFactorObjectType2);
    c->resetStartTime();
    c->vel = vel;
    c->acc = CVector(0.0f, -32.0f, 0.0f);
    CVector a;
    a.x = -kPi + 2.0f * kPi * uniform();
    a.y = -kPi + 2.0f * kPi * uniform();
    a.z = -kPi + 2.0f * kPi * uniform();
    // The spin gets a random axis and a speed from pi/2 to pi, then each component is cut to pi/4,
    // which can also tilt the axis: (3, 0.5, 0) becomes (0.785, 0.5, 0).
    float s = kPi / 2.0f + (kPi / 2.0f) * uniform();
    float len = a.length();
    c->angVel = len > 0.0f ? a * (s / len) : CVector(0.0f, 0.0f, 0.0f);
    for (float* v : {&c->angVel.x, &c->angVel.y, &c->angVel.z}) {
        *v = std::fmax(-kPi / 4.0f, std::fmin(kPi / 4.0f, *v));
    }
    c->spinWeights[0] = c->spinWeights[1] = c->spinWeights[2] = 1.0f;
    CVector size = sizeIn;
    c->localBox = CBoundingBox3D(size * -0.5f, size * 0.5f);
    c->pos = pos;
    c->orient = orient;
    c->simToWorld.setupLocalToParent(pos, orient);
    c->life = 10.0f;
    // The test is on the squared diagonal: 1.5 by 1.5 by 0.5 gives 4.75 and gets a body, a unit
    // cube gives 3 and flies as a particle. Without a chunk world every chunk is a particle.
    if (size.lengthSq() > 4.0f && gPhysics && gPhysics->mChunkWorld) {
        for (float* v : {&size.x, &size.y, &size.z}) {
            if (*v < 0.5f) {
                *v = 0.5f + 0.1f * uniform();
            }
        }
        // Rebuilt because thin sides may just have been raised to between 0.5 and 0.6; the box
        // must match the geom made from the same size.
        c->localBox = CBoundingBox3D(size * -0.5f, size * 0.5f);
        c->body = BodyCreate(gPhysics->mChunkWorld);
        c->geom = CreateBox(gPhysics->mChunkSpace, size.x, size.y, size.z);
        GeomSetCategoryBits(c->geom, 8);
        GeomSetCollideBits(c->geom, 1);
        float smallest = std::fmin(size.x, std::fmin(size.y, size.z));
        float largest = std::fmax(size.x, std::fmax(size.y, size.z));
        // For the mass alone no side counts as less than half the longest, which limits how
        // unequal the inertia about the three axes gets: 6 by 1 by 0.5 is weighed as 6 by 3 by 3.
        float floor = std::fmax(smallest, 0.5f * largest);
        Mass m;
        MassSetBoxTotal(&m, 1.0f, std::fmax(size.x, floor), std::fmax(size.y, floor), std::fmax(size.z, floor));
        BodySetMass(c->body, &m);
        GeomSetBody(c->geom, c->body);
        BodyEnable(c->body);
        GeomEnable(c->geom);
        BodySetPosition(c->body, pos.x, pos.y, pos.z);
        CMatrix R;
        R.genMatrix(orient);
        // Three rows of four floats with the fourth unused, the same layout that process reads
        // back.
        const float rot[12] = {R.m0, R.m1, R.m2, 0.0f, R.m3, R.m4, R.m5, 0.0f, R.m6, R.m7, R.m8, 0.0f};
        BodySetRotation(c->body, rot);
        BodySetLinearVel(c->body, vel.x, vel.y, vel.z);
        BodySetAngularVel(c->body, c->angVel.x, c->angVel.y, c->angVel.z);
        BodySetFidelity(c->body, eSimFidelityLow);
    } else {
        CVector h = size * 0.5f;
        // Each weight is the squared half-diagonal across its axis, scaled so that the smallest
        // becomes 2. For 1 by 1 by 0.2 the squares are 0.26, 0.26 and 0.5, giving 2, 2 and about
        // 3.85. If the smallest is 0, all weights are 1, which avoids the division.
        float w[3] = {h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y};
        float smallest = std::fmin(w[0], std::fmin(w[1], w[2]));
        for (int i = 0; i < 3; ++i) {
            c->spinWeights[i] = smallest > 0.0f ? w[i] * 2.0f / smallest : 1.0f;
        }
        // Reads pos, vel, acc and life, so all four must be set by now.
        c->predictImpact();
    }
    addActive(c);
}

} // namespace

// Null handles and zero life make a new slot look like one whose chunk has ended, so takeSlot and
// release treat both alike.
CChunkable::CChunkable()
    : impactTime(kNoImpact), impactDist(0.0f), body(nullptr), geom(nullptr), breaker(nullptr), pieceIndex(-1),
      modelChunk(nullptr), life(0.0f), settling(false) {
    reset();
    setObjType(eTimeFactorObjectType1);
    pos = vel = angVel = impactNormal = CVector(0.0f, 0.0f, 0.0f);
    acc = CVector(0.0f, -32.0f, 0.0f);
    orient = CEulerAngles(0.0f, 0.0f, 0.0f);
    spinWeights[0] = spinWeights[1] = spinWeights[2] = 1.0f;
    pieceFromWorld.identity();
    simToWorld.identity();
}

CChunkable::~CChunkable() {
    release();
}

// May be called again on a released chunk, as processChunks does after process returns false. The
// breaker and model links are left alone.
void CChunkable::release() {
    if (geom) {
        GeomDestroy(geom);
        geom = nullptr;
    }
    if (body) {
        BodyDestroy(body);
        body = nullptr;
    }
    life = 0.0f;
    settling = false;
}

// Sweeps the centre as a point over the remaining life. impactNormal * p - impactDist is the
// signed height of p over the surface: for a floor at y = 3, a point at 2.5 has -0.5. On a miss
// only impactTime changes and the old normal remains.
void CChunkable::predictImpact() {
    CCollisionInfo q;
    q.ignoreAllActors();
    q.skipBreakableParts = true;
    q.setupParticle(pos, vel, acc, life);
    if (gPortalSet->collisionDetection(q) && q.getResult()) {
        const SCollisionResult* r = q.getResult();
        impactTime = q.nearestT;
        impactNormal = r->normal;
        impactDist = impactNormal * r->triCopy.V0;
    } else {
        impactTime = kNoImpact;
    }
}

void CChunkable::hidePiece() {
    if (breaker && pieceIndex >= 0) {
        breaker->logicalParts[pieceIndex].state = 0;
        breaker->setPartStatus();
    }
}

void CChunkable::updatePiece() {
    if (!breaker || pieceIndex < 0) {
        return;
    }
    SBreakerLogicalPart& piece = breaker->logicalParts[pieceIndex];
    // Takes the piece from its original place into its own frame, then out to the chunk's pose. At
    // launch the two cancel.
    piece.xform = pieceFromWorld * simToWorld;
    CBoundingBox3D world;
    world.setToTransformedBox(localBox, simToWorld);
    for (int i = 0; i < breaker->numPartLinks; ++i) {
        const SBreakerPartLink& l = breaker->partLinks[i];
        if (l.logicalPart != pieceIndex) {
            continue;
        }
        CRoom* room = gPortalSet->mRooms[l.room];
        // The low 15 bits are the index and the top bit picks the table: 0x8005 is collision part
        // 5, 0x0005 is render part 5.
        int part = uint16_t(l.partRef) & 0x7fff;
        if (uint16_t(l.partRef) & 0x8000u) {
            room->mCollisionParts[part].mBox = world;
        } else {
            room->mRenderParts[part].mWorldBox = world;
        }
    }
}

void CChunkable::settleToward(float tau) {
    // The thin axis turns onto the surface normal by the time the chunk lands, so it comes to
    // rest lying flat.
    const CVector size = localBox.size();
    const CMatrix m = GenMatrix(orient);
    CVector axis;
    switch (thinnestAxis(size.x, size.y, size.z)) {
    case 0:
        axis = m.getBodyXAxisInInertialSpace();
        break;
    case 1:
        axis = m.getBodyYAxisInInertialSpace();
        break;
    default:
        axis = m.getBodyZAxisInInertialSpace();
        break;
    }
    // A slab has two opposite flat faces; using the one that points up keeps the turn toward a
    // floor normal short.
    if (axis.y < 0.0f) {
        axis = axis * -1.0f;
    }
    const CQuat q0 = euler2quat_L2P(orient);
    const CQuat lying = q0 * quatRotVectorIntoVector(axis, impactNormal);
    // impactTime is already the time left after this step: with 0.4 left and tau 0.1, a quarter of
    // the turn is made. On the last step processParticle sets it equal to tau, which completes the
    // turn.
    CQuat q = slerp(q0, lying, impactTime > 0.0f ? tau / impactTime : 1.0f);
    q.normalize();
    orient = quat2euler_L2P(q);
}

// A step that passes the predicted impact is split in two: fly to the impact and bounce, then fly
// the rest of tau with the new velocity.
bool CChunkable::processParticle(float tau, bool& ended) {
    if (tau > impactTime) {
        float T = impactTime;
        pos += vel * T + acc * (0.5f * T * T);
        orient.pitch = wrapAngle(orient.pitch + angVel.x * T);
        orient.heading = wrapAngle(orient.heading + angVel.y * T);
        orient.bank = wrapAngle(orient.bank + angVel.z * T);
        CVector v = vel + acc * T;
        const CVector n = impactNormal;
        // The axes below are read from this transform, so it must hold the pose at the impact.
        simToWorld.setupLocalToParent(pos, orient);
        CVector axes[3];
        CVector half = localBox.max;
        CVector r(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < 3; ++i) {
            axes[i] = CVector(simToWorld.X[4 * i], simToWorld.X[4 * i + 1], simToWorld.X[4 * i + 2]);
            float h = (&half.x)[i];
            r += axes[i] * ((axes[i] * n >= 0.0f ? 1.0f : -1.0f) * h);
        }
        auto applyW = [&](const CVector& x) {
            CVector out(0.0f, 0.0f, 0.0f);
            for (int i = 0; i < 3; ++i) {
                out += axes[i] * ((axes[i] * x) / spinWeights[i]);
            }
            return out;
        };
        CVector rn = r.crossProduct(n);
        // Impulse for a unit mass with a restitution of 0.6. Hitting straight on at 10 with no
        // lever arm gives j = 16 and a rebound of 6, which the factor 0.75 then reduces to 4.5.
        float j = -1.6f * (v * n) / (1.0f + rn * applyW(rn));
        vel = (v + n * j) * 0.75f;
        angVel += applyW(r.crossProduct(n * j));
        tau -= T;
        if (settling) {
            ended = true;
            if (std::fabs(n.y) < 0.8f) {
                hidePiece();
            }
        }
        // A centre behind the surface is put back onto it before predictImpact starts its next
        // sweep from pos.
        if (n * pos - impactDist < 0.0f) {
            pos += n * (impactDist - n * pos);
        }
        // Below a speed of about 8.7 the chunk settles at its next impact, provided that surface
        // is within about 37 degrees of level.
        if (vel.lengthSq() < 75.0f) {
            if (!settling) {
                predictImpact();
                settling = std::fabs(impactNormal.y) > 0.8f;
            } else {
                ended = true;
            }
        } else {
            predictImpact();
        }
    } else {
        impactTime -= tau;
    }
    pos += vel * tau + acc * (0.5f * tau * tau);
    if (settling) {
        if (ended) {
            impactTime = tau;
        }
        settleToward(tau);
    } else {
        orient.pitch = wrapAngle(orient.pitch + angVel.x * tau);
        orient.heading = wrapAngle(orient.heading + angVel.y * tau);
        orient.bank = wrapAngle(orient.bank + angVel.z * tau);
    }
    // Comes after pos, which needs the velocity from the start of the step.
    vel += acc * tau;
    if (ended && breaker) {
        float e = impactNormal * pos - impactDist;
        CVector s = localBox.size();
        float half = 0.5f * std::fmin(s.x, std::fmin(s.y, s.z));
        if (-e < half) {
            pos += impactNormal * (half + e);
        }
    }
    simToWorld.setupLocalToParent(pos, orient);
    return true;
}

bool CChunkable::process(float dt) {
    bool ended = false;
    if (body) {
        BodySetTimeFactor(body, getTimeFactor());
        const float* p = BodyGetPosition(body);
        CVector bp(p[0], p[1], p[2]);
        // About 31,600 units from the origin the chunk is given up and its piece hidden.
        if (bp.lengthSq() > 1e9f) {
            hidePiece();
            release();
            return false;
        }
        bool wasEnabled = BodyIsEnabled(body) != 0;
        const float* R = BodyGetRotation(body);
        CMatrix m(R[0], R[1], R[2], R[4], R[5], R[6], R[8], R[9], R[10]);
        simToWorld.setupLocalToParent(bp, m);
        if (BodyIsAutoDisableCandidate(body) && GeomGetClass(geom) == 1) {
            float len[3];
            GeomBoxGetLengths(geom, len);
            int k = thinnestAxis(len[0], len[1], len[2]);
            float axisY = (&m.m0)[3 + k];
            // The thin axis is nearly level, so the slab is coming to rest on its edge. It is
            // handed to the particle code, which can lay it flat, but only if a surface to land on
            // is predicted; otherwise it keeps its body.
            if (std::fabs(axisY) < 0.1f && len[k] < 0.75f) {
                pos = bp;
                orient = simToWorld.extractPBH_L2P();
                const float* lv = BodyGetLinearVel(body);
                const float* av = BodyGetAngularVel(body);
                vel = CVector(lv[0], lv[1], lv[2]);
                angVel = CVector(av[0], av[1], av[2]);
                predictImpact();
                if (impactTime < 999.0f) {
                    GeomDestroy(geom);
                    BodyDestroy(body);
                    geom = nullptr;
                    body = nullptr;
                    pos.y += 0.01f;
                    settling = std::fabs(impactNormal.y) > 0.8f;
                    // Life must last until the predicted landing, or the chunk would end in
                    // mid-air.
                    life = std::fmax(life, impactTime);
                }
            }
        }
        // A body the physics engine has put to sleep is at rest, so the chunk is done.
        if (body && !wasEnabled) {
            ended = true;
        }
    }
    if (!body && !ended) {
        // Also runs in the step that gave up the body. Motion uses the chunk's own getDt(), while
        // life drains by the dt passed in.
        processParticle(getDt(), ended);
    }
    // Runs before the chunk can end, so the piece keeps the final pose.
    updatePiece();
    CVector where = simToWorld.extractTrans();
    float floor = gPortalSet->getWaterEnable() ? gWater.getHeight() : gPortalSet->mBoundingBox.min.y;
    // With water at height 20 the chunk ends once it is below 10.
    if (where.y - floor < -10.0f) {
        ended = true;
    }
    if (modelChunk) {
        modelChunk->position = where;
        modelChunk->orientation = simToWorld.extractPBH_L2P();
    }
    life -= dt;
    if (life <= 0.0f || ended) {
        release();
        return false;
    }
    return true;
}

CChunkable* setChunkSlot(int index) {
    // Null until the first chunk has been created, as the ring does not exist before then.
    return chunkList && index >= 0 && index < kSetChunkSlots ? &chunkList[index] : nullptr;
}

int setChunkActiveCount() {
    return activeChunkCount;
}

int setChunkNextSlot() {
    return nextChunk;
}

void CPortalSet::createChunkFromBreaker(CBreaker* breaker, int i, SDamageInfo& d) {
    SBreakerLogicalPart& piece = breaker->logicalParts[i];
    piece.state = 2;
    piece.xform.identity();
    CChunkable* c = takeSlot();
    c->pieceFromWorld.setupParentToLocal(piece.pos, piece.orient);
    c->breaker = breaker;
    c->pieceIndex = i;
    CVector v = d.impactVelocity;
    CVector launch;
    // The sideways speed is the impact's, changed by up to 5 either way; the upward speed is
    // always 10 to 20, whatever the impact's was.
    launch.x = v.x + (-5.0f + 10.0f * uniform());
    launch.z = v.z + (-5.0f + 10.0f * uniform());
    launch.y = 10.0f + 10.0f * uniform();
    setupChunk(c, piece.size, piece.pos, piece.orient, launch);
}

void CPortalSet::createChunkFromModel(CModelChunk* modelChunk, const CVector& pos, const CEulerAngles& orient,
                                      const CVector& vel, const CVector& size) {
    CChunkable* c = takeSlot();
    c->modelChunk = modelChunk;
    setupChunk(c, size, pos, orient, vel);
}

void CPortalSet::processChunks(float dt) {
    for (int i = 0; i < activeChunkCount;) {
        if (activeChunkList[i]->process(dt)) {
            ++i;
            continue;
        }
        activeChunkList[i]->release();
        // The last entry fills the gap, so i stays put and that chunk is stepped next. The order
        // of the list is not kept.
        activeChunkList[i] = activeChunkList[--activeChunkCount];
    }
}

// The ring stays allocated. With life at 0, a later takeSlot does not touch the breakers these
// chunks came from.
void CPortalSet::resetChunks() {
    for (int i = 0; i < activeChunkCount; ++i) {
        activeChunkList[i]->release();
    }
    activeChunkCount = 0;
    chunkCount = 0;
    nextChunk = 0;
}
