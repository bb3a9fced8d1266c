// The world step per simulated frame (two 1/60 s sub-steps: collision pass, contact processing,
// islands, solver, sleep) on the standard scenes: 8 stacks of 10 unit boxes on a static ground
// box, a pendulum chain of 20 hinged bars, and a chain of 15 capsules joined by limited ball,
// hinge and universal joints with angular motors, dropped on the ground. The world's own
// settings hold: gravity 32 ft/s², ERP 0.5, CFM 1e-5, 10 iterations unless the hop or joint
// rules raise them, the default contact surface (friction 0.82, bounce 0.1) and sleep.
// Beside them, the broad phase alone: the main space's collide pass over 1,000 moving boxes;
// and the same stacks standing on a level's triangles (a floor of 1 ft squares in a walled room)
// instead of the ground box, so that every box meets the level through the level-set pass.
// And the box test actor's 500 boxes dropped from their 20 x 100 x 20 ft region onto the ground
// box, timed frame by frame from the drop until they have settled.
// Each beside Bullet (where it is installed) on the same scene with the same gravity, step,
// iterations, ERP, CFM, friction and bounce: Bullet's default world (its tree broad phase and
// sequential-impulse solver), bodies joined by its nearest joint kinds, its own sleep rule.
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/objects/physobj/box_test.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/physics.h"
#include "engine/physics/space.h"
#include "engine/physics/sweep_objects.h"
#include "engine/render/model_cache.h"
#include "tests/support/physics_scene.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"
#include "tools/content/model_writer.h"
#include "tools/content/physics_def_writer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#ifdef VELBIN_HAVE_BULLET
#include "bench/bullet_peer.h"

#include <btBulletDynamicsCommon.h>
#include <memory>
#endif

