// Water volumes: grid sizes, the still and damped surface, raising and lowering, ripples where it
// is hit, the wake of a wading character, bodies floating in it, its text form, its queries and
// when it adds itself to the display list.
#include "engine/characters/character_classes.h"
#include "engine/collision/collide_main.h"
#include "engine/environment/water_actor.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/writer.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/physics/body.h"
#include "engine/physics/physics.h"
#include "engine/render/frame_number.h"
#include "engine/scene/display_list.h"
#include "engine/scene/scene_classes.h"
#include "tests/support/physics_scene.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A walking character as the water sees one: an actor of the character class.
class CWader : public CCharacter {
  public:
    // Reports the character's registry entry in place of one of its own, so code that asks an
    // actor for its class takes this one for a character.
    CEntityClassType* getClassType() const override { return &CCharacter::registryEntry; }
};

// A game base for the frame time hits use; nothing runs.
class CWaterGame : public CGameBase {
  public:
    void simulate() override {}
    void gameLoop() override {}
    // Sets the frame time to zero, to show what a hit does when no time has passed.
    void stopTime() { mGameFrameTime = 0.0f; }
};

// Volumes come from volume() and are stepped with frame(). SetUp fixes the shared state the water
// reads, the random seed and the static noise, so that runs repeat, and registers the water
// classes; TearDown puts back the seed, the noise and the game pointer.
class WaterVolumeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Box queries build on the scratch stack.
        if (!gScratchMemory) {
            initScratchMemory();
        }
        mSavedSeed = gRandomNumber;
        gRandomNumber = 777;
        mSavedNoise = CWaterActorBase::ourNoise;
        // Starts at 0 so that a test can tell whether the water has drawn a new noise value.
        CWaterActorBase::ourNoise = 0.0f;
        mSavedGame = gGameBase;
        CWaterActorBase::initClass(&gActorClassRegistry);
        CWaterActor::initClass(&gActorClassRegistry);
    }
    void TearDown() override {
        gRandomNumber = mSavedSeed;
        CWaterActorBase::ourNoise = mSavedNoise;
        // Put back so that a test with a game object of its own, which ends with the test body,
        // leaves no pointer to it behind.
        gGameBase = mSavedGame;
    }
    // A volume set up at `at` with no textures to cache; the change runs before set-up.
    template <typename F> std::unique_ptr<CWaterActor> volume(const CVector& at, F change) {
        auto w = std::make_unique<CWaterActor>(); // actors live at 32-bit addresses
        std::strcpy(w->name, "pool");
        w->pos = at;
        w->isReflective = 0;
        change(*w);
        String error;
        CStrList warnings;
        EXPECT_TRUE(w->setup(error, warnings)) << static_cast<const char*>(error);
        return w;
    }
    std::unique_ptr<CWaterActor> volume(const CVector& at) {
        return volume(at, [](CWaterActor&) {});
    }
    // One frame of the volume, seen the frame before.
    static void frame(CWaterActor& w, float dt) {
        w.lastVisibleFrame = gFrameNumber;
        w.process(dt);
    }
    // Adds up all the cells, using the sizes as setup has rounded them. A calm 8 by 8 grid gives
    // 64 * 128 = 8192, so any net gain or loss of water shows.
    static float sumOf(const CWaterActor& w) {
        float sum = 0.0f;
        for (int i = 0; i < w.maxWaterX * w.maxWaterZ; ++i) {
            sum += w.mCurGrid[i];
        }
        return sum;
    }

    unsigned mSavedSeed = 0;
    float mSavedNoise = 0.0f;
    CGameBase* mSavedGame = nullptr;
};

