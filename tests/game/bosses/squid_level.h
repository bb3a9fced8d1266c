// A squid level for the boss tests: the tower (chute, five standard platforms, terminal), the two
// blocking volumes the arms hold, two arm actors, optional tentacles and the squid, with the
// skinned models they name. Each model "<name>.dfm" has a skeleton of its own whose animations
// are, in order, "<name>Rest", "<name>Open" (looping), "<name>Closed" (looping) and "<name>Dead"
// (held), so animation 1, which the boss starts, shows a weak point open. Each lasts 3 frames.
#pragma once

#include "tests/support/tower_level_writer.h"

#include <string>
#include <utility>
#include <vector>

constexpr int kSquidRestAnim = 0;
constexpr int kSquidOpenAnim = 1;
constexpr int kSquidClosedAnim = 2;
constexpr int kSquidDeadAnim = 3;
// The weak points' models, by weak point.
extern const char* const kSquidWeakPointModels[4];

struct SSquidLevelDesc {
    // Top first; the last one is given trapdoor strength 1.
    std::vector<int> platformTypes = {eTowerPlatChute,    eTowerPlatStandard, eTowerPlatStandard, eTowerPlatStandard,
                                      eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal};
    CLevelFileWriter::Pairs towerRows;
    // More rows for platforms, by index (after the defaults).
    std::vector<std::pair<int, CLevelFileWriter::Pairs>> platformRows;
    int headPlatform = 2;
    int arm1Platform = 3;
    bool tentacles = false;
    bool secondVolume = true;
    CLevelFileWriter::Pairs squidRows; // after the defaults below, so they may replace them
    // A weak point model without its "Dead" animation (-1: none).
    int weakPointWithoutDead = -1;
    // The weak points' "Open" goes on into "Closed" and "Closed" back into "Open".
    bool openAndCloseInTurn = false;
};

// The level; the squid is "Squid0", the arms "Arm0" and "Arm1" (on platform 1 and the arm-1
// platform, arm 1 2 feet up), the tentacles "Tentacles".
STowerLevelDesc squidLevel(const SSquidLevelDesc& squid);
// (disc path, bytes) of the models the level names.
std::vector<std::pair<std::string, std::string>> squidModelFiles(const SSquidLevelDesc& squid);
