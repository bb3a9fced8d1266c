// The sample race from power-on, as its runs and the frame benchmark play it on a console with
// four saved profiles (fourNewProfiles, sample_disc_levels.h): the road from the title's race item through the
// who-is-playing platform (the first and the second player's profiles carried to their picture boxes), the hardest
// difficulty and the race list's Play; and the race two players play on it.
#pragma once

#include <string>

// The road and the race, with P the first player's remote and Q the second's. The stacks of both
// towers come from the one random generator in the same order, so the same presses play the
// same race whichever remotes make them.
extern const char* const kSampleRaceRoad;
// The race played by the two players: each tower's platforms turned under its stacks, one attack
// fired by each player at the other's tower, the first player's tower done first, then the
// results' Levels (at frame 2434).
extern const char* const kSampleRacePlay;

// The input file of `connected` remotes, the road and `play` pressed by remotes `first` (P) and
// `second` (Q); the others point beside the who-is-playing platform's signs.
std::string sampleRaceInput(int first, int second, int connected, const std::string& play = kSampleRacePlay);
