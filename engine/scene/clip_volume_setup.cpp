// CClipVolume::setup over a convex polyhedron: its face normals and vertices handed to
// setupFromFaces. Kept apart from the slab code so that the polyhedron types stay out of it.
#include "engine/scene/clip_volume.h"
#include "engine/world/convex_polyhedron.h"

bool CClipVolume::setup(const CConvexPolyhedron& polyhedron) {
    CVector normals[kWingedEdgeMaxFaces];
    CVector vertices[kWingedEdgeMaxVerts];
    int faceCount = 0;
    int vertexCount = 0;
    for (SFace* f = polyhedron.faces(); f && faceCount < kWingedEdgeMaxFaces; f = f->next)
        normals[faceCount++] = f->normal;
    for (SVert* v = polyhedron.verts(); v && vertexCount < kWingedEdgeMaxVerts; v = v->next)
        vertices[vertexCount++] = v->pos;
    return setupFromFaces(faceCount, normals, vertexCount, vertices);
}
