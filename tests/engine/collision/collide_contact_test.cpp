// Contact reduction: rejection, merging, filling and the spread rule of a full list.
#include "engine/collision/collide_main.h"
#include "tests/support/collision_shapes.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class ContactReductionTest : public ::testing::Test {
  protected:
    void SetUp() override { q.setResultList(list, 0, 12); }
    bool offer(const CVector& p, const CVector& n, float depth) {
        return q.createResult(p.x, p.y, p.z, n.x, n.y, n.z, depth, nullptr, 0.0f, 1.0f, nullptr);
    }
    bool holds(const CVector& p) const {
        for (int i = 0; i < q.resultCount; ++i) {
            // The limit is on the squared distance, so a match means within 0.0001. That is fine
            // enough to tell apart the contacts 0.008 from each other in the tests below.
            if ((list[i].point - p).lengthSq() < 1e-8f) {
                return true;
            }
        }
        return false;
    }
    CCollisionInfo q;
    SCollisionResult list[12];
    const CVector up{0, 1, 0};
};

} // namespace

TEST_F(ContactReductionTest, RejectsMalformedContacts) {
    struct Case {
        const char* name;
        CVector p;
        CVector n;
        bool accepted;
    } cases[] = {
        {"long normal", CVector(0, 0, 0), CVector(0, std::sqrt(1.002f), 0), false},
        {"NaN normal", CVector(0, 0, 0), CVector(NAN, 0, 0), false},
        {"far point", CVector(32767.5f, 0, 0), up, false},
        {"NaN point", CVector(0, NAN, 0), up, false},
        {"bound", CVector(32767, -32767, 0), up, true},
    };
    // Rejected offers must leave the list untouched, so only the last case adds an entry. The
    // coordinate limit is inclusive: 32767 passes, 32767.5 does not. NaN makes every ordered
    // comparison false, so a check written as "reject if too large" would let it through.
    for (const Case& c : cases) {
        EXPECT_EQ(offer(c.p, c.n, 0.1f), c.accepted) << c.name;
    }
    EXPECT_EQ(q.resultCount, 1);
}

TEST_F(ContactReductionTest, NearbyContactMergesAndKeepsTheLargerDepth) {
    ASSERT_TRUE(offer(CVector(0, 0, 0), up, 0.1f));
    // The point is 0.005 away and the normals' dot is 0.999996, above the 0.999992 limit, so this
    // is the same contact. A merge returns true although the count stays at 1.
    EXPECT_TRUE(offer(CVector(0.005f, 0, 0), CVector(0, 0.999996f, 0.0028284f), 0.3f));
    EXPECT_EQ(q.resultCount, 1);
    EXPECT_EQ(list[0].depth, 0.3f);
    EXPECT_TRUE(offer(CVector(0.005f, 0, 0), up, 0.2f));
    EXPECT_EQ(list[0].depth, 0.3f);
    // A normal dot below 0.999992 is a different contact.
    EXPECT_TRUE(offer(CVector(0.005f, 0, 0), CVector(0, 0.99999f, 0.0044721f), 0.2f));
    // This also shows that the merged entry still has a normal close to up. Against the second
    // offer's normal the dot would be about 0.9999986, and this contact would have merged too.
    EXPECT_EQ(q.resultCount, 2);
}

TEST_F(ContactReductionTest, FirstTwoContactsFillTheListWhateverTheirNormals) {
    SCollisionTri tri = makeTri(CVector(0, 0, 0), CVector(0, 0, 1), CVector(1, 0, 0), 0x9);
    // The result takes over the query's context when it is created, so the part has to be set
    // before the offer.
    q.context.part = 4;
    ASSERT_TRUE(q.createResult(1, 0, 0, 0, 1, 0, 0.2f, tri, 0.25f, 0.75f, "a"));
    ASSERT_TRUE(offer(CVector(5, 0, 0), CVector(1, 0, 0), 0.1f));
    EXPECT_EQ(q.resultCount, 2);
    EXPECT_EQ(list[0].context.part, 4);
    // sourceTri points at the caller's triangle and is usable only while that lives, whereas
    // triCopy holds its data inside the result. Without a triangle the pointer is null and the
    // copy's V1 is zero.
    EXPECT_EQ(list[0].sourceTri, &tri);
    EXPECT_EQ(list[0].triCopy.flags, 0x9u);
    EXPECT_EQ(list[0].firstTime, 0.25f);
    EXPECT_EQ(list[0].secondTime, 0.75f);
    EXPECT_EQ(list[1].sourceTri, nullptr);
    EXPECT_EQ(list[1].triCopy.V1, CVector(0, 0, 0));
}

TEST_F(ContactReductionTest, FullListOfUnlikeNormalsReplacesTheShallowerOfTheClosestPair) {
    // Twelve contacts with normals more than the limit apart: a fan around the y axis.
    for (int i = 0; i < 12; ++i) {
        // Steps of 30° spread twelve normals over the full circle. Neighbours have a dot of cos
        // 30° = 0.866, which still counts as unlike.
        float a = 0.5235988f * i;
        CVector n(std::cos(a), 0, std::sin(a));
        CVector p(10.0f * i, 0, 0);
        if (i == 7) {
            p = CVector(10.0f * 6 + 0.5f, 0, 0); // closest to contact 6
        }
        ASSERT_TRUE(offer(p, n, i == 7 ? 0.05f : 0.2f)) << i;
    }
    ASSERT_EQ(q.resultCount, 12);
    // The newcomer is the shallowest of all and still gets in, since its normal is unlike every
    // held one. Contacts 6 and 7 are 0.5 apart while other pairs are at least 10 apart, and 7 is
    // the shallower at 0.05 against 0.2, so 7 gives up its place.
    EXPECT_TRUE(offer(CVector(500, 0, 0), up, 0.01f));
    EXPECT_EQ(q.resultCount, 12);
    EXPECT_TRUE(holds(CVector(500, 0, 0)));
    EXPECT_FALSE(holds(CVector(60.5f, 0, 0)));
}

