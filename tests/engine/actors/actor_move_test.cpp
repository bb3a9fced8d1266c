// Actor movement and the default hooks: validated moves, teleports that call only what changed,
// attachment to actors and tags, riders that follow their support, bounds, collision kernels,
// floor probes, contact responses, visibility and the damage hook.
#include "engine/actors/actor.h"
#include "engine/actors/actor_base.h"
#include "engine/collision/collide_main.h"
#include "engine/game/collision_notify.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_joint.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/geom.h"
#include "engine/render/frame_number.h"
#include "engine/scene/display_list.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "tests/engine/actors/entity_test_classes.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the moves it receives and answers tags from a fixed table.
class CMoveProbe : public CActor {
  public:
    // Which of the two pointers a setPos call carried, not their values: a null pointer means that
    // part of the pose was left alone.
    struct SMove {
        bool pos;
        bool matrix;
    };
    // Records first and then forwards, so the actor really moves and the tests can check both the
    // call and the resulting pose.
    void setPos(const CVector* p, const CMatrix* m) override {
        moves.push_back({p != nullptr, m != nullptr});
        CActor::setPos(p, m);
    }
    // The one known tag, "hand", sits at (1, 2, 0) in the body's frame without any turn. Any other
    // name returns false and leaves out untouched, which drives the missing-tag path.
    bool getTagToBodyMatrix(const char* tag, CXForm* out) override {
        if (std::strcmp(tag, "hand") != 0) {
            return false;
        }
        out->setupLocalToParent(CVector(1.0f, 2.0f, 0.0f), kZeroEulerAngles);
        return true;
    }
    // Forwarding keeps the base behaviour, so the recorded kind can be checked beside its effect:
    // 1 when the rider is carried along, 0 when it is released.
    void restingOnActorNotify(SRestingOnActorNotify& n) override {
        kinds.push_back(n.kind);
        CActor::restingOnActorNotify(n);
    }
    // This and the velocity below replace the base answers with plain fields. A test that wants
    // the base version calls it qualified with CActorBase::.
    float getMass() override { return mass; }
    CVector getInertialVelocity() override { return velocity; }
    std::vector<SMove> moves;
    std::vector<int> kinds;
    float mass = 0.0f;
    CVector velocity{0.0f, 0.0f, 0.0f};
};

// Each axis is compared on its own with a strict limit. A NaN component makes its comparison
// false, so it never counts as near.
bool near(const CVector& a, const CVector& b, float tol = 1e-4f) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

// Owns the probes made through make, so they outlive the test body and are destroyed with the
// fixture. Tests may leave them attached or resting on each other, as actors unlink themselves on
// deletion.
class ActorMoveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerTestClasses();
        gGameBase = gGame;
        if (!gScratchMemory) {
            initScratchMemory(); // the kernels take their local query from it
        }
    }
    // Returns a probe the fixture owns. The pointer stays good when later calls grow the vector,
    // because only the unique_ptrs move and not the actors.
    CMoveProbe* make(const char* name, const CVector& at) {
        probes.emplace_back(new CMoveProbe);
        CMoveProbe* p = probes.back().get();
        std::strcpy(p->name, name);
        p->setPos(&at, nullptr);
        // Forgets the placing move, so that the record holds only the moves the test causes.
        p->moves.clear();
        return p;
    }
    std::vector<std::unique_ptr<CMoveProbe>> probes;
};

// The limit itself is allowed on either side, 32767 and -32767; the death test below shows -32768
// refused.
TEST_F(ActorMoveTest, PositionsAtTheWorldLimitAreAccepted) {
    CMoveProbe* a = make("edge", CVector(0.0f, 0.0f, 0.0f));
    for (const CVector& p : {CVector(0.0f, 32767.0f, 0.0f), CVector(-32767.0f, 0.0f, 32767.0f)}) {
        a->setPos(&p, nullptr);
        EXPECT_EQ(a->pos, p);
        EXPECT_TRUE(a->isDirty(CActorBase::posPropertyIndex));
    }
}

using ActorMoveDeathTest = ActorMoveTest;

