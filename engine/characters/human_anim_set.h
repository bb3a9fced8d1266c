// The animations a human uses now: stand, moves, jumps, turns, flail and get-ups, as skeleton
// animation indexes (-1 unset). The human keeps the set before its last reassignment too, so a
// move can carry on across a weapon change.
#pragma once

#include <cstdint>

class CAnimSet {
  public:
    enum EEntry : int32_t {
        eStand = 0,
        eMoveForward = 1,
        eMoveBack = 2,
        eMoveRight = 3,
        eMoveLeft = 4,
        eJumpStartUp = 5, // then forward, back, right, left
        eJumpEndUp = 10,  // then forward, back, right, left
        eTurnRight = 15,
        eTurnLeft = 16,
        eFlail = 17,
        eGetUpBack = 18,
        eGetUpBackIdle = 19,
        eGetUpFront = 20,
        eGetUpFrontIdle = 21,
        eGetUpRight = 22,
        eGetUpRightIdle = 23,
        eGetUpLeft = 24,
        eGetUpLeftIdle = 25,
        eEntryCount = 26
    };
    static constexpr int kMoveCount = 4; // forward, back, right, left

    CAnimSet() { reset(); }
    CAnimSet(const CAnimSet& other) { *this = other; }
    CAnimSet& operator=(const CAnimSet& other);

    void reset();
    int get(EEntry entry) const { return mAnims[entry]; }
    void set(EEntry entry, int anim) { mAnims[entry] = int16_t(anim); }
    // The move entry of a direction index (0 forward, 1 back, 2 right, 3 left).
    int move(int index) const { return mAnims[eMoveForward + index]; }
    // The direction index whose move entry is `anim`, or -1.
    int moveIndexOf(int anim) const;

    int16_t mAnims[eEntryCount];
};
