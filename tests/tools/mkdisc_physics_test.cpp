// The disc tool's physics definitions: a JSON source becomes the file the content library's
// writer makes of the same description, naming the models (and their collision meshes, from the
// model source's collision solids) other sources make. Faults fail with one line and leave no
// disc; what is written passes the program's check.
#include "engine/collision/collision_mesh.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/physics/geom_container.h"
#include "engine/render/model.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/physics_def_writer.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A crate of one drawn box with two collision solids: the box itself and a lid standing on it.
const char* const kPhysCrateModel = R"({
  "parts": [{"name": "Box", "shape": "box", "size": [1, 1, 1], "texture": "models/Red"}],
  "collision": [{"name": "Body", "shape": "box", "size": [1, 1, 1]},
                {"name": "Lid", "shape": "cylinder", "radius": 0.5, "height": 0.5, "sides": 8, "at": [0, 0.75, 0]}]
})";
// This model has one drawn box and no "collision" list, so a definition that asks for its mesh 0
// has nothing to name. The fault table uses it for the message that ends in "but it has none".
const char* const kPhysPlainModel =
    R"({"parts": [{"name": "Box", "shape": "box", "size": [1, 1, 1], "texture": "models/Red"}]})";
// The texture both models name as "models/Red"; its source sits under art/ with the same path
// below that.
const char* const kPhysRed = R"({"width": 4, "height": 4, "color": [255, 0, 0, 255]})";

// The sources that must stand beside any definition under test, since a definition may name only
// models that other sources make. It returns a fresh map on each call, so a test can add its own
// entry without touching the next test's.
std::map<std::string, std::string> physBeside() {
    return {{"art/models/Red.tex.json", kPhysRed},
            {"models/Crate.smb.json", kPhysCrateModel},
            {"models/Plain.smb.json", kPhysPlainModel}};
}

// The crate breaks: its lid (component 0) spawns the "Lid" definition, its box (component 1)
// stays in place; one gib set of the crate's box, two properties records.
const char* const kPhysCrate = R"({
  "models": ["Crate"],
  "gibSets": [[{"model": "Crate", "part": 0}]],
  "properties": [{}, {"gibChance": 0.5, "breakSound": "CrateBreak", "gravityScale": 2, "firstHitThreshold": 3,
                      "flags": ["explode", "shatter"]}],
  "definitions": [
    {"name": "Crate", "properties": 1, "maxHitPoints": 20,
     "components": [{"kind": "breakable", "spawns": "Lid", "anchor": "whileUndamaged", "maxHitPoints": 5,
                     "properties": 0, "gibSet": 0, "neighbours": [1]},
                    {"kind": "inPlace", "cover": 0, "damageLevels": 2, "neighbours": [0]}],
     "logicalParts": [{"kind": 2, "component": 1, "mass": 4, "size": [1, 1, 1]},
                      {"kind": 2, "component": 0, "mass": 1, "size": [1, 0.5, 1], "at": [0, 0.75, 0]}],
     "renderParts": [{"logicalPart": 0, "model": "Crate", "part": 0}],
     "collisionParts": [{"logicalPart": 0, "model": "Crate", "mesh": 0, "shape": "box", "size": [1, 1, 1]},
                        {"logicalPart": 1, "model": "Crate", "mesh": 1, "shape": "cylinder", "size": [1, 0.5, 1],
                         "at": [0, 0.75, 0], "groundType": 3, "material": 2}]},
    {"name": "Lid",
     "logicalParts": [{"mass": 1, "size": [1, 0.5, 1]}],
     "collisionParts": [{"logicalPart": 0, "model": "Crate", "mesh": 1, "shape": "box", "size": [1, 0.5, 1],
                         "at": [0, 0.75, 0]}]}
  ]
})";

// A definition of 1 lb shaped as the crate's lid (its second collision mesh) by a geom of
// `type`, as the writer's description.
SPhysicsDefinitionDesc physLidDesc(const std::string& name, int type) {
    // The lid stands on a box 1 ft tall centred on the origin: half the box (0.5) plus half the
    // lid (0.25) puts the lid's middle at 0.75.
    const float lidAt[3] = {0.0f, 0.75f, 0.0f};
    const float lidSize[3] = {1.0f, 0.5f, 1.0f};
    SPhysicsDefinitionDesc lid;
    lid.name = name;
    SPhysicsLogicalPartDesc lidPart;
    // The mass is centred on the origin although the shape below sits at 0.75, because the source
    // gives "at" to the collision part and none to the logical part.
    lidPart.mass = boxMass(1.0f, kOrigin, lidSize);
    lid.logicalParts = {lidPart};
    SPhysicsCollisionPartDesc lidShape;
    lidShape.type = type;
    lidShape.modelCollisionPart = 2; // after the crate's one part and its body
    // The size and centre are arrays inside the description, which cannot be assigned whole, so
    // their three floats are copied over.
    std::copy(lidSize, lidSize + 3, lidShape.size);
    std::copy(lidAt, lidAt + 3, lidShape.centre);
    lid.collisionParts = {lidShape};
    // With a single logical part, the whole definition's mass is that part's mass unchanged.
    lid.mass = lidPart.mass;
    return lid;
}

