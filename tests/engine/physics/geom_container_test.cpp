// Collision parts of models: part names, fitting shapes to meshes, hull checks, geoms and masses
// from descriptions, containers in their two forms, and queries against them.
#include "engine/collision/collide_main.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/physics/primitive_cylinder.h"
#include "engine/render/model.h"
#include "tests/support/physics_scene.h"
#include "tools/content/physics_def_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks how collision shapes are derived and then built into geoms. A description starts from
// defaults and gets its shape from a part name, a mesh fit, the binary form or by hand; createGeom
// or a container's setup turns it into geoms, and ray queries confirm the result. Failures come
// back as false or null, with the reason written into a caller-owned buffer of kGeomMessageSize
// characters, and the tests compare that text. Tests that build geoms run in GeomContainerTest,
// whose scene supplies the world and space reached through gPhysics.
SGeomInfo described(EGeomType type) {
    SGeomInfo info;
    info.setDefaults();
    info.type = type;
    return info;
}

// The fit of a box mesh of that size, turned by `angle` about y, to the named shape.
bool fit(SGeomInfo& info, const float size[3], float angle, char* message) {
    // The mesh is built around the origin and then transformed in place, so the caller knows the
    // right answer: local x becomes (cos, 0, -sin), local z becomes (sin, 0, cos), and the centre
    // lands at (3, 0, 0).
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    SCollisionMeshDesc mesh = boxCollisionMesh(origin, size);
    const float c = std::cos(angle), s = std::sin(angle);
    for (size_t i = 0; i < mesh.vertices.size(); i += 3) {
        const float x = mesh.vertices[i], z = mesh.vertices[i + 2];
        mesh.vertices[i] = c * x + s * z + 3.0f; // also moved off the origin
        mesh.vertices[i + 2] = -s * x + c * z;
    }
    // 12 is the byte stride between vertices, three packed floats. The counts are of vertices and
    // triangles, so both array sizes are divided by 3.
    return info.analyzeMesh(mesh.vertices.data(), int(mesh.vertices.size() / 3), 12, mesh.triangles.data(),
                            int(mesh.triangles.size() / 3), message);
}

// Both loads draw on the same stream, so the header has to be read before the mesh data. A header
// that fails to load gives null, which callers must check.
std::unique_ptr<CModel> readModel(const std::string& bytes) {
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    auto model = std::make_unique<CModel>();
    String error;
    if (!model->loadHeader(in, error)) {
        return nullptr;
    }
    model->loadMeshData(in);
    return model;
}

// The scene member is constructed with the fixture, before SetUp runs, and each test gets a new
// one.
class GeomContainerTest : public ::testing::Test {
  protected:
    void SetUp() override { initScratchMemory(); }
    CPhysicsScene scene;
};

// Shape and surface words are matched whatever their case, and a fixed precedence settles names
// that hold several: box beats sphere, cylinder beats capsule, slick beats sticky.
TEST(GeomInfoTest, PartNamesPickShapeAndSurface) {
    struct SCase {
        const char* name;
        bool shaped;
        EGeomType type;
        EGeomMaterial material;
    };
    const SCase cases[] = {
        {"crate_box_SLICK", true, EGeomType::eGeomBox, eGeomMaterialSlick},
        {"Wheel_Cylinder_Sticky", true, EGeomType::eGeomCylinder, eGeomMaterialSticky},
        {"odd_SPHERE_box", true, EGeomType::eGeomBox, eGeomMaterialDefault}, // the box test comes first
        {"pipe_CAPSULE_cylinder", true, EGeomType::eGeomCylinder, eGeomMaterialDefault},
        {"hull.convex", true, EGeomType::eGeomConvex, eGeomMaterialDefault},
        {"both_slick_sticky_capsule", true, EGeomType::eGeomCapsule, eGeomMaterialSlick},
        {"decoration", false, EGeomType::eGeomSphere, eGeomMaterialDefault},
    };
    for (const SCase& c : cases) {
        // The starting type is sphere, which is also what the "decoration" row expects back beside
        // a false result: a name without a shape word gives no other shape.
        SGeomInfo info = described(EGeomType::eGeomSphere);
        EXPECT_EQ(info.analyzePartName(c.name), c.shaped) << c.name;
        EXPECT_EQ(info.type, c.type) << c.name;
        EXPECT_EQ(info.material, c.material) << c.name;
    }
}

