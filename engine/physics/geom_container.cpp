// Collision parts of models (see geom_container.h).
#include "engine/physics/geom_container.h"

#include "engine/collision/collide_main.h"
#include "engine/collision/collision_mesh.h"
#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/physics/primitive_convex.h"
#include "engine/physics/primitive_cylinder.h"
#include "engine/render/model.h"
#include "engine/render/model_instance.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Turns collision parts of a model into geoms and keeps them as a group on one body. A part's name
// gives its shape, analyzeMesh fits centre, size and rotation to its mesh, createGeom builds the
// geom, and setup attaches the geoms and gives the body its mass. The container holds either one
// geom placed directly on the body or a list of geoms with offset transforms, and its setters
// apply to whichever form is in use. Queries go through collideWithMe, which tests the geoms one
// by one in their local space. The skin below is added to the size of created primitives, but not
// to masses or query boxes.
constexpr float kContainerSkin = 0.025f;
// Smallest side of a primitive: analyzeMesh widens thinner sides to this, while createGeom rejects
// them.
constexpr float kMinSize = 0.5f;
constexpr float kMaxSize = 99999.9f;
// Size of the array of part descriptions on the stack in the model setup; a 32nd named part makes
// that setup fail.
constexpr int kMaxModelGeoms = 31;

ProfileTag profileTag_geomutil_collideGeom("geomutil_collideGeom_isVeryFreakingSlow");

// message may be null; otherwise it must have room for kGeomMessageSize bytes, and longer text is
// cut.
void setMessage(char* message, const char* text) {
    if (message) {
        std::snprintf(message, kGeomMessageSize, "%s", text);
    }
}

// Case-insensitive search for `word` anywhere in `name`.
bool containsNoCase(const char* name, const char* word) {
    // Only the characters of name are raised to upper case, so word must already be upper case.
    // The part name "hull_box01" matches "_BOX".
    const size_t n = std::strlen(word);
    for (const char* p = name; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && std::toupper(static_cast<unsigned char>(p[i])) == word[i]) {
            ++i;
        }
        if (i == n) {
            return true;
        }
    }
    return false;
}

// The stride is in bytes; 12 means tightly packed x, y, z.
CVector vertexAt(const float* vertices, int strideBytes, int i) {
    const float* v = reinterpret_cast<const float*>(reinterpret_cast<const char*>(vertices) + size_t(i) * strideBytes);
    return CVector(v[0], v[1], v[2]);
}

// Unit normal by the right-hand rule: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). Reversing the
// winding flips it, which validConvexHull depends on.
CVector faceNormal(const CVector& p0, const CVector& p1, const CVector& p2) {
    CVector n = (p1 - p0).crossProduct(p2 - p1);
    n.normalize();
    return n;
}

// CMatrix takes its values row by row, so the three axes are interleaved to become columns.
CMatrix matrixFromColumns(const CVector& a, const CVector& b, const CVector& c) {
    return CMatrix(a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z);
}

// Builds a hull geom from the mesh with its vertices taken relative to `centre`.
dxGeom* createHullGeom(dxSpace* space, const float* vertices, int vertexCount, const uint16_t* triangles,
                       int triangleCount, const CVector& centre, char* message) {
    // Room for at least one vertex, so that an empty mesh does not ask for zero bytes.
    float* local = static_cast<float*>(ourMalloc(int(sizeof(float)) * 3 * (vertexCount > 0 ? vertexCount : 1)));
    if (!local) {
        setMessage(message, "Out of memory for convex hull");
        return nullptr;
    }
    for (int i = 0; i < vertexCount; ++i) {
        local[3 * i] = vertices[3 * i] - centre.x;
        local[3 * i + 1] = vertices[3 * i + 1] - centre.y;
        local[3 * i + 2] = vertices[3 * i + 2] - centre.z;
    }
    char buffer[kGeomMessageSize] = {};
    bool warning = false;
    dxGeom* g = CreateConvex(space, local, vertexCount, triangles, triangleCount, buffer, &warning);
    // The shifted copy is released right after the build, so the hull must hold its own data by
    // then.
    ourFree(local);
    // A warning counts as failure even when a geom came back. That geom is destroyed and the
    // build's text is passed on.
    if (warning) {
        if (g) {
            GeomDestroy(g);
        }
        setMessage(message, buffer);
        return nullptr;
    }
    return g;
}

} // namespace

// Converts to the geom layer's layout of 3 rows of 4, with the fourth float of each row zero.
void matrixToRotation(const CMatrix& m, float* R) {
    const float r[12] = {m.m0, m.m1, m.m2, 0.0f, m.m3, m.m4, m.m5, 0.0f, m.m6, m.m7, m.m8, 0.0f};
    std::memcpy(R, r, sizeof(r));
}