// CMoveProbe gives no rigid body, so there is nothing to recover and the move ends the process.
// The cases are a height far outside, a NaN, and a depth one unit past the limit. An actor with a
// body is handled differently, as ABodyMovedOutOfTheWorldDropsBelowTheLevel shows.
TEST_F(ActorMoveDeathTest, InvalidPositionIsFatalWithoutABody) {
    const CVector cases[] = {CVector(0.0f, 40000.0f, 0.0f), CVector(NAN, 0.0f, 0.0f), CVector(0.0f, 0.0f, -32768.0f)};
    for (const CVector& p : cases) {
        EXPECT_EXIT(
            {
                CMoveProbe* a = new CMoveProbe; // actors live in engine memory
                std::strcpy(a->name, "lost");
                a->setPos(&p, nullptr);
            },
            ::testing::ExitedWithCode(1), "Actor lost tried to move to invalid position");
    }
}

TEST_F(ActorMoveTest, ZeroHeightBoxIsWidenedAroundItsCentre) {
    CMoveProbe* a = make("flat", CVector(0.0f, 0.0f, 0.0f));
    // Flat at height 3, the box is opened by 0.005 each way, to 2.995 and 3.005, while its sides
    // keep the given extent.
    a->setBoundingBox(CBoundingBox3D(CVector(-1.0f, 3.0f, -2.0f), CVector(1.0f, 3.0f, 2.0f)));
    EXPECT_FLOAT_EQ(a->boundingBox.min.y, 2.995f);
    EXPECT_FLOAT_EQ(a->boundingBox.max.y, 3.005f);
    EXPECT_FLOAT_EQ(a->boundingBox.max.x, 1.0f);
    // Half the diagonal of the widened box, whose sides are 2, 0.01 and 4: about 2.236. The radius
    // therefore has to be computed after the widening.
    EXPECT_NEAR(a->boundingSphereRadius, 0.5f * std::sqrt(4.0f + 0.0001f + 16.0f), 1e-5f);
}

// The cases run in order on one actor, and each starts from the pose the one before left. The
// third passes the turned matrix again, yet expects a position change only, because the second
// already put that matrix in place.
TEST_F(ActorMoveTest, WarpCallsSetPosWithOnlyWhatChanged) {
    CMoveProbe* a = make("warper", CVector(1.0f, 2.0f, 3.0f));
    CMatrix turned;
    turned.genMatrix(CEulerAngles(0.0f, 1.0f, 0.0f));
    struct Case {
        CVector pos;
        const CMatrix* matrix;
        int calls;
        bool pos_;
        bool matrix_;
    } cases[] = {
        {CVector(1.0f, 2.0f, 3.0f), &a->bodyMatrix, 0, false, false},
        {CVector(1.0f, 2.0f, 3.0f), &turned, 1, false, true},
        {CVector(5.0f, 2.0f, 3.0f), &turned, 1, true, false},
        {CVector(6.0f, 2.0f, 3.0f), nullptr, 1, true, true}, // nullptr: back to identity
    };
    CMatrix identity;
    identity.identity();
    for (const Case& c : cases) {
        a->moves.clear();
        // Taken as a copy because the first case points at the actor's own matrix, which the warp
        // may write.
        const CMatrix m = c.matrix ? *c.matrix : identity;
        a->warpTo(c.pos, m);
        // Asserted because the checks below read entry 0, which exists only if the call was made.
        ASSERT_EQ(int(a->moves.size()), c.calls);
        if (c.calls) {
            EXPECT_EQ(a->moves[0].pos, c.pos_);
            EXPECT_EQ(a->moves[0].matrix, c.matrix_);
        }
        EXPECT_EQ(a->pos, c.pos);
        EXPECT_TRUE(a->bodyMatrix == m);
    }
}

