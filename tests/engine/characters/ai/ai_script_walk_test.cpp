// A script walks two AI characters on a written level with a navigation mesh: it sends the first
// to a point behind a box actor and has the second follow it. The first walks round the box by
// the obstacle avoidance and fires the script's event on arrival; the second keeps behind it.
#include "engine/characters/ai/ai_classes.h"
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/ai/obstacle_avoidance.h"
#include "engine/characters/character.h"
#include "engine/ground/memory/address_word.h"
#include "engine/level/portal_set.h"
#include "engine/objects/physobj/box_actor.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "engine/script/kelvo_native.h"
#include "engine/script/kelvo_string.h"
#include "tests/support/walker_fixture.h"
#include "tools/content/kelvo_asm.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a small script program once, to its end, and then plays out its two commands in a frame
// loop. The script reaches the test through two native functions that share the vectors below: one
// hands out walkers by index, the other logs arrivals, and the first logged arrival ends the loop.
// Level, walkers and box must stand before the program runs, because it asks for its agents at
// once. In each frame the obstacle avoidance runs first, then the leader, then the follower.
std::vector<CWalker*> theAgents;
std::vector<std::pair<uint32_t, std::string>> theScriptArrivals;

// The returned pointer takes the block's first word, so the index lies at byte 4. The script's
// first call passes block 20: it puts the index in [24] and reads the walker from [20]. The index
// must be below the number of agents made.
void scriptAgent_proxy(void* block) {
    kelvoSetPointer(block, 0, static_cast<const void*>(theAgents[size_t(kelvoArgInt(block, 4))]));
}
// With no return value the arguments start at byte 0: the character's address word, then the
// String's.
void scriptArrivedAt_proxy(void* block) {
    uint32_t words[2];
    std::memcpy(words, block, sizeof(words));
    // The characters are copied into a std::string, so the record does not depend on the script's
    // string living on.
    theScriptArrivals.emplace_back(words[0], kelvoStringChars(words[1]));
}

// main: agent 0 goes to (50, 0, 45) with the event "arrived"; agent 1 follows agent 0 4 ft behind.
const char* const kWalkProgram = R"K(
    .extern N agent "@CCharacter agent(int)"
    .extern N ctor "void SScriptWalkInfo::constructor{@SScriptWalkInfo}()"
    .extern N goTo "void CCharacter::setCommandGoToPoint{@CCharacter}(@SScriptWalkInfo,ECommandPosture)"
    .extern N follow "void CCharacter::setCommandFollowActor{@CCharacter}(@CActor,ECommandPosture,float,float,int,int,int)"
    .extern N arrivedAt "void arrivedAt(@CCharacter,String)"
    .global info 48
    ; the arguments lie below the frame
    .func arrived "void arrived(@CCharacter,String)"
        mov [16], [-8]
        mov [20], [-4]
        call #arrivedAt, zero, #16
        ret
    .func main "void main()"
        lea [16], @info
        call #ctor, zero, #16
        mov [[16]+0], #f:50
        mov [[16]+4], #f:0
        mov [[16]+8], #f:45
        mov [[16]+40], #arrived
        mov [24], zero
        call #agent, zero, #20
        mov [28], [20]
        mov [32], [16]
        mov [36], zero
        call #goTo, zero, #28
        mov [44], one
        call #agent, zero, #40
        mov [48], [40]
        mov [52], [20]
        mov [56], zero
        mov [60], #f:0
        mov [64], #f:-4
        mov [68], zero
        mov [72], zero
        mov [76], #-1
        call #follow, zero, #48
        ret
)K";