// Reverses matrixToRotation, skipping the padding at 3, 7 and 11.
CMatrix rotationToMatrix(const float* R) {
    return CMatrix(R[0], R[1], R[2], R[4], R[5], R[6], R[8], R[9], R[10]);
}

// ---- SGeomInfo -------------------------------------------------------------------------------

void SGeomInfo::setDefaults() {
    type = EGeomType::eGeomNone;
    centre = CVector(0.0f, 0.0f, 0.0f);
    // The convex case in analyzeMesh grows the size from its current value with fmax, so it has to
    // start at zero.
    size = CVector(0.0f, 0.0f, 0.0f);
    rotation.identity();
    groundType = 0;
    material = eGeomMaterialDefault;
    hullVertexCount = 0;
    hullVertices = nullptr;
    hullTriangleCount = 0;
    hullTriangles = nullptr;
}

// Returns false and changes nothing when the name holds no shape word; the caller then skips the
// part. Shapes are tried in table order, so a name with both "_BOX" and "_SPHERE" becomes a box.
bool SGeomInfo::analyzePartName(const char* name) {
    static const struct {
        const char* underscore;
        const char* dot;
        EGeomType type;
    } kShapes[] = {
        {"_BOX", ".BOX", EGeomType::eGeomBox},
        {"_SPHERE", ".SPHERE", EGeomType::eGeomSphere},
        {"_CYLINDER", ".CYLINDER", EGeomType::eGeomCylinder},
        {"_CAPSULE", ".CAPSULE", EGeomType::eGeomCapsule},
        {"_CONVEX", ".CONVEX", EGeomType::eGeomConvex},
    };
    for (const auto& s : kShapes) {
        if (containsNoCase(name, s.underscore) || containsNoCase(name, s.dot)) {
            type = s.type;
            material = containsNoCase(name, "_SLICK")    ? eGeomMaterialSlick
                       : containsNoCase(name, "_STICKY") ? eGeomMaterialSticky
                                                         : eGeomMaterialDefault;
            return true;
        }
    }
    return false;
}

