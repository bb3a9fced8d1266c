// Cloth curtains: the grid and its patch doubling, refused sizes and weights, cinching and the
// settling steps, the fall under the fixed acceleration (the weight cancels out), wind, sleep,
// let-go, characters, floor and wall, hits, queries and natives.
#include "engine/collision/collide_main.h"
#include "engine/environment/curtain.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/frame_number.h"
#include "engine/scene/display_list.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/engine/environment/envactor_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 30.0f;

class CurtainTest : public EnvActorTest {
  protected:
    CCurtain* curtain(const std::function<void(CCurtain&)>& prepare = {}, const CVector& at = CVector(50, 1, 50)) {
        return make<CCurtain>("CCurtain", at, prepare);
    }
    // A loose 2 x 2 curtain let go half a foot above the floor, which stops it.
    CCurtain* fallingOntoTheFloor() {
        return curtain(
            [](CCurtain& k) {
                k.cinchedTop = 0;
                k.falling = 1;
                k.hitFloor = 1;
                k.curtainSize = CVector(2.0f, 2.0f, 0.1f);
            },
            CVector(50, 0.5f, 50));
    }
    // Steps with the curtain seen in the frame before each.
    static void run(CCurtain* c, int steps, float dt = kStep) {
        for (int i = 0; i < steps; ++i) {
            c->lastVisibleFrame = gFrameNumber;
            c->process(dt);
        }
    }
    static const SCurtainVertex& at(const CCurtain* c, int row, int col) {
        return c->mVerts[row * (c->mCols + 1) + col];
    }
    // The number of draws between two seeds of the engine generator.
    static int drawsBetween(unsigned from, unsigned to) {
        int n = 0;
        while (from != to && n < 1000000) {
            from = (from * 1103515245u + 12345u) & 0x7FFFFFFFu;
            ++n;
        }
        return n;
    }
};

TEST_F(CurtainTest, TheGridKeepsToAThousandVerticesAndNeedsAPatchAndAWeight) {
    CCurtain* fine = curtain([](CCurtain& c) { c.patchSize = 0.1f; });
    ASSERT_NE(fine, nullptr) << mError;
    EXPECT_FLOAT_EQ(fine->patchSize, 0.2f) << "41 x 41 is too many: the patch doubles";
    EXPECT_EQ(fine->mCols, 20);
    EXPECT_EQ(fine->mRows, 20);
    EXPECT_EQ(fine->mNumVerts, 441);
    EXPECT_EQ(fine->mVertCapacity, 451);
    EXPECT_EQ(fine->mTriCount, 800);
    EXPECT_EQ(fine->getMemorySizeInBytes(), fine->CActor::getMemorySizeInBytes() + 451 * 152 + 400 * 24);
    EXPECT_NE(fine->mRenderVerts, nullptr);
    EXPECT_NE(fine->mMaterial, nullptr) << "the material is cached";
    EXPECT_TRUE(fine->actorFlags & kActorFlag_Collidable);

    // The cells, their links and texture coordinates; the index lists wind both ways.
    CCurtain* c = curtain([](CCurtain& k) { k.curtainSize = CVector(3.0f, 2.0f, 0.1f); });
    ASSERT_NE(c, nullptr) << mError;
    EXPECT_EQ(c->mCols, 3);
    EXPECT_EQ(c->mRows, 2);
    const SCurtainVertex& corner = at(c, 0, 0);
    EXPECT_EQ(corner.mPos, CVector(-1.5f, 2.0f, 0.0f));
    EXPECT_TRUE(corner.mCorner && corner.mPinned);
    EXPECT_EQ(corner.mNumLinks, 1) << "only a right neighbour";
    const SCurtainVertex& inner = at(c, 1, 1);
    ASSERT_EQ(inner.mNumLinks, 3);
    EXPECT_EQ(inner.mLinks[0], 1 * 4 + 0);
    EXPECT_EQ(inner.mLinks[1], 1 * 4 + 2);
    EXPECT_EQ(inner.mLinks[2], 0 * 4 + 1);
    EXPECT_FLOAT_EQ(inner.mRestLen[2], 1.0f);
    EXPECT_FLOAT_EQ(at(c, 0, 3).mU, 1.0f / 128.0f + 252.0f / 256.0f);
    EXPECT_FLOAT_EQ(at(c, 2, 0).mV, 1.0f / 128.0f + 252.0f / 256.0f);
    EXPECT_EQ(c->mFrontIndices[0], 0);
    EXPECT_EQ(c->mFrontIndices[1], 4);
    EXPECT_EQ(c->mFrontIndices[2], 5);
    EXPECT_EQ(c->mBackIndices[0], c->mFrontIndices[5]);
    EXPECT_EQ(c->boundingBox.min.x, -1.5f);
    EXPECT_EQ(c->boundingBox.max.y, 2.0f);

    // A patch or a weight of nothing is refused rather than doubled for ever or divided by.
    const struct {
        float patch, weight;
        const char* message;
    } bad[] = {
        {0.0f, 1.0f, "patch size"}, {-1.0f, 1.0f, "patch size"}, {1.0f, 0.0f, "weight"}, {1.0f, -2.0f, "weight"}};
    for (const auto& b : bad) {
        EXPECT_EQ(curtain([&](CCurtain& k) {
                      k.patchSize = b.patch;
                      k.weight = b.weight;
                  }),
                  nullptr);
        EXPECT_NE(mError.find(b.message), std::string::npos) << mError;
    }
    // A long, low strip: doubling the patch leaves less than one patch of height, yet the grid
    // keeps a row of cells and every vertex a place.
    CCurtain* strip = curtain([](CCurtain& k) {
        k.curtainSize = CVector(600.0f, 0.3f, 0.1f);
        k.patchSize = 0.3f;
    });
    ASSERT_NE(strip, nullptr) << mError;
    EXPECT_EQ(strip->mRows, 1);
    EXPECT_LE(strip->mNumVerts, CCurtain::kMaxVerts);
    for (int i = 0; i < strip->mNumVerts; ++i) {
        ASSERT_TRUE(std::isfinite(strip->mVerts[i].mPos.y) && std::isfinite(strip->mVerts[i].mV)) << i;
    }
    // A missing material fails with the cache's message.
    EXPECT_EQ(curtain([](CCurtain& k) { k.materialName = "velvet"; }), nullptr);
    EXPECT_NE(mError.find("velvet"), std::string::npos) << mError;
}

