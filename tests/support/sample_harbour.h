// The harbour from power-on, as its run and the frame benchmark play it (on a console whose one
// profile has finished every level before the harbour, consolePlayedUpTo): the road from the
// title through that profile to the map's above-water area, the harbour's Play (at about frame
// 1625) and its prompts; then, in the level, the net held where the fish jump and over the crane's
// crate, and the lamps' switch clicked.
#pragma once

#include <string>

constexpr const char* kSampleRoadToTheHarbour = R"(# A remote with its Nunchuk; A skips the splash's straps.
0 remote 0 connect
0 remote 0 extension stick
150 remote 0 press a
156 remote 0 release a
# The title's OK.
1140 remote 0 pointer 0.6719 0.7125
1144 remote 0 press a
1146 remote 0 release a
# The saved profile's sign carried to player 1's picture box.
1200 remote 0 pointer 0.0 -0.05
1204 remote 0 press a
1210 remote 0 pointer -0.3 -0.3
1216 remote 0 pointer -0.6 -0.55
1222 remote 0 pointer -0.74 -0.73
1228 remote 0 release a
# Who is playing, the game mode and the difficulty: OK each.
1260 remote 0 pointer 0.6719 0.7125
1264 remote 0 press a
1266 remote 0 release a
1344 remote 0 press a
1346 remote 0 release a
1424 remote 0 press a
1426 remote 0 release a
# The above-water area of the map opens its level list, whose Play loads the harbour.
1500 remote 0 pointer 0.28 -0.6
1504 remote 0 press a
1506 remote 0 release a
1620 remote 0 pointer 0.5938 0.7125
1624 remote 0 press a
1626 remote 0 release a
# The level's four prompts, each dismissed with A.
1690 remote 0 pointer 0 0
1700 remote 0 press a
1702 remote 0 release a
1720 remote 0 press a
1722 remote 0 release a
1740 remote 0 press a
1742 remote 0 release a
1760 remote 0 press a
1762 remote 0 release a
# The net held where the fish jump.
2000 remote 0 pointer 0.22 0.5
2070 remote 0 pointer 0 0
# The lamps' switch pointed at and clicked.
2290 remote 0 pointer 0 0.37
2330 remote 0 press a
2334 remote 0 release a
2350 remote 0 pointer 0 0
# The net held over the crane's crate.
2510 remote 0 pointer -0.07 0.19
2530 remote 0 pointer 0 0
)";
