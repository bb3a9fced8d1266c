// The tunnelling check against the level set: a geom that moved further in one step than its
// size allows is traced along its motion, and when the trace hits the level the body is put
// back before the hit (or, when jointed, given a restoring contact).
#pragma once

class CBoundingVolumeNode;
class CCollisionInfo;
class dxGeom;

struct STunnelingData {
    int state;         // 0 no tunnelling found, 2 found
    float position[3]; // the contact to add
    float normal[3];   // unit, from the world toward the geom
    float depth;
};

// Nonzero when the geom needs no tunnelling trace this step.
int checkTunnelingTrivialReject(dxGeom* geom, float size);
// Traces the geom's motion through the level; on a hit fills tunnel and may move the body.
void checkTunneling(CCollisionInfo* query, dxGeom* geom, float size, STunnelingData& tunnel);
// The hit half of checkTunneling: the query has traced the stretched motion (length
// stretchedLength) and holds its nearest time and results.
void settleTunnelHit(CCollisionInfo* query, dxGeom* geom, float size, float stretchedLength, STunnelingData& tunnel);
// The geom's size for the tunnelling check as the sweep space measures it.
float tunnelingSize(dxGeom* geom);
// The level's triangle tree that the trace runs against; null until a level set is loaded.
CBoundingVolumeNode* tunnelingLevelRoot();
