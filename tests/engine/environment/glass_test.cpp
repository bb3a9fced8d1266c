// Breakable glass: the pane's set-up and geom, what breaks it, the crack web and its draw
// order, the shared piece pool (recycled oldest first, never wiped by a later set-up), pieces
// that burst or bounce on the floor, queries, natives, drawing and a picture of the pane.
#include "engine/collision/collide_main.h"
#include "engine/environment/glass.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/frame_number.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/engine/environment/envactor_fixture.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/sound_cue_fixture.h"
#include "tools/content/effect_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// Exercises a breakable pane from set-up to its last falling piece, mostly by predicting what it
// must do from a copy of the random seed. A break draws a web of vertices around the impact, cuts
// it to the pane's borders and fills slots of a pool that all panes share. The helpers therefore
// check both directions, from a pane's lists to the slots and from the slots back to the lists. A
// test that predicts draws has to copy gRandomNumber before the break. Impacts reach shatter in
// world coordinates but spider in the pane's own, whose origin is the middle of the bottom edge.
class GlassTest : public EnvActorTest {
  protected:
    CSoundCueSetup mCues{{"glass/crack", "glass/break"}}; // before any pane caches them
    void SetUp() override {
        EnvActorTest::SetUp();
        // The shard effect a burst starts.
        mDisc->add(effectFilePath("glass_shards"), writeEffectFile(SEffectFileDesc{}));
        // The base set-up has already mounted the disc, so the effect file added since needs a
        // second mount.
        mDisc->mount();
    }
    // The size is set before prepare runs, so prepare may still change it. The result is null when
    // set-up fails, with the reason in mError.
    CGlass* pane(const CVector& at, const CVector& size, const std::function<void(CGlass&)>& prepare = {}) {
        return make<CGlass>("CGlass", at, [&](CGlass& g) {
            g.glassSize = size;
            if (prepare) {
                prepare(g);
            }
        });
    }
    // Every piece of the pane's two lists; fails the test when a list holds a piece of another
    // owner or holds one twice.
    static std::vector<SPiece*> pieces(const CGlass& g) {
        // Active pieces come first, then waiting ones, each in list order. Two results can thus be
        // compared to show that neither membership nor order has changed.
        std::vector<SPiece*> out;
        std::set<SPiece*> seen;
        for (SPiece* list : {g.getActiveList(), g.getWaitingList()}) {
            for (SPiece* p = list; p; p = p->next) {
                EXPECT_EQ(p->owner, &g);
                EXPECT_TRUE(seen.insert(p).second) << "a piece listed twice";
                out.push_back(p);
            }
        }
        return out;
    }
    // Every owned slot of the pool is in its owner's lists.
    static void expectPoolConsistent() {
        // A slot without an owner is free and is skipped. Calling pieces() for each owned slot
        // also checks the other direction, that everything listed belongs to that pane.
        for (SPiece& slot : CGlass::pieceList) {
            if (!slot.owner) {
                continue;
            }
            const std::vector<SPiece*> listed = pieces(*slot.owner);
            EXPECT_NE(std::find(listed.begin(), listed.end(), &slot), listed.end()) << "an owned slot off its lists";
        }
    }
    CFlarionRun mEffects;
    // The pane's address is compared without reading the pane, so a test can also ask after
    // deleting it.
    static int ownedBy(const CGlass* g) {
        int n = 0;
        for (const SPiece& slot : CGlass::pieceList) {
            n += slot.owner == g;
        }
        return n;
    }
    // Frames of the game's frame time until the pane disables itself; the frames run.
    static int runUntilGone(CGlass* g, int maxFrames) {
        // A pane that outlasts the limit simply returns maxFrames, so callers check isEnabled()
        // afterwards. The limits are written as 30 times seconds, because each step is a thirtieth
        // of a second.
        int frames = 0;
        while (g->isEnabled() && frames < maxFrames) {
            g->process(1.0f / 30.0f);
            ++frames;
        }
        return frames;
    }
};