TEST_F(ActorMoveTest, EulerWarpKeepsTheGivenAngles) {
    CMoveProbe* a = make("angles", CVector(0.0f, 0.0f, 0.0f));
    // A heading past pi builds the same matrix as its wrapped twin; the given value stands.
    const CEulerAngles given(0.0f, 4.0f, 0.0f);
    // Set-up would wrap this heading of 4 to about -2.283; a warp by angles stores it as given,
    // hence the exact comparison below.
    a->warpToEulerAngles(CVector(1.0f, 0.0f, 0.0f), given);
    EXPECT_EQ(a->orient.heading, 4.0f);
    CXForm xf;
    xf.setupLocalToParent(CVector(7.0f, 8.0f, 9.0f), CEulerAngles(0.0f, 0.5f, 0.0f));
    // A transform carries no angles, so they are worked back out of it and compared with a
    // tolerance.
    a->warpToObjectToWorld(xf);
    EXPECT_TRUE(near(a->pos, CVector(7.0f, 8.0f, 9.0f)));
    EXPECT_NEAR(a->orient.heading, 0.5f, 1e-5f);
}

// The circle closes over two links, so comparing only the direct parent would miss it: C's parent
// is B, and A is found one step further up. The message names the attaching actor first and the
// attached one second, which is why the names are set beforehand.
TEST_F(ActorMoveDeathTest, CircularAttachmentIsFatal) {
    EXPECT_EXIT(
        {
            CMoveProbe* a = new CMoveProbe;
            CMoveProbe* b = new CMoveProbe;
            CMoveProbe* c = new CMoveProbe;
            std::strcpy(a->name, "A");
            std::strcpy(b->name, "B");
            std::strcpy(c->name, "C");
            a->attachActor(b); // B under A
            b->attachActor(c); // C under B
            c->attachActor(a); // A under C: a circle through B
        },
        ::testing::ExitedWithCode(1), "CActorBase::attachActor - circular involving 'C' and 'A'");
}

TEST_F(ActorMoveTest, ChildrenFollowTheirParent) {
    CMoveProbe* parent = make("parent", CVector(0.0f, 0.0f, 0.0f));
    CMoveProbe* child = make("child", CVector(2.0f, 0.0f, 0.0f));
    parent->attachActor(child);
    EXPECT_EQ(child->attachParent, parent);
    // A quarter turn about y and a step: the child keeps its place in the parent's frame.
    parent->warpToEulerAngles(CVector(10.0f, 0.0f, 0.0f), CEulerAngles(0.0f, 1.5707964f, 0.0f));
    // The expected place is worked out from the parent's new pose alone: the child's old offset
    // (2, 0, 0) taken through the parent's frame.
    CXForm parentToWorld;
    parentToWorld.setupLocalToParent(parent->pos, parent->orient);
    EXPECT_TRUE(near(child->pos, CVector(2.0f, 0.0f, 0.0f) * parentToWorld)) << child->pos.x << " " << child->pos.z;
    EXPECT_NEAR(child->orient.heading, 1.5707964f, 1e-4f);
    // Where the child would be if it took the parent's step but not its turn, 2 + 10 along x.
    EXPECT_FALSE(near(child->pos, CVector(12.0f, 0.0f, 0.0f)));
    child->detachMe();
    parent->warpTo(CVector(20.0f, 0.0f, 0.0f), parent->bodyMatrix);
    EXPECT_FALSE(near(child->pos, CVector(22.0f, 0.0f, 0.0f)));
}

// The last argument decides whether the child stays where it is (true) or jumps to the tag
// (false). The tag lies at the parent's position plus (1, 2, 0), so at (11, 2, 0). The child that
// stays keeps an offset of (-8, 2, 5) from it; once the parent moves by 10 the tag is at (21, 2,
// 0) and that child at (13, 4, 5).
TEST_F(ActorMoveTest, TagAttachmentJumpsOrStays) {
    CMoveProbe* parent = make("holder", CVector(10.0f, 0.0f, 0.0f));
    CMoveProbe* stays = make("stays", CVector(3.0f, 4.0f, 5.0f));
    CMoveProbe* jumps = make("jumps", CVector(3.0f, 4.0f, 5.0f));
    parent->attachActorToTag(stays, "hand", true);
    EXPECT_EQ(stays->pos, CVector(3.0f, 4.0f, 5.0f));
    parent->attachActorToTag(jumps, "hand", false);
    EXPECT_TRUE(near(jumps->pos, CVector(11.0f, 2.0f, 0.0f)));
    EXPECT_STREQ(jumps->attachTagName, "hand");
    // Both follow the parent; the one that stayed keeps its offset from the tag.
    parent->warpTo(CVector(20.0f, 0.0f, 0.0f), parent->bodyMatrix);
    EXPECT_TRUE(near(jumps->pos, CVector(21.0f, 2.0f, 0.0f)));
    EXPECT_TRUE(near(stays->pos, CVector(13.0f, 4.0f, 5.0f)));
}