TEST(GeomInfoTest, BoxFitFindsRotationExtentsAndCentre) {
    const float size[3] = {2.0f, 1.0f, 4.0f};
    // 30 degrees in radians, so no horizontal axis of the box lines up with a world axis and a fit
    // that ignored rotation would fail.
    const float angle = 0.5235988f;
    SGeomInfo info = described(EGeomType::eGeomBox);
    char message[kGeomMessageSize] = {};
    ASSERT_TRUE(fit(info, size, angle, message)) << message;
    // Each fitted axis lies along one of the turned box's axes and carries that axis's extent.
    const CVector turned[3] = {CVector(std::cos(angle), 0, -std::sin(angle)), CVector(0, 1, 0),
                               CVector(std::sin(angle), 0, std::cos(angle))};
    // The fit may assign the box's sides to its own axes in any order and direction. Each fitted
    // axis is therefore matched to a true one by the absolute dot product, and its extent is
    // compared with that side. The sides 2, 1 and 4 all differ, so a swapped pair would show.
    const CVector axes[3] = {info.rotation.getBodyXAxisInInertialSpace(), info.rotation.getBodyYAxisInInertialSpace(),
                             info.rotation.getBodyZAxisInInertialSpace()};
    const float extents[3] = {info.size.x, info.size.y, info.size.z};
    for (int a = 0; a < 3; ++a) {
        int match = -1;
        for (int t = 0; t < 3; ++t) {
            match = std::fabs(axes[a] * turned[t]) > 0.999f ? t : match;
        }
        ASSERT_GE(match, 0) << "axis " << a;
        EXPECT_NEAR(extents[a], size[match], 1e-4f) << "axis " << a;
    }
    EXPECT_NEAR(info.centre.x, 3.0f, 1e-4f);
    EXPECT_NEAR(info.centre.y, 0.0f, 1e-4f);
    EXPECT_NEAR(info.centre.z, 0.0f, 1e-4f);
    // The axis checks ignore sign, so they would also accept a left-handed set of axes; this one
    // rules that out.
    EXPECT_FALSE(info.rotation.isMirrored());
}

// Each block fits a box mesh to one shape. Axis checks use absolute values because the shape may
// point either way along its axis.
TEST_F(GeomContainerTest, ShapesFittedFromBoxMeshes) {
    char message[kGeomMessageSize] = {};
    {
        // A 4 x 1 x 1 capsule lies along its long axis.
        const float size[3] = {4.0f, 1.0f, 1.0f};
        SGeomInfo info = described(EGeomType::eGeomCapsule);
        ASSERT_TRUE(fit(info, size, 0.0f, message)) << message;
        EXPECT_NEAR(std::fabs(info.rotation.getBodyZAxisInInertialSpace().x), 1.0f, 1e-5f);
        dxGeom* g = info.createGeom(gPhysics->mSpace, 1, 1, message);
        ASSERT_NE(g, nullptr) << message;
        float radius = 0.0f, length = 0.0f;
        GeomCapsuleGetParams(g, &radius, &length);
        // The mesh gives radius 0.5 and a straight part of 4 - 2 x 0.5 = 3, as the length leaves
        // out the round caps. Both come out 0.025 larger in the geom.
        EXPECT_NEAR(radius, 0.525f, 1e-5f);
        EXPECT_NEAR(length, 3.025f, 1e-5f);
        GeomDestroy(g);
    }
    {
        // 2 x 2 x 5 named as a cylinder: the axis is the odd side, turned to local y.
        const float size[3] = {2.0f, 2.0f, 5.0f};
        SGeomInfo info = described(EGeomType::eGeomCylinder);
        ASSERT_TRUE(fit(info, size, 0.0f, message)) << message;
        EXPECT_NEAR(std::fabs(info.rotation.getBodyYAxisInInertialSpace().z), 1.0f, 1e-5f);
        dxGeom* g = info.createGeom(gPhysics->mSpace, 1, 1, message);
        ASSERT_NE(g, nullptr) << message;
        float radius = 0.0f, length = 0.0f;
        dxGeom* other = nullptr;
        GeomCylinderGetParams(g, &radius, &length, &other);
        // Half of the equal sides is 1 and the odd side is 5; each again gains 0.025.
        EXPECT_NEAR(radius, 1.025f, 1e-5f);
        EXPECT_NEAR(length, 5.025f, 1e-5f);
        GeomDestroy(g);
    }
    {
        // With three equal sides there is no odd one to serve as the axis, so the fit has to
        // refuse.
        const float size[3] = {2.0f, 2.0f, 2.0f};
        SGeomInfo info = described(EGeomType::eGeomCylinder);
        EXPECT_FALSE(fit(info, size, 0.0f, message));
        EXPECT_STREQ(message,
                     "Can't determine cylinder axis from box size.  (Box can't be a cube.  Yes, this is a kludge.)");
    }
    {
        const float size[3] = {3.0f, 0.2f, 1.0f};
        SGeomInfo info = described(EGeomType::eGeomBox);
        ASSERT_TRUE(fit(info, size, 0.0f, message)) << message;
        // The 0.2 side is raised to 0.5 by the fit. A hand-written description gets no such help:
        // BadDescriptionsBuildNothing expects a 0.2 side to be rejected. The smallest of the three
        // is taken because the fit may put the thin side on any axis.
        EXPECT_FLOAT_EQ(std::fmin(info.size.x, std::fmin(info.size.y, info.size.z)), 0.5f);
    }
}