TEST_F(CurtainTest, OnlyTheCinchedTopStaysStillAndTheWeightDoesNotChangeTheMotion) {
    std::vector<CVector> motions[2];
    int n = 0;
    for (float weight : {1.0f, 7.5f}) {
        gRandomNumber = 4242;
        CCurtain* c = curtain([&](CCurtain& k) {
            k.weight = weight;
            k.curtainSize = CVector(4.0f, 3.0f, 0.1f);
        });
        ASSERT_NE(c, nullptr) << mError;
        c->setMinWind(CVector(-0.5f, 0.0f, 0.2f));
        c->setMaxWind(CVector(0.5f, 0.1f, 0.6f));
        std::vector<CVector> top;
        for (int col = 0; col <= c->mCols; ++col) {
            top.push_back(at(c, 0, col).mPos);
        }
        run(c, 40);
        for (int col = 0; col <= c->mCols; ++col) {
            EXPECT_EQ(at(c, 0, col).mPos, top[size_t(col)]) << "the cinched top never moves";
        }
        EXPECT_GT((at(c, c->mRows, 2).mPos - at(c, c->mRows, 2).mRestPos).length(), 0.05f) << "the hem blows";
        for (int i = 0; i < c->mNumVerts; ++i) {
            motions[n].push_back(c->mVerts[i].mWorldPos);
        }
        ++n;
    }
    EXPECT_EQ(motions[0], motions[1]) << "the weight cancels out";
}

