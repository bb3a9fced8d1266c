// The attacks thrown at a tower: timed ones in single and co-op play, and the ones a race player
// charges and fires at the opponent's tower. The HUD shows each kind with its own icon.
#pragma once

#include <cstdint>

namespace TowerDef {
enum EMPAttack : int32_t {
    eMPAttackNone = 0,
    eMPAttackScreenScrub = 1, // the HUD covers the screen with blobs the pointers melt
    eMPAttackPibbet = 2,      // a creature queued for the current platform
    eMPAttackAnvil = 3,       // stacks carry an anvil and fall faster
    eMPAttackParachute = 4,   // stacks carry a feather and fall slower
    eMPAttackWrongColor = 5,  // every stack shows a wrong colour
    eMPAttackAirMine = 6,     // the current platform's air mine pops in
};
constexpr int kNumMPAttacks = 7; // with "none"
} // namespace TowerDef