TEST(GeomInfoTest, MeshesThatAreNoBoxFail) {
    // A wedge: its slanted face is neither parallel nor perpendicular to the others at vertex 0.
    const std::vector<float> wedge = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<uint16_t> tris = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    SGeomInfo info = described(EGeomType::eGeomBox);
    char message[kGeomMessageSize] = {};
    // The three faces at vertex 0 are square to each other; the slanted one is not looked at.
    EXPECT_TRUE(info.analyzeMesh(wedge.data(), 4, 12, tris.data(), 4, message)) << message;
    const std::vector<uint16_t> slanted = {0, 2, 1, 0, 1, 3, 3, 1, 2, 0, 3, 2, 0, 1, 2};
    // Vertex 2 sits at x 0.5, which tilts face 0, 3, 2: its normal runs along (-1, 0.5, 0).
    // Against the y normal of face 0, 1, 3 that is a cosine of about 0.45, neither 0 nor 1.
    const std::vector<float> skew = {0, 0, 0, 1, 0, 0, 0.5f, 1, 0, 0, 0, 1};
    EXPECT_FALSE(info.analyzeMesh(skew.data(), 4, 12, slanted.data(), 5, message));
    EXPECT_STREQ(message,
                 "Mesh isn't a simple box, it has a pair of faces that are neither perpendicular nor parallel.");
    // Both triangles lie in the plane z = 0, so their normals are parallel and give no second or
    // third box axis.
    const std::vector<float> flat = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::vector<uint16_t> flatTris = {0, 1, 2, 0, 2, 3};
    EXPECT_FALSE(info.analyzeMesh(flat.data(), 4, 12, flatTris.data(), 2, message));
    EXPECT_STREQ(message, "Mesh isn't a simple box, it's probably a degenerate plane");
}

TEST(GeomInfoTest, HullVertexOutsideAFacePlaneFails) {
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    const float size[3] = {1.0f, 1.0f, 1.0f};
    SCollisionMeshDesc box = boxCollisionMesh(centre, size);
    char message[kGeomMessageSize] = {};
    EXPECT_TRUE(validConvexHull(box.vertices.data(), 8, box.triangles.data(), 12, message)) << message;
    // A ninth vertex 0.1 ft beyond the +x face; the tolerance grows with the hull's largest
    // extent, now 1.1 ft: 0.02 x 2.1.
    box.vertices.insert(box.vertices.end(), {0.6f, 0.0f, 0.0f});
    // No triangle uses the added vertex, since the count stays at 12. The check must test every
    // vertex passed in against the face planes, not just those the faces refer to.
    EXPECT_FALSE(validConvexHull(box.vertices.data(), 9, box.triangles.data(), 12, message));
    // Searching for part of the message avoids depending on how many digits of the distance are
    // printed.
    EXPECT_NE(std::string(message).find("Collision part is not convex.  Vertex 8 is 0.1"), std::string::npos)
        << message;
    EXPECT_NE(std::string(message).find("Allowable limit is 0.042ft"), std::string::npos) << message;
    // 0.03 ft out is within the tolerance.
    box.vertices[3 * 8] = 0.53f;
    EXPECT_TRUE(validConvexHull(box.vertices.data(), 9, box.triangles.data(), 12, message)) << message;
}