namespace {

// Keeps every body awake, as a scene that never rests would, so every frame does the full work.
void holdAwake(const std::vector<dxBody*>& bodies) {
    for (dxBody* b : bodies) {
        BodyEnable(b);
        b->autoDisableTimer = 1.0f;
    }
}

// Counts the stacks still standing (top box above its bottom one at its starting height).
void reportStacks(benchmark::State& state, const std::vector<dxBody*>& bodies) {
    int standing = 0;
    float lowestTop = 1e9f;
    for (int s = 0; s < 8; ++s) {
        const dxBody* top = bodies[s * 10 + 9];
        const dxBody* bottom = bodies[s * 10];
        lowestTop = std::min(lowestTop, top->pos[1]);
        const float dx = top->pos[0] - bottom->pos[0], dz = top->pos[2] - bottom->pos[2];
        standing += (top->pos[1] > 9.4f && std::sqrt(dx * dx + dz * dz) < 0.25f) ? 1 : 0;
    }
    state.counters["stacks_standing"] = standing;
    state.counters["top_y"] = lowestTop; // 9.5 while every stack stands
}

// Settles the stacks for a second, then times one frame per iteration and reports them.
void stepStacks(benchmark::State& state, const std::vector<dxBody*>& bodies, bool awake) {
    for (int f = 0; f < 30; ++f) {
        gPhysics->process(1.0f / 30.0f, 2);
    }
    for (auto _ : state) {
        if (awake) {
            holdAwake(bodies);
        }
        gPhysics->process(1.0f / 30.0f, 2);
    }
    reportStacks(state, bodies);
}

// Per-frame time with the bodies held awake or left to sleep as they would, at the normal
// fidelity (10 iterations: ten boxes make too few hops to raise it) or the high one (100).
void BM_WorldStepStacks(benchmark::State& state) {
    const bool awake = state.range(0) != 0;
    CPhysicsScene scene;
    scene.groundBox(40.0f);
    const std::vector<dxBody*> bodies = scene.boxStacks(8, 10);
    if (state.range(1) != 0) {
        for (dxBody* b : bodies) {
            BodySetFidelity(b, eSimFidelityHigh);
        }
    }
    stepStacks(state, bodies, awake);
}

// One room over [-10, 20] x [0, 12] x [-10, 20]: inward walls and ceiling, and a floor of 1 ft
// squares (1,800 triangles) where the coarse floor would be.
SLevelSetDesc stackLevel() {
    SLevelSetDesc d;
    SSetRoom r;
    r.box = CBoundingBox3D(CVector(-10, 0, -10), CVector(20, 12, 20));
    SSetCollisionPart walls;
    walls.box = r.box;
    r.collisionParts = {walls};
    for (const SSetTriangle& t : boxTriangles(r.box, 0, true)) {
        if (!(t.a.y == 0.0f && t.b.y == 0.0f && t.c.y == 0.0f)) {
            r.triangles.push_back(t);
        }
    }
    for (int i = -10; i < 20; ++i) {
        for (int k = -10; k < 20; ++k) {
            const CVector a(float(i), 0, float(k)), b(float(i + 1), 0, float(k)), c(float(i + 1), 0, float(k + 1)),
                e(float(i), 0, float(k + 1));
            r.triangles.push_back({a, e, c, 0, 63});
            r.triangles.push_back({a, c, b, 0, 63});
        }
    }
    d.rooms.push_back(r);
    return d;
}

void BM_WorldStepStacksOnLevel(benchmark::State& state) {
    const bool awake = state.range(0) != 0;
    CTempDisc disc;
    disc.add("sets/stacks.bst", writeLevelSet(stackLevel()));
    disc.mount();
    String error;
    CStrList messages;
    if (!gPortalSet->load("stacks", error, messages)) {
        std::abort();
    }
    {
        CPhysicsScene scene;
        const std::vector<dxBody*> bodies = scene.boxStacks(8, 10);
        stepStacks(state, bodies, awake);
    }
    gPortalSet->unload();
}

void BM_WorldStepPendulumChain(benchmark::State& state) {
    CPhysicsScene scene;
    const std::vector<dxBody*> bodies = scene.hingedChain(20, 0.0f, 25.0f, 0.0f);
    for (auto _ : state) {
        holdAwake(bodies);
        gPhysics->process(1.0f / 30.0f, 2);
    }
    state.counters["end_y"] = bodies.back()->pos[1];
    // The scene's end takes the bodies and the joints (made without a group) with the world.
}

void BM_WorldStepRagdollChain(benchmark::State& state) {
    CPhysicsScene scene;
    scene.groundBox(40.0f);
    const std::vector<dxBody*> bodies = scene.ragdollChain(15, 0.0f, 2.0f, -7.5f);
    for (auto _ : state) {
        holdAwake(bodies);
        gPhysics->process(1.0f / 30.0f, 2);
    }
    float lowest = 1e9f;
    for (const dxBody* b : bodies) {
        lowest = std::min(lowest, b->pos[1]);
    }
    state.counters["lowest_y"] = lowest; // about the capsule radius, 0.2, once it lies on the ground
}

} // namespace

struct SPairCount {
    SPhysicsContext context;
    long long pairs;
};

void countPair(void* data, dxGeom*, dxGeom*) {
    static_cast<SPairCount*>(data)->pairs++;
}

