// One world step: the awake bodies gathered into islands (bodies joined by joints or by this
// step's contacts), all islands handed to one solver instance, then the moved geoms flagged,
// the bodies' contact lists rotated and islands that stayed slow for a second put to sleep.
#pragma once

struct dxWorld;

// maxIterations is not used (callers pass 1).
void WorldStepFast1(dxWorld* world, float stepSize, int maxIterations);
void processBodiesAndJoints(dxWorld* world, float stepSize);
void postSolverStep(dxWorld* world, float stepSize);

// Every enabled body's island number is shared exactly with the bodies it reaches through joints
// and current contacts, and islands are consecutive runs of the enabled list; false with the
// reason. Valid right after a step.
bool validateIslands(const dxWorld* world, const char** why = nullptr);
