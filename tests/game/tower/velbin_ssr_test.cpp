// The slot selection ring's colour and box, which differ in the early revision.
#include "game/tower/velbin_ssr.h"
#include "tests/support/at_revision.h"

#include <gtest/gtest.h>

namespace {

// Without ice every revision gives 0xFFFFFFFF, so only the ice row tells them apart. atRevision
// picks the value expected of the revision being tested.
TEST(VelbinSSRTest, TheSparklesTakeTheIceTintExceptInTheEarlyRevision) {
    struct SCase {
        bool ice;
        unsigned release, interim, early;
    };
    const SCase cases[] = {
        {false, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {true, 0xFF006699u, 0xFF006699u, 0xFFFFFFFFu},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(VelbinSSR::sparkleColour(c.ice), atRevision(c.release, c.interim, c.early)) << "ice " << c.ice;
    }
}

TEST(VelbinSSRTest, TheBoxIsCentredOnTheRingAndReachesItsRadiusAlongEachAxis) {
    VelbinSSR ring;
    ring.setPos(CVector(3.0f, -2.0f, 5.0f));
    const float r = ring.drawValues().mRadius;
    // With a zero radius both corners would fall on the centre, and the checks below would pass
    // without showing that the box reaches out at all.
    ASSERT_GT(r, 0.0f);
    const CBoundingBox3D box = ring.getBoundingBox();
    EXPECT_EQ(box.min, CVector(3.0f - r, -2.0f - r, 5.0f - r));
    EXPECT_EQ(box.max, CVector(3.0f + r, -2.0f + r, 5.0f + r));
}

} // namespace