class AiScriptWalkTest : public WalkerTest {
  protected:
    void SetUp() override {
        WalkerTest::SetUp();
        KelvoGlobals::initClass();
        SScriptWalkInfo::initClass();
        AIGlobals::initClass();
        // Exported before the program is loaded, which names both natives in its .extern lines.
        // Those lines give parameter types alone, while the text here has parameter names too.
        KelvoVirtualMachine::exportNativeFunction(nullptr, "@CCharacter agent(int i)", scriptAgent_proxy);
        KelvoVirtualMachine::exportNativeFunction(nullptr, "void arrivedAt(@CCharacter c, String dest)",
                                                  scriptArrivedAt_proxy);
        gObstacleAvoidance->reset();
        // These vectors are globals and outlive a fixture, so they are emptied at both ends of a
        // test.
        theAgents.clear();
        theScriptArrivals.clear();
    }
    void TearDown() override {
        theAgents.clear();
        theScriptArrivals.clear();
        if (mBox) {
            // The set holds the box by plain pointer, so it is taken out before it is freed.
            gPortalSet->removeActorFromBsp(mBox.get());
            mBox.reset();
        }
        gObstacleAvoidance->reset();
        // Threads go before the programs whose code they run, and both before the controllers
        // their commands were given to.
        KelvoVirtualMachine::killAllThreads();
        KelvoVirtualMachine::unloadAllUserPrograms();
        mControllers.clear();
        WalkerTest::TearDown();
    }
    void describeLevel(SLevelSetDesc& level) override {
        level.navMesh = gridNavMesh(10, 10, 10.0f, {22, 23, 32, 33, 26, 27, 36, 37});
        completeNavMesh(level.navMesh, 10.0f);
    }
    // The order of calls fixes the script's numbering: the first agent made is agent(0). A walker
    // that could not be made is not listed and comes back null, which the test must check.
    CWalker* agent(const char* name, const CVector& at) {
        CWalker* w = make(name, at, [this](CWalker& c) {
            // The fixture owns the controller; the walker gets a plain pointer to it.
            mControllers.emplace_back(new CAiControllerBase(&c));
            c.mAiController = mControllers.back().get();
        });
        if (w) {
            theAgents.push_back(w);
        }
        return w;
    }
    // A 4 x 4 ft box standing in the way, an obstacle to AI agents.
    void placeBox(const CVector& at) {
        mBox.reset(new CBoxActor);
        CBoxActor* b = mBox.get();
        b->obsType = 3;
        b->actorFlags |= kActorFlag_Collidable;
        b->pos = at;
        b->orient = CEulerAngles(0.0f, 0.0f, 0.0f);
        b->bodyMatrix.genMatrix(b->orient);
        b->boundingBox = CBoundingBox3D(CVector(-2, 0, -2), CVector(2, 3, 2));
        b->boundingSphereRadius = b->boundingBox.computeBoundingSphereRadiusFromCenter();
        // Adding the centre unturned is right only because the orientation is zero. For the box at
        // (50, 0, 26) the local centre (0, 1.5, 0) gives (50, 1.5, 26).
        b->wBoundsCenter = at + b->boundingBox.center();
        b->setupState = 2;
        std::snprintf(b->name, sizeof(b->name), "crate");
        // Filed last, when position, bounds and radius are all filled in.
        gPortalSet->putActorIntoBsp(b);
    }
    // The control step as the characters will run it: root motion of a walk at 6 ft/s, the
    // controller, then the turn and the displacement it hands back.
    static void step(CWalker* w, float dt) {
        w->mControlFlags = 0;
        w->mHeadingAllowance = 0.25f;
        // At 30 frames a second this is 0.2 ft forward in the body's own frame.
        w->mBodyDisplacement = CVector(0.0f, 0.0f, 6.0f * dt);
        // Zeroed before the controller runs, so that a displacement left from the last frame is
        // not walked again.
        w->mWorldDisplacement = CVector(0.0f, 0.0f, 0.0f);
        w->mAiController->updateTimers(dt);
        w->mAiController->process(dt);
        w->orient.heading += w->mDeltaHeading;
        // The turn has been added to the heading; left standing, it could be added again next
        // frame.
        w->mDeltaHeading = 0.0f;
        // Rebuilt after the turn and before setPos, which is given this matrix.
        w->bodyMatrix.genMatrix(w->orient);
        const CVector to = w->pos + w->mWorldDisplacement;
        w->setPos(&to, &w->bodyMatrix);
    }

    std::vector<std::unique_ptr<CAiControllerBase>> mControllers;
    std::unique_ptr<CBoxActor> mBox;
};

TEST_F(AiScriptWalkTest, AScriptSendsOneRoundABoxAndAnotherFollows) {
    // Made first, so it is the script's agent 0. Its straight way along x = 50 from z = 8 to 45
    // runs through the box, which covers z 24 to 28.
    CWalker* leader = agent("leader", CVector(50, 0, 8));
    CWalker* follower = agent("follower", CVector(46, 0, 4));
    ASSERT_TRUE(leader && follower) << mError;
    const CVector boxAt(50, 0, 26);
    placeBox(boxAt);

    std::string err;
    KelvoProgram* program = kelvoLoadSource("walks", nullptr, kWalkProgram, err);
    ASSERT_NE(program, nullptr) << err;
    String error;
    const int slot = KelvoVirtualMachine::createThread("void main()", 0, program, error);
    ASSERT_GE(slot, 0) << static_cast<const char*>(error);
    // Both commands are given within this call, before any frame has run.
    ASSERT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoFinished)
        << static_cast<const char*>(error);
    EXPECT_EQ(leader->mAiController->mCommandLevel, 2);
    EXPECT_EQ(follower->mAiController->mCommandLevel, 2);

    const float dt = 1.0f / 30.0f;
    float nearestToBox = 1e9f;
    int frames = 0;
    // 600 frames are 20 seconds, or 120 ft at a walk, against 37 ft in a straight line: ample room
    // for the detour.
    for (; frames < 600 && theScriptArrivals.empty(); ++frames) {
        gObstacleAvoidance->process(dt);
        step(leader, dt);
        step(follower, dt);
        const CVector d = leader->pos - boxAt;
        nearestToBox = std::fmin(nearestToBox, std::sqrt(d.x * d.x + d.z * d.z));
    }
    ASSERT_EQ(theScriptArrivals.size(), 1u)
        << "no arrival in " << frames << " frames; the leader stands at " << leader->pos.x << ", " << leader->pos.z;
    EXPECT_EQ(theScriptArrivals[0].first, addressToWord(leader));
    EXPECT_EQ(theScriptArrivals[0].second, "");
    const CVector toDest = leader->pos - CVector(50, 0, 45);
    EXPECT_LT(std::sqrt(toDest.x * toDest.x + toDest.z * toDest.z), 3.5f);
    // The box reaches 2 ft from its centre to each side; a walk straight through would bring this
    // near 0.
    EXPECT_GT(nearestToBox, 2.5f) << "the leader went round the box, not through it";

    // Three more seconds, up to 18 ft of walking, let the follower close up after the leader's
    // arrival.
    for (int i = 0; i < 90; ++i) {
        gObstacleAvoidance->process(dt);
        step(leader, dt);
        step(follower, dt);
    }
    const CVector gap = follower->pos - leader->pos;
    EXPECT_LT(std::sqrt(gap.x * gap.x + gap.z * gap.z), 8.0f) << "the follower kept up";
    // Past the box's far face at z = 28, so the follower got beyond it as well.
    EXPECT_GT(follower->pos.z, 30.0f);
}

} // namespace
