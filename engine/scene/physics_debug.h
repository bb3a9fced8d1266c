// The physics debug view: geoms drawn as translucent display-list primitives (alpha 0x3f)
// whose colour tells the state of their body. CPhysics::addDebug3DToDisplayList draws a space.
#pragma once

class CDisplayList;
class CMatrix;
class CVector;
class dxGeom;

// 0xAARRGGBB: static purple (disabled orange), locked black, geom disabled orange, asleep
// red, counting down to sleep blue, awake green.
unsigned physicsDebugColour(dxGeom* g);
// Draws one geom; position and rotation, both given or both null, replace its own pose.
// Returns the number of primitives added.
int addGeomToDisplayList(CDisplayList& dl, dxGeom* g, unsigned int colour, CVector* position, CMatrix* rotation);
// A convex geom in its local frame: its faces as one mesh and a small sphere at its centre.
int addCollisionConvex(dxGeom* g, CDisplayList& dl, unsigned int colour);
