// The physics debug view: every geom of a space as a translucent primitive coloured by the
// state of its body.
#include "engine/scene/physics_debug.h"

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/physics.h"
#include "engine/physics/space.h"
#include "engine/scene/display_list.h"
#include "engine/scene/display_list_prims.h"

namespace {

// About a quarter opaque (0x3f of 0xff). The rgb values it is or-ed with in physicsDebugColour
// leave the top byte zero, so alpha and colour do not disturb each other.
constexpr unsigned kAlpha = 0x3fu << 24;

CVector vec(const float* p) {
    return CVector(p[0], p[1], p[2]);
}

// Rows of R lie four floats apart, so elements 3 and 7 are skipped and the nine that remain are
// passed on row by row.
CMatrix matrixOf(const float* R) {
    return CMatrix(R[0], R[1], R[2], R[4], R[5], R[6], R[8], R[9], R[10]);
}

void addSphere(CDisplayList& dl, const CVector& centre, float radius, unsigned colour) {
    CDisplayListPrim_Sphere prim;
    prim.mKind = CDisplayListPrim_Sphere::kKind;
    // Comes before the fields below, so that no default can replace a value set for this sphere.
    prim.setDefaults();
    prim.mPosition = centre;
    prim.mRadius = radius;
    prim.mColor = colour;
    dl.addPrim(prim);
}

void addCylinder(CDisplayList& dl, const CVector& a, const CVector& b, float radius, unsigned colour) {
    CDisplayListPrim_Cylinder prim;
    prim.mKind = CDisplayListPrim_Cylinder::kKind;
    prim.setDefaults();
    prim.mEnd0 = a;
    prim.mEnd1 = b;
    prim.mRadius = radius;
    prim.mColor = colour;
    dl.addPrim3D(prim);
}

// The 20 × 20 ft square of the plane a·x + b·y + c·z = d, drawn from both sides.
int addPlane(CDisplayList& dl, dxGeom* g, unsigned colour) {
    float p[4];
    GeomPlaneGetParams(g, p);
    // The values of the two free coordinates at each corner; the third is solved from the plane
    // equation.
    const float corners[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    CDisplayListPrim_SimpleMesh* mesh = new CDisplayListPrim_SimpleMesh;
    mesh->mKind = CDisplayListPrim_SimpleMesh::kKind;
    mesh->setDefaults();
    for (int i = 0; i < 4; ++i) {
        const float u = corners[i][0], v = corners[i][1];
        CVector& q = mesh->mVertices[i];
        // Solves for the first coordinate whose coefficient is not zero, which avoids a division
        // by zero. With a, b, c, d = 0, 1, 0, 5 the second branch gives (u, 5, v); with 1, 1, 0, 5
        // the first corner becomes (15, -10, -10).
        if (p[0] != 0.0f) {
            q = CVector((p[3] - p[1] * u - p[2] * v) / p[0], u, v);
        } else if (p[1] != 0.0f) {
            q = CVector(u, (p[3] - p[0] * u - p[2] * v) / p[1], v);
        } else if (p[2] != 0.0f) {
            q = CVector(u, v, (p[3] - p[0] * u - p[1] * v) / p[2]);
        } else {
            // A normal of all zeros describes no plane. This is found at the first corner, before
            // anything has been added, so the count is 0.
            delete mesh;
            return 0;
        }
    }
    mesh->mVertexCount = 4;
    // Two faces, each a corner count followed by its indices. The second lists the same corners in
    // reverse, which turns its winding round.
    const int faces[10] = {4, 0, 1, 2, 3, 4, 3, 2, 1, 0};
    for (int i = 0; i < 10; ++i) {
        mesh->mFaceData[i] = faces[i];
    }
    mesh->mFaceCount = 2;
    mesh->mColor = colour;
    dl.addPrim3D(*mesh);
    delete mesh;
    return 1;
}

} // namespace

// The order of the tests decides when several states hold: a locked body is black even if its geom
// is disabled, and a disabled geom is orange even if its body sleeps.
unsigned physicsDebugColour(dxGeom* g) {
    const dxBody* b = g->mBody;
    const bool enabled = (g->mFlags & kGeomEnabled) != 0;
    unsigned rgb;
    if (!b) {
        rgb = enabled ? 0x9900cc : 0xff9900;
    } else if (b->flags & kBodyLocked) {
        rgb = 0x000000;
    } else if (!enabled) {
        rgb = 0xff9900;
    } else if (b->flags & kBodyDisabled) {
        rgb = 0xff0000;
    } else if (b->autoDisableTimer < 1.0f) {
        // Reached only by an unlocked, enabled body with an enabled geom: a timer of 0.4 gives
        // 0x3f0000ff, one of 1.0 or more gives green.
        rgb = 0x0000ff;
    } else {
        rgb = 0x00ff00;
    }
    return kAlpha | rgb;
}

// Takes no pose: the caller sets one on the display list first, as addGeomToDisplayList does with
// instance.
int addCollisionConvex(dxGeom* g, CDisplayList& dl, unsigned int colour) {
    const dxConvex* c = static_cast<const dxConvex*>(g);
    CDisplayListPrim_SimpleMesh* mesh = new CDisplayListPrim_SimpleMesh;
    mesh->mKind = CDisplayListPrim_SimpleMesh::kKind;
    mesh->setDefaults();
    const CVector* local = c->mLocalVertices ? c->mLocalVertices : c->mVertices;
    const int vertices = c->mVertexCount < CDisplayListPrim_SimpleMesh::kMaxVertices
                             ? c->mVertexCount
                             : CDisplayListPrim_SimpleMesh::kMaxVertices;
    for (int i = 0; i < vertices; ++i) {
        mesh->mVertices[i] = local[i];
    }
    mesh->mVertexCount = vertices;
    int used = 0;
    for (int f = 0; f < c->mFaceCount; ++f) {
        int n = 0;
        // A face row holds up to 16 vertex indices, and a shorter one ends with 255, so 255 cannot
        // serve as an index.
        while (n < 16 && c->mFaces[f][n] != 255) {
            ++n;
        }
        // A face that would not fit whole is left out rather than cut.
        if (used + 1 + n > CDisplayListPrim_SimpleMesh::kMaxFaceData) {
            // Ends the whole loop, so later faces are left out too, even those short enough to
            // fit.
            break;
        }
        mesh->mFaceData[used++] = n;
        for (int k = 0; k < n; ++k) {
            mesh->mFaceData[used++] = c->mFaces[f][k];
        }
        mesh->mFaceCount++;
    }
    mesh->mColor = colour;
    dl.addPrim3D(*mesh);
    delete mesh;
    addSphere(dl, c->mLocalCentre, 0.1f, colour);
    return 2;
}

int addGeomToDisplayList(CDisplayList& dl, dxGeom* g, unsigned int colour, CVector* position, CMatrix* rotation) {
    // Planes pass without a pose because addPlane works from the plane's own parameters; position
    // and rotation have no effect on them.
    if (!(g->mFlags & kGeomOwnPose) && g->mClass != eGeomPlane) {
        return 0;
    }
    // The caller's pose comes first, then the geom's own, then the origin and the identity
    // rotation.
    const CVector pos = position ? *position : (g->mPos ? vec(g->mPos) : CVector(0.0f, 0.0f, 0.0f));
    const CMatrix rot = rotation ? *rotation : (g->mR ? matrixOf(g->mR) : CMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1));
    // A column of the rotation, read from the matrix's rows of three.
    auto column = [&rot](int i) {
        // Relies on CMatrix keeping its nine floats together from m0 on. column(2) reads elements
        // 2, 5 and 8, the direction of the geom's local z axis.
        const float* m = &rot.m0;
        return CVector(m[i], m[3 + i], m[6 + i]);
    };
    switch (g->mClass) {
    case eGeomSphere:
        addSphere(dl, pos, GeomSphereGetRadius(g), colour);
        return 1;
    case eGeomBox: {
        float s[3];
        GeomBoxGetLengths(g, s);
        CDisplayListPrim_BoxSolid3D prim;
        prim.mKind = CDisplayListPrim_BoxSolid3D::kKind;
        prim.setDefaults();
        // Centred on the geom's origin: sides of 2, 4 and 6 give (-1, -2, -3) to (1, 2, 3), before
        // position and orientation.
        prim.mBox = CBoundingBox3D(CVector(-0.5f * s[0], -0.5f * s[1], -0.5f * s[2]),
                                   CVector(0.5f * s[0], 0.5f * s[1], 0.5f * s[2]));
        prim.mPosition = pos;
        prim.mOrientation = rot;
        prim.mColor = colour;
        dl.addPrim3D(prim);
        return 1;
    }
    case eGeomCapsule: {
        float r, l;
        GeomCapsuleGetParams(g, &r, &l);
        // l is the distance between the centres of the two end spheres; a capsule with more than 3
        // between them adds nothing. With l = 2 and r = 0.5 the ends lie 1 either side of pos.
        if (l > 3.0f) {
            return 0;
        }
        const CVector half = column(2) * (0.5f * l);
        const CVector a = pos + half, b = pos - half;
        addCylinder(dl, a, b, r, colour);
        addSphere(dl, a, r, colour);
        addSphere(dl, b, r, colour);
        return 3;
    }
    case eGeomCylinder: {
        float r, l;
        GeomCylinderGetParams(g, &r, &l, nullptr);
        // A cylinder runs along its local y axis, a capsule along its local z axis.
        const CVector half = column(1) * (0.5f * l);
        addCylinder(dl, pos + half, pos - half, r, colour);
        return 1;
    }
    case eGeomConvex: {
        // The mesh and the centre sphere are in local coordinates, so the pose goes on the list
        // around them. It is taken off again because the other shapes carry their own positions.
        dl.instance(pos, rot);
        const int n = addCollisionConvex(g, dl, colour);
        dl.instanceRestore();
        return n;
    }
    case eGeomPlane:
        return addPlane(dl, g, colour);
    default:
        return 0;
    }
}

int CPhysics::addDebug3DToDisplayList(CDisplayList& dl, dxSpace* space) {
    // Tests the physics object's own space, even when another one is passed in.
    if (!mSpace || !mSpace->mFirst) {
        return 0;
    }
    if (!space) {
        space = mSpace;
    }
    int n = 0;
    for (dxGeom* g = space->mFirst; g; g = g->mNext) {
        n += addGeomToDisplayList(dl, g, physicsDebugColour(g), nullptr, nullptr);
    }
    return n;
}
