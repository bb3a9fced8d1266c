// A robot level for the boss tests: the tower (chute, five standard platforms, terminal) in the
// robot's environment, the three limb volumes and switches, the two hammer blockers, the intro
// camera and the robot, with the environment models the robot takes. Each limb model has a
// skeleton of its own with "<name>Rest" and the looping "<name>Swing" (animation 1) of
// kRobotSwingFrames frames at 30 per second, and carries the limb's tag; the intro model walks.
#pragma once

#include "tests/support/tower_level_writer.h"

#include <string>
#include <utility>
#include <vector>

constexpr int kRobotEnvironment = 6;
constexpr int kRobotSwingFrames = 61; // a swing of 2.0 s
constexpr float kRobotSwingSeconds = 2.0f;
// The limb tags' offsets from the limb model's origin, by limb.
extern const float kRobotTagOffsets[3][3];

struct SRobotLevelDesc {
    // The switch of this limb (-1: none) is left out of the level.
    int limbWithoutSwitch = -1;
    CLevelFileWriter::Pairs robotRows;
};

// The level; the robot is "Robot0" at (100, 0, 0) facing heading 0.
STowerLevelDesc robotLevel(const SRobotLevelDesc& robot);
// (disc path, bytes) of the models the robot's environment names.
std::vector<std::pair<std::string, std::string>> robotModelFiles();