// The generator as the pane draws from it, from a copy of the seed.
struct SDraws {
    unsigned seed;
    // The mask keeps the low 31 bits, so wrap-around in the unsigned product does no harm, and the
    // division brings the result into the range 0 to 1. A seed of 0 becomes 12345 and yields about
    // 0.0000057. It has to match the engine's generator bit for bit, as tests compare seeds for
    // equality.
    float next() {
        seed = (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
        return float(seed) / 2147483648.0f;
    }
};

// The web's vertex of ring 0, spoke 0 for an impact, drawn from a copy of the seed.
CVector firstWebVertex(unsigned seed, const CGlass& g, const CVector& impact) {
    // The impact is in pane coordinates, and the seed has to be the one from just before the
    // break. For a 4 x 4 x 0.1 pane D is about 5.66, so the vertex lies 0.354 ft from the impact,
    // give or take 0.044, at an angle within 7.5 degrees of +x.
    SDraws draws{seed};
    const CVector& s = g.glassSize;
    const float D = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    // The first draw turns the vertex and the second moves it outwards or inwards; swapping them
    // would predict another point.
    const float u1 = draws.next(), u2 = draws.next();
    const float angle = -kPi / 24.0f + (kPi / 12.0f) * u1;
    const float radius = D / 16.0f + (-D / 128.0f + (D / 64.0f) * u2);
    return CVector(impact.x + radius * std::cos(angle), impact.y + radius * std::sin(angle), 0.0f);
}

TEST_F(GlassTest, SetUpMakesAThinPaneSolidThroughOneBoxGeom) {
    CGlass* g = pane(CVector(50.0f, 3.0f, 50.0f), CVector(4.0f, 6.0f, 5.0f),
                     [](CGlass& p) { p.glassTexture.setName("headlite.raw"); });
    ASSERT_NE(g, nullptr) << mError;
    EXPECT_EQ(g->glassSize.z, 0.1f) << "the thickness is forced";
    EXPECT_STREQ(g->glassTexture.name, "REDSPARK.tga") << "HEADLITE.RAW loads the spark texture";
    EXPECT_NE(g->glassTexture.slot, 0);
    EXPECT_NE(g->reflectionMap.slot, 0);
    // The box is in pane coordinates: centred in x and z, but rising from y 0, because the actor's
    // position is the bottom middle of the pane.
    EXPECT_EQ(g->boundingBox.min, CVector(-2.0f, 0.0f, -0.05f));
    EXPECT_EQ(g->boundingBox.max, CVector(2.0f, 6.0f, 0.05f));
    // A whole pane draws and collides but asks for no processing; the break test below sees the
    // last two change places.
    EXPECT_EQ(g->actorFlags & (kActorFlag_Draws | kActorFlag_Collidable | kActorFlag_ProcessCandidate),
              kActorFlag_Draws | kActorFlag_Collidable);

    ASSERT_NE(g->geom, nullptr);
    float sides[3];
    GeomBoxGetLengths(g->geom, sides);
    // The geom is 0.01 ft longer than the pane along each axis.
    EXPECT_NEAR(sides[0], 4.01f, 1e-5f);
    EXPECT_NEAR(sides[1], 6.01f, 1e-5f);
    EXPECT_NEAR(sides[2], 0.11f, 1e-5f);
    EXPECT_EQ(g->geom->mCategoryBits, 4u);
    EXPECT_EQ(GeomGetCollideBits(g->geom), 0x10DFul);
    EXPECT_EQ(GeomGetGroundType(g->geom), 12);
    EXPECT_EQ(GeomGetMaterial(g->geom), eGeomMaterialGlass);
    EXPECT_EQ(GeomGetActor(g->geom), g);
    EXPECT_TRUE(GeomIsEnabled(g->geom));
    const float* p = GeomGetPosition(g->geom);
    // The geom is placed by its centre, half the height above the pane's origin: 3 + 6 / 2 = 6.
    // After the move below it is 1 + 3 = 4.
    EXPECT_EQ(CVector(p[0], p[1], p[2]), CVector(50.0f, 6.0f, 50.0f)) << "the middle of the pane";
    const CVector moved(10.0f, 1.0f, 10.0f);
    g->setPos(&moved, nullptr);
    p = GeomGetPosition(g->geom);
    EXPECT_EQ(CVector(p[0], p[1], p[2]), CVector(10.0f, 4.0f, 10.0f)) << "the geom follows";
    g->onEnabled(false);
    EXPECT_FALSE(GeomIsEnabled(g->geom));
    g->onEnabled(true);
    EXPECT_TRUE(GeomIsEnabled(g->geom));

    // A texture the disc lacks fails the set-up with the cache's message.
    CGlass* bad = pane(CVector(10.0f, 1.0f, 10.0f), CVector(2.0f, 2.0f, 0.1f),
                       [](CGlass& q) { q.reflectionMap.setName("nowhere.tga"); });
    EXPECT_EQ(bad, nullptr);
    EXPECT_NE(mError.find("nowhere"), std::string::npos) << mError;
}

// Breaking hands the pane over from collision to processing: the geom is switched off, the
// collidable flag goes and the process flag comes. The second half takes the seed, the pool
// position and the piece lists as a snapshot, so any work done by a repeated shatter would show.
TEST_F(GlassTest, ABreakRaisesNothingTwiceAndLeavesThePaneNonSolid) {
    CGlass* g =
        pane(CVector(50.0f, 3.0f, 50.0f), CVector(4.0f, 4.0f, 0.1f), [](CGlass& q) { q.breakWavName = "glass/crack"; });
    ASSERT_NE(g, nullptr) << mError;
    EXPECT_FALSE(g->isBroken());
    const CVector at(50.0f, 5.0f, 50.0f);
    g->shatter(&at);
    EXPECT_TRUE(g->isBroken());
    EXPECT_FLOAT_EQ(g->floorHeight, 0.0f) << "the room's floor below";
    EXPECT_FALSE(GeomIsEnabled(g->geom));
    EXPECT_EQ(GeomGetCollideBits(g->geom), 0ul);
    EXPECT_EQ(g->actorFlags & (kActorFlag_Collidable | kActorFlag_ProcessCandidate), kActorFlag_ProcessCandidate);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(g->breakSound), 1);
    EXPECT_FLOAT_EQ(g->releaseTimer, 1.5f);
    EXPECT_FALSE(pieces(*g).empty());

    // Broken: a second shatter draws nothing, makes nothing and plays nothing.
    const unsigned seed = gRandomNumber;
    const int next = CGlass::nextPiece;
    const std::vector<SPiece*> before = pieces(*g);
    g->shatter(&at);
    EXPECT_EQ(gRandomNumber, seed);
    EXPECT_EQ(CGlass::nextPiece, next);
    EXPECT_EQ(pieces(*g), before);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(g->breakSound), 1);
}

