// Getters over the geom record (see geom.h).
#include "engine/physics/geom.h"

int GeomGetClass(dxGeom* geom) {
    return geom->geomClass;
}

const float* GeomGetPosition(dxGeom* geom) {
    return geom->pos;
}

const float* GeomGetRotation(dxGeom* geom) {
    return geom->R;
}

const float* GeomGetAABB(dxGeom* geom) {
    return geom->aabb;
}

float GeomSphereGetRadius(dxGeom* geom) {
    return geom->radius;
}

void GeomBoxGetLengths(dxGeom* geom, float* lengths) {
    lengths[0] = geom->sides[0];
    lengths[1] = geom->sides[1];
    lengths[2] = geom->sides[2];
}

void GeomCapsuleGetParams(dxGeom* geom, float* radius, float* length) {
    *radius = geom->radius;
    *length = geom->length;
}

void GeomCylinderGetParams(dxGeom* geom, float* radius, float* length, dxGeom** other) {
    *radius = geom->radius;
    *length = geom->length;
    if (other) {
        *other = nullptr;
    }
}

void GeomConvexGetParams(dxGeom* geom, CVector** vertices, int* vertexCount, unsigned char (**faces)[16],
                         int* faceCount, SCollisionConvexHull::SEdge** edges, int* edgeCount, CVector* centre) {
    *vertices = geom->convexVertices;
    *vertexCount = geom->convexVertexCount;
    *faces = geom->convexFaces;
    *faceCount = geom->convexFaceCount;
    *edges = geom->convexEdges;
    *edgeCount = geom->convexEdgeCount;
    *centre = geom->convexCentre;
}