// Expects type to be set already. A convex part keeps pointers to the caller's vertices and
// triangles, which must outlive the info. Other shapes are treated as a box mesh: its axes come
// from the face normals, its size from the vertices, and the result is then turned to suit the
// shape.
bool SGeomInfo::analyzeMesh(const float* vertices, int vertexCount, int strideBytes, const uint16_t* triangles,
                            int triangleCount, char* message) {
    if (type == EGeomType::eGeomConvex) {
        hullVertexCount = vertexCount;
        hullVertices = vertices;
        hullTriangleCount = triangleCount;
        hullTriangles = triangles;
        // Only the centre of mass is read from m, so the total mass of 1 is arbitrary.
        Mass m;
        MassSetConvexTotal(&m, 1.0f, vertices, vertexCount, triangles, triangleCount);
        centre = CVector(m.c[0], m.c[1], m.c[2]);
        // The size is twice the farthest reach from the centre of mass, so a box centred there
        // encloses the hull. With x running from -1 to 3 and the centre at 0.5, the reach is 2.5
        // and size.x is 5.
        for (int i = 0; i < vertexCount; ++i) {
            const CVector d = CVector(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]) - centre;
            size.x = std::fmax(size.x, 2.0f * std::fabs(d.x));
            size.y = std::fmax(size.y, 2.0f * std::fabs(d.y));
            size.z = std::fmax(size.z, 2.0f * std::fabs(d.z));
        }
        rotation.identity();
        return true;
    }

    // Only the faces at vertex 0 are looked at: on a box they give its three axes.
    CVector axes[3];
    int axisCount = 0;
    for (int t = 0; t < triangleCount; ++t) {
        const uint16_t* tri = triangles + 3 * t;
        if (tri[0] != 0 && tri[1] != 0 && tri[2] != 0) {
            continue;
        }
        if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount) {
            continue;
        }
        const CVector n = faceNormal(vertexAt(vertices, strideBytes, tri[0]), vertexAt(vertices, strideBytes, tri[1]),
                                     vertexAt(vertices, strideBytes, tri[2]));
        bool known = false;
        for (int a = 0; a < axisCount && !known; ++a) {
            // The absolute dot product treats opposite faces, and the two triangles of one face,
            // as the same axis. Above 0.99 the normals count as parallel, up to 0.1 as
            // perpendicular (within about 6 degrees), and anything between rejects the mesh.
            const float d = std::fabs(n * axes[a]);
            if (d > 0.99f) {
                known = true;
            } else if (d > 0.1f) {
                setMessage(
                    message,
                    "Mesh isn't a simple box, it has a pair of faces that are neither perpendicular nor parallel.");
                return false;
            }
        }
        if (known) {
            continue;
        }
        if (axisCount == 3) {
            setMessage(message, "Mesh isn't a simple box");
            return false;
        }
        axes[axisCount++] = n;
    }
    // A flat mesh offers fewer than three directions, so no box can be built from it.
    if (axisCount < 3) {
        setMessage(message, "Mesh isn't a simple box, it's probably a degenerate plane");
        return false;
    }
    // The measured normals may be slightly off square and in any order. Keeping the first and
    // rebuilding the other two by cross products gives an exactly perpendicular, right-handed set;
    // otherwise the rotation could skew or mirror.
    axes[2] = axes[0].crossProduct(axes[1]);
    axes[2].normalize();
    axes[1] = axes[2].crossProduct(axes[0]);
    axes[1].normalize();
    rotation = matrixFromColumns(axes[0], axes[1], axes[2]);

    // The box starts inside out, so the first vertex sets both of its ends.
    CBoundingBox3D box(CVector(1e37f, 1e37f, 1e37f), CVector(-1e37f, -1e37f, -1e37f));
    for (int i = 0; i < vertexCount; ++i) {
        // Vertices are measured along the box's own axes, and the centre is then turned back into
        // mesh coordinates.
        box.add(rotation.xformI2B(vertexAt(vertices, strideBytes, i)));
    }
    centre = rotation.xformB2I(box.center());
    size = box.size();
    // The centre is already fixed, so a thin side grows equally in both directions.
    size.x = std::fmax(size.x, kMinSize);
    size.y = std::fmax(size.y, kMinSize);
    size.z = std::fmax(size.z, kMinSize);

    // The axes are read out before the switch below overwrites rotation.
    const CVector c1 = rotation.getBodyXAxisInInertialSpace();
    const CVector c2 = rotation.getBodyYAxisInInertialSpace();
    const CVector c3 = rotation.getBodyZAxisInInertialSpace();
    switch (type) {
    case EGeomType::eGeomBox:
    // No reorientation is needed here. A sphere will take its radius from size.x alone.
    case EGeomType::eGeomSphere:
        return true;
    case EGeomType::eGeomCapsule:
        // The longest side becomes the local z axis.
        if (size.x > size.y && size.x > size.z) {
            // The minus sign keeps the axes right-handed. Size has to be swapped along with them:
            // (6,2,2) becomes (2,2,6) with the old x axis as z.
            rotation = matrixFromColumns(c3, -c2, c1);
            std::swap(size.x, size.z);
        } else if (size.y > size.z) {
            rotation = matrixFromColumns(-c1, c3, c2);
            std::swap(size.y, size.z);
        }
        return true;
    // Cylinder geoms run along local y, so the chosen side has to end up in size.y and the larger
    // of the other two becomes the diameter.
    case EGeomType::eGeomCylinder: {
        // The axis is the side across which the other two are closest to equal.
        const float dxy = std::fabs(size.x - size.y);
        const float dxz = std::fabs(size.x - size.z);
        const float dyz = std::fabs(size.y - size.z);
        // Sides x and y match best, so the axis is z. For (4, 4.1, 10) the differences are 0.1, 6
        // and 5.9, and the size becomes (4.1, 10, 4.1).
        if (dxy < dxz && dxy < dyz) {
            rotation = matrixFromColumns(-c1, c3, c2);
            const float r = std::fmax(size.x, size.y);
            size = CVector(r, size.z, r);
        } else if (dxz < dxy && dxz < dyz) {
            const float r = std::fmax(size.x, size.z);
            size = CVector(r, size.y, r);
        } else if (dyz < dxy && dyz < dxz) {
            // The old x axis becomes y; negating the third column keeps the matrix a pure
            // rotation.
            rotation = matrixFromColumns(c2, c1, -c3);
            const float r = std::fmax(size.y, size.z);
            size = CVector(r, size.x, r);
        } else {
            // Reached when the smallest difference is shared. That covers the cube, but also sides
            // such as 2, 4 and 6, where two differences are both 2.
            setMessage(message,
                       "Can't determine cylinder axis from box size.  (Box can't be a cube.  Yes, this is a kludge.)");
            return false;
        }
        return true;
    }
    default:
        setMessage(message, "BUG: bogus shape.");
        return false;
    }
}

