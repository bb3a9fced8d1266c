// Pointer rays and action-button releases for players 0 and 1 while one lives: each player's
// controls read button 0 of the port of the player's number as the action control. The input's
// rays, the mappings, ports and pads come back afterwards, and the game's per-frame block byte is
// left clear.
#pragma once

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/math/vector.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"

#include <vector>

class CSwitchClicks {
  public:
    static constexpr int kPlayers = 2;

    CSwitchClicks() : mSavedInput(*gVelbinInput) {
        for (int p = 0; p < kPlayers; ++p) {
            SControlInstance* c = gGame->getControlInstance(p);
            mSavedPort[p] = c->mPort;
            mSavedPad[p] = gController[p];
            mSavedMappings[p].assign(c->mMappings.mData, c->mMappings.mData + c->mMappings.mCount);
            c->mMappings.n(CGame::kLogicalControlCount);
            for (int i = 0; i < CGame::kLogicalControlCount; ++i) {
                c->mMappings[i] = SControlMapping{-1, eControlUnmapped, -1};
            }
            c->mMappings[eControlActionBtn] = SControlMapping{0, eControlButton, -1};
            c->mPort = p;
            gController[p].resetState();
            aimAway(p);
        }
        clearPointerBlock();
    }
    ~CSwitchClicks() {
        for (int p = 0; p < kPlayers; ++p) {
            SControlInstance* c = gGame->getControlInstance(p);
            c->mMappings.n(int(mSavedMappings[p].size()));
            for (size_t i = 0; i < mSavedMappings[p].size(); ++i) {
                c->mMappings[int(i)] = mSavedMappings[p][i];
            }
            c->mPort = mSavedPort[p];
            gController[p] = mSavedPad[p];
        }
        *gVelbinInput = mSavedInput;
        clearPointerBlock();
    }
    CSwitchClicks(const CSwitchClicks&) = delete;
    CSwitchClicks& operator=(const CSwitchClicks&) = delete;

    // The game's per-frame block byte cleared, as the game clears it once a frame.
    static void clearPointerBlock() {
        if (VelbinGame* game = dynamic_cast<VelbinGame*>(gGame)) {
            game->mPointerBlockedThisFrame = false;
        }
    }
    // The player's ray from 100 feet in front of the point (along -z) straight at it.
    static void aimAt(int p, const CVector& point) {
        gVelbinInput->mRayOrigin[p] = point + CVector(0.0f, 0.0f, -100.0f);
        gVelbinInput->mRayDir[p] = CVector(0.0f, 0.0f, 1.0f);
    }
    static void aimAway(int p) {
        gVelbinInput->mRayOrigin[p] = CVector(0.0f, 5000.0f, 0.0f);
        gVelbinInput->mRayDir[p] = CVector(0.0f, 1.0f, 0.0f);
    }
    // The action button released this frame (true) or held (false).
    static void release(int p, bool released) {
        gController[p].mButton[0] = released ? 0 : 1;
        gController[p].mPrevButton[0] = 1;
    }
    static void idle(int p) { gController[p].mButton[0] = gController[p].mPrevButton[0] = 0; }

  private:
    VelbinInput mSavedInput;
    int mSavedPort[kPlayers] = {};
    SController mSavedPad[kPlayers];
    std::vector<SControlMapping> mSavedMappings[kPlayers];
};
