// Pickups on written tower levels: a pickup shows up halfway up a column for the first half of
// every period of the par time over its spawn count, follows its slot as the platform turns, is
// collected by a falling stack (doubling it, or not), leaves when play stops or its settings
// forbid it, and is never placed over a slot whose column is taken.
#include "engine/ground/math/random.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/particle_fx.h"
#include "game/core/asset_names.h"
#include "game/tower/velbin_airspace.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/game/tower/tower_sound_cues.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// playPickups lists these types in platform order, so a type's place in the list is its platform's
// index: chute 0, standard 1 and 2, terminal 3.
constexpr int kChutePk = eTowerPlatChute;
constexpr int kStdPk = eTowerPlatStandard;
constexpr int kTermPk = eTowerPlatTerminal;
constexpr float kPkDt = 0.5f; // exact in binary: the timer adds up without rounding
// Index into that list, and the key under which the pickup rows are written; the other platforms
// get no pickup rows.
constexpr int kPickupOwner = 2;

// The search restarts one character past the last hit. Two "PICKUP SPAWNED!\n" in a row are found
// at 0 and 16, which gives 2. The line must not be empty, as an empty one matches at each
// position.
int pickupOccurrences(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++n;
    }
    return n;
}

// playPickups builds a level and returns the platform under test, or null, so callers assert on it
// first. Time then moves only through frame() or a direct updatePickups call. The pickup's state
// lives on the platform, while the columns' airspaces hold their own listing of it, which lags a
// spawn by one frame; listing() and pickupColumn() let a test compare the two.
class PlatformPickupsTest : public CTowerPlayFixture {
  protected:
    // Platform 2 offers pickups of `type`, `spawns` a par time of 60 s after `delay` seconds; the
    // tower is in play.
    VelbinPlatform* playPickups(int spawns, float delay, int type, int slots = 4) {
        if (!playTypes({kChutePk, kStdPk, kStdPk, kTermPk}, {{"mStage.mNumSlots", std::to_string(slots)}},
                       {{kPickupOwner, pickupRows(spawns, delay, type)}})) {
            return nullptr;
        }
        // A pickup survives only in states that count as play, so the state is set here rather
        // than waiting for start-up to end.
        mTower->mState = VelbinTower::eDropping;
        // The spawn period is this over the spawn count: two spawns give 30 s with the pickup
        // present for 15, one spawn gives 60 s with 30.
        mTower->mStage.mParTime = 60.0f;
        return platform(kPickupOwner);
    }
    // Frames until the pickup is present, then one more so that its column lists it.
    void spawnAndList(VelbinPlatform* p) {
        // The bound of 200 frames, 100 s at this step, turns a pickup that does not come into a
        // failed assertion instead of an endless loop.
        for (int f = 0; f < 200 && !p->pickupIsActive(); ++f) {
            frame(kPkDt);
        }
        // A fatal assertion in a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(p->pickupIsActive());
        frame(kPkDt);
    }
    // The columns that list the platform's pickup, unmarked.
    std::vector<int> listing(const VelbinPlatform* p) const {
        std::vector<int> columns;
        for (int k = 0; k < mTower->numSlots(); ++k) {
            const int at = p->mAirspaces[k].find(VelbinAirspace::eAirspacePickup, kPickupOwner);
            // find gives -1 for a column without the pickup, so the index is tested before getObj
            // uses it. An object marked for removal can still stand in the list and does not
            // count.
            if (at >= 0 && !p->mAirspaces[k].getObj(at).mMarkedForRemoval) {
                columns.push_back(k);
            }
        }
        return columns;
    }
    // The slot stays the same while the platform turns, but its column does not, so the result
    // holds only until the next rotate.
    int pickupColumn(const VelbinPlatform* p) const { return ConvertToRP(p->mPickupSlot, p).val(); }
};