TEST_F(CurtainTest, ACentreCinchGathersTheMiddleRowAndSettlesSixtyStepsOfAThirtiethBeforePlay) {
    // Unsimulated, the set-up positions show: the middle row at half width about the centre,
    // or gathered toward a cinched side.
    const struct {
        int left, right;
        float x0, x4; // the middle row's end columns of a 4 ft wide curtain
    } rows[] = {{0, 0, -1.0f, 1.0f}, {1, 0, 0.0f, 2.0f}, {0, 1, -2.0f, 0.0f}};
    for (const auto& r : rows) {
        const unsigned seed = gRandomNumber;
        CCurtain* still = curtain([&](CCurtain& k) {
            k.centerCinch = 0.5f;
            k.cinchedLeft = r.left;
            k.cinchedRight = r.right;
            k.simulateMe = 0;
        });
        ASSERT_NE(still, nullptr) << mError;
        const int middle = still->mRows / 2;
        EXPECT_FLOAT_EQ(at(still, middle, 0).mPos.x, r.x0);
        EXPECT_FLOAT_EQ(at(still, middle, 4).mPos.x, r.x4);
        EXPECT_FALSE(at(still, middle, 0).mPinned) << "sides pin only without a centre cinch";
        EXPECT_EQ(drawsBetween(seed, gRandomNumber), 1) << "only the wind timer's draw";
    }

    // Simulated, the settling runs 60 steps of 1/60 s halves: one draw per free vertex a step,
    // and one wind draw (three components) when the half steps pass the 0.5-s hold.
    const unsigned seed = gRandomNumber;
    CCurtain* c = curtain([](CCurtain& k) { k.centerCinch = 0.5f; });
    ASSERT_NE(c, nullptr) << mError;
    int free = 0;
    for (int i = 0; i < c->mNumVerts; ++i) {
        free += !c->mVerts[i].mPinned;
    }
    // The wind timer runs in half steps from 0; each time it passes the hold it draws three.
    int windDraws = 0;
    float timer = 0.0f;
    for (int i = 0; i < 60; ++i) {
        timer += 0.5f * (1.0f / 30.0f);
        if (timer > 0.5f) {
            timer -= 0.5f;
            windDraws += 3;
        }
    }
    EXPECT_EQ(drawsBetween(seed, gRandomNumber), 60 * free + windDraws + 1);
    const int middle = c->mRows / 2;
    EXPECT_EQ(at(c, middle, 0).mRestPos, at(c, middle, 0).mPos) << "the settled pose is the rest pose";
    EXPECT_GT(at(c, middle, 0).mPos.x, -2.0f) << "still gathered";
    EXPECT_FALSE(CCurtain::setupSim);
}

TEST_F(CurtainTest, ACalmCurtainSleepsUnseenOrHeldItWaitsAndLettingGoSimulatesItAnywhere) {
    CCurtain* c = curtain();
    ASSERT_NE(c, nullptr) << mError;
    unsigned seed = gRandomNumber;
    run(c, 5);
    EXPECT_EQ(gRandomNumber, seed) << "calm and at rest: asleep";
    EXPECT_EQ(c->mAwake, 1);

    c->mVerts[c->mNumVerts - 1].mWorldPos.z += 1.0f; // pushed out of place
    c->worldToBody();
    run(c, 1);
    EXPECT_NE(gRandomNumber, seed) << "a displaced vertex wakes it";

    // Unseen, nothing moves (not even the hit timer's effects).
    seed = gRandomNumber;
    c->lastVisibleFrame = gFrameNumber - 5;
    c->setMaxWind(CVector(1, 0, 0));
    c->process(kStep);
    EXPECT_EQ(gRandomNumber, seed);

    // Held by its condition until script lets it go; falling, it is simulated even unseen.
    CCurtain* held = curtain([](CCurtain& k) {
        k.letGoCondition.setData("false");
        k.cinchedTop = 0;
    });
    ASSERT_NE(held, nullptr) << mError;
    const CVector start = at(held, 0, 0).mPos;
    run(held, 5);
    EXPECT_EQ(at(held, 0, 0).mPos, start) << "held";
    alignas(4) static unsigned char block[16];
    kelvoSetPointer(block, 0, held);
    CCurtain_letGo_proxy(block);
    EXPECT_EQ(held->falling, 1);
    held->lastVisibleFrame = gFrameNumber - 5;
    held->process(kStep);
    EXPECT_LT(at(held, 0, 0).mPos.y, start.y) << "let go, it falls";

    // A condition that says yes lets go by itself.
    CCurtain* willing = curtain([](CCurtain& k) {
        k.letGoCondition.setData("true");
        k.cinchedTop = 0;
    });
    run(willing, 1);
    EXPECT_EQ(willing->falling, 1);
}

TEST_F(CurtainTest, WindBlowsBetweenTheScriptsLimitsAndNativesScaleThem) {
    CCurtain* c = curtain();
    ASSERT_NE(c, nullptr) << mError;
    alignas(4) static unsigned char block[16];
    kelvoSetPointer(block, 0, c);
    const float maxWind[3] = {1.0f, 0.0f, 0.5f};
    kelvoSetVector(block, 4, maxWind);
    CCurtain_setMaxWind_proxy(block);
    EXPECT_EQ(c->mMaxWind, CVector(32.0f, 0.0f, 16.0f));
    const float minWind[3] = {0.5f, 0.0f, -0.5f};
    kelvoSetVector(block, 4, minWind);
    CCurtain_setMinWind_proxy(block);
    EXPECT_EQ(c->mMinWind, CVector(16.0f, 0.0f, -16.0f));
    kelvoSetFloat(block, 4, 0.1f);
    CCurtain_setWindTime_proxy(block);
    EXPECT_EQ(c->maxWindTime, 0.1f);
    c->mWindTimer = 0.0f;
    run(c, 7); // seven half steps of 1/60: past 0.1 s
    EXPECT_TRUE(c->mWind.x >= 16.0f && c->mWind.x <= 32.0f) << c->mWind.x;
    EXPECT_TRUE(c->mWind.z >= -16.0f && c->mWind.z <= 16.0f);
    EXPECT_EQ(c->mWind.y, 0.0f);

    kelvoSetPointer(block, 0, static_cast<const void*>(nullptr));
    CCurtain_setWindTime_proxy(block);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CCurtain::setWindTime - called on NULL object");
}