// The same crate as the writer's description, written out field by field.
SPhysicsFileDesc physCrateDesc() {
    SPhysicsFileDesc file;
    file.models = {"Crate"};
    // One set holding one gib. The source names the model "Crate"; the description holds its index
    // in the models list, here 0, beside part 0.
    file.gibSets = {{SPhysicsGibDesc{0, 0}}};
    SPhysicsPropertiesDesc tuned;
    tuned.gibChance = 0.5f;
    tuned.breakSound = "CrateBreak";
    tuned.gravityScale = 2.0f;
    tuned.firstHitThreshold = 3.0f;
    // "explode" and "shatter" together, 0x14. The bits are combined, so the order of the names in
    // the source makes no difference.
    tuned.flags = 0x4 | 0x10;
    // The order matters, since records are used by index: component 0 takes record 0, all defaults
    // from the empty {}, and the crate itself takes the tuned record 1.
    file.properties = {SPhysicsPropertiesDesc(), tuned};
    const float lidAt[3] = {0.0f, 0.75f, 0.0f};
    const float lidSize[3] = {1.0f, 0.5f, 1.0f};

    // Type 1 answers to the source's "box". The lid is a box geom here even though the mesh it
    // names is the eight-sided cylinder, because the shape comes from the "shape" key and not from
    // the mesh.
    const SPhysicsDefinitionDesc lid = physLidDesc("Lid", 1);
    // This refers into the local lid, which lives until the function returns; the cylinder further
    // down takes its own copy.
    const SPhysicsCollisionPartDesc& lidShape = lid.collisionParts[0];

    SPhysicsDefinitionDesc crate;
    crate.name = "Crate";
    crate.propertiesIndex = 1;
    crate.maxHitPoints = 20.0f;
    SPhysicsComponentDesc top;
    // Kind 2 is the source's "breakable", as anchor mode 3 below is its "whileUndamaged".
    top.kind = 2;
    top.chunkDefinition = "Lid";
    top.anchorMode = 3;
    top.maxHitPoints = 5.0f;
    top.propertiesIndex = 0;
    top.gibSetIndex = 0;
    top.neighbours = {1};
    SPhysicsComponentDesc box;
    // Kind 1 is "inPlace". Its cover index 0 points back at the lid's component, and the two
    // components list each other as neighbours.
    box.kind = 1;
    box.coverIndex = 0;
    box.damageLevels = 2;
    box.neighbours = {0};
    crate.components = {top, box};
    SPhysicsLogicalPartDesc boxPart, topPart;
    // The kind must be given here: a part that leaves it out gets kind 5, which may belong to no
    // component, as the fault table below shows.
    boxPart.kind = topPart.kind = 2;
    // Logical parts and components run in opposite orders: part 0 is the box and belongs to
    // component 1, part 1 is the lid and belongs to component 0. Swapping either list without the
    // other would tie the wrong mass to the wrong component.
    boxPart.componentIndex = 1;
    topPart.componentIndex = 0;
    boxPart.mass = boxMass(4.0f, kOrigin, kUnit);
    // Here the lid's logical part does carry an "at", so its mass is taken at 0.75 up, unlike the
    // same lid in its own definition.
    topPart.mass = boxMass(1.0f, lidAt, lidSize);
    crate.logicalParts = {boxPart, topPart};
    crate.renderParts = {SPhysicsRenderPartDesc{0, 0, 0}};
    // Only the mesh node is set, so the description's defaults have to match what the source
    // spells out for the body: a unit box on logical part 0.
    SPhysicsCollisionPartDesc body;
    body.modelCollisionPart = 1;
    // Starting from the lid's shape keeps its mesh node 2, size and centre; only what differs is
    // then replaced, with type 4 for "cylinder".
    SPhysicsCollisionPartDesc cylinder = lidShape;
    cylinder.logicalPart = 1;
    cylinder.type = 4;
    cylinder.groundType = 3;
    cylinder.material = 2;
    crate.collisionParts = {body, cylinder};
    // The whole: 5 lb with its centre 0.15 ft up, the parts' inertias about the origin added.
    crate.mass.mass = 5.0f;
    // The centre is weighted by mass: (4 × 0 + 1 × 0.75) / 5 = 0.15.
    crate.mass.centre[1] = 0.75f / 5.0f;
    for (int k = 0; k < 9; ++k) {
        // The sum stays about the origin; it is not moved to the common centre.
        crate.mass.inertia[k] = boxPart.mass.inertia[k] + topPart.mass.inertia[k];
    }
    // Written last to first: the crate's block ends the file, so it is entry 0.
    file.definitions = {lid, crate};
    return file;
}

