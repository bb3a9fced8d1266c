// A written tower level in play (see tower_play_fixture.h).
#include "tests/game/tower/tower_play_fixture.h"

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/random.h"
#include "game/core/velbin_input.h"

#include <algorithm>

// Refuses a type listed in mVetoed and lets everything through while that list is empty. Nothing
// is recorded here: mEvents grows only in doEvent.
bool CTowerEventLog::allowEvent(const VelbinEvent& ev) {
    return std::find(mVetoed.begin(), mVetoed.end(), ev.type) == mVetoed.end();
}

std::vector<int> CTowerEventLog::types(const std::vector<int>& only) const {
    std::vector<int> out;
    for (const VelbinEvent& ev : mEvents) {
        // The filter selects but never reorders or merges, so a type delivered twice appears
        // twice.
        if (only.empty() || std::find(only.begin(), only.end(), ev.type) != only.end()) {
            out.push_back(ev.type);
        }
    }
    return out;
}

int CTowerEventLog::count(int type) const {
    return int(
        std::count_if(mEvents.begin(), mEvents.end(), [type](const VelbinEvent& ev) { return ev.type == type; }));
}

void CTowerPlayFixture::SetUp() {
    CTowerLevelFixture::SetUp();
    std::copy(gVelbinInput->mSpinRate, gVelbinInput->mSpinRate + 4, mSavedSpinRate);
    mSavedRandom = gRandomNumber;
}

// Puts the global spin rates and random seed back so that one test's changes don't reach the next.
void CTowerPlayFixture::TearDown() {
    std::copy(mSavedSpinRate, mSavedSpinRate + 4, gVelbinInput->mSpinRate);
    gRandomNumber = mSavedRandom;
    mTower = nullptr;
    CTowerLevelFixture::TearDown();
}

// Returns a value, so it can only use EXPECT checks, as gtest's ASSERT macros need a void
// function. A missing tower therefore comes back as null after a recorded failure.
VelbinTower* CTowerPlayFixture::play(const STowerLevelDesc& desc) {
    load(desc);
    mTower = tower(desc.towerName.c_str());
    EXPECT_NE(mTower, nullptr);
    if (mTower) {
        // The players signed in by earlier tests decide the local player otherwise.
        mTower->setLocalPlayerIndex(0);
        firstFrame(mTower);
        EXPECT_TRUE(mTower->wasFinalizeInitCalled());
    }
    return mTower;
}

VelbinTower* CTowerPlayFixture::playTypes(const std::vector<int>& types, const CLevelFileWriter::Pairs& towerRows,
                                          const std::vector<std::pair<int, CLevelFileWriter::Pairs>>& platformRows) {
    std::vector<std::pair<int, CLevelFileWriter::Pairs>> rows = platformRows;
    // The terminal is the last type, so three types give it row index 2. Its row goes ahead of the
    // caller's rows.
    rows.insert(rows.begin(), {int(types.size()) - 1, {{"mTDS", "1"}}});
    return play(level(types, towerRows, rows));
}

int CTowerPlayFixture::newStack(int state, int platformIdx, int place, int shape, int count, int speedMode) {
    VelbinStackMgr& m = stacks();
    const int i = m.getNewStack();
    VelbinStack& s = m.stack(i);
    s.mInUse = true;
    s.mState = state;
    s.mPlatform = platformIdx;
    s.mRadialPos = place;
    s.mShape = shape;
    // Both counts start equal, so the shown count has nothing to catch up on.
    s.mCount = s.mDisplayedCount = count;
    s.mSpeedMode = speedMode;
    return i;
}

// The column is stored twice, in the record's mRadialPos and as the airspace that lists the stack,
// and the two must agree.
int CTowerPlayFixture::fallingStack(int platformIdx, int r, int shape, int count, float height, int speedMode) {
    const int i = newStack(VelbinStack::eStackFalling, platformIdx, r, shape, count, speedMode);
    stack(i).mHeight = height;
    platform(platformIdx)->mAirspaces[r].addObj(VelbinAirspace::eAirspaceStack, i);
    return i;
}

int CTowerPlayFixture::landedStack(int platformIdx, int slot, int shape, int count) {
    const int i = newStack(VelbinStack::eStackLanded, platformIdx, slot, shape, count, VelbinStack::eSpeedLanded);
    // Overwrites whatever index the slot held, so pass an empty slot.
    platform(platformIdx)->mLandedStacks[slot] = i;
    return i;
}

// Steps the stacks and platforms directly, without the tower's own update. Needs play() to have
// set mTower.
void CTowerPlayFixture::frame(float dt) {
    stacks().update(dt);
    for (int i = 0; i < mTower->numPlatforms(); ++i) {
        platform(i)->update(dt);
    }
}

std::unique_ptr<CDisplayList> CTowerPlayFixture::displayListSeeing(const CVector& lo, const CVector& hi) {
    auto list = std::make_unique<CDisplayList>();
    CBoundingBox3D box;
    box.min = lo;
    box.max = hi;
    // Both volumes get the same box, so lo must be the smaller corner on every axis.
    list->masterClipVolume.setToBox(box);
    list->visibleVolume.setToBox(box);
    return list;
}