TEST_F(GlassTest, TheWebFollowsItsDrawOrderVertexThenPiece) {
    CGlass* g = pane(CVector(50.0f, 3.0f, 50.0f), CVector(2.0f, 2.0f, 0.1f));
    ASSERT_NE(g, nullptr) << mError;
    gRandomNumber = 987654321u;
    SDraws draws{gRandomNumber};
    // The pane spans x -1 to 1 and y 0 to 2, so this point is 0.2 ft from the left border and 0.3
    // ft above the bottom. Web cells are therefore cut, or lost altogether, at two borders.
    CVector impact(-0.8f, 0.3f, 0.0f); // near a corner: the outer rings lie outside
    const int first = CGlass::nextPiece;
    // Calling spider directly leaves out the rest of a break, so the draws counted below are the
    // web's and its pieces' alone.
    g->spider(&impact);

    const float D = std::sqrt(2.0f * 2.0f + 2.0f * 2.0f + 0.1f * 0.1f);
    for (int r = 0; r < CGlass::kRings; ++r) {
        for (int s = 0; s < CGlass::kSpokes; ++s) {
            const float u1 = draws.next();
            const float u2 = draws.next();
            // Spokes stand 15 degrees apart, each ring is turned 1 degree further than the one
            // inside it, and the draw adds up to 7.5 degrees either way.
            const float angle =
                float(r) * (kPi / 180.0f) + float(s) * (kPi / 12.0f) + (-kPi / 24.0f + (kPi / 12.0f) * u1);
            // Ring r lies at (r + 1) sixteenths of the pane's diagonal, moved by at most 1/128 of
            // it. Here D is about 2.83, so ring 0 sits near 0.177 ft and ring 1 near 0.354 ft.
            const float radius = D * float(r + 1) / 16.0f + (-D / 128.0f + (D / 64.0f) * u2);
            const CVector expected(impact.x + radius * std::cos(angle), impact.y + radius * std::sin(angle), 0.0f);
            // This is an exact comparison, so the formulas above have to keep the order of their
            // operations; an equivalent form could round differently.
            ASSERT_EQ(CGlass::spiderVertex[r][s], expected) << "ring " << r << " spoke " << s;
        }
    }
    // Then three draws per piece kept, in the order the pieces take their pool slots.
    std::vector<float> rest;
    // The copy is stepped until it catches up with the generator, which reveals how many draws the
    // pieces took. The cap ends the loop if the two never meet.
    while (draws.seed != gRandomNumber && rest.size() < 3000) {
        rest.push_back(draws.next());
    }
    ASSERT_EQ(rest.size() % 3, 0u);
    const int made = int(rest.size() / 3);
    ASSERT_GT(made, 10);
    EXPECT_EQ(CGlass::nextPiece, (first + made) % CGlass::kPoolSize);
    // Slots are reused once the pool is full, so the earliest pieces may be overwritten. If 5 more
    // were made than the pool holds, pieces 0 to 4 are gone and the check starts at k = 5.
    for (int k = std::max(0, made - CGlass::kPoolSize); k < made; ++k) {
        const SPiece& p = CGlass::pieceList[(first + k) % CGlass::kPoolSize];
        ASSERT_EQ(p.owner, g);
        EXPECT_GE(p.numVerts, 3);
        EXPECT_LE(p.numVerts, 6);
        // The three draws are spin, speed and fall, in that order: spin is scaled by 2 to 4, speed
        // runs from 4 to 8, and the downward acceleration from 31 to 33.
        const float u3 = rest[size_t(3 * k)], u4 = rest[size_t(3 * k + 1)], u5 = rest[size_t(3 * k + 2)];
        // The spin follows the direction from the piece to the impact, so it differs with where
        // the piece sat.
        const CEulerAngles spin = delta2Orient(impact - p.pos);
        EXPECT_NEAR(p.angVel.pitch, spin.pitch * (2.0f + 2.0f * u3), 1e-4f) << k;
        EXPECT_NEAR(p.angVel.heading, spin.heading * (2.0f + 2.0f * u3), 1e-4f) << k;
        EXPECT_NEAR(p.vel.length(), 4.0f + 4.0f * u4, 1e-4f) << k;
        EXPECT_GT(p.vel.z, 0.0f) << "every piece flies out to the +z side";
        EXPECT_NEAR(p.accel.y, -(31.0f + 2.0f * u5), 1e-4f) << k;
        EXPECT_FLOAT_EQ(p.life, 2.0f);
        EXPECT_NEAR(p.startDist, (impact - p.pos).length(), 1e-5f);
        for (int i = 0; i < p.numVerts; ++i) {
            EXPECT_TRUE(p.verts[i].x >= -1.0001f && p.verts[i].x <= 1.0001f && p.verts[i].y >= -0.0001f &&
                        p.verts[i].y <= 2.0001f)
                << "clipped to the pane";
        }
    }
    EXPECT_EQ(gRandomNumber, draws.seed) << "no draw left over";
    // Pieces cut by the frame wait; the others move.
    for (SPiece* p = g->getWaitingList(); p; p = p->next) {
        EXPECT_TRUE(p->edge);
    }
    for (SPiece* p = g->getActiveList(); p; p = p->next) {
        EXPECT_FALSE(p->edge);
    }
}