// Tests each vertex against the plane of each triangle, so the cost grows with the product of both
// counts. Vertices are packed triples, and triangles must be wound so that their normals point
// outward; with inward winding the far vertices count as outside. On failure the message names the
// first vertex found.
bool validConvexHull(const float* vertices, int vertexCount, const uint16_t* triangles, int triangleCount,
                     char* message) {
    CBoundingBox3D box;
    for (int i = 0; i < vertexCount; ++i) {
        box.add(CVector(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]));
    }
    const CVector extent = vertexCount > 0 ? box.size() : CVector(0.0f, 0.0f, 0.0f);
    // The slack grows with the mesh: a largest extent of 9 allows 0.02 * 10 = 0.2.
    const float tolerance = 0.02f * (1.0f + std::fmax(extent.x, std::fmax(extent.y, extent.z)));
    for (int t = 0; t < triangleCount; ++t) {
        const uint16_t* tri = triangles + 3 * t;
        if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount) {
            setMessage(message, "Collision part is not convex.  Triangle names a missing vertex.");
            return false;
        }
        const CVector p0 = vertexAt(vertices, 12, tri[0]);
        const CVector n = faceNormal(p0, vertexAt(vertices, 12, tri[1]), vertexAt(vertices, 12, tri[2]));
        // The plane's offset along its normal; a vertex's distance minus this is positive on the
        // outer side.
        const float d = n * p0;
        for (int j = 0; j < vertexCount; ++j) {
            const float out = n * vertexAt(vertices, 12, j) - d;
            if (out > tolerance) {
                if (message) {
                    std::snprintf(
                        message, kGeomMessageSize,
                        "Collision part is not convex.  Vertex %d is %g ft outside the tolerance.  Allowable limit "
                        "is %gft",
                        j, double(out), double(tolerance));
                }
                return false;
            }
        }
    }
    return true;
}

// Builds the geom about its own origin and returns null with a message on failure. The rotation is
// not applied here, and the centre only shifts hull vertices; placing the geom is left to
// createTransform or, for a single geom, to the body's position.
dxGeom* SGeomInfo::createGeom(dxSpace* space, unsigned long categoryBits, unsigned long collideBits,
                              char* message) const {
    if (type != EGeomType::eGeomConvex) {
        // Written as conditions that must hold, so a NaN in any side fails them and is rejected
        // too. Convex parts skip this because their shape comes from the hull, not from size.
        const bool ok = size.x >= kMinSize && size.x <= kMaxSize && size.y >= kMinSize && size.y <= kMaxSize &&
                        size.z >= kMinSize && size.z <= kMaxSize;
        if (!ok) {
            if (message) {
                std::snprintf(message, kGeomMessageSize, "Invalid size: %g,%g,%g", double(size.x), double(size.y),
                              double(size.z));
            }
            return nullptr;
        }
    }
    dxGeom* g = nullptr;
    switch (type) {
    case EGeomType::eGeomSphere:
        g = CreateSphere(space, 0.5f * size.x + kContainerSkin);
        break;
    case EGeomType::eGeomCapsule: {
        const float radius = 0.5f * size.x + kContainerSkin;
        // The straight part is the long side less one diameter. Size (2,2,6) gives radius 1.025
        // and length 4.025, whereas (2,2,2) leaves a length of 0.025 and is refused below. The
        // radius limit also needs size.x of about 0.95, stricter than kMinSize.
        const float length = size.z + kContainerSkin - size.x;
        if (radius < 0.5f || length < 0.5f) {
            if (message) {
                std::snprintf(message, kGeomMessageSize, "Invalid bounding box for capsule: X:%f Y:%f Z:%f",
                              double(size.x), double(size.y), double(size.z));
            }
            return nullptr;
        }
        g = CreateCapsule(space, radius, length);
        break;
    }
    case EGeomType::eGeomCylinder:
        g = CreateCylinder(space, 0.5f * size.x + kContainerSkin, size.y + kContainerSkin);
        break;
    case EGeomType::eGeomConvex:
        // Four vertices and four triangles make a tetrahedron, the smallest closed hull. An info
        // filled by loadBinary has no hull pointers and ends here if its type is convex.
        if (!hullVertices || !hullTriangles || hullVertexCount < 4 || hullTriangleCount < 4) {
            setMessage(message, "Convex collision part has no hull");
            return nullptr;
        }
        if (!validConvexHull(hullVertices, hullVertexCount, hullTriangles, hullTriangleCount, message)) {
            return nullptr;
        }
        // Vertices are made relative to the centre, so the geom's origin is the hull's centre of
        // mass.
        g = createHullGeom(space, hullVertices, hullVertexCount, hullTriangles, hullTriangleCount, centre, message);
        if (!g) {
            return nullptr;
        }
        break;
    default:
        g = CreateBox(space, size.x + kContainerSkin, size.y + kContainerSkin, size.z + kContainerSkin);
        break;
    }
    GeomSetMaterial(g, material);
    GeomSetGroundType(g, groundType);
    GeomSetCategoryBits(g, categoryBits);
    GeomSetCollideBits(g, collideBits);
    return g;
}

