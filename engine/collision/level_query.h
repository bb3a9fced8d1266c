// The level's answer to a collision query, for the floors below the level set: the one entry
// through which a query meets the set's geometry and actors. The level set defines it
// (engine/level/level_set_calls.cpp); false without a level set.
#pragma once

class CCollisionInfo;

bool levelCollisionDetection(CCollisionInfo& query);