TEST_F(GlassTest, ClippingAPolygonCutByEveryBorderNeedsEightCorners) {
    // A diamond over a 4 x 4 pane reaches past all four borders: each pass adds a corner.
    SGlassPolygon diamond{};
    diamond.numVerts = 4;
    diamond.verts[0] = CVector(3.0f, 2.0f, 0.0f);
    diamond.verts[1] = CVector(0.0f, 5.0f, 0.0f);
    diamond.verts[2] = CVector(-3.0f, 2.0f, 0.0f);
    diamond.verts[3] = CVector(0.0f, -1.0f, 0.0f);
    SGlassPolygon a{}, b{};
    // Right clipping swaps the corner (3, 2) for the two points (2, 3) and (2, 1), which turns 4
    // corners into 5. The top, left and bottom passes do the same to the other three, giving 6, 7
    // and 8. The polygons a and b take turns as source and result.
    a.clipRight(diamond, 2.0f);
    EXPECT_EQ(a.numVerts, 5);
    EXPECT_TRUE(a.edge);
    b.clipTop(a, 4.0f);
    a.clipLeft(b, -2.0f);
    b.clipBot(a, 0.0f);
    ASSERT_EQ(b.numVerts, 8) << "room for all eight corners";
    for (int i = 0; i < b.numVerts; ++i) {
        EXPECT_TRUE(b.verts[i].x >= -2.0f && b.verts[i].x <= 2.0f && b.verts[i].y >= 0.0f && b.verts[i].y <= 4.0f);
    }
    // A polygon inside every border passes unchanged and uncut.
    SGlassPolygon inside{};
    inside.numVerts = 3;
    inside.verts[0] = CVector(0, 1, 0);
    inside.verts[1] = CVector(1, 1, 0);
    inside.verts[2] = CVector(0, 2, 0);
    // The result polygon is reused on purpose: it was marked as cut above, so a false edge flag
    // here shows that each pass sets the flag anew.
    a.clipRight(inside, 2.0f);
    EXPECT_EQ(a.numVerts, 3);
    EXPECT_FALSE(a.edge);
    // Wholly outside: nothing left.
    a.clipLeft(inside, 1.5f);
    EXPECT_EQ(a.numVerts, 0);
}

TEST_F(GlassTest, ACentralBreakOfMoreThanTheWholePoolRecyclesTheOldestAndEndsDisabled) {
    CGlass* g = pane(CVector(50.0f, 0.5f, 50.0f), CVector(10.0f, 10.0f, 0.1f));
    ASSERT_NE(g, nullptr) << mError;
    const unsigned seed = gRandomNumber;
    const CVector centre(50.0f, 5.5f, 50.0f);
    g->shatter(&centre);
    // The draws tell how many pieces were made: two per web vertex, three per piece.
    SDraws draws{seed};
    int steps = 0;
    while (draws.seed != gRandomNumber && steps < 10000) {
        draws.next();
        ++steps;
    }
    // This inverts steps = 2 · rings · spokes + 3 · pieces.
    const int made = (steps - 2 * CGlass::kRings * CGlass::kSpokes) / 3;
    ASSERT_GT(made, CGlass::kPoolSize) << "the break makes more pieces than the pool holds";
    EXPECT_EQ(ownedBy(g), CGlass::kPoolSize);
    // Equal counts from the pool and from the lists mean that a reused slot was unlinked from its
    // old place before it was linked again.
    EXPECT_EQ(int(pieces(*g).size()), CGlass::kPoolSize) << "recycled slots left the lists";
    EXPECT_EQ(CGlass::nextPiece, made % CGlass::kPoolSize);
    expectPoolConsistent();

    // The limit is two minutes of game time, there to end the loop should a piece stay behind.
    const int frames = runUntilGone(g, 30 * 120);
    EXPECT_LT(frames, 30 * 120);
    EXPECT_FALSE(g->isEnabled()) << "disabled when empty";
    EXPECT_EQ(g->getActiveList(), nullptr);
    EXPECT_EQ(g->getWaitingList(), nullptr);
    EXPECT_EQ(ownedBy(g), 0) << "every slot back in the pool";
    EXPECT_GT(g->shatterClock, 0.0f);
}

TEST_F(GlassTest, WithoutAFloorBelowPiecesFallTheirWholeLifeAndNeverBurst) {
    // x 200 lies outside the 100 ft room, so the search for a floor finds nothing and floorHeight
    // takes its far-down value. Pieces then end by their lifetime, with no landing sound or shard
    // effect.
    CGlass* g = pane(CVector(200.0f, 3.0f, 50.0f), CVector(3.0f, 3.0f, 0.1f),
                     [](CGlass& q) { q.shardFxName = "glass_shards"; });
    ASSERT_NE(g, nullptr) << mError;
    const CVector at(200.0f, 4.5f, 50.0f);
    g->shatter(&at);
    EXPECT_FLOAT_EQ(g->floorHeight, -999.9f);
    const int effects = CFlarionRun::liveInstances();
    runUntilGone(g, 30 * 60);
    EXPECT_FALSE(g->isEnabled());
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(g->landSound), 0);
    EXPECT_EQ(CFlarionRun::liveInstances(), effects);
}

