// The developer switches the physical actors read of the game object, which defines these
// (engine/game/game_object_calls.cpp); without one both are off.
#pragma once

// Non-zero while the rigid-body world is drawn for debugging (box actors then draw nothing).
int getPhysicsDebugDraw();
// True while the cheat word that hides the level's physics objects is set.
bool arePhysicsObjectsHidden();