// Puts the geom at its centre and rotation relative to the pose it has now, or to the body it is
// attached to later.
void SGeomInfo::createTransform(dxGeom* geom) const {
    float R[12];
    matrixToRotation(rotation, R);
    float pos[4] = {centre.x, centre.y, centre.z, 0.0f};
    GeomCreateTransform(geom, pos, R);
}

// Gives the mass in the coordinates of the mesh, from the bare size without the skin, so the skin
// never makes a part heavier.
void SGeomInfo::getMass(Mass* mass, float density) const {
    switch (type) {
    case EGeomType::eGeomSphere:
        MassSetSphere(mass, density, 0.5f * size.x);
        break;
    case EGeomType::eGeomCapsule:
        // The axis arguments match the orientation analyzeMesh sets up: z for a capsule here, y
        // for a cylinder below. The length is again the straight part without the caps.
        MassSetCapsule(mass, density, 3, 0.5f * size.x, size.z - size.x);
        break;
    case EGeomType::eGeomCylinder:
        MassSetCylinder(mass, density, 2, 0.5f * size.x, size.y);
        break;
    case EGeomType::eGeomConvex: {
        MassSetConvex(mass, density, hullVertices, hullVertexCount, hullTriangles, hullTriangleCount);
        const float c[3] = {mass->c[0], mass->c[1], mass->c[2]};
        mass->c[0] = mass->c[1] = mass->c[2] = 0.0f;
        MassTranslate(mass, c[0], c[1], c[2]);
        // The hull's vertices are already in mesh coordinates, so the rotation and shift below
        // must not be applied to them.
        return;
    }
    default:
        MassSetBox(mass, density, size.x, size.y, size.z);
        break;
    }
    float R[12];
    matrixToRotation(rotation, R);
    // Rotation comes before translation, because turning the mass after the shift would also swing
    // its centre around the origin.
    MassRotate(mass, R);
    MassTranslate(mass, centre.x, centre.y, centre.z);
}

// Reads 18 little-endian values in order: type, 3 of centre, 3 of size, 9 of rotation by rows,
// ground type, material. Everything goes into locals first, so a short stream returns false and
// leaves the info at its defaults.
bool SGeomInfo::loadBinary(CInStream& stream) {
    setDefaults();
    int32_t t = 0;
    float f[3 + 3 + 9];
    int32_t ground = 0;
    int32_t mat = 0;
    if (!readLittleEndianInt(stream, &t)) {
        return false;
    }
    for (float& v : f) {
        if (!readLittleEndianFloat(stream, &v)) {
            return false;
        }
    }
    if (!readLittleEndianInt(stream, &ground) || !readLittleEndianInt(stream, &mat)) {
        return false;
    }
    type = EGeomType(t);
    centre = CVector(f[0], f[1], f[2]);
    size = CVector(f[3], f[4], f[5]);
    rotation = CMatrix(f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14]);
    groundType = ground;
    material = EGeomMaterial(mat);
    return true;
}

// ---- CGeomContainer --------------------------------------------------------------------------

CGeomContainer::CGeomContainer()
    : singleSize(0.0f, 0.0f, 0.0f), singleGeom(nullptr), geomCount(0), geoms(nullptr), sizes(nullptr) {}

CGeomContainer::~CGeomContainer() {
    freeMemory();
}

// Returns the container to the empty state, so it can run repeatedly and on a half-built list.
// Destroying a geom also takes it out of its space and off its body.
void CGeomContainer::freeMemory() {
    if (singleGeom) {
        GeomDestroy(singleGeom);
        singleGeom = nullptr;
    }
    for (int i = 0; i < geomCount; ++i) {
        // Entries are still null where a setup stopped partway.
        if (geoms[i]) {
            GeomDestroy(geoms[i]);
        }
    }
    if (geoms) {
        ourFree(geoms);
        geoms = nullptr;
    }
    // sizes comes from new[] and geoms from ourMalloc, so each needs its own way of release.
    delete[] sizes;
    sizes = nullptr;
    geomCount = 0;
}