TEST_F(GlassTest, APieceLandingAfterALongFallBurstsAndAfterAShortOneBounces) {
    struct SCase {
        float paneY; // the centroid starts 0.5 ft above the pane's origin
        bool bursts;
    } cases[] = {{10.0f, true}, {0.2f, false}};
    for (const SCase& c : cases) {
        CSoundCueSetup::stopAll(); // each case counts its own landing sounds
        CGlass* g = pane(CVector(50.0f, c.paneY, 50.0f), CVector(2.0f, 2.0f, 0.1f),
                         [](CGlass& q) { q.shardFxName = "glass_shards"; });
        ASSERT_NE(g, nullptr) << mError;
        // The pane is not broken in this test, so the floor is given by hand.
        g->floorHeight = 0.0f;
        SGlassPolygon tri{};
        tri.numVerts = 3;
        tri.verts[0] = CVector(-0.25f, 0.25f, 0.0f);
        tri.verts[1] = CVector(0.25f, 0.25f, 0.0f);
        tri.verts[2] = CVector(0.0f, 1.0f, 0.0f);
        // The piece is a local, outside the pool and the pane's lists, so the test alone steps it.
        // Its corners come from push, and computeVertexList needs them in place.
        SPiece p{};
        p.push(tri, g);
        p.computeVertexList(g->glassSize);
        p.owner = g;
        p.life = 2.0f;
        p.accel = CVector(0.0f, -32.0f, 0.0f);
        p.vel = CVector(0.5f, -2.0f, 1.0f);
        p.angVel = CEulerAngles(0.2f, 0.4f, 0.8f);
        const int effects = CFlarionRun::liveInstances();
        bool landed = false;
        for (int step = 0; step < 200 && !landed; ++step) {
            // The step adds acceleration before it tests for the floor, so a bounce reverses this
            // newer velocity. In the first step y goes from -2 to -2 - 32 · 0.05 = -3.6, which a
            // bounce would turn into 1.8.
            const CVector vel = p.vel + p.accel * 0.05f;
            const CEulerAngles spin = p.angVel;
            ASSERT_TRUE(p.process(0.05f, 0.0f));
            // A burst shows as spent life and a bounce as upward motion; until then gravity keeps
            // y negative.
            landed = p.life <= 0.0f || p.vel.y > 0.0f;
            if (!landed) {
                continue;
            }
            // The lowest corner now rests on the floor.
            CXForm local, paneX;
            // Corners are stored relative to the piece, so they pass through the piece's transform
            // and then the pane's to reach world height.
            local.setupLocalToParent(p.pos, p.orient);
            paneX.setupLocalToParent(g->pos, g->bodyMatrix);
            float lowest = 1e6f;
            for (int i = 0; i < p.numVerts; ++i) {
                lowest = std::min(
                    lowest, (CVector(p.vertexList[i].x, p.vertexList[i].y, p.vertexList[i].z) * (local * paneX)).y);
            }
            EXPECT_NEAR(lowest, 0.0f, 1e-3f);
            if (c.bursts) {
                EXPECT_EQ(p.life, 0.0f) << "a burst piece dies";
                EXPECT_EQ(CFlarionRun::liveInstances(), effects + 1) << "the shard effect";
                EXPECT_EQ(CSoundCueSetup::liveInstancesOf(g->landSound), 1) << "\"glass/break\"";
                EXPECT_FALSE(p.process(0.05f, 0.0f)) << "gone on its next step";
            } else {
                EXPECT_GT(p.life, 0.0f);
                // A bounce reverses the velocity at half strength on all three axes, while the
                // spin keeps three quarters.
                EXPECT_NEAR(p.vel.x, -0.5f * vel.x, 1e-5f);
                EXPECT_NEAR(p.vel.y, -0.5f * vel.y, 1e-5f);
                EXPECT_NEAR(p.vel.z, -0.5f * vel.z, 1e-5f);
                EXPECT_NEAR(p.angVel.bank, -0.75f * spin.bank, 1e-6f);
                EXPECT_EQ(CSoundCueSetup::liveInstancesOf(g->landSound), 0);
                EXPECT_EQ(CFlarionRun::liveInstances(), effects);
            }
        }
        EXPECT_TRUE(landed) << c.paneY;
    }
}

TEST_F(GlassTest, ACharacterBreaksThePaneOnlyWhenAllowedAndOnlyTheFirstBreakingContactCounts) {
    CTestCharacter* walker = addCharacter(CVector(10.0f, 0.0f, 10.0f));
    CGlass* other = pane(CVector(20.0f, 1.0f, 20.0f), CVector(2.0f, 2.0f, 0.1f));
    ASSERT_NE(other, nullptr) << mError;
    // Both contacts arrive in one call and hit different points, so the web's centre tells which
    // of them broke the pane.
    auto notes = [&](CActor* first, CActor* second) {
        std::vector<SCollisionNotify> n(2);
        n[0].other.actor = first;
        n[0].result.point = CVector(49.5f, 4.0f, 50.0f);
        n[1].other.actor = second;
        n[1].result.point = CVector(50.5f, 5.0f, 50.0f);
        return n;
    };
    // With two characters as contacts, the pane's own setting alone decides: at 0 the call returns
    // false and the pane stays whole.
    for (int allowed : {0, 1}) {
        CGlass* g = pane(CVector(50.0f, 3.0f, 50.0f), CVector(4.0f, 4.0f, 0.1f),
                         [&](CGlass& q) { q.breakOnCharCollision = allowed; });
        ASSERT_NE(g, nullptr) << mError;
        std::vector<SCollisionNotify> n = notes(walker, walker);
        EXPECT_EQ(g->convertCollisionToDamage(2, n.data()), allowed == 1);
        EXPECT_EQ(g->isBroken(), allowed == 1);
    }
    // A character first, then a pane: the second contact breaks it, at its own point.
    CGlass* g = pane(CVector(50.0f, 3.0f, 50.0f), CVector(4.0f, 4.0f, 0.1f));
    std::vector<SCollisionNotify> n = notes(walker, other);
    unsigned seed = gRandomNumber;
    EXPECT_TRUE(g->convertCollisionToDamage(2, n.data()));
    // The second contact, (50.5, 5, 50), is (0.5, 2, 0) from the pane's origin at (50, 3, 50). Had
    // the first one counted, the centre would be (-0.5, 1, 0).
    EXPECT_EQ(CGlass::spiderVertex[0][0], firstWebVertex(seed, *g, CVector(0.5f, 2.0f, 0.0f))) << "the web's centre";
    EXPECT_FALSE(g->convertCollisionToDamage(2, n.data())) << "broken already";

    // A pane whose condition says no neither breaks by contact nor by damage, yet takes the hit.
    CGlass* tough = pane(CVector(50.0f, 3.0f, 60.0f), CVector(4.0f, 4.0f, 0.1f),
                         [](CGlass& q) { q.breakableCondition.setData("false"); });
    ASSERT_NE(tough, nullptr) << mError;
    n = notes(other, other);
    EXPECT_FALSE(tough->convertCollisionToDamage(2, n.data()));
    SDamageInfo damage;
    damage.reset();
    damage.collision.result.point = CVector(50.0f, 5.0f, 60.0f);
    // The hit is reported as taken even though the condition keeps the pane whole, so the return
    // value does not mean that it broke.
    EXPECT_TRUE(tough->getHurt(damage));
    EXPECT_TRUE(damage.hitTaken);
    EXPECT_FALSE(tough->isBroken());
    // Damage breaks a willing pane at the damage's contact point.
    CGlass* willing = pane(CVector(60.0f, 3.0f, 60.0f), CVector(4.0f, 4.0f, 0.1f));
    damage.collision.result.point = CVector(59.0f, 4.0f, 60.0f);
    seed = gRandomNumber;
    EXPECT_TRUE(willing->getHurt(damage));
    EXPECT_TRUE(willing->isBroken());
    // The contact (59, 4, 60) less the pane's origin (60, 3, 60) gives (-1, 1, 0).
    EXPECT_EQ(CGlass::spiderVertex[0][0], firstWebVertex(seed, *willing, CVector(-1.0f, 1.0f, 0.0f)));
}