// The broad phase alone: 1,000 boxes of 0.5 to 1.5 ft on awake bodies in a 60 × 20 × 60 ft
// region of the level, every box moving up to 0.25 ft per axis each step (a random walk held
// inside the region); one step is the moves plus the main space's collide pass, whose pairs
// go to a counting callback instead of contact generation.
void BM_SweepSpaceRandomBoxes(benchmark::State& state) {
    constexpr int kBoxes = 1000;
    gPhysics->init();
    gSweepObjects->initQuadtree(CBoundingBox3D(CVector(-31, -11, -31), CVector(31, 11, 31)));
    std::mt19937 rng(122);
    std::uniform_real_distribution<float> where(-30, 30), height(-10, 10), size(0.5f, 1.5f);
    std::vector<dxBody*> bodies;
    for (int i = 0; i < kBoxes; ++i) {
        dxBody* b = BodyCreate(gPhysics->mWorld);
        BodySetPosition(b, where(rng), height(rng), where(rng));
        BodyEnable(b);
        dxGeom* g = CreateBox(gPhysics->mSpace, size(rng), size(rng), size(rng));
        GeomSetBody(g, b);
        bodies.push_back(b);
    }
    // Steps drawn ahead, so the timing holds no random number generation.
    std::uniform_real_distribution<float> step(-0.25f, 0.25f);
    std::vector<float> steps(3 * 4096);
    for (float& v : steps) {
        v = step(rng);
    }
    SPairCount count{{gPhysics->mWorld, gPhysics->mSpace, nullptr}, 0};
    const float bound[3] = {30, 10, 30};
    size_t k = 0;
    long long frames = 0;
    for (auto _ : state) {
        for (dxBody* b : bodies) {
            float p[3];
            for (int a = 0; a < 3; ++a) {
                p[a] = b->pos[a] + steps[k];
                k = (k + 1) % steps.size();
                if (std::fabs(p[a]) > bound[a]) {
                    p[a] = b->pos[a] - (p[a] - b->pos[a]);
                }
            }
            BodySetPosition(b, p[0], p[1], p[2]);
        }
        SpaceCollide(gPhysics->mSpace, &count, countPair);
        ++frames;
    }
    state.counters["pairs_per_step"] = frames ? double(count.pairs) / double(frames) : 0.0;
    for (dxBody* b : bodies) {
        BodyDestroy(b);
    }
    gPhysics->kill();
    gSweepObjects->freeQuadtree();
}