// Calls f on the single geom or on each filled list entry; on an empty container it does nothing.
template <class F> void CGeomContainer::forEachGeom(F f) const {
    if (singleGeom) {
        f(singleGeom);
        return;
    }
    for (int i = 0; i < geomCount; ++i) {
        if (geoms[i]) {
            f(geoms[i]);
        }
    }
}

// Replaces whatever the container held. On success *centre tells where the body's origin lies in
// the coordinates of the infos, so the caller can shift its own placement to match; a failure
// during creation leaves the container empty. With a null body the geoms keep poses of their own
// and no mass is set.
bool CGeomContainer::setup(int count, const SGeomInfo* infos, dxBody* body, float totalMass, unsigned long categoryBits,
                           unsigned long collideBits, CVector* centre, char* message) {
    freeMemory();
    *centre = CVector(0.0f, 0.0f, 0.0f);
    if (count < 1) {
        setMessage(message, "Must have at least one geom");
        return false;
    }
    Mass total;
    MassSetZero(&total);
    // One unrotated geom needs no offset transform: its origin is its centre, and that goes into
    // *centre. A box centred at (0,0,3) sits at the body's origin with *centre = (0,0,3). A
    // rotated one takes the list route, since its rotation has to live in a transform.
    if (count == 1 && infos[0].rotation.isEqualToWithinTolerance(kMatrixIdentity, 0.001f)) {
        singleGeom = infos[0].createGeom(gPhysics->mSpace, categoryBits, collideBits, message);
        if (!singleGeom) {
            freeMemory();
            return false;
        }
        infos[0].getMass(&total, 1.0f);
        GeomSetBody(singleGeom, body);
        *centre = infos[0].centre;
        singleSize = infos[0].size;
    } else {
        geoms = static_cast<dxGeom**>(ourMalloc(int(sizeof(dxGeom*)) * count));
        sizes = new (std::nothrow) CVector[size_t(count)];
        if (!geoms || !sizes) {
            GTFO("CGeomContainer::setup - Out of memory");
        }
        // Nulls come first and the count is set before any geom is created, so that freeMemory can
        // clean up after a failure at any index.
        for (int i = 0; i < count; ++i) {
            geoms[i] = nullptr;
        }
        geomCount = count;
        for (int i = 0; i < count; ++i) {
            geoms[i] = infos[i].createGeom(gPhysics->mSpace, categoryBits, collideBits, message);
            if (!geoms[i]) {
                freeMemory();
                return false;
            }
            infos[i].createTransform(geoms[i]);
            GeomSetBody(geoms[i], body);
            Mass m;
            // Unit density weighs the parts by volume; the real total is applied at the end.
            // Volumes 1 and 3 at x = 0 and x = 4 put the common centre at x = 3.
            infos[i].getMass(&m, 1.0f);
            MassAdd(&total, &m);
            sizes[i] = infos[i].size;
        }
        *centre = CVector(total.c[0], total.c[1], total.c[2]);
        // The body's origin becomes the common centre of mass.
        for (int i = 0; i < count; ++i) {
            // p points at the live offset, but the new values are computed before the call
            // overwrites it. In the example above the offsets become -3 and 1.
            const float* p = GeomGetTransformPosition(geoms[i]);
            GeomSetTransformPosition(geoms[i], p[0] - centre->x, p[1] - centre->y, p[2] - centre->z);
        }
    }
    if (body) {
        // The mass was gathered in the coordinates of the infos. It is moved to the body's origin
        // first and then scaled from unit density to totalMass.
        MassTranslate(&total, -centre->x, -centre->y, -centre->z);
        MassAdjust(&total, totalMass);
        BodySetMass(body, &total);
    }
    return true;
}

bool CGeomContainer::setup(const CModelInstance* instance, dxBody* body, float totalMass, EGeomType type,
                           const CBoundingBox3D& box, unsigned long categoryBits, unsigned long collideBits,
                           CVector* centre, char* message) {
    // The instance must not be null, although the model it returns may be for the box-based
    // shapes.
    return setup(instance->getModelPtr(), body, totalMass, type, box, categoryBits, collideBits, centre, message);
}

