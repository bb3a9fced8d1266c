// The AI's frame: 10 AI characters on a written level (a 100 x 12 x 100 ft room) whose
// navigation mesh is a grid of 5-ft cells with a fixed scatter of holes; each frame every
// controller runs its goal, asks the mesh for a path twice (arrival and route), bends the next
// point with the voxel-grid avoidance (the others are its obstacles) and steers. Five walk to
// far corners in turn, five follow them. The goal is under 1 ms of the console's 16.7-ms frame.
// No peer does this work; the time stands alone.
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/ai/obstacle_avoidance.h"
#include "engine/characters/character.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/physics/physics.h"
#include "engine/script/kelvo.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"
#include "tools/content/nav_mesh_writer.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 30.0f;
constexpr int kAgents = 10;
constexpr int kCells = 20;

// Forming the member pointer through the derived class gets past protected access. Its type is
// still a pointer to a CGame member, so it applies to gGame, although gGame is no
// CFrameTimeAccess.
class CFrameTimeAccess : public CGame {
  public:
    static float& frameTime() { return gGame->*(&CFrameTimeAccess::mGameFrameTime); }
};

class CBenchAgent : public CCharacter {
  public:
    CBenchAgent() {
        mCapsuleRadius = 1.0f;
        mCapsuleHeight = 6.0f;
    }
};

// Counted in 5-ft cells from zero, 8 falls in cell 1 and 92 in cell 18. Holes are cut in rows and
// columns 2 to 17 only, so a destination is not put in one; keep that margin if either changes.
const CVector kCorners[4] = {CVector(8, 0, 8), CVector(92, 0, 8), CVector(92, 0, 92), CVector(8, 0, 92)};

// Holds the level's disc, the agents and their controllers for the whole run. The controllers are
// owned here, while each agent has only a raw pointer to its own, so the vector must outlive the
// agents' use.
struct SScene {
    std::unique_ptr<CTempDisc> disc;
    std::vector<CBenchAgent*> agents;
    std::vector<std::unique_ptr<CAiControllerBase>> controllers;
    std::vector<int> corner;

    SScene() {
        gGameBase = gGame;
        CFrameTimeAccess::frameTime() = kFrame;
        if (!gScratchMemory) {
            initScratchMemory();
        }
        KelvoVirtualMachine::init();
        gPhysics->init();
        gPhysics->initSet();
        SLevelSetDesc level = generatedLevel(1, 1, 100.0f, 0, 1);
        std::vector<int> holes;
        unsigned seed = 7;
        for (int r = 2; r < kCells - 2; ++r) {
            for (int c = 2; c < kCells - 2; ++c) {
                seed = seed * 1103515245u + 12345u;
                // Cuts about 12 in 100 of the 256 inner cells. The test uses the generator's upper
                // bits, as the low bits of a power-of-two congruential generator repeat quickly;
                // unsigned wrap-around is well defined, so the fixed seed gives the same holes on
                // each run.
                if ((seed >> 16) % 100 < 12) {
                    // Cells are numbered row by row: row 2, column 3 is 2 * 20 + 3 = 43.
                    holes.push_back(r * kCells + c);
                }
            }
        }
        level.navMesh = gridNavMesh(kCells, kCells, 100.0f / kCells, holes);
        completeNavMesh(level.navMesh, 10.0f);
        disc = std::make_unique<CTempDisc>();
        disc->add("sets/airoom.bst", writeLevelSet(level));
        disc->mount();
        String error;
        CStrList messages;
        if (!gPortalSet->load("airoom", error, messages)) {
            std::fprintf(stderr, "level: %s\n", static_cast<const char*>(error));
        }
        for (int i = 0; i < kAgents; ++i) {
            auto* a = new CBenchAgent;
            std::snprintf(a->name, sizeof(a->name), "agent%d", i);
            const CVector at(10.0f + 8.0f * float(i), 0.0f, i < kAgents / 2 ? 20.0f : 12.0f);
            a->setPos(&at, nullptr);
            a->modelInstance.setModelName("");
            controllers.emplace_back(new CAiControllerBase(a));
            a->mAiController = controllers.back().get();
            if (!a->setupGracefully(error, messages)) {
                std::fprintf(stderr, "agent: %s\n", static_cast<const char*>(error));
            }
            a->createStatus = kCreateStatusEnabled;
            a->setPhysicsMode(CCharacter::ePhysicsModeLocked);
            gGameBase->addActorToList(a);
            agents.push_back(a);
            corner.push_back(i % 4);
        }
        gGameBase->buildActiveSetActorList();
        // Commands wait until all the agents exist. Agents 0 to 4 walk and agents 5 to 9 follow
        // them one to one, agent 7 following agent 2.
        for (int i = 0; i < kAgents; ++i) {
            if (i < kAgents / 2) {
                sendToCorner(i);
            } else {
                CAiControllerBase::SCommand follow;
                follow.mType = eGoalFollowActor;
                follow.mActor = agents[size_t(i - kAgents / 2)];
                follow.mZOffset = -4.0f;
                agents[size_t(i)]->mAiController->setCommand(follow);
            }
        }
    }

