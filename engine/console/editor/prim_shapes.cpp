// The debug primitives' shapes (engine/scene/prim_shapes.h), drawn by the editor tools.
#include "engine/scene/prim_shapes.h"

#include "engine/console/editor/editor_tools.h"

// Passes debug shape requests on to the editor tools object behind gEd. A null gEd turns each call
// into a no-op, so callers need no check of their own before drawing. Arguments go through
// unchanged and in the same order, with no range check, and nothing is kept between calls.
void drawLine(const CVector& a, const CVector& b, unsigned int colour) {
    if (gEd) {
        gEd->drawLine(a, b, colour);
    }
}

void draw3DCross(const CVector& centre, float size, unsigned int colour) {
    if (gEd) {
        gEd->draw3DCross(centre, size, colour);
    }
}

// No colour is passed, unlike drawLine and draw3DCross, so a caller cannot choose one through this
// call.
void drawBoxCorners(const CBoundingBox3D& box) {
    if (gEd) {
        gEd->drawBoxCorners(box);
    }
}

void drawBoxSolid(const CBoundingBox3D& box) {
    if (gEd) {
        gEd->drawBoxSolid(box);
    }
}

// There is no centre argument, so the sphere's place is not decided by anything given here.
void drawSphere(float radius, int detail) {
    if (gEd) {
        gEd->drawSphere(radius, detail);
    }
}

void drawEllipsoid(float rx, float ry, float rz, int detail) {
    if (gEd) {
        gEd->drawEllipsoid(rx, ry, rz, detail);
    }
}

// The cross-section comes from two axis vectors, where drawCylinder takes a single radius; each
// end has its own cap flag.
void drawElliptalCylinder(const CVector& a, const CVector& b, const CVector& axisU, const CVector& axisV, bool capA,
                          bool capB, int segments, bool lit) {
    if (gEd) {
        gEd->drawElliptalCylinder(a, b, axisU, axisV, capA, capB, segments, lit);
    }
}

void drawCylinder(const CVector& a, const CVector& b, float radius, bool capA, bool capB, int segments, bool lit) {
    if (gEd) {
        gEd->drawCylinder(a, b, radius, capA, capB, segments, lit);
    }
}

void drawCone(const CVector& a, const CVector& b, float radiusA, float radiusB, bool capA, bool capB, int segments,
              bool lit) {
    if (gEd) {
        gEd->drawCone(a, b, radiusA, radiusB, capA, capB, segments, lit);
    }
}

void drawEllipse(const CVector& centre, const CVector& axisA, const CVector& axisB, float tolerance) {
    if (gEd) {
        gEd->drawEllipse(centre, axisA, axisB, tolerance);
    }
}

void drawCircle(const CVector& centre, const CVector& normal, float radius, float tolerance) {
    if (gEd) {
        gEd->drawCircle(centre, normal, radius, tolerance);
    }
}

void drawAxis(float size) {
    if (gEd) {
        gEd->drawAxis(size);
    }
}

void drawColoredAxis(float size) {
    if (gEd) {
        gEd->drawColoredAxis(size);
    }
}

// Takes a pair of integer coordinates, while drawAnX3D takes a vector position.
void drawAnX(int x, int y, int size) {
    if (gEd) {
        gEd->drawAnX(x, y, size);
    }
}

void drawAnX3D(const CVector& position, int size) {
    if (gEd) {
        gEd->drawAnX3D(position, size);
    }
}