// A size is rounded up to a multiple of 8 and held between 8 and 128: 13 becomes 16, 0 and -5
// become 8, 121 and 100000 become 128. The cell size follows the size made and not the one asked
// for, so 13 gives 10 / 16 = 0.625.
TEST_F(WaterVolumeTest, GridSizesAreClampedAndRoundedUpToWholeBlocks) {
    struct SCase {
        int asked, made;
    } cases[] = {{13, 16}, {8, 8}, {9, 16}, {16, 16}, {0, 8}, {-5, 8}, {3, 8}, {100000, 128}, {121, 128}};
    for (const SCase& c : cases) {
        auto w = volume(CVector(0, 0, 0), [&](CWaterActor& a) {
            a.maxWaterX = c.asked;
            a.maxWaterZ = 8;
        });
        EXPECT_EQ(w->maxWaterX, c.made) << c.asked;
        EXPECT_EQ(w->maxWaterZ, 8);
        EXPECT_EQ(w->mAllocX, c.made);
        EXPECT_FLOAT_EQ(w->mCellX, 10.0f / float(c.made));
        for (int i = 0; i < c.made * 8; ++i) {
            // ASSERT stops at the first wrong cell, where EXPECT could print a failure for each of
            // up to 1024.
            ASSERT_EQ(w->waterShadow[i], 1.0f);
        }
    }
}

TEST_F(WaterVolumeTest, WithoutWavesTheSurfaceStartsFlatAndUntouchedStaysFlat) {
    auto w = volume(CVector(3, 5, 7), [](CWaterActor& a) { a.initRandDH = 0.0f; });
    // The box is centred on zero though the volume stands at (3, 5, 7), so it is in the volume's
    // own space.
    EXPECT_EQ(w->boundingBox.min, CVector(-5.0f, -1.0f, -5.0f));
    EXPECT_EQ(w->boundingBox.max, CVector(5.0f, 1.0f, 5.0f));
    // Two seconds of frames. The comparison below is exact, so even a tiny drift from rounding
    // would fail.
    for (int f = 0; f < 60; ++f) {
        frame(*w, 1.0f / 30.0f);
    }
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(w->mCurGrid[i], 128.0f) << i;
        ASSERT_EQ(w->mPrevGrid[i], 128.0f) << i;
    }
    EXPECT_EQ(w->pos, CVector(3, 5, 7));
    // With waves the interior starts within the amplitude of calm and the ring stays calm.
    auto waves = volume(CVector(0, 0, 0), [](CWaterActor& a) { a.initRandDH = 0.5f; });
    // Records that some inner cell left 128; without it a grid that never got its waves would pass
    // the range checks.
    bool moved = false;
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            const float h = waves->mCurGrid[j * 8 + i];
            // The outermost rows and columns are the calm ring. Inside it heights start in the
            // half-open range 128 - 0.5 to 128 + 0.5.
            if (i == 0 || j == 0 || i == 7 || j == 7) {
                EXPECT_EQ(h, 128.0f);
            } else {
                EXPECT_GE(h, 127.5f);
                EXPECT_LT(h, 128.5f);
                moved = moved || h != 128.0f;
            }
        }
    }
    EXPECT_TRUE(moved);
}

TEST_F(WaterVolumeTest, OnlyCellsBeyondTheAmplitudeAreDampedAndOnlyWhileSeen) {
    auto w = volume(CVector(0, 0, 0), [](CWaterActor& a) {
        a.initRandDH = 0.5f;
        a.waterV = 0.0f; // no spreading: a still cell keeps its height unless damped
        a.dampen = 1.0f;
    });
    // Replaces the random waves made by setup with calm water, so that just the two chosen cells
    // are off the level.
    std::fill(w->mCurGrid, w->mCurGrid + 64, 128.0f);
    std::fill(w->mPrevGrid, w->mPrevGrid + 64, 128.0f);
    const int within = 2 * 8 + 2, beyond = 5 * 8 + 5;
    // Current and previous heights are set alike, which gives the cell no speed; a difference
    // between the grids would move it on its own. One cell is 0.3 off calm and the other 0.8, on
    // either side of the amplitude of 0.5.
    w->mCurGrid[within] = w->mPrevGrid[within] = 128.3f;
    w->mCurGrid[beyond] = w->mPrevGrid[beyond] = 128.8f;
    w->lastVisibleFrame = gFrameNumber - 5; // not seen: nothing moves
    w->process(0.1f);
    EXPECT_EQ(w->mCurGrid[beyond], 128.8f);
    frame(*w, 0.1f);
    EXPECT_FLOAT_EQ(w->mCurGrid[within], 128.3f);
    // The part damped away is the whole distance from calm times dampen times dt: 0.8 * 1.0 * 0.1
    // = 0.08, leaving 128.72.
    EXPECT_NEAR(w->mCurGrid[beyond], 128.8f - 0.8f * 1.0f * 0.1f, 1e-4f);
}

