// The platform's geometry and frame update: the slot ring's angles, paths that join each slot to
// the same slot of the platform above, heights mapped from the core path onto a shape path, the
// trapdoor lock, the turn of a frame (and a paused one), and the active slots.
#include "engine/actors/actor.h"
#include "engine/actors/eventobj.h"
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "game/core/core_classes.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_classes_scope.h"
#include "tools/content/kelvo_asm.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The self-turning requests as they are asked for; platforms that do not turn themselves veto
// them, so the log must be asked before them (made before the tower).
class CTurnRequestLog : public VelbinEventListener {
  public:
    void doEvent(const VelbinEvent&) override {}
    // Records while permission is being asked, since a request that another listener vetoes might
    // never get as far as doEvent. It returns true for every event, so the log itself holds
    // nothing back.
    bool allowEvent(const VelbinEvent& ev) override {
        if (ev.type == eVelbinEventSelfTurnToMatch || ev.type == eVelbinEventSelfTurnAway) {
            mRequests.push_back(ev);
        }
        return true;
    }
    // In the order asked, which the frame test relies on when it reads entries 0 and 1.
    std::vector<VelbinEvent> mRequests;
};

// Compares axis by axis, not by distance, and strictly: a difference equal to the tolerance fails,
// and so does a NaN in any coordinate.
bool near(const CVector& a, const CVector& b, float tolerance = 1e-3f) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

