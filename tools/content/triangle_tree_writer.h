// Triangle tree records (version 3) built from triangle soups: the collision trees of level set
// rooms and of models' collision meshes.
#pragma once

#include "engine/ground/math/vector.h"

#include <string>
#include <vector>

struct SSetTriangle {
    CVector a, b, c;
    int part = 0;          // collision part index
    unsigned features = 0; // six feature bits (edges AB, BC, CA, corners A, B, C)
};

// A tree record over the triangles: leaves of at most maxFaces faces and 32 vertices, split at
// the median centroid of the longest axis.
std::string writeTriangleTree(const std::vector<SSetTriangle>& triangles, int maxFaces = 16);
// The console size word of a tree record (the second word).
unsigned treeRecordSize(const std::string& record);