TEST_F(GlassTest, APaneSetUpAfterAnotherBrokeLeavesItsPiecesAlone) {
    // Wide, low panes break into few pieces: two breaks fit in the pool together.
    CGlass* first = pane(CVector(30.0f, 3.0f, 30.0f), CVector(12.0f, 0.25f, 0.1f));
    ASSERT_NE(first, nullptr) << mError;
    const CVector at(30.0f, 3.1f, 30.0f);
    first->shatter(&at);
    const std::vector<SPiece*> before = pieces(*first);
    ASSERT_FALSE(before.empty());
    // Below half the pool, a second break of the same size fits without reusing slots. The later
    // checks on the first pane's pieces depend on this.
    ASSERT_LT(before.size(), size_t(CGlass::kPoolSize / 2));
    std::vector<CVector> centres;
    for (SPiece* p : before) {
        centres.push_back(p->pos);
    }
    const int next = CGlass::nextPiece;

    CGlass* second = pane(CVector(60.0f, 3.0f, 60.0f), CVector(12.0f, 0.25f, 0.1f));
    ASSERT_NE(second, nullptr) << mError;
    // Comparing the lists covers which pieces there are and their order; the loop then checks that
    // the slots' contents are untouched as well.
    EXPECT_EQ(pieces(*first), before);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i]->owner, first);
        EXPECT_EQ(before[i]->pos, centres[i]);
    }
    EXPECT_EQ(CGlass::nextPiece, next) << "the pool keeps its place";
    expectPoolConsistent();

    // The second break takes free slots; the first pane's pieces still move and end.
    const CVector at2(60.0f, 3.1f, 60.0f);
    second->shatter(&at2);
    expectPoolConsistent();
    EXPECT_EQ(int(pieces(*first).size()), int(before.size()));
    // Only the first pane is stepped, so its slots come free while the second pane's pieces remain
    // in theirs.
    runUntilGone(first, 30 * 60);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(ownedBy(first), 0);
    EXPECT_GT(ownedBy(second), 0);

    // A pane that goes gives its pieces back; a later break never hands a slot to it.
    deleteActor(second);
    EXPECT_EQ(ownedBy(second), 0);
    CGlass* third = pane(CVector(60.0f, 3.0f, 40.0f), CVector(3.0f, 3.0f, 0.1f));
    const CVector at3(60.0f, 4.5f, 40.0f); // a break larger than the pool
    // This break runs through the whole pool, including the slots the deleted pane held, so an
    // owner left behind there would show in the check below.
    third->shatter(&at3);
    expectPoolConsistent();
}

TEST_F(GlassTest, QueriesHitAWholePaneByPurposeAndNeverABrokenOne) {
    CGlass* g = pane(CVector(50.0f, 3.0f, 50.0f), CVector(4.0f, 4.0f, 0.1f));
    ASSERT_NE(g, nullptr) << mError;
    // The ray crosses the pane at right angles, 2 ft above its bottom edge. The pair holds the hit
    // and the ground type of the result, or -1 without one, while the query's own ground type has
    // to be back at 0.
    auto ray = [&](int purpose) {
        CCollisionInfo q;
        q.setupRay(CVector(50.0f, 5.0f, 45.0f), CVector(50.0f, 5.0f, 55.0f));
        q.purpose = purpose;
        const bool hit = g->collideWithMe(q);
        EXPECT_EQ(q.context.groundType, 0) << "the ground type goes back";
        return std::make_pair(hit, hit && q.resultCount > 0 ? q.getResult()->context.groundType : -1);
    };
    EXPECT_EQ(ray(0), std::make_pair(true, 12)) << "glass ground while tested";
    EXPECT_FALSE(ray(1).first);
    EXPECT_TRUE(ray(4).first);
    EXPECT_FALSE(ray(12).first) << "not an obstacle";
    // An obstacle type of 1 is enough to stop a query of purpose 12 but not to count as an AI
    // obstacle; 3 does both.
    g->obsType = 1;
    EXPECT_TRUE(ray(12).first);
    EXPECT_FALSE(g->isAIObstacle(nullptr));
    g->obsType = 3;
    EXPECT_TRUE(g->isAIObstacle(nullptr));
    const CVector at(50.0f, 5.0f, 50.0f);
    g->shatter(&at);
    // Breaking clears the obstacle type, so the pane is no longer an obstacle, whatever it was set
    // to.
    EXPECT_EQ(g->obsType, 0);
    for (int purpose : {0, 4, 12}) {
        EXPECT_FALSE(ray(purpose).first) << purpose;
    }
}