// With the first spawn at frame n, spawns fall at n, n + 61 and n + 122 and removals at n + 31 and
// n + 92. The third removal, at n + 153, lies beyond the 140 frames, hence three spawns against
// two removals.
TEST_F(PlatformPickupsTest, APickupShowsForHalfOfEachPeriodOnceTheDelayIsOver) {
    VelbinPlatform* p = playPickups(2, 1.0f, TowerDef::ePickupDoubler);
    ASSERT_NE(p, nullptr);
    CTowerSoundCues cues({TowerGameTypeAsset::Sound::PickupSpawned});
    ASSERT_TRUE(cues.ready());
    // Without a pickup the height is this value, far below the column's bottom at 0.
    EXPECT_EQ(p->getPickupAirspaceY(), -100.0f);
    CReportCapture report;
    std::vector<int> spawned;
    std::vector<int> removed;
    bool was = p->pickupIsActive();
    for (int f = 0; f < 140; ++f) {
        frame(kPkDt);
        // Only a change of state is recorded: a pickup that was there goes to the removals, a new
        // one to the spawns.
        if (p->pickupIsActive() != was) {
            (was ? removed : spawned).push_back(f);
            was = !was;
            // The flag has just been flipped, so it now holds the new state and this runs for the
            // first spawn alone.
            if (spawned.size() == 1 && was) {
                EXPECT_GE(p->mTimeAlive, 1.0f) << "not before the delay";
                EXPECT_LT(p->mTimeAlive, 1.0f + kPkDt) << "but at once after it";
            }
        }
        // The activity test comes first because spawned.back() needs a recorded spawn. The frame
        // after the spawn is the first in which the column lists the pickup.
        if (p->pickupIsActive() && f == spawned.back() + 1) {
            EXPECT_EQ(listing(p), std::vector<int>{pickupColumn(p)}) << "listed in its slot's column";
            // Columns run from 0 to at most 4, so RadialPos 5 asks for the path length without
            // naming a column.
            EXPECT_FLOAT_EQ(p->getPickupAirspaceY(), 0.5f * p->getShapePathLength(RadialPos(5)));
        }
        // The listing must already be empty in the frame of the removal itself, not one frame
        // later.
        if (!p->pickupIsActive()) {
            EXPECT_TRUE(listing(p).empty()) << f;
            EXPECT_EQ(p->getPickupAirspaceY(), -100.0f);
        }
    }
    // 60 s over 2 spawns: present 15 s of every 30 (the timer must pass each mark).
    ASSERT_EQ(spawned.size(), 3u);
    // 30 s are 60 frames of 0.5 s, and one more is needed to get past the mark rather than just
    // reach it.
    EXPECT_EQ(spawned[1] - spawned[0], 61);
    EXPECT_EQ(spawned[2] - spawned[1], 61);
    ASSERT_EQ(removed.size(), 2u);
    // Likewise 15 s are 30 frames, plus the one that passes the mark.
    EXPECT_EQ(removed[0] - spawned[0], 31);
    EXPECT_EQ(removed[1] - spawned[1], 31);
    EXPECT_EQ(cues.plays(TowerGameTypeAsset::Sound::PickupSpawned), 3);
    EXPECT_EQ(pickupOccurrences(report.text(), "PICKUP SPAWNED!\n"), 3);
    EXPECT_EQ(pickupOccurrences(report.text(), "PICKUP REMOVED!\n"), 2);
}