TEST_F(GeomContainerTest, OneUnrotatedDescriptionIsTheSingleFormAndCanBeHit) {
    SGeomInfo info = described(EGeomType::eGeomBox);
    info.size = CVector(2.0f, 2.0f, 2.0f);
    info.centre = CVector(0.5f, 0.0f, 0.0f);
    dxBody* body = BodyCreate(gPhysics->mWorld);
    CGeomContainer c;
    CVector centre;
    char message[kGeomMessageSize] = {};
    ASSERT_TRUE(c.setup(1, &info, body, 3.0f, 1, 1, &centre, message)) << message;
    // In the single form the geom is held in singleGeom and geomCount stays 0, so code that only
    // loops over geoms would miss it.
    ASSERT_NE(c.singleGeom, nullptr);
    EXPECT_EQ(c.geomCount, 0);
    // The description's centre is not kept as an offset on the geom. It is handed back through
    // `centre`, and the geom sits directly on the body's origin.
    EXPECT_FALSE(GeomIsTransformed(c.singleGeom));
    EXPECT_EQ(centre, CVector(0.5f, 0.0f, 0.0f));
    EXPECT_NEAR(BodyGetMassValue(body), 3.0f, 1e-5f);
    // The single geom answers queries: a ray through the body's box hits it.
    BodySetPosition(body, 10.0f, 0.0f, 0.0f);
    CCollisionInfo q;
    // The box is 2 wide, so with the body at x 10 it spans 9 to 11, and the ray from y 5 to -5
    // crosses it. A geom that had stayed at the origin would be missed.
    q.setupRay(CVector(10.0f, 5.0f, 0.0f), CVector(10.0f, -5.0f, 0.0f));
    EXPECT_TRUE(c.collideWithMe(q));
    EXPECT_GT(q.resultCount, 0);
    // The geom follows the body, so the container lets go of it before the body is destroyed.
    c.freeMemory();
    BodyDestroy(body);
}

TEST_F(GeomContainerTest, TwoDescriptionsMoveTheBodyOriginToTheirCentreOfMass) {
    SGeomInfo infos[2] = {described(EGeomType::eGeomBox), described(EGeomType::eGeomBox)};
    infos[0].size = infos[1].size = CVector(1.0f, 1.0f, 1.0f);
    infos[0].centre = CVector(-1.0f, 0.0f, 0.0f);
    infos[1].centre = CVector(3.0f, 0.0f, 0.0f);
    infos[1].groundType = 7;
    dxBody* body = BodyCreate(gPhysics->mWorld);
    CGeomContainer c;
    CVector centre;
    char message[kGeomMessageSize] = {};
    ASSERT_TRUE(c.setup(2, infos, body, 2.0f, 1, 1, &centre, message)) << message;
    EXPECT_EQ(c.singleGeom, nullptr);
    ASSERT_EQ(c.geomCount, 2);
    // Two equal boxes at x -1 and 3 balance at 1. That becomes the body's origin, and the parts
    // are stored relative to it: -1 - 1 = -2 and 3 - 1 = 2.
    EXPECT_NEAR(centre.x, 1.0f, 1e-5f);
    EXPECT_NEAR(GeomGetTransformPosition(c.geoms[0])[0], -2.0f, 1e-5f);
    EXPECT_NEAR(GeomGetTransformPosition(c.geoms[1])[0], 2.0f, 1e-5f);
    Mass m;
    BodyGetMass(body, &m);
    EXPECT_NEAR(m.mass, 2.0f, 1e-5f);
    // The mass is expressed about the body's origin, so its centre has to be zero there even
    // though the descriptions balance at 1.
    EXPECT_NEAR(m.c[0], 0.0f, 1e-5f);

    // A ray down through the second box reports its part and ground type; the query's own are
    // left as they were.
    GeomUpdateTransform(c.geoms[0]);
    GeomUpdateTransform(c.geoms[1]);
    CCollisionInfo q;
    // The body is still at the origin, so the second box spans x 1.5 to 2.5 and the first, around
    // -2, is well clear of the ray.
    q.setupRay(CVector(2.0f, 5.0f, 0.0f), CVector(2.0f, -5.0f, 0.0f));
    // Arbitrary values that differ from the expected part 1 and ground type 7, so a leak in either
    // direction shows.
    q.context.part = 42;
    q.context.groundType = 3;
    ASSERT_TRUE(c.collideWithMe(q));
    ASSERT_GT(q.resultCount, 0);
    EXPECT_EQ(q.resultList[0].context.part, 1);
    EXPECT_EQ(q.resultList[0].context.groundType, 7);
    EXPECT_EQ(q.context.part, 42);
    EXPECT_EQ(q.context.groundType, 3);
    c.freeMemory();
    BodyDestroy(body);
}

