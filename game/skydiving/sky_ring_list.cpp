// The sky-diving game type's course: the rings of the level ordered and linked into the core
// path, their chains, ring Pibbets and doors laid out, and the list of flying enemies (see
// skydiving_game_type.h).
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/string_utils.h"
#include "game/core/velbin_game.h"
#include "game/skydiving/clock_string.h"
#include "game/skydiving/sky_flying_enemy.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"

namespace {

// Turns the loose rings of a level into one ordered course and keeps the list of flying enemies. A
// rebuild collects the ring actors, starts at the highest and walks each time to the nearest ring
// not yet taken, filling mSkyRings in course order. One pass from first to last then links the
// core-path segments, and a second lays out what the rings carry. The second pass reads the
// finished segments and the chain angles of the ring after, so it has to follow the first and run
// backwards.
constexpr float kStartAboveFirstRing = 10.0f; // feet of core path above the first ring
constexpr float kViewBelowFirstRing = 2.0f;   // the camera's distance along ring 0's down axis
constexpr int kObstacleChainSlots = 5;

// Which obstacle chains a ring's "mNumObstacleChains" switches on, by its (clamped) value.
const bool kEnabledObstacleChains[6][kObstacleChainSlots] = {
    {false, false, false, false, false}, {true, false, false, false, false}, {true, false, false, true, false},
    {true, false, true, false, true},    {true, true, false, true, true},    {true, true, true, true, true},
};

bool isUnloadingLevel() {
    const VelbinGame* game = dynamic_cast<const VelbinGame*>(gGameBase);
    return game && game->isUnloadingLevel();
}

CVector upOf(const VelbinSkyRing& ring) {
    return GetUp(ring.bodyMatrix);
}

CVector downOf(const VelbinSkyRing& ring) {
    return -GetUp(ring.bodyMatrix);
}

// The angle a chain starts at: spread round the last ring, otherwise continuing the same chain
// of the ring after it by this ring's spread.
int chainStartAngle(bool lastRing, int slot, int slots, int perChain, int angleOffset, int nextStart,
                    bool nextClockwise) {
    // The last ring has no later chain to continue, so its chains share the circle in whole
    // degrees: four slots give 0, 90, 180 and 270, five give 0, 72, 144, 216 and 288.
    if (lastRing) {
        return 360 * slot / slots;
    }
    // A product of 0 falls back to five steps. With 6 objects at 15 degrees the spread is 90, so a
    // next start of 90 gives 180 if that chain is clockwise and 0 otherwise. With equal counts and
    // steps on both rings, this is one place beyond the next ring's last object, so the spiral
    // runs on without a jump. The result may leave 0 to 359; angleOnRing reduces it.
    const int spread = perChain * angleOffset != 0 ? perChain * angleOffset : 5 * angleOffset;
    return nextClockwise ? nextStart + spread : nextStart - spread;
}

} // namespace

bool VelbinSkydivingGameType::rebuildSkyRingList(String& error, CStrList& warnings) {
    if (isUnloadingLevel()) {
        return false; // the rings are going one at a time: no course to build
    }
    Array<SkyRingSortObj> found(256, 0, 2147483647);
    for (CActor* a = gGameBase->getFirstActor(); a; a = a->getNextActorInSituation()) {
        if (CEntity::cast(a, VelbinSkyRing::registryEntry.nameHash)) {
            found.add().mRing = static_cast<VelbinSkyRing*>(a);
        }
    }
    if (found.mCount == 0) {
        debugPrintf("No VelbinSkyRings found with the name VelbinSkyRing and a number after checking 0 through 64\n");
        return false;
    }
    int current = 0;
    for (int i = 1; i < found.mCount; ++i) {
        if (found[i].mRing->pos.y > found[current].mRing->pos.y) {
            current = i;
        }
    }
    mSkyRings.n(0);
    mSkyRings.add(found[current].mRing);
    for (;;) {
        int nearest = -1;
        float nearestDistance = 0.0f;
        const CVector from = found[current].mRing->pos;
        for (int i = 0; i < found.mCount; ++i) {
            // The current ring is marked used only when the walk leaves it, so it must also be
            // skipped by index. Each step uses up one ring, which ends the walk with each ring
            // listed once.
            if (found[i].mUsed || i == current) {
                continue;
            }
            const float d = (found[i].mRing->pos - from).lengthSq();
            if (nearest < 0 || d < nearestDistance) {
                nearest = i;
                nearestDistance = d;
            }
        }
        if (nearest < 0) {
            break;
        }
        found[current].mUsed = true;
        current = nearest;
        mSkyRings.add(found[current].mRing);
    }

    const int n = mSkyRings.mCount;
    CVector endDirection(0.0f, 1.0f, 0.0f);
    for (int i = 0; i < n; ++i) {
        VelbinSkyRing& ring = *mSkyRings[i];
        const CVector start = i == 0 ? ring.pos + CVector(0.0f, kStartAboveFirstRing, 0.0f) : mSkyRings[i - 1]->pos;
        // endDirection still holds the value of the pass before, this same ring's normalized up
        // axis, so it must be read before the next line replaces it. Down minus up points down:
        // with up at (0, 1, 0) it is (0, -2, 0), normalized to (0, -1, 0).
        const CVector startDirection = i == 0 ? downOf(ring) : GetNormalized(downOf(ring) - endDirection);
        endDirection = i + 1 < n ? GetNormalized(upOf(*mSkyRings[i + 1])) : CVector(0.0f, 1.0f, 0.0f);
        ring.finalizeInit(this, start, ring.pos, startDirection, endDirection);
    }
    mViewPos = mSkyRings[0]->pos + downOf(*mSkyRings[0]) * kViewBelowFirstRing;

    for (int i = n - 1; i >= 0; --i) {
        layOutRingContents(i);
    }
    return finalizeInit(error, warnings);
}