TEST_F(GlassTest, NativesBreakAndAskAndRefuseNoObject) {
    CGlass* g = pane(CVector(50.0f, 3.0f, 50.0f), CVector(4.0f, 4.0f, 0.1f));
    ASSERT_NE(g, nullptr) << mError;
    // Sixteen bytes hold the larger call, shatter: the object at offset 0 and three floats from
    // offset 4. For isBroken the object sits at 4 and the result comes back at 0.
    alignas(4) static unsigned char block[16];
    kelvoSetPointer(block, 4, g);
    // The 7 is a marker: reading 0 afterwards proves that the native wrote its result.
    kelvoSetInt(block, 0, 7);
    CGlass_isBroken_proxy(block);
    EXPECT_EQ(kelvoArgInt(block, 0), 0);
    kelvoSetPointer(block, 0, g);
    const float at[3] = {50.0f, 5.0f, 50.0f};
    kelvoSetVector(block, 4, at);
    CGlass_kelvo_shatter_proxy(block);
    EXPECT_TRUE(g->isBroken());
    // The object has to be stored again, because shatter's vector used the same bytes.
    kelvoSetPointer(block, 4, g);
    CGlass_isBroken_proxy(block);
    EXPECT_EQ(kelvoArgInt(block, 0), 1);

    kelvoSetPointer(block, 0, static_cast<const void*>(nullptr));
    CGlass_kelvo_shatter_proxy(block);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CGlass::kelvo_shatter - called on NULL object");
    // Clearing the code lets the second refusal start without the first one pending.
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    kelvoSetPointer(block, 4, static_cast<const void*>(nullptr));
    CGlass_isBroken_proxy(block);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CGlass::isBroken - called on NULL object");
}

TEST_F(GlassTest, TheTextCarriesTheSizeAndTheRowsReachTheMembers) {
    CGlass* g = pane(CVector(50.0f, 3.0f, 50.0f), CVector(4.0f, 4.0f, 0.1f));
    ASSERT_NE(g, nullptr) << mError;
    struct {
        const char* key;
        const char* text;
    } rows[] = {{"GLASSSIZE", "3, 5, 7"},        {"opacity", "0.25"},           {"obsType", "3"},
                {"breakWavName", "glass/crack"}, {"breakOnCharCollision", "1"}, {"shardFxName", "glass_shards"}};
    for (const auto& r : rows) {
        CInStreamMemory in(r.text, int(std::strlen(r.text)));
        String error;
        EXPECT_TRUE(g->readPropertyText(r.key, in, error)) << r.key << ": " << static_cast<const char*>(error);
    }
    // The depth stays at 7 because set-up, which forces it to 0.1, does not run again after the
    // text is read.
    EXPECT_EQ(g->glassSize, CVector(3.0f, 5.0f, 7.0f));
    EXPECT_EQ(g->opacity, 0.25f);
    EXPECT_EQ(g->obsType, 3);
    EXPECT_STREQ(g->breakWavName, "glass/crack");
    EXPECT_EQ(g->breakOnCharCollision, 1);
    EXPECT_STREQ(g->shardFxName, "glass_shards");
    EXPECT_EQ(CGlass::registryEntry.findProperty("eventToRaiseWhenBroken")->type, CEntityProperty::eDataEventCommand);
    // The size was read above although it has no row, so it comes through the class's own text
    // reading and not the property table. The differently cased key GLASSSIZE reaches it too.
    EXPECT_EQ(CGlass::registryEntry.findProperty("glassSize"), nullptr) << "not a table row";
}

using GlassDeathTest = GlassTest;

TEST_F(GlassDeathTest, AForeignPieceAndAPieceOfSevenCornersStopTheProgram) {
    CGlass* g = pane(CVector(50.0f, 3.0f, 50.0f), CVector(4.0f, 4.0f, 0.1f));
    ASSERT_NE(g, nullptr) << mError;
    SPiece stray{};
    // EXPECT_DEATH runs its statement in a child process, so the test goes on after each stop. The
    // stray piece is in neither of the pane's lists.
    EXPECT_DEATH(g->removePiece(&stray), "CGlass::removePiece - Can't find it and shouldn't get here");
    stray.numVerts = 7;
    EXPECT_DEATH(stray.render(1.0f), "CPiece::render - Can't render 7 sides");
}

// ---- Drawing ------------------------------------------------------------------------------------