TEST_F(GeomContainerTest, BadDescriptionsBuildNothing) {
    SGeomInfo infos[2] = {described(EGeomType::eGeomBox), described(EGeomType::eGeomBox)};
    infos[0].size = CVector(1.0f, 1.0f, 1.0f);
    // Only the second description is bad. The first is valid, so the test also shows that a late
    // failure leaves no partly filled container: the count is 0 and the array null.
    infos[1].size = CVector(1.0f, 0.2f, 1.0f);
    CGeomContainer c;
    CVector centre;
    char message[kGeomMessageSize] = {};
    EXPECT_FALSE(c.setup(2, infos, nullptr, 1.0f, 1, 1, &centre, message));
    EXPECT_STREQ(message, "Invalid size: 1,0.2,1");
    EXPECT_EQ(c.geomCount, 0);
    EXPECT_EQ(c.geoms, nullptr);
    EXPECT_FALSE(c.setup(0, infos, nullptr, 1.0f, 1, 1, &centre, message));
    EXPECT_STREQ(message, "Must have at least one geom");
    SGeomInfo capsule = described(EGeomType::eGeomCapsule);
    // With a radius of 0.5 the caps take up 1.0 of the 1.2, leaving a straight part of only 0.2.
    capsule.size = CVector(1.0f, 1.0f, 1.2f);
    EXPECT_EQ(capsule.createGeom(gPhysics->mSpace, 1, 1, message), nullptr);
    EXPECT_STREQ(message, "Invalid bounding box for capsule: X:1.000000 Y:1.000000 Z:1.200000");
}

TEST_F(GeomContainerTest, ModelWithAtMost31SuffixedPartsBuilds) {
    // 31 is the largest count accepted and 32 the first one refused, so the loop covers both sides
    // of the limit.
    for (int parts : {31, 32}) {
        std::vector<std::pair<std::string, SCollisionMeshDesc>> meshes;
        for (int i = 0; i < parts; ++i) {
            const float centre[3] = {float(2 * i), 0.0f, 0.0f};
            const float size[3] = {1.0f, 1.0f, 1.0f};
            meshes.emplace_back("part" + std::to_string(i) + "_box", boxCollisionMesh(centre, size));
        }
        // This mesh has no shape word in its name, so it is skipped. It doesn't count towards the
        // limit either: the model with 31 named parts holds 32 meshes and still builds.
        meshes.emplace_back("no_shape_here", meshes[0].second);
        std::unique_ptr<CModel> model = readModel(writeModelFile(collisionPartsModel(meshes)));
        ASSERT_NE(model, nullptr);
        CGeomContainer c;
        CVector centre;
        char message[kGeomMessageSize] = {};
        const CBoundingBox3D box;
        const bool ok = c.setup(model.get(), nullptr, 1.0f, EGeomType::eGeomModelParts, box, 1, 1, &centre, message);
        if (parts == 31) {
            EXPECT_TRUE(ok) << message;
            EXPECT_EQ(c.geomCount, 31);
            // The centres run 0, 2, ... 60 with equal masses, so the mean is 30.
            EXPECT_NEAR(centre.x, 30.0f, 1e-3f);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_STREQ(message, "Too many geoms");
            EXPECT_EQ(c.geomCount, 0);
        }
    }
}

TEST(GeomInfoTest, BinaryFormReadsFieldByField) {
    SPhysicsFileDesc f;
    SPhysicsCollisionPartDesc part;
    part.type = 4;
    part.centre[1] = 2.5f;
    part.size[0] = 3.0f;
    part.rotation[1] = 0.25f;
    part.groundType = 9;
    part.material = 2;
    SPhysicsDefinitionDesc d;
    d.collisionParts = {part};
    f.definitions = {d};
    const std::string bytes = writePhysicsFile(f);
    // The geom description ends the collision part record, before the hit points, the mass, the
    // whole-gib mode and the (empty) properties section.
    SGeomInfo info;
    // Counted back from the end of the file: 4 for the properties count, 4 for the gib mode, 80
    // for the mass, 4 for the hit points and 72 for the description itself, 164 bytes in all. A
    // change to any of these records moves the offset.
    const size_t at = bytes.size() - 4 /* properties count */ - 4 - 80 - 4 - 72;
    CInStreamMemory in(bytes.data() + at, 72);
    ASSERT_TRUE(info.loadBinary(in));
    EXPECT_EQ(info.type, EGeomType::eGeomCylinder);
    EXPECT_EQ(info.centre, CVector(0.0f, 2.5f, 0.0f));
    // Only size[0] was set, so the two ones are the defaults of the part that was written.
    EXPECT_EQ(info.size, CVector(3.0f, 1.0f, 1.0f));
    EXPECT_EQ(info.rotation.m1, 0.25f);
    EXPECT_EQ(info.groundType, 9);
    EXPECT_EQ(info.material, eGeomMaterialSticky);
    EXPECT_EQ(info.hullVertices, nullptr);
    // One byte less than the record needs must make the load fail rather than return a half-read
    // description.
    CInStreamMemory shortStream(bytes.data() + at, 71);
    EXPECT_FALSE(info.loadBinary(shortStream));
}

} // namespace
