// The immediate shapes the debug primitives draw with, in the renderer's current transform and
// colour. The editor tools' immediate shapes draw them (engine/console/editor/prim_shapes.cpp
// forwards to gEd, on the console floor above); without the tools nothing is drawn.
#pragma once

class CBoundingBox3D;
class CVector;

void drawLine(const CVector& a, const CVector& b, unsigned int colour);
void draw3DCross(const CVector& centre, float size, unsigned int colour);
void drawBoxCorners(const CBoundingBox3D& box);
void drawBoxSolid(const CBoundingBox3D& box);
void drawSphere(float radius, int detail);
void drawEllipsoid(float rx, float ry, float rz, int detail);
void drawElliptalCylinder(const CVector& a, const CVector& b, const CVector& axisU, const CVector& axisV, bool capA,
                          bool capB, int segments, bool lit);
void drawCylinder(const CVector& a, const CVector& b, float radius, bool capA, bool capB, int segments, bool lit);
void drawCone(const CVector& a, const CVector& b, float radiusA, float radiusB, bool capA, bool capB, int segments,
              bool lit);
void drawEllipse(const CVector& centre, const CVector& axisA, const CVector& axisB, float tolerance);
void drawCircle(const CVector& centre, const CVector& normal, float radius, float tolerance);
void drawAxis(float size);
void drawColoredAxis(float size);
void drawAnX(int x, int y, int size);
void drawAnX3D(const CVector& position, int size);