// Doubling turns 3 shapes into 6. With two stacks in the sweep one goes to 6 and the other stays
// at 3, so 9 in total; 12 would mean that the pickup was used twice.
TEST_F(PlatformPickupsTest, AFallingStackCollectsItOnceAndOnlyTheDoublerDoubles) {
    const struct {
        const char* what;
        int type;
        int stacks; // overlapping it in the same sweep
        int counts; // shapes of the stacks afterwards, together
    } cases[] = {
        {"a doubler", TowerDef::ePickupDoubler, 1, 6},
        {"a plain pickup", TowerDef::ePickupCollectOnly, 1, 3},
        // The collected pickup still stands in the sweep's list: the second stack finds nothing.
        {"a doubler met by two stacks at once", TowerDef::ePickupDoubler, 2, 6 + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VelbinPlatform* p = playPickups(1, 0.0f, c.type);
        ASSERT_NE(p, nullptr);
        CTowerSoundCues cues({TowerGameTypeAsset::Sound::PickupHit});
        ASSERT_TRUE(cues.ready());
        spawnAndList(p);
        // Column and height are read while the pickup is present, since collecting it resets both.
        const int r = pickupColumn(p);
        const float y = p->getPickupAirspaceY();
        std::vector<int> ids;
        for (int k = 0; k < c.stacks; ++k) {
            // Three squares of 1.04 feet from y - 1.0 reach about y + 2.1, so the stack spans the
            // pickup. The second starts 0.1 lower and spans it too.
            ids.push_back(fallingStack(kPickupOwner, r, Velbin::eShapeSquare, 3, y - 1.0f - 0.1f * float(k)));
            // A held stack keeps its height, so the long 0.5 s frame cannot carry it past the
            // pickup.
            stack(ids.back()).mHeld = true;
            // Longer than the frame, so a zero afterwards comes from the doubling and not from the
            // delay running out.
            stack(ids.back()).mCountSyncDelay = 1.0f;
        }
        CReportCapture report;
        frame(kPkDt);
        // The counts are summed because the test leaves open which of two stacks gets the pickup.
        int total = 0;
        for (int id : ids) {
            total += stack(id).mCount;
        }
        EXPECT_EQ(total, c.counts);
        if (c.type == TowerDef::ePickupDoubler) {
            // Either stack may be the doubled one; the count check keeps ids[1] from being read
            // when there is just one.
            EXPECT_TRUE(stack(ids[0]).mCountSyncDelay == 0.0f ||
                        (c.stacks > 1 && stack(ids[1]).mCountSyncDelay == 0.0f))
                << "the doubled count shows on the next update";
        }
        EXPECT_EQ(cues.plays(TowerGameTypeAsset::Sound::PickupHit), 1);
        EXPECT_FALSE(p->pickupIsActive());
        // 5 stands for no slot and no column, one past the highest index on a ring of five.
        EXPECT_EQ(p->mPickupSlot.val(), 5);
        EXPECT_EQ(p->mPickupRadialPos.val(), 5);
        EXPECT_EQ(p->mAirspaces[r].find(VelbinAirspace::eAirspacePickup, kPickupOwner), -1);
        EXPECT_EQ(pickupOccurrences(report.text(), "PICKUP REMOVED!\n"), 1);
    }
}

TEST_F(PlatformPickupsTest, ATurnCarriesThePickupToItsSlotsNewColumnInTheSameFrame) {
    VelbinPlatform* p = playPickups(1, 0.0f, TowerDef::ePickupDoubler, 5);
    ASSERT_NE(p, nullptr);
    spawnAndList(p);
    // None of these turns is a multiple of the five slots, so each brings the pickup's slot to a
    // different column.
    for (int notches : {1, 1, -3}) {
        const int before = pickupColumn(p);
        p->mNotchAspect.rotate(notches);
        // The conversion uses the new notch as soon as rotate returns, before a frame has run.
        const int after = pickupColumn(p);
        ASSERT_NE(before, after);
        frame(1.0f / 30.0f);
        EXPECT_EQ(listing(p), std::vector<int>{after}) << notches;
        EXPECT_EQ(p->mAirspaces[before].find(VelbinAirspace::eAirspacePickup, kPickupOwner), -1)
            << "gone from the old column at once, so no stack there can take it";
        // The platform keeps the column it last listed the pickup in, and that record has to move
        // along with the listing.
        EXPECT_EQ(p->mPickupRadialPos.val(), after);
    }
}

TEST_F(PlatformPickupsTest, APickupLeavesWhenPlayStopsOrItsSettingsForbidIt) {
    const struct {
        const char* what;
        VelbinTower::ETowerState state;
        int spawns;
        int type;
        bool stays;
    } cases[] = {
        {"dropping", VelbinTower::eDropping, 1, 1, true},
        {"waiting for the nets", VelbinTower::eWaitForNetObjects, 1, 1, true},
        {"start-up", VelbinTower::eTowerStartup, 1, 1, false},
        {"won", VelbinTower::ePostGameWinWaitToSink, 1, 1, false},
        {"lost", VelbinTower::ePostGameLostIdle, 1, 1, false},
        {"bonus preparation", VelbinTower::eBonusPrep, 1, 1, false},
        {"bonus play", VelbinTower::eBonusPlaying, 1, 1, false},
        {"bonus results", VelbinTower::eBonusResults, 1, 1, false},
        {"no spawns", VelbinTower::eDropping, 0, 1, false},
        {"no type", VelbinTower::eDropping, 1, 0, false},
    };
    // Removal has to work both for a pickup that a column already lists and for one that is active
    // but not yet listed.
    for (bool listed : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (listed ? ", listed" : ", spawned this frame"));
            VelbinPlatform* p = playPickups(1, 0.0f, TowerDef::ePickupDoubler);
            ASSERT_NE(p, nullptr);
            if (listed) {
                spawnAndList(p);
            } else {
                // Spawned by the last update, before any column lists it.
                p->updatePickups(kPkDt);
                ASSERT_TRUE(p->pickupIsActive());
                ASSERT_TRUE(listing(p).empty());
            }
            mTower->mState = c.state;
            // The level starts with settings that allow a pickup, and they are changed only once
            // it is present; otherwise there would be nothing to remove.
            p->mPickupSpawnCount = c.spawns;
            p->mPickupType = c.type;
            frame(kPkDt);
            EXPECT_EQ(p->pickupIsActive(), c.stays);
            if (!c.stays) {
                EXPECT_TRUE(listing(p).empty());
                EXPECT_EQ(p->getPickupAirspaceY(), -100.0f);
                // With no delay and a period of 60 s the timer is still within the first 30 s,
                // when a pickup would be due, so only the state or the settings hold it back.
                frame(kPkDt);
                EXPECT_FALSE(p->pickupIsActive()) << "nor does it come back";
            }
        }
    }
}