TEST_F(ActorMoveTest, MissingTagAttachesWithoutOffsetAndSaysSo) {
    CMoveProbe* parent = make("holder", CVector(10.0f, 0.0f, 0.0f));
    CMoveProbe* child = make("ring", CVector(1.0f, 1.0f, 1.0f));
    CReportCapture log;
    // The attachment itself goes ahead although the tag is unknown; only the offset is lost. The
    // child then lands on the parent's origin, (30, 0, 0), and not at its earlier distance from
    // the parent, which would give (21, 1, 1).
    parent->attachActorToTag(child, "finger", false);
    EXPECT_NE(log.text().find("FAILED: Tried to attach actor 'ring' to tag 'finger' in actor 'holder'"),
              std::string::npos);
    EXPECT_EQ(child->attachParent, parent);
    parent->warpTo(CVector(30.0f, 0.0f, 0.0f), parent->bodyMatrix);
    EXPECT_TRUE(near(child->pos, CVector(30.0f, 0.0f, 0.0f))); // the parent's own frame
    EXPECT_NE(log.text().find("WARNING: Failed to attach ring to tag finger in parent holder"), std::string::npos);
}

TEST_F(ActorMoveTest, RidersKeepTheirPoseOnAMovingSupport) {
    CMoveProbe* support = make("raft", CVector(0.0f, 0.0f, 0.0f));
    CMoveProbe* rider = make("duck", CVector(1.0f, 1.0f, 0.0f));
    rider->restOnActor(support, 3);
    // Half a turn about y takes the rider's offset (1, 1, 0) to (-1, 1, 0), and the support's new
    // place at x 5 brings the rider to (4, 1, 0).
    support->warpToEulerAngles(CVector(5.0f, 0.0f, 0.0f), CEulerAngles(0.0f, 3.14159265f, 0.0f));
    // One entry means that the support's move, which changes both place and turn, tells the rider
    // once.
    ASSERT_EQ(rider->kinds, std::vector<int>({1}));
    EXPECT_TRUE(near(rider->pos, CVector(4.0f, 1.0f, 0.0f), 1e-3f));
    // Pi and -pi are the same heading and rounding may give either, so the size alone is compared.
    EXPECT_NEAR(std::fabs(rider->orient.heading), 3.14159265f, 1e-3f);
}

TEST_F(ActorMoveTest, SupportThatRefusesRidersReleasesThemOnItsNextMove) {
    CMoveProbe* support = make("slick", CVector(0.0f, 0.0f, 0.0f));
    CMoveProbe* rider = make("slider", CVector(1.0f, 1.0f, 0.0f));
    // The flag does not stop restOnActor, which still links the rider; it is acted on when the
    // support moves. The rider then gets kind 0, is unlinked on both sides and stays at its old
    // position.
    support->restOnActorValid = false;
    rider->restOnActor(support, 0);
    EXPECT_EQ(rider->restingOnActor, support);
    support->warpTo(CVector(3.0f, 0.0f, 0.0f), support->bodyMatrix);
    EXPECT_EQ(rider->kinds, std::vector<int>({0}));
    EXPECT_EQ(rider->restingOnActor, nullptr);
    EXPECT_EQ(support->firstRestingOnMe, nullptr);
    EXPECT_EQ(rider->pos, CVector(1.0f, 1.0f, 0.0f));
}