    // Advances the corner before using it, so agent 0, stored with corner 0, first walks to corner
    // 1; after corner 3 comes corner 0 again.
    void sendToCorner(int i) {
        corner[size_t(i)] = (corner[size_t(i)] + 1) % 4;
        CAiControllerBase::SCommand go;
        go.mType = eGoalGoToPoint;
        go.mDest = kCorners[corner[size_t(i)]];
        go.mAtDestTol = 3.0f;
        go.mRunDistTol = 0.0f;
        go.mFacingTol = 1e30f;
        agents[size_t(i)]->mAiController->setCommand(go);
    }

    // Moves the agents one after another, so a later agent's controller runs when the earlier ones
    // already stand at their new positions.
    void frame() {
        gObstacleAvoidance->process(kFrame);
        for (size_t i = 0; i < agents.size(); ++i) {
            CBenchAgent* a = agents[i];
            a->mControlFlags = 0;
            a->mHeadingAllowance = 0.3f;
            a->mBodyDisplacement = CVector(0.0f, 0.0f, 8.0f * kFrame); // the walk's root motion
            // Cleared before the controller runs, because the value left after process is added to
            // the position below; a stale one would move the agent again.
            a->mWorldDisplacement = CVector(0.0f, 0.0f, 0.0f);
            a->mAiController->updateTimers(kFrame);
            a->mAiController->process(kFrame);
            const CVector to = a->pos + a->mWorldDisplacement;
            a->orient.heading += a->mDeltaHeading;
            // The matrix is rebuilt from the changed heading, so that it and orient agree when the
            // next frame starts.
            a->bodyMatrix.genMatrix(a->orient);
            a->setPos(&to, nullptr);
            // A walker whose command level is back at zero gets its next corner at once, which
            // keeps it from standing idle in later frames. Followers keep the command they were
            // given at set-up.
            if (int(i) < kAgents / 2 && a->mAiController->mCommandLevel == 0) {
                sendToCorner(int(i));
            }
        }
    }
};

// The benchmark library may call a benchmark function several times while it settles the iteration
// count. The static pointer makes those calls share one scene, which carries on from where the
// last call left it.
SScene& scene() {
    static SScene* theScene = new SScene; // lives for the run
    return *theScene;
}

void BM_AiFrame10Agents(benchmark::State& state) {
    // Fetched ahead of the timed loop, so the first call's level building is not measured.
    SScene& s = scene();
    for (auto _ : state) {
        s.frame();
    }
    state.counters["agents"] = double(s.agents.size());
    int routed = 0;
    for (CBenchAgent* a : s.agents) {
        routed += a->mAiController->mNavStatus == ePathfindingInRoute ? 1 : 0;
    }
    state.counters["in_route"] = double(routed); // a check that the agents do navigate
}
BENCHMARK(BM_AiFrame10Agents)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