TEST_F(PlatformPickupsTest, ItsEffectStartsAtThePickupFollowsItAndIsLetGoWithIt) {
    CFlarionRun effects;
    // The long delay keeps the pickup away until its effect file is on the disc and cached;
    // setting the delay to 0 further down lets it spawn in the next frame.
    VelbinPlatform* p = playPickups(1, 1000.0f, TowerDef::ePickupDoubler, 5);
    ASSERT_NE(p, nullptr);
    const char* name = TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::BonusPickup);
    mLevel->disc().add(effectFilePath(name), writeEffectFile(SEffectFileDesc()));
    mLevel->disc().mount();
    String error;
    CStrList warnings;
    ASSERT_TRUE(CParticleFx::cacheEffect(name, error, warnings)) << static_cast<const char*>(error);
    p->mPickupInitialSpawnDelay = 0.0f;
    frame(kPkDt);
    ASSERT_TRUE(p->pickupIsActive());
    // Copied, because the effect is still checked and killed after the platform has let go of it.
    const int handle = p->mPickupEffect;
    const CEffectInstance* instance = gFlarion->getEffectInstanceFromHandle(handle);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->mState, eEffectActive);
    // Both positions are read at the time of the call, so the same check serves while the platform
    // turns.
    const auto atPickup = [&] { return (instance->mPosition - p->getPickupXForm().extractTrans()).length() < 1e-4f; };
    EXPECT_TRUE(atPickup());
    p->mNotchAspect.rotate(1);
    for (int f = 0; f < 30; ++f) {
        frame(1.0f / 30.0f);
        EXPECT_TRUE(atPickup()) << f;
    }
    mTower->mState = VelbinTower::eBonusPrep;
    frame(kPkDt);
    EXPECT_FALSE(p->pickupIsActive());
    EXPECT_EQ(instance->mState, eEffectReleased) << "it finishes on its own";
    // Released, the effect would go on until it finished, so it is ended here by hand.
    gFlarion->killEffect(handle);
}

