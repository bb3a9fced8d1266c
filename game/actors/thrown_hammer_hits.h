// What the level's props and particles ask of the tower's thrown hammers: the tower in play,
// and the first hammer whose sphere touches a box placed in the world.
#pragma once

#include "game/tower/velbin_tower.h"

class CBoundingBox3D;
class CMatrix;

// The current game-type actor when it is a tower; null otherwise.
VelbinTower* currentTowerInPlay();
// The first of the tower's thrown hammers, in the order thrown and not yet destroyed, whose
// sphere of the thrown-hammer radius meets the box of a body at `origin` turned by
// `orientation`; null when none does.
VelbinTower::ThrowingHammer* firstThrownHammerInBox(VelbinTower& tower, const CBoundingBox3D& box,
                                                    const CVector& origin, const CMatrix& orientation);