// Three routes: a primitive fitted to the given box, a hull from the model's only collision mesh,
// or one geom for each collision mesh with a shape word in its name.
bool CGeomContainer::setup(const CModel* model, dxBody* body, float totalMass, EGeomType type,
                           const CBoundingBox3D& box, unsigned long categoryBits, unsigned long collideBits,
                           CVector* centre, char* message) {
    freeMemory();
    *centre = CVector(0.0f, 0.0f, 0.0f);
    // A range test, so it depends on the order of the EGeomType values. The model is not used
    // here. The box size is passed on as it is, so a side below kMinSize makes createGeom fail
    // instead of being widened.
    if (type >= EGeomType::eGeomBox && type <= EGeomType::eGeomCylinder) {
        SGeomInfo info;
        info.setDefaults();
        info.type = type;
        info.centre = box.center();
        info.size = box.size();
        return setup(1, &info, body, totalMass, categoryBits, collideBits, centre, message);
    }
    if (type == EGeomType::eGeomConvex) {
        if (!model || model->collisionMeshCount != 1 || !model->collisionMeshes[0]) {
            setMessage(message, "Can't find single collision part for convex hull");
            return false;
        }
        const CCollisionMesh* mesh = model->collisionMeshes[0];
        // The vertices are read as one flat float array, which needs CVector to be three packed
        // floats.
        const float* vertices = &mesh->vertices[0].x;
        if (!validConvexHull(vertices, mesh->vertexCount, mesh->triangles, mesh->triangleCount, message)) {
            return false;
        }
        Mass m;
        // totalMass goes in directly, so this route needs no later scaling.
        MassSetConvexTotal(&m, totalMass, vertices, mesh->vertexCount, mesh->triangles, mesh->triangleCount);
        *centre = CVector(m.c[0], m.c[1], m.c[2]);
        singleGeom = createHullGeom(gPhysics->mSpace, vertices, mesh->vertexCount, mesh->triangles, mesh->triangleCount,
                                    *centre, message);
        if (!singleGeom) {
            return false;
        }
        GeomSetBody(singleGeom, body);
        if (body) {
            BodySetMass(body, &m);
        }
        GeomSetCategoryBits(singleGeom, categoryBits);
        GeomSetCollideBits(singleGeom, collideBits);
        return true;
    }
    // Any other type, or a missing model, succeeds with the container left empty.
    if (type != EGeomType::eGeomModelParts || !model) {
        return true;
    }
    SGeomInfo infos[kMaxModelGeoms];
    int count = 0;
    for (int i = 0; i < model->collisionMeshCount; ++i) {
        // The names of collision meshes follow those of the render parts, hence the offset.
        // Without names the empty string matches no shape and the mesh is skipped; if nothing
        // matches, the setup below fails for want of a geom.
        const char* name = model->names ? model->getNodeName(model->getPartCount() + i) : "";
        SGeomInfo info;
        info.setDefaults();
        if (!name || !info.analyzePartName(name)) {
            continue;
        }
        // Checked before the write, and only for named parts, so unnamed meshes do not use up the
        // limit.
        if (count == kMaxModelGeoms) {
            setMessage(message, "Too many geoms");
            return false;
        }
        const CCollisionMesh* mesh = model->collisionMeshes[i];
        // A separate buffer, because the text is then formatted into message together with the
        // part's name.
        char fit[kGeomMessageSize] = {};
        if (!mesh ||
            !info.analyzeMesh(&mesh->vertices[0].x, mesh->vertexCount, 12, mesh->triangles, mesh->triangleCount, fit)) {
            if (message) {
                std::snprintf(message, kGeomMessageSize, "Error with part '%s'.  %s", name, fit);
            }
            return false;
        }
        // The ground type belongs to the mesh, not to its name or shape. A hull info still points
        // into the mesh, which has to stay loaded until setup returns.
        info.groundType = mesh->groundType;
        infos[count++] = info;
    }
    return setup(count, infos, body, totalMass, categoryBits, collideBits, centre, message);
}

void CGeomContainer::setActor(CActor* actor) {
    forEachGeom([actor](dxGeom* g) { GeomSetActor(g, actor); });
}
void CGeomContainer::setGroundType(int code) {
    forEachGeom([code](dxGeom* g) { GeomSetGroundType(g, code); });
}
void CGeomContainer::setMaterial(EGeomMaterial material) {
    forEachGeom([material](dxGeom* g) { GeomSetMaterial(g, material); });
}
void CGeomContainer::enable() {
    forEachGeom([](dxGeom* g) { GeomEnable(g); });
}
void CGeomContainer::disable() {
    forEachGeom([](dxGeom* g) { GeomDisable(g); });
}
// Each geom passes the point to its body or, when transformed, to its source, so parts with
// offsets keep their layout instead of gathering at p.
void CGeomContainer::setPosition(const CVector& p) {
    forEachGeom([&p](dxGeom* g) { GeomSetPosition(g, p.x, p.y, p.z); });
}
void CGeomContainer::setRotation(const CMatrix& m) {
    float R[12];
    matrixToRotation(m, R);
    forEachGeom([&R](dxGeom* g) { GeomSetRotation(g, R); });
}
// Null detaches the geoms where they stand. Offsets carry over, but the new body's mass is left as
// it was.
void CGeomContainer::setBody(dxBody* body) {
    forEachGeom([body](dxGeom* g) { GeomSetBody(g, body); });
}
void CGeomContainer::setNotifyContext(void* context) {
    forEachGeom([context](dxGeom* g) { GeomSetNotifyContext(g, context); });
}
void CGeomContainer::setNotifyContactCallback(GeomContactCallback callback) {
    forEachGeom([callback](dxGeom* g) { GeomSetNotifyContactCallback(g, callback); });
}
void CGeomContainer::setCollideFilterCallback(GeomCollideFilter filter) {
    forEachGeom([filter](dxGeom* g) { GeomSetCollideFilterCallback(g, filter); });
}

