// What the actors ask of the level set they stand in, which defines these calls
// (engine/level/level_set_calls.cpp): to file an actor in its tree of rooms and take it out again,
// to find the actors near a point, and its rooms; a query meets the level through
// engine/collision/level_query.h. Without a level set they file nothing and find nothing.
#pragma once

class CActor;
class CPortalSet;
class CRoom;
class CVector;

extern CPortalSet* gPortalSet; // null while no level set is made

void putActorIntoLevelBsp(CActor* actor);
void removeActorFromLevelBsp(CActor* actor);
// The actors near the point whose class is or derives from the filter (null: any class) and whose
// flags meet the mask; how many were written to `out`.
int findActorsInLevelVicinity(const CVector& centre, float radius, CActor** out, int maxCount, const char* classFilter,
                              unsigned int flagMask);
int getLevelRoomCount();
CRoom* getLevelRoom(int index);
