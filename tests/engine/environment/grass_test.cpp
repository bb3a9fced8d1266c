// Grass fields: blades scattered at set-up, hanging until the patch is first seen, then dropped
// onto the ground (or removed over a hole or steep ground) once and never again; an empty
// patch disables itself; all blades go to the display list as one node and one mesh call.
#include "engine/collision/collide_main.h"
#include "engine/environment/grass.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/level/portal_set.h"
#include "engine/render/frame_number.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "tests/engine/environment/envactor_fixture.h"
#include "tests/support/back_end_reset.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// patch() builds a field, seenFrame() stands in for the renderer's visibility stamp, and
// groundNormalY() measures the level itself, so a test can tell a wrong ramp from wrong grass.
class GrassTest : public EnvActorTest {
  protected:
    explicit GrassTest(bool pictures = false) : EnvActorTest(pictures) {}
    // The lambda fills in the count and the size before set-up scatters the blades. The size's x
    // and z give the spread, centred on the actor, and its y is how far down a blade can find
    // ground. A failed set-up returns null, so callers assert on it and print mError.
    CGrass* patch(const CVector& at, int count, const CVector& size = CVector(8, 8, 8)) {
        return make<CGrass>("CGrass", at, [&](CGrass& g) {
            g.pieceCount = count;
            g.size = size;
        });
    }
    // A blade drops only in a process() step that finds a current visibility stamp, so the stamp
    // has to be written first.
    static void seenFrame(CGrass* g) {
        g->lastVisibleFrame = gFrameNumber;
        g->process(1.0f / 30.0f);
    }
    // The ground's normal under a world point, as a ray straight down finds it.
    static float groundNormalY(const CVector& p) {
        CCollisionInfo q;
        q.setupRay(p + CVector(0, 8, 0), p - CVector(0, 20, 0)); // from below the ceiling
        q.purpose = 8;
        // A miss returns -1, which no real slope gives, so it fails the range checks of the ramp
        // test.
        return gPortalSet->collisionDetection(q) ? q.getResult()->normal.y : -1.0f;
    }
};

TEST_F(GrassTest, BladesAreScatteredAtSetUpAndHangAtTheActorsHeightUntilSeen) {
    // The seed has to be read before the patch is made, because set-up draws from the same global
    // generator.
    const unsigned seed = gRandomNumber;
    CGrass* g = patch(CVector(20, 3, 20), 5);
    ASSERT_NE(g, nullptr) << mError;
    ASSERT_EQ(g->blades.mCount, 5);
    unsigned s = seed;
    // This repeats the engine's generator: a 31-bit linear congruential step, then a division by
    // 2^31 to bring it between 0 and 1.
    auto draw = [&s]() {
        s = (s * 1103515245u + 12345u) & 0x7FFFFFFFu;
        return float(s) / 2147483648.0f;
    };
    for (int i = 0; i < 5; ++i) {
        // Each blade takes three draws in the order x, z, heading. Declarators are evaluated left
        // to right, which fixes that order; as arguments of one call they could be evaluated in
        // any order.
        const float u1 = draw(), u2 = draw(), u3 = draw();
        // Positions are relative to the patch: with a size of 8, a draw of 0.25 gives -4 + 2 = -2.
        // The height stays 0 until the drop.
        EXPECT_EQ(g->blades[i].pos, CVector(-4.0f + 8.0f * u1, 0.0f, -4.0f + 8.0f * u2)) << i;
        CMatrix m;
        m.genMatrix(CEulerAngles(0.0f, 2.0f * kPi * u3, 0.0f));
        EXPECT_EQ(g->blades[i].orient, m) << i;
    }
    // Half the size on each side in x and z without a margin; in y the box runs from 0 to the size
    // of 8, with 0.1 added at both ends.
    EXPECT_EQ(g->boundingBox.min, CVector(-4.0f, -0.1f, -4.0f));
    EXPECT_EQ(g->boundingBox.max, CVector(4.0f, 8.1f, 4.0f));
    EXPECT_TRUE(g->actorFlags & kActorFlag_ProcessCandidate);
    EXPECT_TRUE(g->actorFlags & kActorFlag_Draws);

    // Unseen frames leave them where they are.
    g->lastVisibleFrame = gFrameNumber - 5;
    // The stamp is five frames old, so these steps must not count as seen.
    for (int i = 0; i < 3; ++i) {
        g->process(1.0f / 30.0f);
    }
    EXPECT_FALSE(g->placed);
    EXPECT_EQ(g->blades[0].pos.y, 0.0f);

    // Seen once, they drop onto the floor 3 ft below and then never move again.
    seenFrame(g);
    EXPECT_TRUE(g->placed);
    ASSERT_EQ(g->blades.mCount, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(g->blades[i].pos.y, -3.0f, 1e-4f);
    }
    // The blade is lifted by hand so that a second drop would show: it would put the height back
    // to -3.
    g->blades[0].pos.y = 1.0f;
    seenFrame(g);
    EXPECT_EQ(g->blades[0].pos.y, 1.0f) << "placed once only";
    EXPECT_TRUE(g->isEnabled());
}

