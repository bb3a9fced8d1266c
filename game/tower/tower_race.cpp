// The two-tower race (see velbin_tower.h): each tower's place on the race track, and the verdict
// the first tower takes from both towers' states once it has held for a moment.
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "game/core/game_modes.h"
#include "game/core/notch_rotation.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cstring>

namespace {

// Half-width of the band in which the progress jumps to its target; easing alone would only creep
// towards it.
constexpr float kRaceSnap = 0.01f;
constexpr float kRaceHoldSeconds = 0.2f;
constexpr float kRaceDrawRange = 2147483648.0f;

// Indexed by raceStatus(), 0 to 3, so the order must follow its flag values.
const char* const kRaceStatusText[] = {"Playing", "Won", "Lost", "Unknown"};
const char* const kRaceOutcomeText[] = {"None", "Left Wins", "Right Wins", "Flip"};

float raceClamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void raiseRaceResult(int type, int player) {
    const VelbinEvent ev = {type, player, 0, 0, 0, 1};
    gVelbinEvents.triggerEvent(ev, false);
}

} // namespace

// Eases mRaceProgress towards the mean of the slots' scores. A slot scores its landed shapes over
// the bottom platform's strength, times how far its lowest stack has come down. With strength 4,
// two landed shapes and a stack 30 above the bottom of a 100 path, that is 0.5 * 0.7 = 0.35.
// Without slots or a bottom platform the progress stays as it was.
void VelbinTower::updateRacePos(float dt) {
    const int slots = mStage.mNumSlots < kNumSlotRecords ? mStage.mNumSlots : kNumSlotRecords;
    VelbinPlatform* last = getPlatform(mNumPlatforms - 1);
    if (slots <= 0 || !last) {
        return;
    }
    // A trapdoor strength of 0 would divide by nothing: any landed shape then counts in full.
    const int tds = last->TDS();
    const float needed = tds > 0 ? float(tds) : 1.0f;
    float sum = 0.0f;
    for (int k = 0; k < slots; ++k) {
        const RadialPos r(k);
        int landed = 0;
        for (int i = 0; i < mNumPlatforms; ++i) {
            const VelbinPlatform* p = mPlatforms[i];
            if (p && p->getType() != VelbinPlatform::eChute) {
                landed += p->getNumShapesOnSlot(r);
            }
        }
        float depth = 0.0f;
        // From the bottom up: the first platform with a stack for this slot decides, and the break
        // keeps higher ones out. With no stack found, depth stays 0 and the landed share counts in
        // full.
        for (int i = mNumPlatforms - 1; i >= 0; --i) {
            const VelbinPlatform* p = mPlatforms[i];
            if (!p) {
                continue;
            }
            // mLandedStacks goes by the platform's own position, hence the conversion, while the
            // fallback mClosestStacks goes by the tower's slot k.
            int stackIdx = p->mLandedStacks[ConvertToPS(r, p).val()];
            if (!VelbinStackMgr::isIndex(stackIdx)) {
                stackIdx = p->mClosestStacks[k].mStack;
            }
            if (!VelbinStackMgr::isIndex(stackIdx)) {
                continue;
            }
            const VelbinStack& st = mStackMgr.stack(stackIdx);
            if (st.mPlatform >= 0 && st.mPlatform < mNumPlatforms) {
                float above = 0.0f;
                for (int j = 0; j <= st.mPlatform; ++j) {
                    above += mPlatforms[j] ? mPlatforms[j]->getShapePathLength(RadialPos(5)) : 0.0f;
                }
                // The path left below the stack's platform plus the stack's height, so this
                // measures up from the bottom.
                depth = st.mHeight + (mTotalShapePathLength - above);
            }
            break;
        }
        const float down = mTotalShapePathLength > 0.0f ? raceClamp01(depth / mTotalShapePathLength) : 0.0f;
        sum += raceClamp01(float(landed) / needed) * (1.0f - down);
    }
    const float target = raceClamp01(sum / float(slots));
    if (mRaceProgress > target - kRaceSnap && mRaceProgress < target + kRaceSnap) {
        mRaceProgress = target;
    } else {
        // Moves by the fraction dt of the gap: from 0 towards 0.5 with dt 0.1 gives 0.05.
        mRaceProgress = mRaceProgress * (1.0f - dt) + target * dt;
    }
}

VelbinTower::ERaceOutcome VelbinTower::raceOutcome(int leftStatus, int rightStatus) {
    // Rows: the left tower's status; columns: the right one's (playing, won, lost, unknown).
    static const ERaceOutcome kTable[4][4] = {
        {eRaceNone, eRaceRightWins, eRaceLeftWins, eRaceLeftWins},
        {eRaceLeftWins, eRaceFlip, eRaceLeftWins, eRaceLeftWins},
        {eRaceRightWins, eRaceRightWins, eRaceFlip, eRaceRightWins},
        {eRaceRightWins, eRaceRightWins, eRaceLeftWins, eRaceFlip},
    };
    // The statuses index the table directly, so anything outside 0 to 3 counts as no outcome.
    if (leftStatus < 0 || leftStatus > 3 || rightStatus < 0 || rightStatus > 3) {
        return eRaceNone;
    }
    return kTable[leftStatus][rightStatus];
}

// The two flags add up to the table's index: 0 playing, 1 chute empty, 2 lost, 3 both. Status 3
// loses to 0 and 1 but beats 2.
int VelbinTower::raceStatus() const {
    return (mRaceChuteEmpty ? 1 : 0) + (mRaceLost ? 2 : 0);
}

// Runs on one tower of the pair, so the result is raised once; this tower is the left one and the
// tower found by name the right.
void VelbinTower::processMultiplayerRaceVictoryConditions(float dt) {
    if (gGame->getGameMode() != kRaceGameMode || gGame->isRaceDecided() || isSecondRaceTower()) {
        return;
    }
    const auto* other =
        static_cast<VelbinTower*>(CEntity::cast(gGameBase->findActorByName("MPVelbinTower0"), registryEntry.nameHash));
    if (!other) {
        return;
    }
    const int left = getLocalPlayerIndex();
    const int right = other->getLocalPlayerIndex();
    const int leftStatus = raceStatus();
    const int rightStatus = other->raceStatus();
    const ERaceOutcome outcome = raceOutcome(leftStatus, rightStatus);
    // A tie is drawn again every frame it lasts; the draw of the deciding frame counts.
    bool leftWins = outcome == eRaceLeftWins;
    if (outcome == eRaceFlip) {
        leftWins = float(inlineRand()) / kRaceDrawRange < 0.5f;
    }
    if (outcome == eRaceNone) {
        // Also while neither tower has a flag: the hold restarts only here.
        mRaceResultTimer = 0.0f;
        return;
    }
    // The sum runs on if the outcome changes from one winner to the other. With dt 0.0625 it
    // reaches 0.25 on the fourth frame, the first at or past 0.2.
    mRaceResultTimer += dt;
    if (mRaceResultTimer < kRaceHoldSeconds) {
        return;
    }
    raiseRaceResult(eVelbinEventLevelLost, leftWins ? right : left);
    raiseRaceResult(eVelbinEventLevelWon, leftWins ? left : right);
    // Set after both events, this makes later frames return at the top instead of raising them
    // again.
    gGame->setRaceDecided(true);
    debugPrintf("LeftIdx = %i, RightIdx = %i, Action = %s, Left State = %s, Right State = %s\n", left, right,
                kRaceOutcomeText[outcome], kRaceStatusText[leftStatus], kRaceStatusText[rightStatus]);
}