TEST_F(WaterVolumeTest, RaisingTakesItsTimeThenHoldsAndBothConditionsLower) {
    auto w = volume(CVector(0, 10, 0), [](CWaterActor& a) {
        a.heightDelta = 4.0f;
        a.timeToMoveUp = 2.0f;
        a.timeToMoveDown = 1.0f;
        a.state = CWaterActorBase::eStateRising;
    });
    int frames = 0;
    // The limit of 200 ends the loop if the volume never arrives. At 30 frames a second two
    // seconds are 60 frames; one either way is allowed because the summed steps are rounded.
    while (w->state == CWaterActorBase::eStateRising && frames < 200) {
        frame(*w, 1.0f / 30.0f);
        ++frames;
    }
    EXPECT_NEAR(frames, 60, 1) << "about two seconds";
    EXPECT_EQ(w->state, CWaterActorBase::eStateUp);
    EXPECT_EQ(w->param, 1.0f);
    // param runs from 0 to 1 and the height is the base plus heightDelta times param: 10 + 4 * 1 =
    // 14.
    EXPECT_FLOAT_EQ(w->pos.y, 14.0f);
    frame(*w, 1.0f / 30.0f);
    EXPECT_EQ(w->param, 1.0f);

    // Both conditions in one frame: the move down wins.
    w->moveUpCondition.setData("true");
    w->moveDownCondition.setData("true");
    String error;
    // The condition text is set first and then set up, and each must succeed before the frame that
    // evaluates them.
    ASSERT_TRUE(w->moveUpCondition.setup(error));
    ASSERT_TRUE(w->moveDownCondition.setup(error));
    frame(*w, 0.25f);
    EXPECT_EQ(w->state, CWaterActorBase::eStateLowering);
    // The state changes and the first step down happen in the same frame: 0.25 of one second takes
    // param to 0.75, and y to 10 + 4 * 0.75 = 13.
    EXPECT_FLOAT_EQ(w->param, 0.75f);
    EXPECT_FLOAT_EQ(w->pos.y, 13.0f);

    // A level can start the volume raised: the base is below the starting place.
    auto raised = volume(CVector(0, 10, 0), [](CWaterActor& a) {
        a.heightDelta = 4.0f;
        a.param = 1.0f;
        a.state = CWaterActorBase::eStateUp;
    });
    // The starting place is taken as the height at param 1, so the base is 10 - 4 * 1 = 6.
    EXPECT_FLOAT_EQ(raised->mBaseY, 6.0f);
}

TEST_F(WaterVolumeTest, AStateOutsideTheFourIsAFatalStop) {
    auto w = volume(CVector(0, 0, 0));
    w->state = 7;
    // The statement runs in a child process, so the stop does not end the test program; the text
    // is matched against what the child prints.
    EXPECT_DEATH(frame(*w, 0.1f), "CWaterActorBase::process - Bad state");
}