std::string text(const CVector& v) {
    char s[96];
    std::snprintf(s, sizeof(s), "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return s;
}

class PlatformGeometryTest : public ::testing::Test {
  protected:
    static CActor* place(const char* className, const char* name) { return CTowerClassesScope::place(className, name); }
    // Upright platforms stacked `spacing` feet apart from y = 0 down, finalised top-down.
    VelbinTower* tower(int count, int slots, float spacing = 10.0f) {
        auto* t = static_cast<VelbinTower*>(place("VelbinTower", "VelbinTower0"));
        // Set before any platform is finalised, as the slot angles and the paths depend on the
        // number of slots.
        t->mStage.mNumSlots = slots;
        for (int i = 0; i < count; ++i) {
            char name[32];
            // The index keeps the actor names apart within one tower.
            std::snprintf(name, sizeof(name), "VelbinPlatform%d", i);
            auto* p = static_cast<VelbinPlatform*>(place("VelbinPlatform", name));
            const CVector position(0.0f, -spacing * float(i), 0.0f);
            const CEulerAngles upright(0.0f, 0.0f, 0.0f);
            p->setPosEulerAngles(&position, &upright);
            t->mPlatforms[i] = p;
        }
        t->mNumPlatforms = count;
        // A loop of its own, so that the whole array and the count are in place before the first
        // finalizeInit. Each platform's paths end at the platform above, which therefore has to be
        // placed already.
        for (int i = 0; i < count; ++i) {
            t->mPlatforms[i]->finalizeInit(t, i);
        }
        return t;
    }

    // Built before each test body and destroyed after it, so actors placed by one test do not
    // reach the next.
    CTowerClassesScope mWorld;
};

TEST_F(PlatformGeometryTest, SlotsSitAtTheirAnglesAroundTheRing) {
    // Slot 0 sits on the negative z side; the other slots are this point turned about the y axis.
    const CVector slot0(0.0f, 0.0f, -VelbinPlatform::kSlotRingRadius);
    const struct {
        int slots;
        int slot;
        // The angle is 360 less the slot's share of the ring. Slot 1 of 5 gives 360 - 72 = 288,
        // and slot 2 of 3 gives 360 - 240 = 120.
        int degrees;
    } cases[] = {
        {4, 0, 360}, {4, 1, 270}, {4, 2, 180}, {4, 3, 90}, {5, 1, 288}, {5, 4, 72}, {3, 2, 120}, {2, 1, 180},
    };
    for (const auto& c : cases) {
        VelbinTower* t = tower(2, c.slots);
        const VelbinPlatform* p = t->getPlatform(1);
        const CVector expected = p->pos + VelbinPlatform::rotPointAroundAxis(kUnitVectorY, c.degrees, slot0);
        const CVector at = p->getInitialPlatformSlotPos(PlatformSlot(c.slot));
        EXPECT_TRUE(near(at, expected)) << c.slots << " slots, slot " << c.slot << ": " << text(at);
        EXPECT_NEAR((at - p->pos).length(), VelbinPlatform::kSlotRingRadius, 1e-4f);
        deleteActor(t);
        // The first actor is fetched anew each time because deleting changes the list. The world
        // has to be empty before the next case places actors under the same names.
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
    }
    // Half a ring round is the opposite side; a quarter either way lands on opposite sides too.
    VelbinTower* t = tower(2, 4);
    const VelbinPlatform* p = t->getPlatform(1);
    const CVector s1 = p->getInitialPlatformSlotPos(PlatformSlot(1)) - p->pos;
    const CVector s2 = p->getInitialPlatformSlotPos(PlatformSlot(2)) - p->pos;
    const CVector s3 = p->getInitialPlatformSlotPos(PlatformSlot(3)) - p->pos;
    EXPECT_TRUE(near(s2, slot0 * -1.0f)) << text(s2);
    EXPECT_TRUE(near(s1, s3 * -1.0f)) << text(s1) << text(s3);
    // Only the size of x is checked, so this line does not say on which side slot 1 lies.
    EXPECT_NEAR(std::fabs(s1.x), VelbinPlatform::kSlotRingRadius, 1e-4f);
}

TEST_F(PlatformGeometryTest, EachSlotsPathRisesStraightToTheSameSlotAbove) {
    VelbinTower* t = tower(3, 4);
    // Starts at 1, since platform 0 has nothing above it for a path to reach.
    for (int i = 1; i < 3; ++i) {
        const VelbinPlatform* p = t->getPlatform(i);
        const VelbinPlatform* above = t->getPlatform(i - 1);
        // Position 5 is not one of the four slots; the length comes from the core path instead of
        // a shape path.
        EXPECT_NEAR(p->getShapePathLength(RadialPos(5)), 10.0f, 1e-3f) << i;
        EXPECT_NEAR(p->getDistToPlat(true), 10.0f, 1e-3f) << i;
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(p->getShapePathLength(RadialPos(k)), 10.0f, 1e-3f) << i << " " << k;
            CVector top;
            CVector tangent;
            // Sampling at the path's full length gives its far end, which has to meet the slot
            // above.
            p->mShapePaths[k].getPosAndTangent(p->mShapePaths[k].getLength(), top, tangent);
            EXPECT_TRUE(near(top, above->getInitialPlatformSlotPos(PlatformSlot(k)))) << i << " " << k << text(top);
        }
    }
    // True asks for the distance to the platform above and false for the one below. The first and
    // the last platform have no such neighbour and answer 0.
    EXPECT_FLOAT_EQ(t->getPlatform(0)->getDistToPlat(true), 0.0f);
    EXPECT_FLOAT_EQ(t->getPlatform(2)->getDistToPlat(false), 0.0f);
    EXPECT_NEAR(t->getPlatform(1)->getDistToPlat(false), 10.0f, 1e-3f);
}

TEST_F(PlatformGeometryTest, AHeightOnTheCorePathMapsProportionallyOntoTheShapePath) {
    VelbinTower* t = tower(2, 4);
    VelbinPlatform* p = t->getPlatform(1);
    const CVector base(0.0f, 0.0f, 0.0f);
    // The core path is 20 long and the shape path 22, so height 10 on the core becomes 10 * 22 /
    // 20 = 11 on the shape path.
    p->mCorePath.init(base, CVector(0.0f, 20.0f, 0.0f), kUnitVectorY, kUnitVectorY * -1.0f, 2.0f, 2.0f);
    p->mShapePaths[2].init(CVector(3.0f, 0.0f, 0.0f), CVector(3.0f, 22.0f, 0.0f), kUnitVectorY, kUnitVectorY * -1.0f,
                           2.0f, 2.0f);
    CVector at;
    CVector up;
    p->getShapePathPosAndUp(RadialPos(2), 10.0f, at, up);
    EXPECT_TRUE(near(at, CVector(3.0f, 11.0f, 0.0f))) << text(at);
    // Position 5 has no shape path, so the height is used unscaled on the core path.
    p->getShapePathPosAndUp(RadialPos(5), 10.0f, at, up);
    EXPECT_TRUE(near(at, CVector(0.0f, 10.0f, 0.0f))) << text(at);
    // A core path of no length leaves stacks at the platform.
    p->mCorePath.init(base, base, kUnitVectorY, kUnitVectorY, 2.0f, 2.0f);
    // The proportion would divide by the core path's length, here zero, so the platform's own
    // position and up vector are expected instead.
    p->getShapePathPosAndUp(RadialPos(2), 10.0f, at, up);
    EXPECT_TRUE(near(at, p->pos)) << text(at);
    EXPECT_TRUE(near(up, p->mCurUp)) << text(up);
}

