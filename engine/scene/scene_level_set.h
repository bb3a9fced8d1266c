// What the scene asks of the level set, which defines these calls (engine/level/level_set_calls.cpp):
// whether a display list may skip an oriented box no room of the view shows, and the moon that
// the sky box's block gives the set. Without a level set nothing is skipped or set.
#pragma once

class CMatrix;
class CPortalVisibility;
class CVector;

bool cullOrientedBoxWithLevelVisibility(const CVector& pos, const CMatrix& matrix, const CVector& halfExtents,
                                        float radius, const CPortalVisibility* visibility);
void setLevelMoonDir(const CVector& dir);
void setLevelMoonColor(int r, int g, int b);