// Each chain's start angle and direction are set before its objects are laid out, so that the
// objects stand where the chain says.
void VelbinSkydivingGameType::layOutRingContents(int index) {
    VelbinSkyRing& ring = *mSkyRings[index];
    const bool lastRing = index == mSkyRings.mCount - 1;
    const VelbinSkyRing* next = lastRing ? nullptr : mSkyRings[index + 1];
    const bool hasShapes = index != 0 && ring.mShapeChainInitialNumShapes != 0;
    trimSpace(ring.mStaticPibbetPositions);
    const bool hasPibbets = ring.mStaticPibbetPositions[0] != 0;
    const int obstacleChains = ring.getNumObstacleChains();
    // The drawn shape is written back into the door, so a later rebuild keeps it unless the door
    // is set to eShapeNone again.
    if (ring.mLockedShapeDoor.mExists && ring.mLockedShapeDoor.mShapeType == Velbin::eShapeNone) {
        ring.mLockedShapeDoor.mShapeType = Velbin::EShape(inlineRand() % 5);
    }

    for (int c = 0; c < mNumPlayers && c < VelbinSkyRing::kMaxShapeChains; ++c) {
        VelbinSkyRing::Chain<VelbinSkyRing::Shape>& chain = ring.mShapeChains[c];
        const VelbinSkyRing::Chain<VelbinSkyRing::Shape>* after = next ? &next->mShapeChains[c] : nullptr;
        // Worked out even for a chain that ends up with no objects, because the ring before
        // continues from this angle.
        chain.mStartAngle = chainStartAngle(lastRing, c, mNumPlayers, ring.mShapeChainInitialNumShapes,
                                            ring.mShapeChainInitialAngleOffset, after ? after->mStartAngle : 0,
                                            after && after->mSpiralsClockwise);
        chain.mSpiralsClockwise = ring.mShapeChainInitiallySpiralsClockwise != 0;
        const Velbin::EShape shape = mNumPlayers > 1 ? Velbin::GetShapeThatMatchesControllerIndex(mPlayerControllers[c])
                                                     : Velbin::EShape(ring.mShapeChainInitialShapeType);
        // Beside obstacle chains only the first shape chain is filled: 3 players, 6 shapes and 2
        // obstacle chains give counts of 6, 0 and 0. The first ring of the course has no shapes at
        // all.
        const int count = hasShapes && (obstacleChains == 0 || c == 0) ? ring.mShapeChainInitialNumShapes : 0;
        chain.finalizeInit(count, c, shape, this, &ring);

        // This runs once per player, so the list is emptied each time; otherwise 3 positions and 2
        // players would give 6 Pibbets instead of 3.
        ring.mSkyRingPibbets.n(0);
        int degrees[kMaxClockPositions];
        if (BuildArrayOfDegreesFromClockFormattedString(degrees, ring.mStaticPibbetPositions)) {
            for (int k = 0; k < CountClockPositions(degrees); ++k) {
                ring.mSkyRingPibbets.add().init(float(degrees[k]), &ring);
            }
        }
        // Has to follow the chain's finalizeInit, which marks each object present. Object 0 is
        // hidden rather than removed, so the others keep their indexes and spacing.
        if ((hasPibbets || ring.mSkyRingObstacleExists) && chain.mObjects.mCount > 0) {
            chain.mObjects[0].mIsPresent = false; // the place at the ring itself stays free
        }
    }

    // All five slots are visited: a disabled one is laid out with 0 objects, which clears what an
    // earlier build left, and still passes its start angle on to the ring before.
    for (int j = 0; j < kObstacleChainSlots; ++j) {
        VelbinSkyRing::Chain<VelbinSkyRing::Obstacle>& chain = ring.mObstacleChains[j];
        const VelbinSkyRing::Chain<VelbinSkyRing::Obstacle>* after = next ? &next->mObstacleChains[j] : nullptr;
        chain.mStartAngle = chainStartAngle(lastRing, j, kObstacleChainSlots, ring.mObstacleChainInitialNumObstacles,
                                            ring.mObstacleChainInitialAngleOffset, after ? after->mStartAngle : 0,
                                            after && after->mSpiralsClockwise);
        chain.mSpiralsClockwise = ring.mObstacleChainInitiallySpiralsClockwise != 0;
        // The row stays inside the table because getNumObstacleChains keeps to 0 to 5. A value of
        // 2 fills slots 0 and 3.
        const int count = kEnabledObstacleChains[obstacleChains][j] ? ring.mObstacleChainInitialNumObstacles : 0;
        chain.finalizeInit(count, j, Velbin::eShapeNone, this, &ring);
    }
}

void VelbinSkydivingGameType::rebuildSkyEnemyList() {
    mFlyingEnemies.n(0);
    for (CActor* a = gGameBase->getFirstActor(); a; a = a->getNextActorInSituation()) {
        if (CEntity::cast(a, VelbinSkyFlyingEnemy::registryEntry.nameHash)) {
            mFlyingEnemies.add(static_cast<VelbinSkyFlyingEnemy*>(a));
        }
    }
    // A separate loop, so that the list is complete before the first enemy is given the game type.
    for (int i = 0; i < mFlyingEnemies.mCount; ++i) {
        mFlyingEnemies[i]->finalizeInit(this);
    }
}