TEST_F(PlatformGeometryTest, TheTrapdoorsLockAndTheChuteOpensAsBossesAndConditionsSay) {
    KelvoVirtualMachine::init();
    KelvoGlobals::initClass();
    std::string err;
    // The three functions answer 1, 0 and 2 through the return slot. The 2 is there to show that
    // only exactly 1 counts as yes, as both tables below expect.
    ASSERT_NE(kelvoLoadSource("locks", nullptr, R"K(
    .func lockOn "bool lockOn(int)"
        mov [-8], #1
        ret
    .func lockOff "bool lockOff(int)"
        mov [-8], #0
        ret
    .func lockOther "bool lockOther(int)"
        mov [-8], #2
        ret
)K",
                              err),
              nullptr)
        << err;
    const struct {
        const char* condition;
        bool bossLock;
        // What TDS() should return: the platform's own 2 when nothing locks it, and 9001 when
        // either the boss lock or the condition does.
        int tds;
    } cases[] = {
        {"", false, 2},
        {"", true, 9001},
        {"true", false, 9001},
        {"false", false, 2},
        {"bool lockOn(int)", false, 9001},
        {"bool lockOff(int)", false, 2},
        {"bool lockOther(int)", false, 2},
    };
    VelbinTower* t = tower(2, 4);
    VelbinPlatform* p = t->getPlatform(1);
    p->mTDS = 2;
    for (const auto& c : cases) {
        p->mLockTD.setData(c.condition);
        String error;
        ASSERT_TRUE(p->mLockTD.setup(error)) << c.condition << ": " << static_cast<const char*>(error);
        p->mTDSLocked = c.bossLock;
        EXPECT_EQ(p->TDS(), c.tds) << c.condition << " " << c.bossLock;
    }
    p->mLockTD.setData("");

    // The return to the chute: the condition's answer when it has one, else the boss's block.
    const struct {
        // The plain word false leaves the decision to the block: allowed when unblocked, refused
        // when blocked. A function that answers 0 or 2 refuses even without a block, while true or
        // an answer of 1 allows the return in spite of one.
        const char* condition;
        // Whether setup() runs before the question is asked.
        bool bind;
        bool blocked;
        bool allowed;
    } returns[] = {
        {"", false, false, true},
        {"", false, true, false},
        {"false", true, false, true},
        {"false", true, true, false},
        {"true", true, true, true},
        {"bool lockOn(int)", true, true, true},
        {"bool lockOff(int)", true, false, false},
        {"bool lockOther(int)", true, false, false},
        {"bool lockOn(int)", false, true, true}, // bound at its call
    };
    for (const auto& c : returns) {
        // A new platform for each case, so that no binding from the row before remains and the
        // unbound case really starts unbound. The 9 keeps its name clear of the tower's platforms
        // 0 and 1.
        VelbinPlatform* q = static_cast<VelbinPlatform*>(place("VelbinPlatform", "VelbinPlatform9"));
        q->mRetToChute.setData(c.condition);
        if (c.bind) {
            String error;
            ASSERT_TRUE(q->mRetToChute.setup(error)) << c.condition;
        }
        q->mReturnToChuteBlocked = c.blocked;
        EXPECT_EQ(q->allowedToReturnToChute(), c.allowed) << c.condition << " " << c.bind << " " << c.blocked;
        deleteActor(q);
    }
    KelvoVirtualMachine::kill();
}