TEST_F(GrassTest, GroundOfNormalPointNineKeepsABladeAndPointEightNineRemovesIt) {
    // The two spots differ only in z, which selects the ramp.
    const CVector edge(70.0f, 2.0f, kEdgeRampZ), steep(70.0f, 2.0f, kSteepRampZ);
    const float edgeY = groundNormalY(edge), steepY = groundNormalY(steep);
    // The limit of 0.9 is inclusive, so the first ramp must not fall below it even by rounding;
    // the ramps are measured before any grass is judged.
    ASSERT_GE(edgeY, 0.9f);
    ASSERT_LT(edgeY, 0.9001f) << "the first ramp lies at the limit";
    ASSERT_NEAR(steepY, 0.89f, 1e-4f);

    for (const CVector& where : {edge, steep}) {
        CGrass* g = patch(where, 6, CVector(4, 9, 4)); // the rays start below the ceiling
        ASSERT_NE(g, nullptr) << mError;
        seenFrame(g);
        EXPECT_EQ(g->blades.mCount, where.z == edge.z ? 6 : 0) << where.z;
        for (int i = 0; i < g->blades.mCount; ++i) {
            // Blade positions are local to the patch, so they are turned and moved into the world
            // before being compared with the ramp.
            const CVector world = g->pos + g->bodyMatrix.xformB2I(g->blades[i].pos);
            // The ramp starts at height 1 at kRampX0. Its slope follows from the normal as
            // sqrt(1/y^2 - 1): for y = 0.9 that is about 0.484, so a blade 2 along the ramp stands
            // near 1.97.
            EXPECT_NEAR(world.y, 1.0f + (world.x - kRampX0) * std::sqrt(1.0f / (edgeY * edgeY) - 1.0f), 1e-2f)
                << "on the ramp";
        }
        EXPECT_EQ(g->isEnabled(), where.z == edge.z) << "a patch without blades disables itself";
    }
}

TEST_F(GrassTest, HolesAndGroundOutOfReachLoseTheirBladesAndAnEmptyPatchGoes) {
    // A count of -1 in the last field means the survivors are worked out from the scattered
    // positions instead of being given.
    const struct {
        const char* what;
        CVector at;
        int count;
        float reach;
        int left;
    } cases[] = {
        {"half over the level's edge", CVector(100.0f, 1.0f, 50.0f), 40, 10.0f, -1},
        {"beyond the level", CVector(200.0f, 2.0f, 50.0f), 10, 10.0f, 0},
        {"the floor out of reach", CVector(50.0f, 5.0f, 50.0f), 10, 4.0f, 0},
        {"no blades at all", CVector(50.0f, 2.0f, 50.0f), 0, 10.0f, 0},
    };
    for (const auto& c : cases) {
        CGrass* g = patch(c.at, c.count, CVector(8, c.reach, 8));
        ASSERT_NE(g, nullptr) << mError;
        // The positions are noted before the drop, because removing blades changes the array.
        std::vector<float> xs;
        for (int i = 0; i < g->blades.mCount; ++i) {
            xs.push_back(c.at.x + g->blades[i].pos.x);
        }
        seenFrame(g);
        if (c.left >= 0) {
            EXPECT_EQ(g->blades.mCount, c.left) << c.what;
        } else {
            // The floor ends at x = 100 and this patch spans 96 to 104, so the blades that started
            // below 100 are the ones that must remain.
            int inside = 0;
            for (float x : xs) {
                inside += x < 100.0f;
            }
            EXPECT_EQ(g->blades.mCount, inside) << c.what;
            // Some blades must stay and some must go, or the comparison above would not show the
            // edge at work.
            EXPECT_GT(inside, 0);
            EXPECT_LT(inside, c.count);
        }
        EXPECT_EQ(g->isEnabled(), g->blades.mCount > 0) << c.what;
    }
}