int CGeomContainer::getSizeInBytes() const {
    int bytes = int(sizeof(*this));
    forEachGeom([&bytes](dxGeom* g) { bytes += GeomGetSizeInBytes(g); });
    return bytes;
}

// In list form this is the first geom. An empty container has no list to read, so a successful
// setup must come first.
dxGeom* CGeomContainer::getSingleGeom() const {
    return singleGeom ? singleGeom : geoms[0];
}

// Tests the geoms in index order and returns whether any was hit. The query's part and ground type
// are set for each geom while it is tested and put back before returning, also after an early
// stop.
bool CGeomContainer::collideWithMe(CCollisionInfo& query) const {
    const int savedPart = query.context.part;
    const int savedGround = query.context.groundType;
    bool hit = false;
    const int n = getGeomCount();
    for (int i = 0; i < n; ++i) {
        dxGeom* g = getGeom(i);
        if (!g) {
            continue;
        }
        // The single form is queried too: its one geom has no list entry but can be hit.
        const CVector half = (singleGeom ? singleSize : sizes[i]) * 0.5f;
        query.context.part = i;
        query.context.groundType = GeomGetGroundType(g);
        // For a transformed geom this is the final pose, offset included, so the box tested lies
        // centred on the part.
        const float* p = GeomGetPosition(g);
        if (collideGeom(g, CVector(p[0], p[1], p[2]), rotationToMatrix(GeomGetRotation(g)), query,
                        CBoundingBox3D(-half, half))) {
            hit = true;
            // Without this flag the remaining geoms are tested as well, even after a hit.
            if (query.stopAtFirstHit) {
                break;
            }
        }
    }
    query.context.part = savedPart;
    query.context.groundType = savedGround;
    return hit;
}

// Tests a copy of the query in the geom's own space and carries the result back. Only a ray
// against a convex geom uses the real hull; every other combination is tested against localBox, so
// spheres, capsules and cylinders are hit as boxes.
bool collideGeom(dxGeom* geom, const CVector& position, const CMatrix& rotation, CCollisionInfo& query,
                 const CBoundingBox3D& localBox) {
    ProfileScope profile(profileTag_geomutil_collideGeom);
    CScratchLocalCleanupHelper<CCollisionInfo> local;
    query.instance(position, rotation, local.get());
    bool hit = false;
    if (local->primitiveType == eCollisionPrimitiveRay && GeomGetClass(geom) == eGeomConvex) {
        CVector* vertices = nullptr;
        int vertexCount = 0;
        unsigned char(*faces)[16] = nullptr;
        int faceCount = 0;
        SCollisionConvexHull::SEdge* edges = nullptr;
        int edgeCount = 0;
        CVector centre(0.0f, 0.0f, 0.0f);
        GeomConvexGetParamsLocal(geom, &vertices, &vertexCount, &faces, &faceCount, &edges, &edgeCount, &centre);
        // An incomplete hull counts as a miss; there is no fallback to the box.
        if (vertices && vertexCount && faces && faceCount && edges && edgeCount) {
            SCollisionConvexHull hull;
            // Setup and teardown of the hull are explicit calls here, so an early return placed
            // between them would skip the teardown.
            hull.constructorConvexHull();
            hull.setupConvexHull(centre, vertices, vertexCount, faces, faceCount, edges, edgeCount);
            hit = local->rayIntersectConvexHull(local->getRay(), hull);
            hull.destructorConvexHull();
        }
    } else {
        hit = local->intersectBox(localBox);
    }
    if (hit) {
        // Only a hit is converted back with the geom's pose; after a miss there is no result to
        // carry over.
        query.instanceRestore(position, rotation, *local);
    }
    return hit;
}