TEST_F(CurtainTest, HitsPushOneInnerVertexThenWaitAFifteenth) {
    CCurtain* c = curtain([](CCurtain& k) { k.curtainSize = CVector(4.0f, 4.0f, 0.1f); });
    ASSERT_NE(c, nullptr) << mError;
    auto hit = [&](const CVector& local, int type) {
        SDamageInfo d;
        d.reset();
        d.damageType = type;
        d.collisionPoint = c->pos + local;
        d.impactVelocity = CVector(0.0f, 0.0f, 2.0f);
        d.hitTaken = true;
        const bool took = c->getHurt(d);
        EXPECT_FALSE(d.hitTaken) << "the handled flag is cleared";
        return took;
    };
    EXPECT_TRUE(hit(CVector(0.1f, 2.1f, 0.0f), eDamageGeneric));
    const SCurtainVertex& v = at(c, 2, 2);
    EXPECT_EQ(v.mVel, CVector(0.0f, 0.0f, 8.0f)) << "four times the impulse";
    EXPECT_FLOAT_EQ(c->mHitTimer, 1.0f / 15.0f);
    EXPECT_FALSE(hit(CVector(0.1f, 2.1f, 0.0f), eDamageGeneric)) << "while the timer runs";
    EXPECT_EQ(v.mVel, CVector(0.0f, 0.0f, 8.0f));
    run(c, 2);
    EXPECT_EQ(c->mHitTimer, 0.0f);
    const CVector edgeVel = at(c, 2, 0).mVel;
    EXPECT_FALSE(hit(CVector(-2.0f, 2.0f, 0.0f), eDamageGeneric)) << "an edge vertex";
    EXPECT_EQ(at(c, 2, 0).mVel, edgeVel);
    EXPECT_EQ(c->mHitTimer, 0.0f);
    EXPECT_TRUE(hit(CVector(1.0f, 1.0f, 0.0f), eDamageBullet));
    EXPECT_EQ(at(c, 3, 3).mVel, CVector(0.0f, 0.0f, 2.0f)) << "a bullet sets the velocity";
    EXPECT_EQ(c->mHitTimer, 0.0f) << "and starts no timer";

    CCurtain* tough = curtain([](CCurtain& k) { k.doNotDamage = 1; });
    SDamageInfo d;
    d.reset();
    d.collisionPoint = tough->pos + CVector(0.0f, 2.0f, 0.0f);
    d.impactVelocity = CVector(0.0f, 0.0f, 2.0f);
    d.hitTaken = true;
    EXPECT_FALSE(tough->getHurt(d));
    EXPECT_TRUE(d.hitTaken) << "an invincible curtain leaves the record alone";
    for (int i = 0; i < tough->mNumVerts; ++i) {
        EXPECT_EQ(tough->mVerts[i].mVel, CVector(0.0f, 0.0f, 0.0f));
    }
}

TEST_F(CurtainTest, ACharacterPushesTheClothAsideAndDragsIt) {
    CCurtain* c = curtain([](CCurtain& k) {
        k.curtainSize = CVector(6.0f, 3.0f, 0.1f);
        k.patchSize = 0.5f;
    });
    ASSERT_NE(c, nullptr) << mError;
    CTestCharacter* walker = addCharacter(c->pos + CVector(0.0f, 0.0f, 0.2f));
    walker->radius = 1.0f;
    walker->height = 5.0f;
    walker->velocity = CVector(0.0f, 0.0f, 3.0f);
    run(c, 1);
    EXPECT_EQ(CCurtain::crashCount, 1);
    EXPECT_FLOAT_EQ(CCurtain::crashList[0].height, 5.25f) << "the capsule height and a quarter of the radius";
    run(c, 10);
    // Below the capsule's cap no free vertex is left inside its radius.
    const CVector feet = walker->pos;
    int touched = 0;
    for (int i = 0; i < c->mNumVerts; ++i) {
        const SCurtainVertex& v = c->mVerts[i];
        if (v.mPinned || v.mWorldPos.y > feet.y + 5.25f - 1.0f) {
            continue;
        }
        const float dx = v.mWorldPos.x - feet.x, dz = v.mWorldPos.z - feet.z;
        EXPECT_GE(std::sqrt(dx * dx + dz * dz), 0.999f) << "vertex " << i;
        touched += v.mTouched;
    }
    EXPECT_GT(touched, 0);

    // A dead character, or one beside the cloth, is not counted.
    walker->dead = 2;
    run(c, 1);
    EXPECT_EQ(CCurtain::crashCount, 0);
    walker->dead = 0;
    const CVector away = c->pos + CVector(10.0f, 0.0f, 0.0f);
    walker->setPos(&away, nullptr);
    run(c, 1);
    EXPECT_EQ(CCurtain::crashCount, 0);
}

