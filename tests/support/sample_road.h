// The front end's road on the sample disc, as the runs and benchmarks of the built game play it:
// power-on, the title, a new profile, the first environment and its level list's Play, which
// loads the sample tower at about frame 1630. The pointer is left on Play.
#pragma once

#include <cstdio>
#include <string>

constexpr const char* kSampleRoadToTheTower = "0 remote 0 connect\n"
                                              "0 remote 0 extension stick\n"
                                              "150 remote 0 press a\n"
                                              "156 remote 0 release a\n"
                                              "1140 remote 0 pointer 0.6719 0.7125\n"
                                              "1144 remote 0 press a\n"
                                              "1146 remote 0 release a\n"
                                              "1190 remote 0 pointer 0.6719 0.7125\n"
                                              "1194 remote 0 press a\n"
                                              "1196 remote 0 release a\n"
                                              "1240 remote 0 pointer -0.4750 -0.6792\n"
                                              "1244 remote 0 press a\n"
                                              "1246 remote 0 release a\n"
                                              "1280 remote 0 pointer 0.3594 0.4167\n"
                                              "1284 remote 0 press a\n"
                                              "1286 remote 0 release a\n"
                                              "1340 remote 0 pointer 0.6719 0.7125\n"
                                              "1344 remote 0 press a\n"
                                              "1346 remote 0 release a\n"
                                              "1420 remote 0 pointer 0.6719 0.7125\n"
                                              "1424 remote 0 press a\n"
                                              "1426 remote 0 release a\n"
                                              "1500 remote 0 pointer -0.4375 0.5708\n"
                                              "1504 remote 0 press a\n"
                                              "1506 remote 0 release a\n"
                                              "1620 remote 0 pointer 0.5938 0.7125\n"
                                              "1624 remote 0 press a\n"
                                              "1626 remote 0 release a\n";

// The sample tower's four prompts after the road's Play: each holds play until A dismisses it.
constexpr const char* kSampleTowerPrompts = "1690 remote 0 pointer 0 0\n"
                                            "1700 remote 0 press a\n"
                                            "1702 remote 0 release a\n"
                                            "1720 remote 0 press a\n"
                                            "1722 remote 0 release a\n"
                                            "1740 remote 0 press a\n"
                                            "1742 remote 0 release a\n"
                                            "1760 remote 0 press a\n"
                                            "1762 remote 0 release a\n";

// The sample tower won after its prompts: twice a stack falls toward a slot of the other shape
// and B turns the platform in play under it in time; the second completes the last kind (frame
// 2590), and the results' Levels button goes back to the level list.
constexpr const char* kSampleTowerWin = "2104 remote 0 press b\n"
                                        "2108 remote 0 release b\n"
                                        "2536 remote 0 press b\n"
                                        "2540 remote 0 release b\n"
                                        "3000 remote 0 pointer -0.6719 0.7125\n"
                                        "3004 remote 0 press a\n"
                                        "3006 remote 0 release a\n";

// The road of a console played before (its one profile saved, picture 1): power-on, the title,
// the saved profile's sign carried to player 1's picture box, who is playing, the game mode and
// the difficulty, to the map at about frame 1500, which opens on the page of the profile's last
// level. The next line of a run points at an area of the map.
constexpr const char* kSampleRoadToTheMap = "0 remote 0 connect\n"
                                            "0 remote 0 extension stick\n"
                                            "150 remote 0 press a\n"
                                            "156 remote 0 release a\n"
                                            "1140 remote 0 pointer 0.6719 0.7125\n"
                                            "1144 remote 0 press a\n"
                                            "1146 remote 0 release a\n"
                                            "1200 remote 0 pointer 0.0 -0.05\n"
                                            "1204 remote 0 press a\n"
                                            "1210 remote 0 pointer -0.3 -0.3\n"
                                            "1216 remote 0 pointer -0.6 -0.55\n"
                                            "1222 remote 0 pointer -0.74 -0.73\n"
                                            "1228 remote 0 release a\n"
                                            "1260 remote 0 pointer 0.6719 0.7125\n"
                                            "1264 remote 0 press a\n"
                                            "1266 remote 0 release a\n"
                                            "1344 remote 0 press a\n"
                                            "1346 remote 0 release a\n"
                                            "1424 remote 0 press a\n"
                                            "1426 remote 0 release a\n";