TEST_F(GrassTest, AllBladesAreOneNodeOfMeshesMaterialsAndTransforms) {
    CGrass* g = patch(CVector(50, 0.5f, 50), 7);
    ASSERT_NE(g, nullptr) << mError;
    CGameView view;
    view.setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    view.mPos = view.mVisPos = CVector(50.0f, 6.0f, 10.0f); // in the room, looking down +z
    view.mOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    CDisplayList list;
    view.createDisplayList(list);
    const CVector seen(50.0f, 1.0f, 40.0f);
    g->setPos(&seen, nullptr); // ahead of the camera
    // A new frame number keeps the stamp check below from passing on an older stamp.
    ++gFrameNumber;
    const int before = list.numNodes; // the view's own
    g->addToDisplayList(list);
    ASSERT_EQ(list.numNodes, before + 1);
    // Adding the node must leave the list's instance stack balanced.
    EXPECT_EQ(list.instanceDepth, 0);
    EXPECT_EQ(g->lastVisibleFrame, gFrameNumber);
    const CDisplayListNode& node = list.nodes[before];
    EXPECT_EQ(node.callback, &CGrass::displayListCallback);
    // This mirrors the node's user data: the header, then one array each of material pointers,
    // transforms and mesh pointers, packed back to back with one entry per blade. A change to that
    // layout has to be made here too.
    struct SHeader {
        CGrass* actor;
        int count;
    };
    const auto* header = static_cast<const SHeader*>(node.userData);
    ASSERT_EQ(header->actor, g);
    ASSERT_EQ(header->count, 7);
    auto* const* materials = reinterpret_cast<CMaterial* const*>(header + 1);
    const auto* transforms = reinterpret_cast<const CXForm*>(materials + 7);
    auto* const* meshes = reinterpret_cast<CMesh* const*>(transforms + 7);
    const CModel* model = g->modelInstance.getModelPtr();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(meshes[i], model->parts[0].mesh);
        EXPECT_EQ(materials[i], model->materialPal[model->parts[0].materialIndex]);
        CXForm x;
        // The transforms lead from blade to patch only; the patch's own place is carried by the
        // node.
        x.setupLocalToParent(g->blades[i].pos, g->blades[i].orient);
        EXPECT_EQ(transforms[i], x) << i;
    }

    // Outside what the view can see (beyond the level's box): no node, no stamp.
    const CVector behind(300.0f, 1.0f, 40.0f);
    g->setPos(&behind, nullptr);
    // The frame advances again, so the stamp left by the visible pass is now out of date and the
    // last check can tell the two apart.
    ++gFrameNumber;
    g->addToDisplayList(list);
    EXPECT_EQ(list.numNodes, before + 1);
    EXPECT_EQ(list.instanceDepth, 0);
    EXPECT_NE(g->lastVisibleFrame, gFrameNumber);

    // A model the disc lacks fails the set-up.
    EXPECT_EQ(make<CGrass>("CGrass", CVector(50, 1, 50),
                           [](CGrass& q) { q.modelInstance.setModelName("foliage\\none.smf"); }),
              nullptr);
}

// Passing true asks the base fixture for pictures, which the callback needs in order to draw.
class GrassPictureTest : public GrassTest {
  protected:
    GrassPictureTest() : GrassTest(true) {}
};

TEST_F(GrassPictureTest, TheNodeDrawsEveryBladeInOneCall) {
    setPictureCamera();
    // What one blade costs, then nine.
    int polys[2];
    int k = 0;
    for (int count : {1, 9}) {
        CGrass* g = patch(CVector(50, 0.5f, 50), count);
        ASSERT_NE(g, nullptr) << mError;
        const CVector seen(0.0f, -1.0f, 30.0f);
        g->setPos(&seen, nullptr);
        CDisplayList list;
        g->addToDisplayList(list);
        // No view has filled this list, so the patch's node is the first and only one.
        ASSERT_EQ(list.numNodes, 1);
        // The counters are cleared for each patch, so each count covers one callback alone.
        CMini3D::stats.reset();
        CMini3D::beginScene();
        SDisplayListCallbackInfo info{};
        info.reset();
        info.mode = ERenderMode(0);
        info.node = &list.nodes[0];
        info.displayList = &list;
        // The blade transforms are relative to the patch, so its origin must be set before the
        // callback and taken off again afterwards.
        CMini3D::setOriginAndInstance(list.nodes[0].position, list.nodes[0].orientation); // as the view does
        list.nodes[0].callback(&info);
        CMini3D::instanceRestore();
        CMini3D::endScene();
        polys[k++] = CMini3D::stats.polyCount;
    }
    EXPECT_GT(polys[0], 0);
    // A callback that drew only the first blade would give the same count for both patches.
    EXPECT_EQ(polys[1], 9 * polys[0]) << "every blade drawn";
}

} // namespace
