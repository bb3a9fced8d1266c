// The sample co-op tower's road from power-on on a console with four saved profiles
// (fourNewProfiles, sample_disc_levels.h), shared by the co-op runs of the release and of the
// pre-release build: party play on the title platform, each remote's sign carried to its
// picture box, the map's above-water area; its level list's slot of the co-op tower pointed at on
// frame 1660 (levelListSlotPointer, sample_run.h), then the slot, Play and the level's four
// prompts, up to frame 1822.
#pragma once

constexpr const char* kSampleCoopRoad = R"(0 remote 0 connect
0 remote 0 extension stick
0 remote 1 connect
0 remote 1 extension stick
0 remote 2 connect
0 remote 2 extension stick
0 remote 3 connect
0 remote 3 extension stick
# A skips the splash's straps; party play on the right of the title platform.
150 remote 0 press a
156 remote 0 release a
1140 remote 0 pointer 0.2625 0.174
1144 remote 0 press a
1146 remote 0 release a
# Each remote carries a profile's sign to its picture box: the front one, then the one to its
# right, then the one behind that, then the last one on the right; the fourth joined, the menu
# goes on to the difficulty.
1200 remote 0 pointer 0.0 -0.05
1204 remote 0 press a
1210 remote 0 pointer -0.3 -0.3
1216 remote 0 pointer -0.6 -0.55
1222 remote 0 pointer -0.74 -0.73
1228 remote 0 release a
1240 remote 0 pointer 0.9 0.9
1250 remote 1 pointer 0.366 -0.04
1254 remote 1 press a
1260 remote 1 pointer 0.2 -0.3
1266 remote 1 pointer -0.2 -0.55
1272 remote 1 pointer -0.247 -0.73
1278 remote 1 release a
1290 remote 1 pointer 0.9 0.9
1300 remote 2 pointer 0.2375 -0.152
1304 remote 2 press a
1310 remote 2 pointer 0.24 -0.4
1316 remote 2 pointer 0.244 -0.6
1322 remote 2 pointer 0.244 -0.73
1328 remote 2 release a
1340 remote 2 pointer 0.9 0.9
1350 remote 3 pointer 0.406 0.027
1354 remote 3 press a
1360 remote 3 pointer 0.3 -0.4
1366 remote 3 pointer 0.6 -0.6
1372 remote 3 pointer 0.734 -0.73
1378 remote 3 release a
1390 remote 3 pointer 0.9 0.9
# The normal difficulty's Play; on the map the above-water area.
1470 remote 0 pointer 0.6719 0.7125
1474 remote 0 press a
1476 remote 0 release a
1560 remote 0 pointer 0.284 -0.625
1564 remote 0 press a
1566 remote 0 release a
)";
constexpr const char* kSampleCoopIntoTheLevel = R"(1664 remote 0 press a
1666 remote 0 release a
# Play.
1700 remote 0 pointer 0.5938 0.7125
1704 remote 0 press a
1706 remote 0 release a
# The level's four prompts, each dismissed with A.
1730 remote 0 pointer 0 0
1760 remote 0 press a
1762 remote 0 release a
1780 remote 0 press a
1782 remote 0 release a
1800 remote 0 press a
1802 remote 0 release a
1820 remote 0 press a
1822 remote 0 release a
)";