// The box test's 500 one-foot boxes (32 lb each) at their seeded places over a ground box, handed
// to `run` with the world they are in.
template <class Run> void withBoxTest(Run run) {
    initScratchMemory();
    gGameBase = gGame;
    CTempDisc disc;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float one[3] = {1.0f, 1.0f, 1.0f};
    SModelDesc box = collisionPartsModel({{"body_box", boxCollisionMesh(origin, one)}});
    const float extent[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    std::copy(extent, extent + 6, box.box);
    disc.add("models/box.smb", writeModelFile(box));
    disc.mount();
    CModelCache::init();
    {
        CPhysicsScene scene;
        scene.groundBox(60.0f);
        // From the engine heap, as every actor: its bodies keep it as a 32-bit address word.
        CBoxTest& stack = *static_cast<CBoxTest*>(CBoxTest::CreateFunc());
        String error;
        CStrList warnings;
        if (!stack.setup(error, warnings)) {
            std::abort();
        }
        run(stack);
        delete &stack;
    }
    CModelCache::kill();
}

// The boxes dropped; each iteration is one simulated frame with the actor's process, so the mean
// is the frame time from the drop to rest. Reported: boxes still moving faster than 1 ft/s at
// the end, and the highest box.
void BM_BoxTestSettle(benchmark::State& state) {
    withBoxTest([&](CBoxTest& stack) {
        for (auto _ : state) {
            stack.process(1.0f / 30.0f);
            gPhysics->process(1.0f / 30.0f, 2);
        }
        int moving = 0;
        float highest = -1e9f;
        for (int i = 0; i < stack.boxCount; ++i) {
            const dxBody* b = stack.boxes[i].body;
            const float v2 = b->lvel[0] * b->lvel[0] + b->lvel[1] * b->lvel[1] + b->lvel[2] * b->lvel[2];
            moving += v2 > 1.0f ? 1 : 0;
            highest = std::max(highest, b->pos[1]);
        }
        state.counters["moving"] = moving;
        state.counters["top_y"] = highest;
    });
}

#ifdef VELBIN_HAVE_BULLET

namespace {

// Bullet's default rigid-body world with our world's settings. Bullet takes the product of the
// two bodies' friction and restitution, so each body carries the square root of the contact's.
struct SBulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    std::unique_ptr<SBulletMesh> level;

    SBulletWorld() {
        world.setGravity(btVector3(0.0f, -32.0f, 0.0f));
        btContactSolverInfo& info = world.getSolverInfo();
        info.m_numIterations = 10;
        info.m_erp = 0.5f;
        info.m_erp2 = 0.5f;
        info.m_globalCfm = 1e-5f;
    }
    ~SBulletWorld() {
        for (auto& j : joints) {
            world.removeConstraint(j.get());
        }
        for (auto& b : bodies) {
            world.removeRigidBody(b.get());
        }
        if (level) {
            world.removeCollisionObject(&level->object);
        }
    }

    template <class Shape, class... Args> Shape* shape(Args... args) {
        shapes.push_back(std::make_unique<Shape>(args...));
        return static_cast<Shape*>(shapes.back().get());
    }
    // A body of that mass (0: static) carrying `shape` at `at`.
    btRigidBody* body(btCollisionShape* shape, float mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f) {
            shape->calculateLocalInertia(mass, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        info.m_friction = std::sqrt(0.82f);
        info.m_restitution = std::sqrt(0.1f);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    void groundBox(float width) {
        body(shape<btBoxShape>(btVector3(0.5f * width, 0.5f, 0.5f * width)), 0.0f, btVector3(0, -0.5f, 0));
    }
    void join(btTypedConstraint* j) {
        joints.emplace_back(j);
        world.addConstraint(j, true);
    }
    void holdAwake() {
        for (auto& b : bodies) {
            if (!b->isStaticObject()) {
                b->setActivationState(DISABLE_DEACTIVATION);
            }
        }
    }
    // One frame: 1/30 s in two sub-steps, as ours.
    void frame() { world.stepSimulation(1.0f / 30.0f, 2, 1.0f / 60.0f); }

    // The same stacks as CPhysicsScene::boxStacks.
    std::vector<btRigidBody*> boxStacks(int stacks, int height) {
        btBoxShape* unit = shape<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        std::vector<btRigidBody*> out;
        for (int s = 0; s < stacks; ++s) {
            for (int i = 0; i < height; ++i) {
                out.push_back(body(unit, 1.0f, btVector3(float(s % 4) * 3.0f, 0.5f + float(i), float(s / 4) * 3.0f)));
            }
        }
        return out;
    }
};

void reportBulletStacks(benchmark::State& state, const std::vector<btRigidBody*>& bodies) {
    int standing = 0;
    float lowestTop = 1e9f;
    for (int s = 0; s < 8; ++s) {
        const btVector3 top = bodies[s * 10 + 9]->getWorldTransform().getOrigin();
        const btVector3 bottom = bodies[s * 10]->getWorldTransform().getOrigin();
        lowestTop = std::min(lowestTop, float(top.y()));
        const float dx = top.x() - bottom.x(), dz = top.z() - bottom.z();
        standing += (top.y() > 9.4f && std::sqrt(dx * dx + dz * dz) < 0.25f) ? 1 : 0;
    }
    state.counters["stacks_standing"] = standing;
    state.counters["top_y"] = lowestTop;
}

void stepBulletStacks(benchmark::State& state, SBulletWorld& w, const std::vector<btRigidBody*>& bodies, bool awake) {
    if (awake) {
        w.holdAwake();
    }
    for (int f = 0; f < 30; ++f) {
        w.frame();
    }
    for (auto _ : state) {
        w.frame();
    }
    reportBulletStacks(state, bodies);
}

void BM_BulletStepStacks(benchmark::State& state) {
    SBulletWorld w;
    w.groundBox(40.0f);
    if (state.range(1) != 0) {
        w.world.getSolverInfo().m_numIterations = 100;
    }
    const std::vector<btRigidBody*> bodies = w.boxStacks(8, 10);
    stepBulletStacks(state, w, bodies, state.range(0) != 0);
}

void BM_BulletStepStacksOnLevel(benchmark::State& state) {
    SBulletWorld w;
    std::vector<btVector3> corners;
    for (const SSetTriangle& t : stackLevel().rooms[0].triangles) {
        corners.push_back(toBullet(t.a));
        corners.push_back(toBullet(t.b));
        corners.push_back(toBullet(t.c));
    }
    w.level = std::make_unique<SBulletMesh>(corners, true);
    w.level->object.setFriction(std::sqrt(0.82f));
    w.level->object.setRestitution(std::sqrt(0.1f));
    w.world.addCollisionObject(&w.level->object);
    const std::vector<btRigidBody*> bodies = w.boxStacks(8, 10);
    stepBulletStacks(state, w, bodies, state.range(0) != 0);
}

void BM_BulletStepPendulumChain(benchmark::State& state) {
    SBulletWorld w;
    btBoxShape* bar = w.shape<btBoxShape>(btVector3(0.5f, 0.1f, 0.1f));
    std::vector<btRigidBody*> bodies;
    const btVector3 axis(0, 0, 1), back(-0.5f, 0, 0), ahead(0.5f, 0, 0);
    for (int i = 0; i < 20; ++i) {
        btRigidBody* b = w.body(bar, 1.0f, btVector3(0.5f + float(i), 25.0f, 0.0f));
        w.join(bodies.empty() ? new btHingeConstraint(*b, back, axis)
                              : new btHingeConstraint(*b, *bodies.back(), back, ahead, axis, axis));
        bodies.push_back(b);
    }
    w.holdAwake();
    for (auto _ : state) {
        w.frame();
    }
    state.counters["end_y"] = bodies.back()->getWorldTransform().getOrigin().y();
}

// The ragdoll chain of CPhysicsScene::ragdollChain: capsules along z joined in turn by ball
// joints held back by a weak angular motor (one six-axis joint: position locked, rotation free
// with three motors), limited hinges about x and limited universal joints about x and y.
void BM_BulletStepRagdollChain(benchmark::State& state) {
    SBulletWorld w;
    w.groundBox(40.0f);
    btCapsuleShapeZ* link = w.shape<btCapsuleShapeZ>(0.2f, 0.6f);
    std::vector<btRigidBody*> bodies;
    const float x = 0.0f, y = 2.0f, z = -7.5f;
    for (int i = 0; i < 15; ++i) {
        btRigidBody* b = w.body(link, 1.0f, btVector3(x, y, z + 0.5f + float(i)));
        if (!bodies.empty()) {
            btRigidBody* prev = bodies.back();
            // The joint lies midway: half a foot behind this body's centre, ahead of the last.
            const btVector3 inB(0, 0, -0.5f), inPrev(0, 0, 0.5f);
            switch (i % 3) {
            case 1: {
                btTransform fb, fp;
                fb.setIdentity(), fp.setIdentity();
                fb.setOrigin(inB), fp.setOrigin(inPrev);
                auto* j = new btGeneric6DofConstraint(*b, *prev, fb, fp, true);
                j->setLinearLowerLimit(btVector3(0, 0, 0));
                j->setLinearUpperLimit(btVector3(0, 0, 0));
                j->setAngularLowerLimit(btVector3(1, 1, 1));
                j->setAngularUpperLimit(btVector3(-1, -1, -1));
                for (int k = 0; k < 3; ++k) {
                    btRotationalLimitMotor* m = j->getRotationalLimitMotor(k);
                    m->m_enableMotor = true;
                    m->m_targetVelocity = 0.0f;
                    m->m_maxMotorForce = 0.5f;
                }
                w.join(j);
                break;
            }
            case 2: {
                auto* j = new btHingeConstraint(*b, *prev, inB, inPrev, btVector3(1, 0, 0), btVector3(1, 0, 0));
                j->setLimit(-1.0f, 1.0f);
                w.join(j);
                break;
            }
            default: {
                btVector3 anchor(x, y, z + float(i)), a1(1, 0, 0), a2(0, 1, 0);
                auto* j = new btUniversalConstraint(*b, *prev, anchor, a1, a2);
                j->setLowerLimit(-0.8f, -0.8f);
                j->setUpperLimit(0.8f, 0.8f);
                w.join(j);
                break;
            }
            }
        }
        bodies.push_back(b);
    }
    w.holdAwake();
    for (auto _ : state) {
        w.frame();
    }
    float lowest = 1e9f;
    for (const btRigidBody* b : bodies) {
        lowest = std::min(lowest, float(b->getWorldTransform().getOrigin().y()));
    }
    state.counters["lowest_y"] = lowest;
}

// The broad phase alone on the same 1,000 boxes and walk: Bullet's collision world updates the
// moved boxes' bounds and collects its overlapping pairs, in its tree broad phase (0) or its
// sweep and prune (1).
void BM_BulletSweepRandomBoxes(benchmark::State& state) {
    constexpr int kBoxes = 1000;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    std::unique_ptr<btBroadphaseInterface> broadphase;
    if (state.range(0) == 0) {
        broadphase = std::make_unique<btDbvtBroadphase>();
    } else {
        broadphase = std::make_unique<btAxisSweep3>(btVector3(-31, -11, -31), btVector3(31, 11, 31), kBoxes + 1);
    }
    btCollisionWorld world(&dispatcher, broadphase.get(), &config);
    std::mt19937 rng(122);
    std::uniform_real_distribution<float> where(-30, 30), height(-10, 10), size(0.5f, 1.5f);
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> boxes;
    for (int i = 0; i < kBoxes; ++i) {
        // The same draws in the same order as ours: the place, then the sides.
        const float px = where(rng), py = height(rng), pz = where(rng);
        const float sx = size(rng), sy = size(rng), sz = size(rng);
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f * sx, 0.5f * sy, 0.5f * sz)));
        boxes.push_back(std::make_unique<btCollisionObject>());
        boxes.back()->setCollisionShape(shapes.back().get());
        boxes.back()->getWorldTransform().setOrigin(btVector3(px, py, pz));
        world.addCollisionObject(boxes.back().get());
    }
    std::uniform_real_distribution<float> step(-0.25f, 0.25f);
    std::vector<float> steps(3 * 4096);
    for (float& v : steps) {
        v = step(rng);
    }
    const float bound[3] = {30, 10, 30};
    size_t k = 0;
    long long frames = 0, pairs = 0;
    for (auto _ : state) {
        for (auto& b : boxes) {
            btVector3& at = b->getWorldTransform().getOrigin();
            for (int a = 0; a < 3; ++a) {
                float p = at[a] + steps[k];
                k = (k + 1) % steps.size();
                if (std::fabs(p) > bound[a]) {
                    p = at[a] - (p - at[a]);
                }
                at[a] = p;
            }
        }
        world.updateAabbs();
        world.computeOverlappingPairs();
        pairs += broadphase->getOverlappingPairCache()->getNumOverlappingPairs();
        ++frames;
    }
    state.counters["pairs_per_step"] = frames ? double(pairs) / double(frames) : 0.0;
    for (auto& b : boxes) {
        world.removeCollisionObject(b.get());
    }
}