// The areas of the map the boss runs point at, at frame 1500: the cavern's (the vampire's level)
// and the city's (the ape's).
constexpr const char* kSampleMapCavernArea = "1500 remote 0 pointer -0.656 0.0\n";
constexpr const char* kSampleMapCityArea = "1500 remote 0 pointer 0.666 0.533\n";
// The ice's area on the map's first page, where the yeti's level is, aimed at after the road to
// the map.
constexpr const char* kSampleMapIceArea = "1500 remote 0 pointer -0.35 -0.52\n";
// From an area of the map pressed at frame 1504: its level list's Play, then the three intro
// prompts of a boss level, each dismissed with A, up to frame 1842.
constexpr const char* kSampleRoadIntoTheBossLevel = "1504 remote 0 press a\n"
                                                    "1506 remote 0 release a\n"
                                                    "1620 remote 0 pointer 0.5938 0.7125\n"
                                                    "1624 remote 0 press a\n"
                                                    "1626 remote 0 release a\n"
                                                    "1760 remote 0 press a\n"
                                                    "1762 remote 0 release a\n"
                                                    "1800 remote 0 press a\n"
                                                    "1802 remote 0 release a\n"
                                                    "1840 remote 0 press a\n"
                                                    "1842 remote 0 release a\n";
// From the map of a console whose profile has finished every level before the sample village:
// the ice's area (where the profile's icon stands), its level list's Play, and the village's
// four prompts, each dismissed with A, up to frame 1882; play starts at about frame 2075.
constexpr const char* kSampleRoadIntoTheVillage = "1500 remote 0 pointer -0.28 -0.52\n"
                                                  "1504 remote 0 press a\n"
                                                  "1506 remote 0 release a\n"
                                                  "1620 remote 0 pointer 0.5938 0.7125\n"
                                                  "1624 remote 0 press a\n"
                                                  "1626 remote 0 release a\n"
                                                  "1700 remote 0 pointer 0 0\n"
                                                  "1760 remote 0 press a\n"
                                                  "1762 remote 0 release a\n"
                                                  "1800 remote 0 press a\n"
                                                  "1802 remote 0 release a\n"
                                                  "1840 remote 0 press a\n"
                                                  "1842 remote 0 release a\n"
                                                  "1880 remote 0 press a\n"
                                                  "1882 remote 0 release a\n";

// A road from the map's area pressed at frame 1504 (kSampleRoadIntoTheBossLevel,
// kSampleRoadIntoTheVillage) for a level that is not its list's first: the list's slot at the
// pointer's (x, y) clicked at frame 1584, before the list's Play at 1624.
inline std::string sampleRoadThroughSlot(const char* road, double x, double y) {
    char click[128];
    std::snprintf(click, sizeof(click),
                  "1580 remote 0 pointer %.4f %.4f\n1584 remote 0 press a\n1586 remote 0 release a\n", x, y);
    std::string out = road;
    const size_t play = out.find("1620 ");
    return play == std::string::npos ? out + click : out.insert(play, click);
}

// The developer's computer player, switched on in the debug menu that a run asks for at power-on
// ("--debug-menu=on"): the first remote's cross pad down to "UseAIPlayer", A switches it on and B
// closes the menu, all before the splash's A at frame 150 (the splash waits meanwhile).
constexpr const char* kSampleComputerPlayerOn = "20 remote 0 press down\n22 remote 0 release down\n"
                                                "30 remote 0 press down\n32 remote 0 release down\n"
                                                "40 remote 0 press down\n42 remote 0 release down\n"
                                                "50 remote 0 press a\n52 remote 0 release a\n"
                                                "60 remote 0 press b\n62 remote 0 release b\n";

// A road from power-on (kSampleRoadToTheMap, kSampleRoadToTheTower) with the computer player
// switched on before its splash's A.
inline std::string sampleRoadWithTheComputerPlayer(const char* road) {
    std::string out = road;
    return out.insert(out.find("\n150 ") + 1, kSampleComputerPlayerOn);
}