// First the written definition is compared byte for byte, then the crate model written on the same
// disc is loaded by the program's own code to look at its collision meshes.
TEST(MkdiscPhysicsTest, ADefinitionSourceBecomesTheFileItsWriterWrites) {
    const fs::path scratch = makeScratchDirectory("mkdisc_physics_");
    std::map<std::string, std::string> sources = physBeside();
    sources["physics/Crate.phys2b.json"] = kPhysCrate;
    ASSERT_TRUE(writeCheckedDisc(writeLoadableSources(scratch, sources), scratch));
    // The expected bytes come from the writer too, so this checks what the tool reads out of the
    // source, with every default and index resolved, rather than the layout of the bytes.
    EXPECT_EQ(readDiscFile(scratch / "disc" / "physics" / "Crate.phys2b"), writePhysicsFile(physCrateDesc()));

    // The crate's collision meshes follow its part as nodes, closed and wound outward: every
    // triangle faces away from the middle of its mesh.
    CFileSystemReset fileSystem;
    // Declared after the file system reset, so it is destroyed before it. Only the model goes onto
    // this disc.
    CTempDisc disc;
    disc.add("models/Crate.smb", readDiscFile(scratch / "disc" / "models" / "Crate.smb"));
    disc.mount();
    CModel model;
    String error;
    CStrList warnings;
    // The model is asked for by bare name, though it was added as models/Crate.smb.
    ASSERT_TRUE(model.load("Crate", error, warnings)) << static_cast<const char*>(error);
    // Collision meshes are not counted as parts, yet their node numbers carry on from the parts:
    // part 0 is drawn, nodes 1 and 2 are the meshes.
    ASSERT_EQ(model.getPartCount(), 1);
    ASSERT_EQ(model.collisionMeshCount, 2);
    struct SMeshCase {
        int node;
        int triangles;
        CVector middle;
    };
    // The box has six faces of four triangles, 24; the lid has two ends of eight and eight sides
    // of four, 48. Each middle is a point inside its solid, which the facing test needs.
    const SMeshCase meshes[] = {{1, 6 * 4, CVector(0, 0, 0)}, {2, 2 * 8 + 8 * 4, CVector(0, 0.75f, 0)}};
    for (const SMeshCase& c : meshes) {
        SCOPED_TRACE(c.node);
        const CCollisionMesh* mesh = model.getCollisionPart(c.node);
        ASSERT_NE(mesh, nullptr);
        // The count is asserted before the loop, since a mesh without triangles would otherwise
        // pass by checking nothing.
        ASSERT_EQ(mesh->triangleCount, c.triangles);
        for (int t = 0; t < mesh->triangleCount; ++t) {
            // The index list is flat, three entries to a triangle, so triangle t uses entries 3t
            // to 3t + 2.
            const CVector& a = mesh->vertices[mesh->triangles[3 * t]];
            const CVector& b = mesh->vertices[mesh->triangles[3 * t + 1]];
            const CVector& d = mesh->vertices[mesh->triangles[3 * t + 2]];
            const CVector facing = (b - a).crossProduct(d - a);
            // The cross product points out of the triangle's front, and the other vector runs from
            // the mesh's middle to the triangle's centre; for a convex solid a positive product
            // means outward. The lid's underside lies at y = 0.5 and faces down: 0.5 - 0.75 is
            // negative, as is the facing, so the product is positive. Reversed winding turns the
            // sign, and a triangle of no area gives 0, so both fail.
            EXPECT_GT(facing.dotProduct((a + b + d) * (1.0f / 3.0f) - c.middle), 0.0f) << "triangle " << t;
        }
    }
    // The physics reads a box from the faces at the mesh's first vertex: a corner where three of
    // them meet, so the box solid gives a box geom of its own size.
    const CCollisionMesh* box = model.getCollisionPart(1);
    SGeomInfo info;
    // The defaults go in first so that the box type set next stands.
    info.setDefaults();
    info.type = EGeomType::eGeomBox;
    // Zeroed, so that it prints as an empty string if the analysis fails without writing a reason.
    char message[kGeomMessageSize] = {};
    ASSERT_TRUE(
        info.analyzeMesh(&box->vertices[0].x, box->vertexCount, 12, box->triangles, box->triangleCount, message))
        << message;
    // The size is worked out from the faces in floating point, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(info.size.x, 1.0f, 1e-5f);
    EXPECT_NEAR(info.size.y, 1.0f, 1e-5f);
    EXPECT_NEAR(info.size.z, 1.0f, 1e-5f);
    fs::remove_all(scratch);
}

