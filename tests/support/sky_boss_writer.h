// The sky bosses' files for tests and benchmarks: every boss model of the three sky environments
// and the tags model, all on one skeleton whose animations (each boss's idle ones among them)
// carry the same tags: the four engine tags, "fin" and "fin2", "PibTop1" .. "PibTop17",
// "EngineFx", "balloon" and "Pibbet1".
#pragma once

#include "engine/ground/math/vector.h"

class CTempDisc;

// Each boss model is one box part of these half-extents about its origin.
constexpr float kSkyBossPartHalfSize = 0.5f;
// Tag places on every model, in feet.
extern const CVector kSkyBossEngineTags[4]; // "EngineLtSmall", "EngineRtSmall", "EngineLtLarge", "EngineRtLarge"
extern const CVector kSkyBossFinTags[2];    // "fin", "fin2"
extern const CVector kSkyBossExhaustTag;    // "EngineFx"
extern const CVector kSkyBossBalloonTag;    // "balloon"
extern const CVector kSkyBossPathTag;       // "Pibbet1"
// "PibTop<i>", i from 1 to 17.
CVector SkyBossLaunchTag(int i);
// The tags model's name.
extern const char* const kSkyBossTagsModel;

void addSkyBossAssets(CTempDisc& disc);
