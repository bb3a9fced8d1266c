// A written tower level in play: loaded, its first frame run, and stacks put on its platforms the
// way the chute and the platforms put them there. Event logs record what the bus delivers.
#pragma once

#include "engine/scene/display_list.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_level_fixture.h"

#include <memory>
#include <vector>

// Every delivered event, and vetoes of the listed types.
class CTowerEventLog : public VelbinEventListener {
  public:
    void doEvent(const VelbinEvent& ev) override { mEvents.push_back(ev); }
    bool allowEvent(const VelbinEvent& ev) override;
    // The delivered types in order, of the listed types only (all when empty).
    std::vector<int> types(const std::vector<int>& only = {}) const;
    int count(int type) const;

    std::vector<VelbinEvent> mEvents;
    std::vector<int> mVetoed;
};

class CTowerPlayFixture : public CTowerLevelFixture {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The level loaded and its first frame run; the tower (asserts it finalised).
    VelbinTower* play(const STowerLevelDesc& desc);
    // Platforms of the types (chute first, terminal last, TDS 1 on the terminal), four slots.
    VelbinTower* playTypes(const std::vector<int>& types, const CLevelFileWriter::Pairs& towerRows = {},
                           const std::vector<std::pair<int, CLevelFileWriter::Pairs>>& platformRows = {});
    VelbinStackMgr& stacks() { return mTower->mStackMgr; }
    VelbinStack& stack(int i) { return mTower->mStackMgr.stack(i); }
    VelbinPlatform* platform(int i) const { return mTower->getPlatform(i); }
    // A stack falling (or rising, by speed mode) in column r of the platform, listed there.
    int fallingStack(int platformIdx, int r, int shape, int count, float height,
                     int speedMode = VelbinStack::eSpeedNormal);
    // A stack landed on the platform's slot, as a landing leaves it.
    int landedStack(int platformIdx, int slot, int shape, int count);
    // A fresh record in use with these fields, listed nowhere.
    int newStack(int state, int platformIdx, int place, int shape, int count, int speedMode);
    // One frame of the stacks: the manager, then every platform.
    void frame(float dt = 1.0f / 30.0f);
    // A display list that sees only the box from lo to hi.
    static std::unique_ptr<CDisplayList> displayListSeeing(const CVector& lo, const CVector& hi);

    VelbinTower* mTower = nullptr;
    float mSavedSpinRate[4] = {};
    unsigned mSavedRandom = 0;
};