// A hull names its collision mesh as it stands: geom type 6, the lid's eight-sided solid, with
// the size that bounds it; type 5 (a model's suffixed parts) is never written.
TEST(MkdiscPhysicsTest, AConvexPartIsTheHullOfItsCollisionMesh) {
    const fs::path scratch = makeScratchDirectory("mkdisc_physics_hull_");
    std::map<std::string, std::string> sources = physBeside();
    // The empty properties record is needed even though it tunes nothing: a definition in a file
    // without any record is a fault.
    sources["physics/Knob.phys2b.json"] = R"({"models": ["Crate"], "properties": [{}],
      "definitions": [{"name": "Knob", "logicalParts": [{"mass": 1, "size": [1, 0.5, 1]}],
                       "collisionParts": [{"logicalPart": 0, "model": "Crate", "mesh": 1, "shape": "convex",
                                           "size": [1, 0.5, 1], "at": [0, 0.75, 0]}]}]})";
    ASSERT_TRUE(writeCheckedDisc(writeLoadableSources(scratch, sources), scratch));
    SPhysicsFileDesc file;
    file.models = {"Crate"};
    file.properties = {SPhysicsPropertiesDesc()};
    // The same description as the crate's "Lid" but for its name and type, 6 where that one has 1,
    // so the mesh node, size, centre and mass must come out alike for both shapes.
    file.definitions = {physLidDesc("Knob", 6)};
    EXPECT_EQ(readDiscFile(scratch / "disc" / "physics" / "Knob.phys2b"), writePhysicsFile(file));
    fs::remove_all(scratch);
}

