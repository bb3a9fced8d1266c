// A yeti level for the boss tests: the tower (chute, five standard platforms, terminal) in the ice
// environment, the five cinematic cameras, the blocking volume "YetiBlocker" and the yeti, with
// the environment's yeti models, props and effects. The yeti's skeleton has one animation per
// distinct body-state animation after a sleeping pose (the table below, in order) at 30 frames a second, chaining as
// the game's do (the walk to the happy idle, get-mad to the mad idle, grab, twists and laugh to
// holding, blocking to the sway, sad to the sad idle); the model carries a "breath" tag.
#pragma once

#include "tests/support/tower_level_writer.h"

#include <string>
#include <utility>
#include <vector>

constexpr int kYetiEnvironment = 2;

struct SYetiAnim {
    const char* suffix;
    int frames;
    int next; // -1 hold, -2 loop, else the follow-up's index in this table
};
constexpr int kYetiAnimCount = 17;
extern const SYetiAnim kYetiAnims[kYetiAnimCount];
// Where the "breath" tag sits on the model.
extern const float kYetiBreathTag[3];

struct SYetiLevelDesc {
    bool blocker = true;
    CLevelFileWriter::Pairs yetiRows; // after the defaults, so they may replace them
};

// The level; the yeti is "Yeti0", sleeping at (60, 0, 0) with waypoints toward (25, 0, 0).
STowerLevelDesc yetiLevel(const SYetiLevelDesc& yeti);
// (disc path, bytes) of the models and effects the yeti's environment names. With `capsuleTags`
// the yeti's model also carries the capsule set's tags (capsule_model.h) beside its "breath", so
// the set poses from the model rather than logging each missing tag.
std::vector<std::pair<std::string, std::string>> yetiLevelFiles(bool capsuleTags = false);