TEST_F(PlatformGeometryTest, AFrameTurnsThePlatformAndAsksToTurnItUnlessPaused) {
    CTurnRequestLog log;
    VelbinTower* t = tower(3, 4);
    // An index other than 0, so the player check below shows that the request carries this value
    // and not a zero default.
    t->setLocalPlayerIndex(1);
    VelbinPlatform* p = t->getPlatform(1);
    VelbinPlatform* avoiding = t->getPlatform(2);
    // Platform 2 should ask to turn away from its match, while platform 1 keeps its setting and
    // asks to turn towards it.
    avoiding->mAutoSolveCorrectly = false;

    // Gives the pause something to work on: the desired angle is now one notch away from the
    // current one.
    p->mNotchAspect.rotate(1);
    t->pauseGameplay();
    // Two seconds of frames, enough for the angle to reach its goal.
    for (int i = 0; i < 60; ++i) {
        p->update(1.0f / 30.0f);
    }
    EXPECT_EQ(p->getCurAngle(), p->getDesiredAngle()) << "the turn eases while paused";
    EXPECT_TRUE(near(p->getCurPlatformSlotPos(PlatformSlot(0)), p->getInitialPlatformSlotPos(PlatformSlot(0))))
        << "but the rotation stands";
    EXPECT_TRUE(log.mRequests.empty());

    t->unpauseGameplay();
    // One frame is enough here, because the angle finished easing during the pause and only the
    // rotation has to catch up.
    p->update(1.0f / 30.0f);
    avoiding->update(1.0f / 30.0f);
    // One notch on: slot 0 stands where the ring's angle of the notch puts it.
    const CVector expected =
        p->pos + VelbinPlatform::rotPointAroundAxis(kUnitVectorY, p->getCurAngle(),
                                                    CVector(0.0f, 0.0f, -VelbinPlatform::kSlotRingRadius));
    EXPECT_TRUE(near(p->getCurPlatformSlotPos(PlatformSlot(0)), expected))
        << text(p->getCurPlatformSlotPos(PlatformSlot(0)));
    EXPECT_TRUE(near(p->mCurUp, kUnitVectorY));
    // Exactly one request from each updated platform, in the order of the updates. The field p0
    // holds the platform's index.
    ASSERT_EQ(log.mRequests.size(), 2u);
    EXPECT_EQ(log.mRequests[0].type, eVelbinEventSelfTurnToMatch);
    EXPECT_EQ(log.mRequests[0].player, 1);
    EXPECT_EQ(log.mRequests[0].p0, 1);
    EXPECT_EQ(log.mRequests[1].type, eVelbinEventSelfTurnAway);
    EXPECT_EQ(log.mRequests[1].p0, 2);
}

TEST_F(PlatformGeometryTest, SlotsAreActiveWhileTheirStacksAreAboutAsLowAsTheLowest) {
    VelbinTower* t = tower(2, 4);
    VelbinPlatform* p = t->getPlatform(1);
    // 5 is the answer for no such slot, and the counting loop below stops on it.
    EXPECT_EQ(p->findNthActiveSlot(0), 5) << "no falling stack";
    EXPECT_FALSE(p->anyMidAirShapes());
    const struct {
        float heights[2];
        int active;
    } cases[] = {{{3.0f, 3.4f}, 2}, {{3.0f, 4.0f}, 1}, {{3.5f, 3.0f}, 2}};
    // Gaps of 0.4 and 0.5 above the lowest stack still count as active and a gap of 1.0 does not,
    // so the limit lies somewhere between 0.5 and 1.0.
    for (const auto& c : cases) {
        p->mClosestStacks[0] = {7, c.heights[0], 0};
        p->mClosestStacks[2] = {9, c.heights[1], 2};
        // No scan runs here, so the lowest stack is filled in by hand to agree with the two
        // entries; findActiveSlots needs it as the height to compare with.
        p->mClosestStack = c.heights[0] <= c.heights[1] ? p->mClosestStacks[0] : p->mClosestStacks[2];
        p->findActiveSlots();
        int active = 0;
        while (p->findNthActiveSlot(active) != 5) {
            ++active;
        }
        EXPECT_EQ(active, c.active) << c.heights[0] << " " << c.heights[1];
        // Active slots are numbered by position, not by height: with 3.5 over slot 0 and 3.0 over
        // slot 2 both are active, and slot 0 still comes first.
        EXPECT_EQ(p->findNthActiveSlot(0), c.heights[0] <= c.heights[1] || c.active == 2 ? 0 : 2);
        EXPECT_TRUE(p->anyMidAirShapes());
    }
}

} // namespace