TEST_F(CurtainTest, TheFloorStopsAFallingCurtainAndAWallKeepsItOnItsSide) {
    CCurtain* c = fallingOntoTheFloor();
    ASSERT_NE(c, nullptr) << mError;
    run(c, 90);
    EXPECT_EQ(c->simulateMe, 0) << "lying on the floor it stops";
    for (int i = 0; i < c->mNumVerts; ++i) {
        EXPECT_NEAR(c->mVerts[i].mWorldPos.y, c->mFloorY, 1e-3f);
    }
    EXPECT_NEAR(c->mFloorY, 0.1f, 1e-3f) << "a tenth above the floor";

    for (float wall : {0.3f, -0.3f}) {
        CCurtain* w = curtain([&](CCurtain& k) { k.wallZ = wall; });
        w->setMaxWind(CVector(0, 0, wall > 0 ? -2.0f : 2.0f)); // blowing into the wall
        w->setMinWind(CVector(0, 0, wall > 0 ? -2.0f : 2.0f));
        run(w, 30);
        for (int i = 0; i < w->mNumVerts; ++i) {
            if (w->mVerts[i].mPinned) {
                continue;
            }
            const float z = w->mVerts[i].mPos.z;
            EXPECT_TRUE(wall > 0 ? z >= wall - 1e-4f : z <= wall + 1e-4f) << z;
        }
    }
}

// A few frames into the fall only the vertices that reached the floor stop there (lying on it,
// still, touched); the rows above fall on untouched, and the curtain is still simulated.
TEST_F(CurtainTest, TheFloorStopsOnlyTheVerticesThatReachedIt) {
    CCurtain* c = fallingOntoTheFloor();
    ASSERT_NE(c, nullptr) << mError;
    run(c, 6);
    int lying = 0, falling = 0;
    for (int i = 0; i < c->mNumVerts; ++i) {
        const SCurtainVertex& v = c->mVerts[i];
        if (v.mWorldPos.y <= c->mFloorY) {
            ++lying;
            EXPECT_FLOAT_EQ(v.mWorldPos.y, c->mFloorY) << i;
            EXPECT_EQ(v.mVel, CVector(0, 0, 0)) << i;
            EXPECT_TRUE(v.mTouched) << i;
        } else {
            ++falling;
            EXPECT_GT(v.mWorldPos.y, c->mFloorY + 0.5f) << i << ": a row above the floor";
            EXPECT_LT(v.mVel.y, -1.0f) << i << ": still falling";
            EXPECT_FALSE(v.mTouched) << i;
        }
    }
    EXPECT_EQ(lying, c->mCols + 1) << "the hem reached the floor";
    EXPECT_EQ(falling, c->mNumVerts - (c->mCols + 1));
    EXPECT_EQ(c->simulateMe, 1);
}

TEST_F(CurtainTest, QueriesOfTheMovingKindsPassThroughAndTheRestHitTheBox) {
    CCurtain* c = curtain();
    ASSERT_NE(c, nullptr) << mError;
    for (int purpose : {0, 1, 4, 8, 12, 5}) {
        CCollisionInfo q;
        q.setupRay(c->pos + CVector(0, 2, -3), c->pos + CVector(0, 2, 3));
        q.purpose = purpose;
        const bool hit = c->collideWithMe(q);
        EXPECT_EQ(hit, purpose == 5) << purpose;
        if (hit) {
            EXPECT_EQ(q.getResult()->context.groundType, 10);
        }
        EXPECT_EQ(q.context.groundType, 0);
    }
    CDisplayList list;
    c->addToDisplayList(list);
    EXPECT_EQ(list.numNodes, 0) << "curtains are not drawn";
}

} // namespace
