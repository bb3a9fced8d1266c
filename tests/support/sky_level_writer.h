// The sky-diving mode's files for tests and benchmarks: the game type's skinned models (the four
// players, the Pibbet, the rocket and the bomb, all on one skeleton that holds every animation
// the game type looks up), the static models the rings and enemies draw, and sky levels of a game
// type and its rings (with any other actors) on the one-room set.
#pragma once

#include "tools/content/level_file_writer.h"

#include <string>
#include <vector>

class CTempDisc;

// The skinned models' skeleton: bone 0 the root, bone 1 its child.
constexpr int kSkyAnimationCount = 9;
extern const char* const kSkyAnimationNames[kSkyAnimationCount];

// The x, y and z half-extents of the players' and the Pibbet's one part (its box).
constexpr float kSkyPlayerHalfWidth = 0.5f;
constexpr float kSkyPlayerHalfHeight = 1.0f;
constexpr float kSkyPlayerHalfDepth = 0.25f;

// Adds the skeleton, its animations, the skinned models "CharacterVelbinSkydiverPlayer1" to "4",
// "CharacterPibbetSkydiver", "VelbinRocket" and "CharacterBossFokkerBomb", and the static models
// "SkyRing", "SkyObstacleMine" and "placeholder" (each a 2-ft quad with one untextured opaque
// material and no collision parts).
void addSkyDivingAssets(CTempDisc& disc);

struct SSkyActorSpec {
    std::string name;
    std::string className;
    CLevelFileWriter::Pairs properties; // "pos" and the rest, as the level file has them
};

// A level on the one-room set "oneroom" with the actors in order (a game type, rings, ...).
std::string writeSkyLevel(const std::vector<SSkyActorSpec>& actors);

// The game type "VelbinSkydivingGameType0" and rings "VelbinSkyRing<i>" at the positions, with
// the properties given to each ring (the same for all).
std::vector<SSkyActorSpec> skyCourse(const CLevelFileWriter::Pairs& gameType,
                                     const std::vector<std::string>& ringPositions,
                                     const CLevelFileWriter::Pairs& ringProperties = {});