TEST_F(ActorMoveTest, AttachedActorsAskTheirParentForVelocity) {
    CMoveProbe* parent = make("cart", CVector(0.0f, 0.0f, 0.0f));
    CMoveProbe* child = make("box", CVector(1.0f, 0.0f, 0.0f));
    parent->velocity = CVector(2.0f, 0.0f, 0.0f);
    parent->attachActor(child);
    // The qualified call skips the probe's override and runs the base version. The child's own
    // velocity field is zero, so the 2 can only have come from the parent.
    EXPECT_EQ(child->CActorBase::getInertialVelocity(), CVector(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(parent->CActorBase::getMass(), 0.0f); // no body
}

// ---- Hooks --------------------------------------------------------------------------------

TEST_F(ActorMoveTest, BaseCollideWithMeAnswersOnlyBoxQueries) {
    CMoveProbe* a = make("crate", CVector(10.0f, 0.0f, 0.0f));
    // The neighbours 0 and 8 show that only 7 is answered, though the ray passes through the box
    // each time.
    for (int purpose : {0, 7, 8}) {
        CCollisionInfo query;
        query.setupRay(CVector(0.0f, 4.0f, 0.0f), CVector(20.0f, 4.0f, 0.0f));
        query.purpose = purpose;
        const bool hit = a->collideWithMe(query);
        EXPECT_EQ(hit, purpose == 7) << purpose;
        if (hit) {
            // The box spans x 6 to 14: entered at 6 of 20.
            EXPECT_NEAR(query.nearestT, 0.3f, 1e-4f);
            ASSERT_GE(query.resultCount, 1);
            EXPECT_TRUE(near(query.resultList[0].point, CVector(6.0f, 4.0f, 0.0f)));
        } else {
            // A refused query is left as setupRay prepared it, so the caller sees no hit.
            EXPECT_EQ(query.nearestT, kCollisionNoHitTime);
        }
    }
    // A ray beside the box misses even for the box purpose.
    CCollisionInfo beside;
    beside.setupRay(CVector(0.0f, 20.0f, 0.0f), CVector(20.0f, 20.0f, 0.0f));
    beside.purpose = 7;
    EXPECT_FALSE(a->collideWithMe(beside));
}

TEST_F(ActorMoveTest, FloorHeightOverEmptySpace) {
    CMoveProbe* a = make("faller", CVector(3.0f, 17.5f, -2.0f));
    // With no floor beneath, the answer is still an ordinary height, -80.5 here: the actor's 17.5
    // plus 2, less 100. Callers cannot tell it from a real floor by the value alone.
    EXPECT_FLOAT_EQ(a->getFloorHeight(), 17.5f + 2.0f - 100.0f);
}

// The impulse is the approach speed, raised by the restitution, times the mass of 2. In the last
// case 0.04 times 1.5 gives 0.06, above the threshold, and times 2 gives 0.12 along the other's
// motion. Without restitution the same approach stays at 0.04 and is ignored. With a zero normal
// the limit is far lower, yet 0.00005 is still under it.
TEST_F(ActorMoveTest, CollisionResponseThresholds) {
    CMoveProbe* a = make("bumped", CVector(0.0f, 0.0f, 0.0f));
    a->mass = 2.0f;
    struct Case {
        CVector normal;
        CVector otherVelocity;
        float restitution;
        bool responds;
        CVector impulse;
    } cases[] = {
        // Zero normal: the relative speed decides, the push is against the relative velocity.
        {CVector(0.0f, 0.0f, 0.0f), CVector(0.00005f, 0.0f, 0.0f), 0.0f, false, {}},
        {CVector(0.0f, 0.0f, 0.0f), CVector(1.0f, 0.0f, 0.0f), 0.0f, true, CVector(2.0f, 0.0f, 0.0f)},
        // Approach 0.04 along the normal: below 0.05 without restitution, 0.06 with 0.5.
        {CVector(0.0f, 1.0f, 0.0f), CVector(0.0f, -0.04f, 0.0f), 0.0f, false, {}},
        {CVector(0.0f, 1.0f, 0.0f), CVector(0.0f, -0.04f, 0.0f), 0.5f, true, CVector(0.0f, -0.12f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCollisionNotify report;
        report.reset();
        report.result.normal = c.normal;
        report.otherVelocity = c.otherVelocity;
        // The restitution travels in the report's extra0 field.
        report.extra0 = c.restitution;
        // Zero is what a contact report carries when the other actor has no body, so only this
        // actor's mass counts in the expected impulses.
        report.invEffectiveMass = 0.0f;
        // Filled with nines so that an impulse never written cannot match an expected one.
        CVector impulse(9.0f, 9.0f, 9.0f);
        EXPECT_EQ(a->computeCollisionResponse(report, &impulse), c.responds);
        if (c.responds) {
            EXPECT_TRUE(near(impulse, c.impulse, 1e-5f)) << impulse.x << " " << impulse.y;
        }
    }
    // Without mass there is no response, however hard the hit: the approach here is 100.
    a->mass = 0.0f;
    SCollisionNotify hard;
    hard.reset();
    hard.result.normal = CVector(0.0f, 1.0f, 0.0f);
    hard.otherVelocity = CVector(0.0f, -100.0f, 0.0f);
    CVector impulse;
    EXPECT_FALSE(a->computeCollisionResponse(hard, &impulse));
}

// The span is inclusive. Seen in frame N, the actor counts as visible one frame back at N + 1; at
// N + 2 one frame back no longer reaches it, but two do.
TEST_F(ActorMoveTest, WasVisibleLooksBackTheGivenFrames) {
    CMoveProbe* a = make("seen", CVector(0.0f, 0.0f, 0.0f));
    // The frame number is global, so it is put back at the end for the tests that follow.
    const int saved = gFrameNumber;
    a->lastVisibleFrame = gFrameNumber;
    ++gFrameNumber;
    EXPECT_TRUE(a->wasVisible(1));
    ++gFrameNumber;
    EXPECT_FALSE(a->wasVisible(1));
    EXPECT_TRUE(a->wasVisible(2));
    gFrameNumber = saved;
}

// Damage filters record the actor and damage they were handed.
uint32_t theFilterWords[2];
// The exported function is a plain one without an object behind it, so what it saw has to go
// through globals.
int theFilterCalls = 0;
// The argument block holds the two arguments as 32-bit words. They are copied out because the
// block belongs to the call.
void recordFilter(void* block) {
    std::memcpy(theFilterWords, block, sizeof(theFilterWords));
    ++theFilterCalls;
}

TEST_F(ActorMoveTest, GetHurtCallsTheFilterOnlyWhenEnabled) {
    // The machine has to run before a function can be exported to it, and the export has to exist
    // before the event's setup can tie the text to it.
    KelvoVirtualMachine::init();
    KelvoVirtualMachine::exportNativeFunction(nullptr, "void hurtFilter(@CActor a, @SDamageInfo d)", recordFilter);
    CMoveProbe* a = make("victim", CVector(0.0f, 0.0f, 0.0f));
    a->damageFilterEvent.setData("void hurtFilter(@CActor,@SDamageInfo)");
    String error;
    ASSERT_TRUE(a->damageFilterEvent.setup(error)) << error;
    // Allocated with new, as the actors are, because its address has to pass through a 32-bit
    // script word.
    std::unique_ptr<SDamageInfo> damage(new SDamageInfo);
    damage->reset();
    // The counter is global and would keep its count if the test were repeated in the same
    // process.
    theFilterCalls = 0;
    EXPECT_TRUE(a->getHurt(*damage));
    EXPECT_EQ(theFilterCalls, 1);
    EXPECT_EQ(theFilterWords[0], addressToWord(a));
    EXPECT_EQ(theFilterWords[1], addressToWord(damage.get()));
    a->createStatus = kCreateStatusDisabled;
    // A disabled actor still answers true; only the filter is skipped, which the unchanged count
    // of 1 shows.
    EXPECT_TRUE(a->getHurt(*damage));
    EXPECT_EQ(theFilterCalls, 1);
    KelvoVirtualMachine::kill();
}

TEST_F(ActorMoveTest, DamageWithAResponseBecomesACollision) {
    CMoveProbe* a = make("pushed", CVector(0.0f, 0.0f, 0.0f));
    std::unique_ptr<SDamageInfo> damage(new SDamageInfo);
    damage->reset();
    // The flag inside the damage's collision report alone decides here: everything else stays as
    // reset left it.
    damage->collision.flag1 = false;
    EXPECT_FALSE(a->convertDamageToCollision(*damage));
    damage->collision.flag1 = true;
    EXPECT_TRUE(a->convertDamageToCollision(*damage));
}

// Remembers what its basic display-list callback was handed.
class CDrawProbe : public CActor {
  public:
    // Stores the two pointers and does not forward to the base. When the node holds a copy, data
    // points into that node's memory.
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override {
        seenInfo = info;
        seenData = data;
    }
    SDisplayListCallbackInfo* seenInfo = nullptr;
    void* seenData = nullptr;
};

// A positive size copies the payload into the node, right behind its two words. With zero or a
// negative size the node keeps the caller's pointer instead, so the payload must then stay alive
// until the node has been drawn.
TEST_F(ActorMoveTest, BasicCallbackNodesCarryTheActorAndItsData) {
    std::unique_ptr<CDisplayList> list(new CDisplayList);
    std::unique_ptr<CDrawProbe> a(new CDrawProbe);
    const CVector at(10.0f, 0.0f, 5.0f);
    a->setPos(&at, nullptr);
    // Three 4-byte ints, which makes the 12 bytes of the first case.
    std::unique_ptr<int[]> payload(new int[3]{7, 8, 9});
    const struct {
        int size;
        bool copies;
    } cases[] = {{12, true}, {0, false}, {-4, false}};
    for (const auto& c : cases) {
        CDisplayListNode* node = a->addBasicCallbackToDisplayList(*list, kNodeOpaque, c.size, payload.get(), false);
        ASSERT_NE(node, nullptr) << c.size;
        // Adding the node must leave the list's nesting depth balanced for whatever is added next.
        EXPECT_EQ(list->instanceDepth, 0);
        EXPECT_EQ(node->position, at); // placed by the actor's own transform
        EXPECT_EQ(node->callback, actorBaseBasicDisplayListCallback);
        // The node's user data starts with the actor's address and the data's address, 32 bits
        // each, so a copied payload begins at byte 8.
        uint32_t words[2];
        std::memcpy(words, node->userData, sizeof(words));
        EXPECT_EQ(words[0], addressToWord(a.get()));
        const uint8_t* behind = static_cast<const uint8_t*>(node->userData) + 8;
        if (c.copies) {
            EXPECT_EQ(words[1], addressToWord(behind));
            EXPECT_EQ(std::memcmp(behind, payload.get(), 12), 0);
        } else {
            EXPECT_EQ(words[1], addressToWord(payload.get()));
        }
        SDisplayListCallbackInfo info{};
        info.node = node;
        // Called by hand in place of drawing: the shared callback has to find the actor in the
        // first word and pass the second on to its virtual method.
        node->callback(&info);
        EXPECT_EQ(a->seenInfo, &info);
        EXPECT_EQ(a->seenData, c.copies ? static_cast<const void*>(behind) : payload.get());
    }
}

// An actor with a rigid body of its own.
class CBodyProbe : public CActor {
  public:
    dxBody* getODEBody(CVector*) override { return body; }
    // Not owned: the world the body was created in destroys it.
    dxBody* body = nullptr;
};

// With a body the actor is not fatal to the program: the error is reported and the actor is put
// far below the level, keeping its x and z. The new height is checked only as a range, from -3000
// up to but not including -2000.
TEST_F(ActorMoveTest, ABodyMovedOutOfTheWorldDropsBelowTheLevel) {
    dxWorld* world = WorldCreate();
    std::unique_ptr<CBodyProbe> a(new CBodyProbe);
    std::strcpy(a->name, "rock");
    a->body = BodyCreate(world);
    const CVector start(5.0f, 10.0f, -5.0f);
    a->setPos(&start, nullptr);
    CReportCapture log;
    const CVector wild(5.0f, 40000.0f, -5.0f);
    a->setPos(&wild, nullptr);
    EXPECT_NE(log.text().find("*** PLEASE REPORT THE FOLLOWING ERROR ***"), std::string::npos);
    EXPECT_NE(log.text().find("Actor rock tried to move to invalid position 5,40000,-5"), std::string::npos);
    EXPECT_EQ(a->pos.x, 5.0f);
    EXPECT_EQ(a->pos.z, -5.0f);
    EXPECT_GE(a->pos.y, -3000.0f);
    EXPECT_LT(a->pos.y, -2000.0f);
    // Already below -1000: it stays where it was.
    const CVector deep(1.0f, -1500.0f, 1.0f);
    // A valid position, well inside the world limit, so this move is taken as it is.
    a->setPos(&deep, nullptr);
    const CVector bad(NAN, 0.0f, 0.0f);
    a->setPos(&bad, nullptr);
    EXPECT_EQ(a->pos, deep);
    // The actor goes first, as it still points at a body that WorldDestroy frees.
    a.reset();
    WorldDestroy(world);
}

// One physics group becomes one queued report per contact, told from the side of the actor passed
// in: its geom goes into the result and the other actor into other. The stored normal suits the
// second geom's actor and is reversed for the first. An actor that owns neither geom adds nothing.
TEST_F(ActorMoveTest, ContactGroupsBecomeQueuedReportsForTheirActor) {
    CMoveProbe* mine = make("mine", CVector(0.0f, 0.0f, 0.0f));
    CMoveProbe* other = make("other", CVector(0.0f, 1.0f, 0.0f));
    dxGeom* g1 = CreateSphere(nullptr, 0.5f);
    dxGeom* g2 = CreateSphere(nullptr, 0.5f);
    GeomSetActor(g1, mine);
    GeomSetActor(g2, other);
    GeomSetNotifyContext(g1, mine);
    GeomSetNotifyContext(g2, other);
    // A group of two contacts, carved as the physics carves it: the header, then the joints.
    const size_t bytes = sizeof(dxJointContactGroup) + 2 * sizeof(dxJointContact);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
    // the next 16: 100 bytes would become 112.
    void* memory = std::aligned_alloc(16, (bytes + 15) & ~size_t(15));
    // No constructor runs on this memory, so clearing it supplies the fields not filled below,
    // such as the remaining position and normal components.
    std::memset(memory, 0, bytes);
    dxJointContactGroup* group = static_cast<dxJointContactGroup*>(memory);
    group->geom1 = g1;
    group->geom2 = g2;
    group->count = 2;
    for (int i = 0; i < 2; ++i) {
        ContactGeom& c = group->contacts()[i].contact.geom;
        // The index goes into x so that the two reports can be told apart and their order checked.
        c.pos[0] = float(i);
        c.pos[1] = 0.5f;
        c.normal[1] = 1.0f;
    }
    // The queue is global, so it is emptied to make the count below this call's alone.
    collisionNotifyQueueCount = 0;
    CActorBase::standardActorODEContactNotify(mine, group);
    ASSERT_EQ(collisionNotifyQueueCount, 2);
    for (int i = 0; i < 2; ++i) {
        const SCollisionNotify& r = collisionNotifyQueueList[i];
        EXPECT_EQ(r.result.context.actor, mine);
        EXPECT_EQ(r.result.context.geom, g1);
        EXPECT_EQ(r.other.actor, other);
        EXPECT_EQ(r.result.point, CVector(float(i), 0.5f, 0.0f));
        EXPECT_EQ(r.result.normal, CVector(0.0f, -1.0f, 0.0f)); // mine is the first geom: turned round
        EXPECT_EQ(r.invEffectiveMass, 0.0f);                    // the other has no body
        EXPECT_FALSE(r.flag1);
    }
    // Seen from the second geom's actor the normal stands; a stranger hears nothing.
    collisionNotifyQueueCount = 0;
    CActorBase::standardActorODEContactNotify(other, group);
    ASSERT_EQ(collisionNotifyQueueCount, 2);
    EXPECT_EQ(collisionNotifyQueueList[0].result.normal, CVector(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(collisionNotifyQueueList[0].result.context.actor, other);
    // Emptied again so that the zero below belongs to the stranger's call. It also leaves no
    // report queued that names actors the fixture is about to destroy.
    collisionNotifyQueueCount = 0;
    CMoveProbe* stranger = make("stranger", CVector(0.0f, 0.0f, 0.0f));
    CActorBase::standardActorODEContactNotify(stranger, group);
    EXPECT_EQ(collisionNotifyQueueCount, 0);
    std::free(memory);
    GeomDestroy(g1);
    GeomDestroy(g2);
}

} // namespace