TEST_F(WaterVolumeTest, AHitOnTheHighEdgeRipplesTheFirstCellAndOneOnTheLowEdgeMisses) {
    CWaterGame game; // a frame time of a thirtieth of a second
    auto w = volume(CVector(0, 0, 0), [](CWaterActor& a) { a.initRandDH = 0.0f; });
    SDamageInfo hit;
    hit.strength = 10.0f;
    hit.collisionPoint = CVector(-5.0f, 0.0f, 1.0f);
    EXPECT_FALSE(w->getHurt(hit)) << "x = -size.x/2 is outside";
    // A hit that misses the grid is still marked as taken, though getHurt returns false and no
    // cell changes.
    EXPECT_TRUE(hit.hitTaken);
    EXPECT_EQ(sumOf(*w), 64 * 128.0f);

    hit.collisionPoint = CVector(5.0f, 0.0f, 1.0f); // x = +size.x/2: wraps to column 0
    // Read before the hit, which draws from the generator and moves the seed on.
    const unsigned seed = gRandomNumber;
    EXPECT_TRUE(w->getHurt(hit));
    // Repeats one step of the generator by hand: unsigned arithmetic that wraps, the low 31 bits
    // kept, then divided by 2 to the 31st for a value from 0 up to but not including 1.
    const float u1 = float((seed * 1103515245u + 12345u) & 0x7FFFFFFFu) / 2147483648.0f;
    const float t = game.getGameFrameTime();
    const float A = 0.3f * 10.0f;
    // The strength of 10 gives A = 3, so the centre of the ripple is between 3 and 6 depending on
    // the draw.
    const float centre = std::min(A * (1.0f + u1), 2.0f * A);
    // 6 / 1.25 is 4.8, cut to row 4. In x, 10 / 1.25 is 8, one past the last column, which is why
    // the hit lands in column 0.
    const int row = int((1.0f + 5.0f) / 1.25f); // z cell 4
    EXPECT_GT(w->mCurGrid[row * 8 + 0], 128.0f + 0.5f * centre * t) << "the hit cell rose";
    // The ripple reaches the four diagonal cells with half the centre and wraps to column 7.
    EXPECT_NEAR(w->mCurGrid[(row + 1) * 8 + 7] - 128.0f, 0.5f * (w->mCurGrid[row * 8 + 0] - 128.0f), 1e-4f);
    EXPECT_EQ(w->mCurGrid[(row + 3) * 8 + 3], 128.0f) << "far cells are untouched";

    // With no time passing the ripple adds nothing (the cell's speed would be a division by 0).
    game.stopTime();
    const float before = sumOf(*w);
    EXPECT_TRUE(w->getHurt(hit));
    EXPECT_EQ(sumOf(*w), before);
    for (int i = 0; i < 64; ++i) {
        ASSERT_FALSE(std::isnan(w->mCurGrid[i])) << i;
    }
}

TEST_F(WaterVolumeTest, AWalkerPushesTwoTimesDtAheadAndPullsAsMuchBehindAndAStanderDrifts) {
    CPhysicsScene scene;
    auto w = volume(CVector(0, 10, 0), [](CWaterActor& a) {
        a.size = CVector(20.0f, 4.0f, 20.0f);
        a.maxWaterX = a.maxWaterZ = 32;
        a.initRandDH = 0.0f;
    });
    auto wader = std::make_unique<CWader>();
    dxBody* body = scene.capsule(0.5f, 3.0f, 1.0f, 10.0f, -2.0f, 0.1f);
    BodySetActor(body, wader.get());
    BodySetLinearVel(body, 5.0f, 0.0f, 0.0f);
    const float dt = 1.0f / 30.0f;
    // Called directly and not through process, so the surface does not spread the push before it
    // is measured.
    w->simPhysicsBodiesOnWater(dt);
    float ahead = 0.0f, behind = 0.0f, aheadX = 0.0f;
    for (int j = 0; j < 32; ++j) {
        for (int i = 0; i < 32; ++i) {
            const float d = w->mCurGrid[j * 32 + i] - 128.0f;
            if (d > 0.0f) {
                ahead += d;
                // Sums each raised cell's x weighted by its height. Divided by the total this
                // gives the centre of the raised water, which must lie beyond the body's own x of
                // 1.
                aheadX += d * (float(i) * 0.625f - 10.0f);
            } else {
                behind += d;
            }
        }
    }
    // What is raised ahead equals what is lowered behind, about 0.067 each, so wading neither adds
    // nor removes water.
    EXPECT_NEAR(ahead, 2.0f * dt, 1e-4f);
    EXPECT_NEAR(behind, -2.0f * dt, 1e-4f);
    EXPECT_GT(aheadX / ahead, 1.0f) << "the bow wave lies ahead in x";

    // Standing still: the four diagonal cells of its cell take the shared noise.
    BodySetLinearVel(body, 0.0f, 0.0f, 0.0f);
    // Clears the wake, so that what differs from 128 afterwards comes from the standing body
    // alone.
    std::fill(w->mCurGrid, w->mCurGrid + 32 * 32, 128.0f);
    w->simPhysicsBodiesOnWater(dt);
    const float n = CWaterActorBase::ourNoise;
    EXPECT_NE(n, 0.0f);
    // The body's cell: 11 / 0.625 is 17.6, cut to 17, and 8 / 0.625 is 12.8, cut to 12. A touched
    // cell must be exactly one off in both directions, which leaves the four diagonals.
    const int ci = int((1.0f + 10.0f) / 0.625f), cj = int((-2.0f + 10.0f) / 0.625f);
    int touched = 0;
    for (int j = 0; j < 32; ++j) {
        for (int i = 0; i < 32; ++i) {
            const float d = w->mCurGrid[j * 32 + i] - 128.0f;
            if (d != 0.0f) {
                ++touched;
                EXPECT_EQ(std::abs(i - ci), 1) << i << "," << j;
                EXPECT_EQ(std::abs(j - cj), 1) << i << "," << j;
                EXPECT_NEAR(d, n, 1e-4f);
            }
        }
    }
    EXPECT_EQ(touched, 4);
    // The wader is destroyed before the scene that owns the body, so the link is cut here to keep
    // the body from pointing at a dead actor.
    BodySetActor(body, nullptr);
}

