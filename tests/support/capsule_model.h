// A skinned model for the capsule-set tests: one bone, the looping animations "<name>Idle" and
// "<name>Tower", and the nine tags the set poses from, at fixed body-space places. "blockrthand"
// is turned a quarter turn about the up axis; every other tag has no rotation.
#pragma once

#include "engine/ground/math/vector.h"

#include <string>
#include <utility>
#include <vector>

struct SCapsuleTagPlace {
    const char* tag;
    CVector pos;
};
// The tags and where they sit on the model.
extern const SCapsuleTagPlace kCapsuleTagPlaces[9];

// (disc path, bytes) of the model "<name>.dfm"; a tag named in `without` is left out.
std::vector<std::pair<std::string, std::string>> capsuleModelFiles(const std::string& name,
                                                                   const char* without = nullptr);
