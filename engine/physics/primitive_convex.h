// The convex-hull geom: a closed triangle mesh merged into polygon faces and one edge per
// direction, its mass, and its pair generators, which hand both shapes to the collision
// queries' penetration kernels.
#pragma once

#include "engine/physics/geom.h"

struct Mass;
class CCollisionInfo;
struct SCollisionResult;

// Builds a hull geom (in no space when space is null). The triangles are only read during the
// call. *warning is set, with a message in messageBuffer (at least 200 characters), when a face
// has a nearly straight corner or when the mesh exceeds the build's capacities; in the second
// case the geom is left without faces and collides with nothing.
dxGeom* CreateConvex(dxSpace* space, const float* vertices, int vertexCount, const unsigned short* triangles,
                     int triangleCount, char* messageBuffer, bool* warning);

void GeomConvexGetParamsLocal(dxGeom* g, CVector** vertices, int* vertexCount, unsigned char (**faces)[16],
                              int* faceCount, SCollisionConvexHull::SEdge** edges, int* edgeCount, CVector* centre);
float GeomConvexMinDistOut(dxGeom* g);

void MassSetConvex(Mass* m, float density, const float* vertices, int vertexCount, const unsigned short* triangles,
                   int triangleCount);
void MassSetConvexTotal(Mass* m, float total, const float* vertices, int vertexCount, const unsigned short* triangles,
                        int triangleCount);

bool setupInfoConvex(CCollisionInfo* query, SCollisionResult* results, dxGeom* convex);
int processContactList(CCollisionInfo* query, dxGeom* g1, dxGeom* g2, ContactGeom* contacts, int stride, bool);