TEST(ContactReductionSingleTest, CapacityOneKeepsTheDeeperContact) {
    CCollisionInfo q; // the embedded one-entry list
    auto offer = [&](float x, const CVector& n, float d) {
        return q.createResult(x, 0, 0, n.x, n.y, n.z, d, nullptr, 0, 1, nullptr);
    };
    const CVector up(0, 1, 0), side(1, 0, 0);
    ASSERT_TRUE(offer(0, up, 0.2f));
    EXPECT_FALSE(offer(3, side, 0.1f)); // unlike and shallower
    EXPECT_EQ(q.embeddedResult.point.x, 0.0f);
    EXPECT_TRUE(offer(3, side, 0.3f));
    EXPECT_EQ(q.embeddedResult.point.x, 3.0f);
    EXPECT_FALSE(offer(6, CVector(0.98f, 0.19899749f, 0), 0.25f)); // like, held one deeper
    // A dot of 0.98 with the held normal counts as like, and an equal depth is enough to replace,
    // so a tie goes to the newcomer.
    EXPECT_TRUE(offer(6, CVector(0.98f, 0.19899749f, 0), 0.3f));   // like, held one not deeper
    EXPECT_EQ(q.embeddedResult.point.x, 6.0f);
    EXPECT_EQ(q.resultCount, 1);
}

TEST_F(ContactReductionTest, ContactsMeetingInOnePointKeepOnlyADeeperNewOne) {
    ASSERT_TRUE(offer(CVector(0, 0, 0), up, 0.3f));
    ASSERT_TRUE(offer(CVector(0.016f, 0, 0), up, 0.1f));
    // Within 0.01 of the average but not a duplicate of either (its normal differs): dropped
    // as not the deepest.
    const CVector tilted(0, 0.99999f, 0.0044721f);
    // True does not mean the contact is held: this one is dropped. The three points average to x =
    // 0.008, and the outer two are 0.008 from it, inside the 0.01 limit.
    EXPECT_TRUE(offer(CVector(0.008f, 0, 0), tilted, 0.05f));
    EXPECT_EQ(q.resultCount, 2);
    EXPECT_FALSE(holds(CVector(0.008f, 0, 0)));
    // A deepest new one replaces the second-deepest candidate (0.3 at the origin).
    EXPECT_TRUE(offer(CVector(0.008f, 0, 0), tilted, 0.5f));
    EXPECT_EQ(q.resultCount, 2);
    EXPECT_TRUE(holds(CVector(0.008f, 0, 0)));
    EXPECT_TRUE(holds(CVector(0.016f, 0, 0)));
    EXPECT_FALSE(holds(CVector(0, 0, 0)));
}

TEST_F(ContactReductionTest, SpreadKeepsTheCornersOfAFlatPatch) {
    // A grid of contacts on one face: the reduced set must keep the extremes of the patch.
    for (int i = 0; i <= 6; ++i) {
        for (int j = 0; j <= 6; ++j) {
            // Points 1 apart never merge and all depths are equal, so once the list is full only
            // position can decide which of the 49 stay.
            offer(CVector(float(i), 0, float(j)), up, 0.1f);
        }
    }
    EXPECT_LE(q.resultCount, 12);
    EXPECT_GE(q.resultCount, 4);
    CBoundingBox3D spread;
    for (int i = 0; i < q.resultCount; ++i) {
        spread.add(list[i].point);
        EXPECT_EQ(list[i].normal, up);
    }
    // The patch is 6 wide, so at most 1 unit of its extent may be lost along each axis.
    EXPECT_GE(spread.max.x - spread.min.x, 5.0f);
    EXPECT_GE(spread.max.z - spread.min.z, 5.0f);
}

TEST_F(ContactReductionTest, DeepContactSurvivesThinning) {
    for (int i = 0; i <= 5; ++i) {
        for (int j = 0; j <= 5; ++j) {
            offer(CVector(float(i), 0, float(j)), up, 0.05f);
        }
    }
    // The middle of the patch adds nothing to the spread, so only its depth can keep this contact.
    // It is 0.707 from the nearest grid points, too far to merge.
    EXPECT_TRUE(offer(CVector(2.5f, 0, 2.5f), up, 1.0f));
    EXPECT_TRUE(holds(CVector(2.5f, 0, 2.5f)));
}

TEST(ContactReductionLimitsTest, ListsBeyondTwelveEntriesAreRefused) {
    CCollisionInfo q;
    SCollisionResult big[16];
    q.setResultList(big, 0, 16);
    // The capacity alone causes the refusal, as the list is still empty and the contact is well
    // formed.
    EXPECT_FALSE(q.createResult(0, 0, 0, 0, 1, 0, 0.1f, nullptr, 0, 1, nullptr));
    SCollisionResult small[4];
    q.setResultList(small, 5, 4); // count above capacity
    EXPECT_FALSE(q.createResult(0, 0, 0, 0, 1, 0, 0.1f, nullptr, 0, 1, nullptr));
}
