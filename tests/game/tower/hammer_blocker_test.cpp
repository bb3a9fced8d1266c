// The hammer blocker: the capsule test (side, end caps, a sphere, the axis itself, inside mode, a
// turned blocker) and what it does to the tower's hammers: put back on the surface and bounced
// along the normal, or broken; nothing while disabled.
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "game/tower/tower_classes.h"
#include "game/tower/velbin_hammer_blocker.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a blocker without a level or tower, owned by the caller. The position is away from the
// origin, so a test fails if world and local coordinates are mixed up. The body matrix has to be
// set along with orient, because nothing here runs that would derive it.
std::unique_ptr<VelbinHammerBlocker> hbCapsule(float axisRadius, float radius, bool inside,
                                               const CEulerAngles& orient = CEulerAngles(0.0f, 0.0f, 0.0f)) {
    std::unique_ptr<VelbinHammerBlocker> b(static_cast<VelbinHammerBlocker*>(VelbinHammerBlocker::CreateFunc()));
    b->pos = CVector(10.0f, 20.0f, 30.0f);
    b->orient = orient;
    b->bodyMatrix = GenMatrix(orient);
    b->mMedialAxisRadius = axisRadius;
    b->mRadius = radius;
    b->mHitInside = inside;
    return b;
}

void hbExpectNear(const CVector& got, const CVector& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// Each expected result follows from the nearest point on the axis segment, which runs from -axis
// to +axis in y. Outside, a hammer hits when its distance from that point is at most the capsule
// radius plus its own; inside, when it is beyond the difference of the two.
TEST(HammerBlockerCapsule, SpheresAgainstTheCapsule) {
    const struct {
        const char* what;
        float axis, radius;
        bool inside;
        // For {0, 2.3, 0} the nearest axis point is {0, 1, 0}, 1.3 away and under 1.5, so the
        // hammer is placed at 1 + 1.5 = 2.5. For {1.2, 2, 0} the distance from the same point is
        // the root of 1.44 + 1, about 1.56, which misses.
        CVector at; // from the blocker's position
        bool hit;
        // Both are filled in on a miss too: placed is then the position passed in, and normal
        // still points away from the axis. When the inside limit would be negative, as 0.25 - 0.5,
        // it counts as 0 and the hammer lands on the axis.
        CVector placed, normal;
    } cases[] = {
        // Outside mode, capsule radius 1, hammer radius 0.5: the limit is 1.5.
        {"beside the axis", 1.0f, 1.0f, false, {1.2f, 0.5f, 0}, true, {1.5f, 0.5f, 0}, {1, 0, 0}},
        {"exactly at the limit", 1.0f, 1.0f, false, {0, -0.2f, -1.5f}, true, {0, -0.2f, -1.5f}, {0, 0, -1}},
        {"just beyond", 1.0f, 1.0f, false, {1.51f, 0, 0}, false, {1.51f, 0, 0}, {1, 0, 0}},
        {"over the end: measured from the end point", 1.0f, 1.0f, false, {0, 2.3f, 0}, true, {0, 2.5f, 0}, {0, 1, 0}},
        // Within 1.5 of the axis line but not of the end point: a cylinder would have caught it.
        {"off the end cap's rim",
         1.0f,
         1.0f,
         false,
         {1.2f, 2.0f, 0},
         false,
         {1.2f, 2.0f, 0},
         {0.768221f, 0.640184f, 0}},
        {"axis radius 0 is a sphere", 0.0f, 1.0f, false, {0, 0.6f, 0.8f}, true, {0, 0.9f, 1.2f}, {0, 0.6f, 0.8f}},
        {"on the axis: zero normal", 1.0f, 1.0f, false, {0, 0.3f, 0}, true, {0, 0.3f, 0}, {0, 0, 0}},
        // Inside mode, capsule radius 2: the limit is 1.5.
        {"inside: past the wall is pulled back", 1.0f, 2.0f, true, {1.8f, 0, 0}, true, {1.5f, 0, 0}, {1, 0, 0}},
        {"inside: well within is left alone", 1.0f, 2.0f, true, {1.0f, 0, 0}, false, {1.0f, 0, 0}, {1, 0, 0}},
        {"inside: no room left holds it on the axis", 1.0f, 0.25f, true, {0.1f, 0, 0}, true, {0, 0, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = hbCapsule(c.axis, c.radius, c.inside);
        CVector placed, normal;
        EXPECT_EQ(b->checkForCollision(b->pos + c.at, 0.5f, placed, normal), c.hit);
        hbExpectNear(placed, b->pos + c.placed);
        hbExpectNear(normal, c.normal);
    }
}

TEST(HammerBlockerCapsule, ATurnedBlockerMeasuresInItsOwnAxes) {
    // A quarter turn about z lays the axis along x: a hammer above the middle meets the side.
    auto b = hbCapsule(3.0f, 1.0f, false, CEulerAngles(0.0f, 0.0f, 1.5707963f));
    // Checks the setup before relying on it; the sign is ignored because a capsule is the same
    // from both ends.
    ASSERT_NEAR(std::fabs(b->bodyMatrix.getBodyYAxisInInertialSpace().x), 1.0f, 1e-5f);
    CVector placed, normal;
    // With the axis along x, the nearest point is {2, 0, 0}, 1.2 below the hammer, so it is lifted
    // to 1.5. Unturned, the axis would be 2 away and the hammer would miss.
    ASSERT_TRUE(b->checkForCollision(b->pos + CVector(2.0f, 1.2f, 0.0f), 0.5f, placed, normal));
    hbExpectNear(placed, b->pos + CVector(2.0f, 1.5f, 0.0f));
    hbExpectNear(normal, CVector(0.0f, 1.0f, 0.0f));
}

// Puts one blocker into a played level, where its process call acts on the hammers in the tower's
// list. Tests add hammers by hand and process the blocker alone, so nothing else moves them.
class HammerBlockerTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        // The class must be registered before play loads a level that names it.
        VelbinHammerBlocker::initClass(&gActorClassRegistry);
    }
    VelbinHammerBlocker* blockerLevel(const CLevelFileWriter::Pairs& rows) {
        STowerLevelDesc desc =
            level({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, {}, {{2, {{"mTDS", "1"}}}});
        CLevelFileWriter::Pairs all = {{"pos", "0, 50, -40"}};
        all.insert(all.end(), rows.begin(), rows.end());
        desc.actors = {{"Capsule", "VelbinHammerBlocker", all}};
        if (!play(desc)) {
            return nullptr;
        }
        // The cast checks the class by its name hash, so a missing or wrong actor shows up as null
        // at the check below.
        auto* b = static_cast<VelbinHammerBlocker*>(
            CEntity::cast(mGame->findActorByName("Capsule"), VelbinHammerBlocker::registryEntry.nameHash));
        EXPECT_NE(b, nullptr);
        if (b) {
            EXPECT_EQ(b->mTower, mTower);
        }
        // Set after the level starts, so the hammer size used in the expected positions is fixed
        // at 0.5.
        mTower->mThrownHammerRadius = 0.5f;
        return b;
    }
    VelbinTower::ThrowingHammer& hammerAt(const CVector& at, const CVector& vel) {
        VelbinTower::ThrowingHammer& h = mTower->mThrownHammers.add();
        // Resets the slot to the defaults, among them the death timer of -1 that an untouched
        // hammer is expected to keep.
        h = VelbinTower::ThrowingHammer();
        h.mPos = at;
        h.mVel = vel;
        // Starts out steerable so that a bounce, which takes steering away, can be seen.
        h.mSteerable = true;
        return h;
    }
};

TEST_F(HammerBlockerTest, HammersThatMeetTheCapsuleBounceOrBreak) {
    const struct {
        const char* what;
        CLevelFileWriter::Pairs rows;
        bool destroyed;
        bool moved;
        // A bounce leaves 8.5 of the speed of 10, directed away from the wall: outwards along the
        // normal outside, back towards the axis inside.
        CVector velocity;
        bool farCaught; // a hammer far out: left alone outside, fetched back inside
    } cases[] = {
        {"breaks by default", {}, true, true, {-10, 0, 0}, false},
        {"bounces along the normal", {{"mBounceHammers", "1"}}, false, true, {8.5f, 0, 0}, false},
        {"bounces back inwards",
         {{"mBounceHammers", "1"}, {"mHitInside", "1"}, {"mRadius", "1.5"}},
         false,
         true,
         {-8.5f, 0, 0},
         true},
        {"disabled lets it through", {{"mBounceHammers", "1"}, {"mEnabled", "0"}}, false, false, {-10, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VelbinHammerBlocker* b = blockerLevel(c.rows);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getVelbinActorType(), 0);
        // One hammer at the wall and one far out.
        const CVector start = b->pos + CVector(b->mHitInside ? 1.2f : 1.4f, 0.0f, 0.0f);
        hammerAt(start, CVector(-10.0f, 0.0f, 0.0f));
        // At 40 ft this is far beyond the outside limit of 1.5, but in inside mode anything past
        // 1.5 - 0.5 = 1.0 counts as through the wall and is pulled back there.
        hammerAt(b->pos + CVector(40.0f, 0.0f, 0.0f), CVector(-10.0f, 0.0f, 0.0f));
        b->process(1.0f / 30.0f);
        const VelbinTower::ThrowingHammer& h = mTower->mThrownHammers[0];
        EXPECT_EQ(h.mDestroyed, c.destroyed);
        hbExpectNear(h.mVel, c.velocity);
        // A hammer that breaks is moved to the surface as well, so its end position is the same as
        // for a bounce: 1.4 becomes 1.5 outside, 1.2 becomes 1.0 inside.
        hbExpectNear(h.mPos, c.moved ? b->pos + CVector(b->mHitInside ? 1.0f : 1.5f, 0.0f, 0.0f) : start);
        const bool bounced = !c.destroyed && c.moved;
        // A bounced hammer can no longer be steered and gets a death timer of 3; broken and
        // untouched ones keep their starting values.
        EXPECT_EQ(h.mSteerable, !bounced);
        EXPECT_EQ(h.mDeathTimer, bounced ? 3.0f : -1.0f);
        const VelbinTower::ThrowingHammer& far = mTower->mThrownHammers[1];
        EXPECT_FALSE(far.mDestroyed);
        EXPECT_EQ(far.mSteerable, !c.farCaught);
        hbExpectNear(far.mPos, b->pos + CVector(c.farCaught ? 1.0f : 40.0f, 0.0f, 0.0f));
        // Empties the list so that the next case finds its own hammers at indices 0 and 1.
        mTower->mThrownHammers.n(0);
    }
}

TEST_F(HammerBlockerTest, AHammerOnTheAxisStopsDead) {
    VelbinHammerBlocker* b = blockerLevel({{"mBounceHammers", "1"}});
    ASSERT_NE(b, nullptr);
    // On the axis there is no direction to push in, so the normal is zero. The velocity sent along
    // it becomes zero and the position stays, yet the hit still counts as a bounce and ends
    // steering.
    VelbinTower::ThrowingHammer& h = hammerAt(b->pos + CVector(0.0f, 0.4f, 0.0f), CVector(0.0f, 0.0f, 20.0f));
    b->process(1.0f / 30.0f);
    hbExpectNear(h.mVel, CVector(0.0f, 0.0f, 0.0f));
    hbExpectNear(h.mPos, b->pos + CVector(0.0f, 0.4f, 0.0f));
    EXPECT_FALSE(h.mSteerable);
    mTower->mThrownHammers.n(0);
}

// The blocker is invisible: its one node only sets the drawing colour from the constant colour.
TEST_F(HammerBlockerTest, ItsOneNodeSetsTheDrawingColourFromTheConstantColour) {
    VelbinHammerBlocker* b = blockerLevel({});
    ASSERT_NE(b, nullptr);
    auto list = displayListSeeing(CVector(-1000.0f, -1000.0f, -1000.0f), CVector(1000.0f, 1000.0f, 1000.0f));
    // Copied by value, because the later check needs the box as it was before addToDisplayList
    // ran.
    const CBoundingBox3D ownBox = b->getBoundingBox();
    b->addToDisplayList(*list);
    ASSERT_EQ(list->numNodes, 1);
    EXPECT_EQ(b->getBoundingBox().max, ownBox.max) << "its own box comes back";

    const uint32_t savedColour = CMini3D::constantColorARGB;
    const int savedOpacity = gOpacity;
    // The packed word alone, as a caller may leave it: the drawing colour is not that yet.
    CMini3D::constantColorARGB = 0x80402010u;
    // Opacity and red start at values that differ from those in the packed word, so the checks
    // pass only if the callback writes them.
    gOpacity = 255;
    CMini3D::constantColorR = 0.0f;
    SDisplayListCallbackInfo info{};
    info.node = &list->nodes[0];
    info.displayList = list.get();
    list->nodes[0].callback(&info);
    // The top byte of 0x80402010 is the opacity, 0x80, and the next is red: 0x40 / 255, about
    // 0.25.
    EXPECT_EQ(gOpacity, 0x80);
    EXPECT_NEAR(CMini3D::constantColorR, float(0x40) / 255.0f, 1e-6f);
    EXPECT_EQ(CMini3D::constantColorARGB, 0x80402010u);
    // The colour and opacity are globals that outlive this test, so the saved values are put back.
    CMini3D::setARGB(savedColour);
    gOpacity = savedOpacity;
}

} // namespace