TEST_F(WaterVolumeTest, ABoxDroppedInFloatsAtTheSurfaceWhileALoneOneFallsOn) {
    // The second pass is the control: the volume exists but is not processed, so the box gets no
    // lift. It shows that floating comes from the water and not from the scene.
    for (bool water : {true, false}) {
        CPhysicsScene scene;
        auto w = volume(CVector(0, 10, 0), [](CWaterActor& a) {
            a.size = CVector(20.0f, 20.0f, 20.0f);
            a.maxWaterX = a.maxWaterZ = 16;
            a.initRandDH = 0.0f;
        });
        dxBody* box = scene.box(1.0f, 0.0f, 14.0f, 0.0f, 0.001f); // a pound: light enough to float
        for (int f = 0; f < 150; ++f) {
            if (water) {
                // The water runs before the physics step, so the forces it applies to the box are
                // there when that step moves it.
                frame(*w, 1.0f / 30.0f);
            }
            std::string why;
            ASSERT_TRUE(scene.frame(&why)) << why;
        }
        const float y = BodyGetPosition(box)[1];
        if (water) {
            EXPECT_NEAR(y, 10.05f, 0.3f) << "floating with its centre just above the calm surface";
            EXPECT_NEAR(BodyGetLinearVel(box)[1], 0.0f, 0.5f);
        } else {
            EXPECT_LT(y, -50.0f) << "without water it keeps falling";
        }
    }
}