TEST(MkdiscPhysicsTest, AFaultyDefinitionFailsWithOneLineAndLeavesNoDisc) {
    // A sound logical part shared by most cases, so that each fails for its own fault alone. It
    // names neither kind nor component.
    const std::string part = R"("logicalParts": [{"mass": 1, "size": [1, 1, 1]}])";
    // A file of one definition "A" with `extra` keys, on the crate model.
    auto one = [&](const std::string& extra, const std::string& top = R"("properties": [{}], )") {
        // The pieces are joined as plain text: `extra` must bring its own leading comma and `top`
        // its trailing one. An empty `top` leaves out the properties altogether, which is itself
        // one of the cases.
        return "{\"models\": [\"Crate\"], " + top + "\"definitions\": [{\"name\": \"A\", " + part + extra + "}]}";
    };
    auto shape = [&](const std::string& collision) { return one(", \"collisionParts\": [" + collision + "]"); };
    const std::string at = "physics/A.phys2b.json";
    // Faults found in a key's value begin with the file and the key's full path, counted from 0,
    // as in "definitions[0].collisionParts[0].mesh".
    const std::string key = at + ": key ";
    const std::vector<SMkdiscFault> faults = {
        {at, "{\n  \"models\": [\"Crate\"]\n  \"definitions\": []\n}\n", at + ": line 3: expected well-formed JSON"},
        {"models/A.phys2b.json", one(""),
         "models/A.phys2b.json: expected a physics definition in physics/, where the game reads them"},
        {at, R"({"models": ["Nope"], "properties": [{}], "definitions": [{"name": "A", )" + part + "}]}",
         key + "models[0]: expected the name of a model another source makes in models/"},
        {at,
         R"({"models": ["Plain"], "properties": [{}], "definitions": [{"name": "A", )" + part +
             R"(, "collisionParts": [{"logicalPart": 0, "model": "Plain", "mesh": 0, "shape": "box",
                  "size": [1, 1, 1]}]}]})",
         key + "definitions[0].collisionParts[0].mesh: expected one of the collision meshes of model Plain, but it has "
               "none"},
        {at, shape(R"({"logicalPart": 0, "model": "Crate", "mesh": 2, "shape": "box", "size": [1, 1, 1]})"),
         key + "definitions[0].collisionParts[0].mesh: expected a whole number from 0 to 1"},
        {at, shape(R"({"logicalPart": 1, "model": "Crate", "mesh": 0, "shape": "box", "size": [1, 1, 1]})"),
         key + "definitions[0].collisionParts[0].logicalPart: expected a whole number from 0 to 0"},
        {at, shape(R"({"logicalPart": 0, "model": "Crate", "mesh": 0, "shape": "box", "size": [1, 0.4, 1]})"),
         key + "definitions[0].collisionParts[0].size: expected extents from 0.5 to 99999.9 ft"},
        {at, shape(R"({"logicalPart": 0, "model": "Crate", "mesh": 0, "shape": "capsule", "size": [1, 1, 1.2]})"),
         key + "definitions[0].collisionParts[0].size: expected a capsule at least 0.95 ft across (x) and 0.475 ft "
               "longer (z) than across"},
        {at, shape(R"({"logicalPart": 0, "model": "Crate", "mesh": 0, "shape": "cone", "size": [1, 1, 1]})"),
         key + "definitions[0].collisionParts[0].shape: expected one of \"box\", \"sphere\", \"capsule\", "
               "\"cylinder\", \"convex\""},
        {at, one(R"(, "renderParts": [{"logicalPart": 0, "model": "Crate", "part": 1}])"),
         key + "definitions[0].renderParts[0].part: expected a whole number from 0 to 0"},
        {at,
         R"({"models": ["Crate"], "properties": [{}], "definitions": [{"name": "A", )" + part +
             R"(}, {"name": "B", "components": [{"spawns": "A"}], )" + part + "}]}",
         key + "definitions[1].components[0].spawns: expected the name of a definition listed after this one"},
        {at, one(R"(, "components": [{"neighbours": [1]}])"),
         key + "definitions[0].components[0].neighbours[0]: expected a whole number from 0 to 0"},
        {at, one(R"(, "components": [{"gibSet": 0}])"),
         key + "definitions[0].components[0].gibSet: expected an index into the file's gib sets, but there are none"},
        {at,
         R"({"models": ["Crate"], "properties": [{}], "definitions": [{"name": "A", "logicalParts": [{"component": 0,
             "mass": 1, "size": [1, 1, 1]}]}]})",
         key + "definitions[0].logicalParts[0].component: expected no component: a part of kind 5 belongs to none"},
        {at,
         R"({"models": ["Crate"], "properties": [{}], "definitions": [{"name": "A", "logicalParts": [{"mass": 0,
             "size": [1, 1, 1]}]}]})",
         key + "definitions[0].logicalParts[0].mass: expected a mass more than 0"},
        {at, R"({"models": ["Crate"], "properties": [{}], "definitions": [{"name": "A"}]})",
         key + "definitions[0].logicalParts: expected the definition's logical parts, but the key is missing"},
        {at, one("", ""), key + "definitions[0]: expected a properties record in the file for it to use"},
        {at,
         R"({"models": ["Crate"], "properties": [{}], "definitions": [{"name": "A", )" + part + R"(}, {"name": "a", )" +
             part + "}]}",
         key + "definitions[1].name: expected a name no other definition has (without regard to case), but "
               "definitions[0] has it"},
        {at, one("", R"("gibSets": [[{"model": "Crate", "part": 3}]], "properties": [{}], )"),
         key + "gibSets[0][0].part: expected a whole number from 0 to 0"},
        {at, one("", R"("properties": [{"flags": ["sticky"]}], )"),
         key + "properties[0].flags[0]: expected one of \"drawExtraPass\", \"explode\", \"randomGibs\", \"shatter\", "
               "\"bodyObject\""},
        // A collision solid is drawn with nothing.
        {"models/Bad.smb.json",
         R"({"parts": [{"name": "Box", "shape": "box", "size": [1, 1, 1], "texture": "models/Red"}],
             "collision": [{"name": "Body", "shape": "box", "size": [1, 1, 1], "texture": "models/Red"}]})",
         "models/Bad.smb.json: key collision[0].texture: expected one of the keys name, shape, size, at"},
    };
    // The shared models go along with each case; without them a definition naming Crate would have
    // a second fault, at models[0].
    expectEachFaultFails(faults, physBeside());
}

} // namespace
