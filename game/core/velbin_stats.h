// The game's statistics and the tower's stage parameters. gVelbinStats holds 75 counters for
// each of four players: actors count play into them, the HUD, results, bosses and level scripts
// read them. An all-player statistic is written for all four players at once (player -1) and
// read as player 0's value; a per-frame statistic is cleared once per tower update, so it
// counts only the current frame.
#pragma once

#include <cstdint>

enum EVelbinStat : int32_t {
    eStatStacksDropped = 0, // by the chute
    eStatShapesDropped = 1, // by the chute
    eStatStacksThroughTrapdoor = 2,
    eStatShapesThroughTrapdoor = 3,
    eStatStacksThroughTrapdoorThisFrame = 4,
    eStatStacksLanded = 5,
    eStatShapesLanded = 6,
    eStatStacksLandedThisFrame = 7,
    eStatShapesLost = 8,
    eStatShapesLostThisFrame = 9,
    eStatStacksLiftedBack = 10,
    eStatStacksLiftedBackThisFrame = 11,
    eStatStacksMovedUp = 12,
    eStatStacksMovedUpThisFrame = 13,
    eStatStacksMovedDown = 14,
    eStatStacksMovedDownThisFrame = 15,
    eStatRisingStacksLanded = 16,
    eStatRisingStacksLandedThisFrame = 17,
    eStatShapesNetted = 18,
    eStatRandomTurnsThisFrame = 19,
    eStatScore = 20,
    eStatCreaturesHammered = 21,
    eStatAllPlayerCountThisFrame = 22, // added to for all players only, so 0 in the tower game
    eStatCreaturesKnockedOff = 23,
    eStatBonusShapesLost = 24,
    eStatBonusShapesLanded = 25,
    eStatTurnsLeft = 26,
    eStatTurnsRight = 27,
    eStatShapesInNet = 28,
    eStatShapesDumpedFromNet = 29,
    eStatBoidsNetted = 30,
    eStatBoidsHammered = 31,
    eStatFrostRubbed = 32,
    eStatRaceCharge = 33,
    eStatLastRaceAttack = 34,
    eStatRaceProgress = 35, // whole percent
    eStatRunningAttack = 36,
    eStatHasLost = 37,
    eStatLastCaughtShapeKindThisFrame = 38, // the kind plus one
    eStatBatsNetted = 39,
    eStatVampireStage = 40,
    eStatShapesLostAllPlayers = 41,
    eStatVampireAwake = 42,
    eStatStarsSmashed = 43,
    eStatTrianglesSmashed = 44,
    eStatSquaresSmashed = 45,
    eStatCirclesSmashed = 46,
    eStatHeartsSmashed = 47,
    eStatPlanesDowned = 48,
    eStatPlanesDownedAllPlayers = 49,
    eStatSkyPoints = 50,
    eStatHammersThrown = 51,
    eStatRobotLeftArm = 52,  // 0 to 255
    eStatRobotRightArm = 53, // 0 to 255
    eStatRobotRightLeg = 54, // 0 to 255
    eStatBestProgress = 55,  // whole percent
    eStatAllPlayerReserved56 = 56,
    eStatShapesLostAllPlayersThisFrame = 57,
    eStatStacksLandedAllPlayersThisFrame = 58,
    eStatStacksLiftedBackAllPlayersThisFrame = 59,
    eStatYetiStage = 60, // 0 to 3
    eStatYetiFight = 61,
    eStatFishCaught = 62,
    eStatAsteroidsCaught = 63,
    eStatSeagullsCaught = 64,
    eStatModelReserved65 = 65,
    eStatStingraysCaught = 66,
    eStatBatsCaught = 67,
    eStatButterfliesCaught = 68,
    eStatReserved69 = 69,
    eStatHammerTutorialShown = 70,
    eStatAnimationsDismissed = 71, // scripted 2D animations
    eStatYetiFreezeAttack = 72,
    eStatRobotWalkIns = 73,
    eStatRaceAttacksFired = 74,
};

constexpr int kVelbinStatCount = 75;
constexpr int kVelbinStatPlayers = 4;

class VelbinStats {
  public:
    // Constant: the flags are set before anything reads the table.
    constexpr VelbinStats() : mValues{}, mPerFrame{}, mAllPlayer{} { clearAllStats(); }

    // Every value 0 and the flags set afresh.
    constexpr void clearAllStats();
    void clearPerFrameStats();
    // Player 0..3 clears that player's value; a negative player clears all four.
    void clearStat(EVelbinStat stat, int player);
    // Player -1 writes all four of an all-player statistic and nothing of a per-player one;
    // player 0..3 writes that player's value, with a warning when the statistic is all-player.
    void setStat(EVelbinStat stat, int value, int player);
    void incStat(EVelbinStat stat, int amount, int player);
    // Player -1: player 0's value of an all-player statistic, else -1; 0..3: that player's.
    int getStat(EVelbinStat stat, int player) const;

    bool isPerFrame(EVelbinStat stat) const { return mPerFrame[stat] != 0; }
    bool isAllPlayer(EVelbinStat stat) const { return mAllPlayer[stat] != 0; }

  private:
    int32_t mValues[kVelbinStatCount][kVelbinStatPlayers];
    uint8_t mPerFrame[kVelbinStatCount];
    uint8_t mAllPlayer[kVelbinStatCount];
};

constexpr void VelbinStats::clearAllStats() {
    constexpr int kPerFrame[] = {4, 7, 9, 11, 13, 15, 17, 19, 22, 38, 57, 58, 59};
    constexpr int kAllPlayer[] = {0,  1,  19, 21, 23, 28, 29, 41, 43, 44, 45, 46, 47, 49, 52,
                                  53, 54, 55, 56, 57, 58, 59, 62, 63, 64, 66, 67, 68, 71};
    for (int s = 0; s < kVelbinStatCount; ++s) {
        for (int p = 0; p < kVelbinStatPlayers; ++p) {
            mValues[s][p] = 0;
        }
        mPerFrame[s] = 0;
        mAllPlayer[s] = 0;
    }
    for (int s : kPerFrame) {
        mPerFrame[s] = 1;
    }
    for (int s : kAllPlayer) {
        mAllPlayer[s] = 1;
    }
}

extern VelbinStats gVelbinStats;

// The script global "int kelvoGetStat(int statIndex, int playerIdx = -1)".
class VelbinStatGlobals {
  public:
    static void initClass();
    // What getStat gives, or -1 for a statistic outside 0..74 or a player outside -1..3 (the
    // script's numbers are not trusted).
    static int kelvoGetStat(int statIndex, int playerIdx);
};

// The stage parameters of a tower level, embedded in the tower and edited as its properties.
struct VelbinStage {
    float mFallSpeed = -0.1f;          // of stacks, negative is down; from the difficulty
    float mBoostMultiplier = 3.0f;     // on the fall speed in the boosted mode
    float mGravMag = -1.0f;            // gravity of falling shapes and stacks
    int32_t mNumSlots = 4;             // per platform ring
    int32_t mNumShapesToLose = 10;     // the lose meter's capacity; from the difficulty
    float mButterflyFlightTime = 1.0f; // seconds; also lengthens a platform's rise delay
    float mParTime = 10.0f;            // seconds; from the difficulty
    int32_t mPibbetJumpOdds = 0;       // percent chance that a creature jumps
    bool mHasBonusLevel = false;       // the level ends in a bonus stage
    int32_t mBonusStackSize = 2;
    int32_t mBonusInitStackSize = 8;
    float mBonusDropDelay = 0.2f; // seconds between bonus drops
};
