// A vampire level for the boss tests: the tower (chute, five standard platforms, terminal) in
// the environment whose animated models 7 to 10 are Mordle's, the bats' model (animated model 1)
// and the coffin (model 22), and Mordle himself as "Mordle0". Each skinned model has one bone and
// the named animations Mordle's states play, chained as his animations run: the intro glare into
// the intro idle, poof-in and hits into the idle, the poof-out into the bats.
#pragma once

#include "tests/support/tower_level_writer.h"

#include <string>
#include <utility>
#include <vector>

constexpr int kVampireEnvironment = 1;

STowerLevelDesc vampireLevel();
// (disc path, bytes) of the models the level's environment names for Mordle and his bats.
std::vector<std::pair<std::string, std::string>> vampireModelFiles();