// The box test's boxes at the places our actor gives them, dropped on the same ground box and
// held awake as the actor holds them.
void BM_BulletBoxTestSettle(benchmark::State& state) {
    std::vector<btVector3> places;
    float mass = 0.0f;
    withBoxTest([&](CBoxTest& stack) {
        for (int i = 0; i < stack.boxCount; ++i) {
            const dxBody* b = stack.boxes[i].body;
            places.push_back(btVector3(b->pos[0], b->pos[1], b->pos[2]));
            mass = b->mass.mass;
        }
    });
    SBulletWorld w;
    w.groundBox(60.0f);
    btBoxShape* unit = w.shape<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<btRigidBody*> bodies;
    for (const btVector3& p : places) {
        bodies.push_back(w.body(unit, mass, p));
    }
    w.holdAwake();
    for (auto _ : state) {
        w.frame();
    }
    int moving = 0;
    float highest = -1e9f;
    for (const btRigidBody* b : bodies) {
        moving += b->getLinearVelocity().length2() > 1.0f ? 1 : 0;
        highest = std::max(highest, float(b->getWorldTransform().getOrigin().y()));
    }
    state.counters["moving"] = moving;
    state.counters["top_y"] = highest;
}

} // namespace

BENCHMARK(BM_BulletSweepRandomBoxes)->Arg(0)->Arg(1)->ArgName("sweep_and_prune")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletStepStacks)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"held_awake", "high_fidelity"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletStepStacksOnLevel)->Arg(1)->Arg(0)->ArgName("held_awake")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletStepPendulumChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletStepRagdollChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletBoxTestSettle)->Iterations(450)->Unit(benchmark::kMicrosecond);

#endif

BENCHMARK(BM_SweepSpaceRandomBoxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldStepStacks)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"held_awake", "high_fidelity"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldStepStacksOnLevel)->Arg(1)->Arg(0)->ArgName("held_awake")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldStepPendulumChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldStepRagdollChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxTestSettle)->Iterations(450)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