TEST_F(WaterVolumeTest, TheForceModelLiftsDragsAndLeavesRestingBodiesAsleep) {
    CPhysicsScene scene;
    auto w = volume(CVector(0, 10, 0), [](CWaterActor& a) { a.initRandDH = 0.0f; });
    // The calm surface is at the volume's y of 10, so a body at 9.7 is 0.3 under it. The expected
    // lift is 2 * 64 * 0.85 = 108.8.
    dxBody* b = scene.box(1.0f, 0.0f, 9.7f, 0.0f, 2.0f);
    CVector force, torque;
    // Deep enough: lift m·64·min(depth, 1) with depth = 0.55 + 0.3.
    ASSERT_TRUE(w->makeBodyFloat(b, 1.0f, 0.55f, force, torque, true, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(force.y, 2.0f * 64.0f * 0.85f, 1e-3f);
    // Not floating: only the vertical drag, zero for a body at rest... which is then left alone
    // unless something struck it.
    b->autoDisableTimer = 0.5f;
    ASSERT_TRUE(w->makeBodyFloat(b, 1.0f, 0.55f, force, torque, false, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(force, CVector(0, 0, 0));
    b->autoDisableTimer = 1.0f;
    BodySetLinearVel(b, 0.0f, -3.0f, 0.0f);
    ASSERT_TRUE(w->makeBodyFloat(b, 1.0f, 0.55f, force, torque, false, 0.0f, 0.0f, 0.0f));
    // Falling at 3 with mass 2 gives 2 * 8 * 3 = 48, directed upward against the motion.
    EXPECT_NEAR(force.y, 2.0f * 8.0f * 3.0f, 1e-3f) << "the vertical drag replaces the quadratic one";
    // Fast sideways: the quadratic drag against the flow.
    BodySetLinearVel(b, 4.0f, 0.0f, 0.0f);
    ASSERT_TRUE(w->makeBodyFloat(b, 1.0f, 0.55f, force, torque, true, 0.0f, 0.0f, 0.0f));
    // Two terms oppose the motion: the quadratic one, 0.01 * 2 * 16 = 0.32, and a further 2 *
    // min(3, 120) = 6, about -6.32 together.
    EXPECT_NEAR(force.x, -0.01f * 2.0f * 4.0f * 4.0f - 2.0f * std::min(0.2f * 15.0f, 120.0f), 1e-3f);
    // Out of the water: above the surface by more than the lift, or off the grid.
    BodySetPosition(b, 0.0f, 11.0f, 0.0f);
    EXPECT_FALSE(w->makeBodyFloat(b, 1.0f, 0.55f, force, torque, true, 0.0f, 0.0f, 0.0f));
    BodySetPosition(b, 6.0f, 9.0f, 0.0f);
    EXPECT_FALSE(w->makeBodyFloat(b, 1.0f, 0.55f, force, torque, true, 0.0f, 0.0f, 0.0f));
    float h = 0.0f;
    // The box spans 9 to 11 in world height, so 16.5 is 5.5 above it and -11.5 is 20.5 below;
    // -10.5, at 19.5 below, still finds the surface.
    EXPECT_FALSE(w->getWaterHeight(CVector(0.0f, 16.5f, 0.0f), &h)) << "more than 5 above the box";
    EXPECT_FALSE(w->getWaterHeight(CVector(0.0f, -11.5f, 0.0f), &h)) << "more than 20 below it";
    EXPECT_TRUE(w->getWaterHeight(CVector(0.0f, -10.5f, 0.0f), &h));
    EXPECT_EQ(h, 10.0f);
}

TEST_F(WaterVolumeTest, TheTextFormCarriesShadowsAndColourBytes) {
    auto w = volume(CVector(0, 0, 0));
    for (int i = 0; i < 64; ++i) {
        // Quarters are exact both in binary and in the six decimals written below, so the values
        // read back can be compared without a tolerance.
        w->waterShadow[i] = 0.25f * float(i % 5);
    }
    COutStreamMemory out;
    {
        // The writer's scope closes before the buffer is read, so whatever it does on destruction
        // is done by then.
        CWriter writer(out);
        String error;
        ASSERT_TRUE(w->writeText(writer, error)) << static_cast<const char*>(error);
    }
    const std::string text(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
    EXPECT_NE(text.find("waterShadow"), std::string::npos);

    auto read = std::make_unique<CWaterActor>();
    std::string values;
    for (int i = 0; i < 64; ++i) {
        values += std::to_string(0.25f * float(i % 5)) + "\n";
    }
    CInStreamMemory in(values.data(), int(values.size()));
    String error;
    ASSERT_TRUE(read->readPropertyText("WATERSHADOW", in, error)) << static_cast<const char*>(error);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(read->waterShadow[i], w->waterShadow[i]) << i;
    }
    // The first value is good and the second is not: the read has to fail, yet the cell already
    // read keeps its value.
    const char* shortList = "0.5\nnot a number\n";
    CInStreamMemory bad(shortList, int(std::strlen(shortList)));
    EXPECT_FALSE(read->readPropertyText("waterShadow", bad, error));
    EXPECT_EQ(read->waterShadow[0], 0.5f) << "read up to the failure";

    // 170, 187 and 204 are 0xAA, 0xBB and 0xCC. Each key replaces its own byte, and the top byte,
    // 0x11, must come through all three.
    read->color = 0x11223344u;
    const char* keys[3] = {"waterR", "waterG", "waterB"};
    const char* values3[3] = {"170", "187", "204"};
    for (int c = 0; c < 3; ++c) {
        CInStreamMemory v(values3[c], int(std::strlen(values3[c])));
        ASSERT_TRUE(read->readPropertyText(keys[c], v, error));
    }
    EXPECT_EQ(read->color, 0x11AABBCCu);
}

// A shadow is read for a grid set-up keeps; any other size, however large or below zero, sizes
// nothing, and set-up makes its grids with every cell in light.
TEST_F(WaterVolumeTest, AShadowOfAGridSetUpWouldNotKeepSizesNothing) {
    // Each pair breaks a rule of the grid: above 128, below zero or not a multiple of 8. The
    // products of 100000 by 100000 and of 8 by INT32_MIN don't fit in 32 bits, so the sizes have
    // to be judged before they are multiplied.
    const struct { int x, z; } cases[] = {{100000, 100000}, {-8, 8}, {8, INT32_MIN}, {13, 8}, {8, 136}};
    const std::string values = "0.5\n0.5\n";
    for (const auto& c : cases) {
        auto w = volume(CVector(0, 0, 0), [&](CWaterActor& a) {
            a.maxWaterX = c.x;
            a.maxWaterZ = c.z;
            CInStreamMemory in(values.data(), int(values.size()));
            String error;
            EXPECT_TRUE(a.readPropertyText("waterShadow", in, error)) << static_cast<const char*>(error);
            // Checked inside the change, before setup runs, since setup allocates the shadow
            // itself. The read reports success although it stored nothing.
            EXPECT_EQ(a.waterShadow, nullptr) << c.x << " x " << c.z;
        });
        const int cells = w->maxWaterX * w->maxWaterZ;
        // Bounds the loop below: whatever was asked for, at most 16384 cells exist.
        ASSERT_LE(cells, 128 * 128);
        for (int i = 0; i < cells; ++i) {
            ASSERT_EQ(w->waterShadow[i], 1.0f) << c.x << " x " << c.z;
        }
    }
    // A kept size reads its cells.
    auto read = std::make_unique<CWaterActor>();
    read->maxWaterX = 16;
    std::string all;
    for (int i = 0; i < 16 * 8; ++i) {
        all += "0.25\n";
    }
    CInStreamMemory in(all.data(), int(all.size()));
    String error;
    ASSERT_TRUE(read->readPropertyText("waterShadow", in, error)) << static_cast<const char*>(error);
    EXPECT_EQ(read->mAllocX, 16);
    // The last of the 128 cells holds the value, so the list was read to its end.
    EXPECT_EQ(read->waterShadow[16 * 8 - 1], 0.25f);
}

TEST_F(WaterVolumeTest, QueriesHitTheBoxOnlyForTheirPurposesAndLearnTheGround) {
    auto w = volume(CVector(0, 0, 0), [](CWaterActor& a) { a.groundType = 9; });
    for (int purpose : {0, 4, 5, 7, 8}) {
        CCollisionInfo q;
        // The ray runs straight down through the box, which spans -1 to 1 in y, so a miss can come
        // from the purpose alone.
        q.setupRay(CVector(0.0f, 5.0f, 0.0f), CVector(0.0f, -5.0f, 0.0f));
        q.purpose = purpose;
        const bool hit = w->collideWithMe(q);
        EXPECT_EQ(hit, purpose == 4 || purpose == 5 || purpose == 7) << purpose;
        // The ground type is handed over for purposes that miss as well, so a caller can't take it
        // as a sign of a hit.
        EXPECT_EQ(q.context.groundType, 9);
    }
}

TEST_F(WaterVolumeTest, TheDisplayListGetsANodeUnlessMirroredOrSeenFromUnderneath) {
    auto w = volume(CVector(0, 10, 0));
    CDisplayList list;
    CDisplayListScene* scene = list.claimScene();
    ASSERT_NE(scene, nullptr);
    scene->kind = kSceneMain;
    scene->visibility.mPos = CVector(0.0f, 20.0f, -20.0f);
    scene->visibility.mOrient = kMatrixIdentity;
    list.checkBox(w->boundingBox, kNodeTransparent); // warm the volumes
    // The surface is at y = 10. A camera at 9.5 counts as underneath and one at 9.6 does not yet,
    // so there is some margin below the surface; underneathFlag allows the view from below. The
    // mirror scene is refused even with the camera well above.
    struct SCase {
        int kind;
        float cameraY;
        int underneath;
        bool added;
    } cases[] = {{kSceneMain, 20.0f, 0, true},
                 {kSceneMirror, 20.0f, 0, false},
                 {kSceneMain, 9.5f, 0, false},
                 {kSceneMain, 9.5f, 1, true},
                 {kSceneMain, 9.6f, 0, true}};
    for (const SCase& c : cases) {
        // Nodes pile up in the one list from case to case, so each case looks at the change in the
        // count.
        const int before = list.numNodes;
        scene->kind = c.kind;
        scene->visibility.mPos.y = c.cameraY;
        w->underneathFlag = c.underneath;
        w->addToDisplayList(list);
        EXPECT_EQ(list.numNodes - before, c.added ? 1 : 0) << c.kind << " " << c.cameraY << " " << c.underneath;
    }
}

} // namespace
