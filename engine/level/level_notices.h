// What the level set tells the game object, which defines these
// (engine/game/game_object_calls.cpp); nothing without one.
#pragma once

class CRoom;

// The loading indicator's text while the set loads.
void updateLevelIndicator(const char* text);
// A room's geometry part changed whether it draws or collides.
void notifySetGeometryPartStatusChanged(CRoom* room, bool renderChanged, bool collisionChanged);