// A slot is drawn at random and dropped if its column is taken. Slot 0 with four shapes and slot 2
// with five are taken, while slot 1 with three, about 4.2 feet with one more, and the empty slot 3
// stay free.
TEST_F(PlatformPickupsTest, ASlotWhoseColumnIsTakenUpToHalfItsHeightIsNeverChosen) {
    VelbinPlatform* p = playPickups(1, 1000.0f, TowerDef::ePickupDoubler);
    ASSERT_NE(p, nullptr);
    // Squares are 1.04 feet; a column is about 10: four shapes and one more pass its middle.
    landedStack(kPickupOwner, 0, Velbin::eShapeStar, 4);
    landedStack(kPickupOwner, 1, Velbin::eShapeTriangle, 3);
    landedStack(kPickupOwner, 2, Velbin::eShapeSquare, 5);
    // No frame runs here, so the scan that tells the slot search how high the stacks reach is
    // called by hand after stacks are added.
    p->scanForClosestStacks();
    bool seen[4] = {};
    gRandomNumber = 777u;
    for (int draw = 0; draw < 40; ++draw) {
        const int slot = p->findPickupSpawnSlot(TowerDef::ePickupDoubler).val();
        // Fatal, since the result 5 would index past the end of seen.
        ASSERT_TRUE(slot == 1 || slot == 3) << slot;
        seen[slot] = true;
    }
    EXPECT_TRUE(seen[1] && seen[3]);

    // A stack falling below the middle of the free slots' columns takes them too: 100 draws, then 5.
    for (int slot : {1, 3}) {
        // fallingStack takes a column where landedStack takes a slot, so the slot is converted
        // first.
        const int column = ConvertToRP(PlatformSlot(slot), p).val();
        fallingStack(kPickupOwner, column, Velbin::eShapeHeart, 1, 2.0f);
    }
    p->scanForClosestStacks();
    gRandomNumber = 777u;
    unsigned expected = 777u;
    for (int draw = 0; draw < 100; ++draw) {
        // The generator's own step, repeated here. Unsigned overflow wraps, and the mask keeps the
        // low 31 bits. Equal seeds afterwards prove that the search made exactly 100 draws before
        // it gave up.
        expected = (expected * 1103515245u + 12345u) & 0x7fffffffu;
    }
    EXPECT_EQ(p->findPickupSpawnSlot(TowerDef::ePickupDoubler).val(), 5);
    EXPECT_EQ(gRandomNumber, expected);

    // A platform without a pickup type draws nothing.
    p->mPickupType = TowerDef::ePickupNone;
    gRandomNumber = 777u;
    EXPECT_EQ(p->findPickupSpawnSlot(TowerDef::ePickupDoubler).val(), 5);
    // An unchanged seed shows that the type is checked before the first draw.
    EXPECT_EQ(gRandomNumber, 777u);
}

TEST_F(PlatformPickupsTest, ThePickupSitsHalfwayUpItsSlotsColumnOnEveryRing) {
    for (int slots = 2; slots <= 5; ++slots) {
        VelbinPlatform* p = playPickups(1, 0.0f, TowerDef::ePickupDoubler, slots);
        ASSERT_NE(p, nullptr);
        spawnAndList(p);
        for (int notches : {0, 1}) {
            p->mNotchAspect.rotate(notches);
            // The paths are compared at rest, so a turn is run to its end first; for 0 notches the
            // loop does not run.
            for (int f = 0; f < 200 && p->isTurning(); ++f) {
                frame(1.0f / 30.0f);
            }
            for (int k = 0; k < slots; ++k) {
                SCOPED_TRACE(std::to_string(slots) + " slots, slot " + std::to_string(k) + ", turned " +
                             std::to_string(notches));
                // Set directly to visit each slot with one spawned pickup; no frame follows that
                // could move it.
                p->mPickupSlot = PlatformSlot(k);
                CVector position;
                CQuat rot;
                p->getPickupPosAndOrient(position, rot);
                CVector middle;
                CVector tangent;
                // Paths are indexed by column, not by slot, so the turned slot has to be
                // converted.
                p->mShapePaths[pickupColumn(p)].getPosAndTangentFromT(0.5f, middle, tangent);
                ASSERT_FALSE(std::isnan(position.x) || std::isnan(position.y) || std::isnan(position.z));
                EXPECT_LT((position - middle).length(), 1e-3f);
                const CXForm x = p->getPickupXForm();
                EXPECT_LT((x.extractTrans() - position).length(), 1e-5f);
                // A rotation quaternion must have unit length, or the transform built from it
                // would scale.
                EXPECT_NEAR(rot.w * rot.w + rot.x * rot.x + rot.y * rot.y + rot.z * rot.z, 1.0f, 1e-4f);
            }
        }
    }
    // Without a pickup: the tower's far point, unturned.
    VelbinPlatform* p = platform(kPickupOwner);
    p->mPickupActive = false;
    CVector position;
    CQuat rot;
    p->getPickupPosAndOrient(position, rot);
    EXPECT_LT((position - mTower->theVoid()).length(), 1e-5f);
    // w = 1 in a unit quaternion is the identity rotation.
    EXPECT_EQ(rot.w, 1.0f);
}

} // namespace