class GlassPictureTest : public GlassTest {
  protected:
    // The flag has to be set before SetUp reads it to choose the full renderer; GlassTest itself
    // passes no argument to the fixture.
    GlassPictureTest() { mPictures = true; }
    void SetUp() override {
        GlassTest::SetUp();
        // Ambient light and lighting are read after the base set-up has brought the renderer up,
        // and restored in TearDown before the base takes it down.
        CMini3D::getAmbientLight(&mAmbient[0], &mAmbient[1], &mAmbient[2]);
        mLighting = CMini3D::useLighting;
        setPictureCamera();
    }
    void TearDown() override {
        CMini3D::setAmbientLight(mAmbient[0], mAmbient[1], mAmbient[2]);
        CMini3D::setLightEnable(mLighting);
        GlassTest::TearDown();
    }
    // The pane drawn alone into a cleared frame through its node, in the scene kind given.
    void draw(CGlass* g, int sceneKind = kSceneMain) {
        CDisplayList list;
        // The frame number moves on before the pane is asked for its nodes, so lastVisibleFrame
        // can be compared with this very frame.
        ++gFrameNumber;
        mFrame = gFrameNumber;
        g->addToDisplayList(list);
        CMini3D::toggle();
        CMini3D::beginScene();
        CMini3D::clear(3);
        CMini3D::setAmbientLight(1.0f, 1.0f, 1.0f);
        CDisplayListScene scene;
        scene.kind = sceneKind;
        // Node callbacks are run directly in list order, with no scene pass around them, so the
        // picture shows this pane alone.
        for (int i = 0; i < list.numNodes; ++i) {
            SDisplayListCallbackInfo info{};
            info.reset();
            info.node = &list.nodes[i];
            info.displayList = &list;
            info.scene = &scene;
            list.nodes[i].callback(&info);
        }
        CMini3D::endScene();
        mNodes = list.numNodes;
        mFlags = list.numNodes ? list.nodes[0].flags : 0;
    }
    // Projects a world point through the current camera and scales the result to frame buffer
    // pixels. It reads the last frame drawn, so a draw has to come first.
    int redAt(const CVector& p) {
        const float v[3] = {p.x, p.y, p.z};
        STVertex out{};
        CMini3D::rotatePoint(v, &out);
        return readEFBPixel(int(std::lround(out.sx * scaleX)), int(std::lround(out.sy * scaleY))).r;
    }
    float mAmbient[3];
    int mLighting = 0;
    int mNodes = 0;
    int mFlags = 0;
    int mFrame = 0;
};

TEST_F(GlassPictureTest, ThePaneCoversItsRegionUntilItsPiecesHaveFallenAway) {
    // 20 ft ahead, 6 x 6 ft, its middle on the view axis.
    CGlass* g = pane(CVector(0.0f, -3.0f, 20.0f), CVector(6.0f, 6.0f, 0.1f), [](CGlass& q) { q.opacity = 1.0f; });
    ASSERT_NE(g, nullptr) << mError;
    g->floorHeight = -999.9f;
    // A point of the pane away from the impact and from the frame: a piece there flies off.
    const CVector middle(2.0f, -2.0f, 20.0f), outside(5.0f, 0.0f, 20.0f);

    draw(g);
    EXPECT_EQ(mNodes, 1);
    EXPECT_EQ(mFlags, 0x52);
    EXPECT_EQ(g->lastVisibleFrame, mFrame);
    EXPECT_GT(redAt(middle), 100) << "the whole pane";
    EXPECT_LT(redAt(outside), 30);

    // The same whole pane is drawn in a mirror scene, so the dark pixel is due to the scene kind
    // and not to a break.
    draw(g, kSceneMirror);
    EXPECT_LT(redAt(middle), 30) << "panes add nothing to a mirror's picture";

    const CVector at(0.0f, 0.0f, 20.0f);
    g->shatter(&at);
    draw(g);
    EXPECT_GT(redAt(middle), 100) << "the pieces still hang where they broke";

    // Three seconds exceed the 2 second life a piece starts with, and are enough for the piece at
    // this point to have left it.
    for (int frame = 0; frame < 30 * 3; ++frame) {
        g->process(1.0f / 30.0f);
    }
    draw(g);
    EXPECT_LT(redAt(middle), 30) << "fallen away";
    runUntilGone(g, 30 * 60);
    draw(g);
    EXPECT_EQ(mNodes, 0) << "an empty broken pane adds no node";
}

TEST_F(GlassPictureTest, APieceDrawsItsTwoFacesAsTwoFansOfTheTrianglesItBuilt) {
    CGlass* g = pane(CVector(0.0f, -3.0f, 20.0f), CVector(6.0f, 6.0f, 0.1f));
    ASSERT_NE(g, nullptr) << mError;
    for (int n = 3; n <= SPiece::kMaxVerts; ++n) {
        SGlassPolygon poly{};
        poly.numVerts = n;
        for (int i = 0; i < n; ++i) {
            const float a = 2.0f * kPi * float(i) / float(n);
            // The corners run counter-clockwise on a unit circle around (0, 3), the middle of the
            // pane, as the normals checked below require.
            poly.verts[i] = CVector(std::cos(a), 3.0f + std::sin(a), 0.0f);
        }
        SPiece p{};
        p.push(poly, g);
        p.computeVertexList(g->glassSize);
        p.life = 1.0f;
        // The vertex list holds the n front corners first and the n back corners after them, so
        // index n is the first of the back face.
        EXPECT_NEAR(p.vertexList[0].nz, 1.0f, 1e-6f) << "counter-clockwise corners face +z";
        EXPECT_NEAR(p.vertexList[n].nz, -1.0f, 1e-6f) << "the back face the other way";
        CMini3D::stats.reset();
        CMini3D::beginScene();
        p.render(1.0f);
        CMini3D::endScene();
        // A fan of n corners has n - 2 triangles, and two faces make 2n - 4: 2 for a triangle, 8
        // for six corners. The count was reset just before, so it covers this piece alone.
        EXPECT_EQ(CMini3D::stats.polyCount, 2 * n - 4) << n << " corners";
    }
}

} // namespace
