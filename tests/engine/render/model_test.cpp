// Models and collision meshes: the ".smb" reader with its version block, names, counts and cut
// headers, part transforms at whole and fractional frames, boxes and collision parts.
#include "engine/collision/bounding_volume.h"
#include "engine/collision/collision_mesh.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/material.h"
#include "engine/render/model.h"
#include "engine/render/render_packet.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tools/content/asset_dependency_writer.h"
#include "tools/content/level_set_writer.h"
#include "tools/content/model_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Writes models and collision meshes to bytes with the content writers, reads them back with the
// engine's loaders and compares fields, error texts and fatal stops. Most model tests go through
// readModel, which runs loadHeader and then loadMeshData on one stream and gives null when the
// header is refused. Model header faults come back through a String, while bad collision blocks
// and out-of-range transform queries end the process and so need death tests. The quad made here
// spans 0 to 1 in x and y at z 2, and material -1 means it has none.
SModelPartDesc part(const char* name, int material = -1) {
    return quadPart(name, material, 0, 0, 1, 1, 2);
}

// Four vertices inside the unit cube, two triangles and ground type 7; the tests below rely on
// these numbers. Each call returns a new description, so a test can spoil its own copy.
SCollisionMeshDesc tetra() {
    return tetraCollisionMesh();
}

// The model read from the header and data bytes, or null with the error.
std::unique_ptr<CModel> readModel(const std::string& bytes, String* errorOut = nullptr, int* endOfHeader = nullptr) {
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    auto model = std::make_unique<CModel>();
    String error;
    const bool ok = model->loadHeader(in, error);
    // The position and the error are handed out before the result is checked, so a refused header
    // reports them too. The position is taken before the mesh data moves the stream on.
    if (endOfHeader) {
        *endOfHeader = in.tell();
    }
    if (errorOut) {
        *errorOut = error;
    }
    if (!ok) {
        return nullptr;
    }
    // Mesh data follows the header in the same stream, so this has to start exactly where
    // loadHeader stopped. It returns nothing, so a null model means a refused header.
    model->loadMeshData(in);
    return model;
}

TEST(ModelFileTest, VersionBlockStopsAtTheFirstMismatch) {
    struct SCase {
        int index, value;
        const char* message;
    };
    const SCase cases[] = {
        {0, 18, "CModel - Incorrect .SMB file version 18 - current version is 19"},
        {1, 24, "CModel - Incorrect material file version 24 - current version is 25"},
        {2, 3, "CModel - Incorrect mesh file version 3 - current version is 2"},
        {3, 8, "CModel - Incorrect render packet file version 8 - current version is 9"},
        {4, 5, "CModel - Incorrect collision mesh file version 5 - current version is 6"},
    };
    for (const SCase& c : cases) {
        SModelDesc desc;
        desc.parts = {part("body")};
        // Only one word is wrong per case; the others keep the writer's values, so the message
        // must come from this one.
        desc.versions[c.index] = c.value;
        String error;
        int end = 0;
        EXPECT_EQ(readModel(writeModelFile(desc), &error, &end), nullptr);
        EXPECT_STREQ(error, c.message);
        // The block is five words of four bytes. Even with word 0 wrong the position is 20 and not
        // 4, so the whole block is read before the first mismatch is reported.
        EXPECT_EQ(end, 20); // nothing after the block was read
    }
}

TEST(ModelFileTest, UnanimatedModelHasNoPartTreeAndIdentityTransforms) {
    SModelDesc desc;
    desc.materials = {SMaterialDesc{"", "tex\\wood", 1, 0x80000}};
    desc.parts = {part("body", 0), part("lid", -1)};
    desc.frameRate = 12.5f;
    const std::string header = writeModelHeader(desc);
    std::unique_ptr<CModel> model = readModel(writeModelFile(desc));
    ASSERT_NE(model, nullptr);
    // The mesh data starts where the header ends, so the size the reader counted must equal the
    // length the writer produced.
    EXPECT_EQ(model->headerSize, int(header.size()));
    EXPECT_EQ(model->getPartCount(), 2);
    EXPECT_EQ(model->frameCount, 1);
    EXPECT_EQ(model->frameRate, 12.5f);
    EXPECT_EQ(model->partTree, nullptr);
    EXPECT_EQ(model->rotations, nullptr);
    EXPECT_STREQ(model->getNodeName(1), "lid");
    EXPECT_EQ(model->parts[1].materialIndex, -1);
    ASSERT_NE(model->parts[0].mesh->data, nullptr);
    EXPECT_EQ(model->parts[0].mesh->box.max.x, 1.0f);
    // The embedded material came through in its documented layout.
    ASSERT_EQ(model->materialCount, 1);
    ASSERT_NE(model->materialPal[0], nullptr);
    EXPECT_STREQ(model->materialPal[0]->diffuseMap[0].name, "tex\\wood");
    EXPECT_EQ(model->materialPal[0]->transparency, 8); // vertex alpha forces 8
    // Node -1 and frame 3.5 both lie outside this model, which has one frame. Without animation
    // the query gives identity and does not stop, unlike the animated model in the death test
    // below.
    for (int node = -1; node < 2; ++node) {
        for (float frame : {0.0f, 3.5f}) {
            EXPECT_TRUE(model->getPartToWorldMatrix(node, frame) == kXFormIdentity);
        }
    }
}

TEST(ModelFileTest, TagsAndFramesArePlacedAndInterpolated) {
    SModelDesc desc;
    desc.parts = {part("arm")};
    desc.tags = {"Hand", "tip"};
    desc.frameCount = 5;
    // Nodes are numbered parts first, then tags: arm is 0, Hand 1 and tip 2. The arm has no parent
    // (-1) and both tags hang from it.
    desc.partTree = {-1, 0, 0};
    for (int f = 0; f < 5; ++f) {
        // Frame f turns the arm by 0.2 f and moves it 10 f along x. The quaternion holds half the
        // angle, with its cosine in element 0.
        const float angle = 0.2f * float(f);
        std::vector<SNodeTransform> nodes(3);
        nodes[0].rotation[0] = std::cos(angle / 2);
        nodes[0].rotation[3] = std::sin(angle / 2); // about z
        nodes[0].translation[0] = 10.0f * float(f);
        nodes[1].translation[1] = 3.0f + float(f);
        desc.frames.push_back(nodes);
    }
    std::unique_ptr<CModel> model = readModel(writeModelFile(desc));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->headerSize, int(writeModelHeader(desc).size()));
    ASSERT_NE(model->partTree, nullptr);
    EXPECT_EQ(model->partTree[0], -1);
    EXPECT_EQ(model->getNodeCount(), 3);

    struct SCase {
        float frame;
        float x, angle;
    };
    // Frame 2.5 lies halfway between x 20 and 30 and angles 0.4 and 0.6, giving 25 and 0.5. Frame
    // -3 is held at the first frame and 9 at the last, frame 4. Frame 0.00005 must snap to frame
    // 0: blended, x would be 0.0005, outside the 1e-4 tolerance.
    const SCase cases[] = {
        {2.5f, 25.0f, 0.5f}, {-3.0f, 0.0f, 0.0f}, {9.0f, 40.0f, 0.8f}, {0.00005f, 0.0f, 0.0f}, {1.0f, 10.0f, 0.2f}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.frame);
        const CXForm x = model->getPartToWorldMatrix(0, c.frame);
        EXPECT_NEAR(x.extractTrans().x, c.x, 1e-4f);
        // The turn about z is read back from the direction of the transformed x axis.
        EXPECT_NEAR(std::atan2(x.X[1], x.X[0]), c.angle, 1e-4f);
    }
    // Exact equality, not nearness: a frame this close to a whole one takes the stored transform
    // without blending.
    EXPECT_TRUE(model->getPartToWorldMatrix(0, 0.00005f) == model->getPartToWorldMatrix(0, 0));
    CXForm tag;
    tag.identity();
    // The tag was written as "Hand", so names match without regard to case.
    ASSERT_TRUE(model->getTagToBodyMatrix("HAND", &tag, 4.0f));
    // At frame 4 the tag's own y is 3 + 4 = 7. The arm's turn of 0.8 is not part of the result, or
    // y would be about 4.88.
    EXPECT_NEAR(tag.extractTrans().y, 7.0f, 1e-5f);
    CXForm untouched = tag;
    // An unknown tag returns false and leaves the caller's matrix as it was.
    EXPECT_FALSE(model->getTagToBodyMatrix("foot", &untouched, 0.0f));
    EXPECT_TRUE(untouched == tag);
}

TEST(ModelFileDeathTest, PartTransformQueriesOutOfRangeStop) {
    SModelDesc desc;
    desc.parts = {part("arm")};
    desc.frameCount = 3;
    std::unique_ptr<CModel> model = readModel(writeModelFile(desc));
    ASSERT_NE(model, nullptr);
    // The model has one node, so 1 is the first index past the end.
    EXPECT_DEATH(model->getPartToWorldMatrix(1, 0), "CModel::getPartToWorldMatrix - invalid partIndex 1");
    // Frames run from 0 to 2. A whole-number frame past the end stops, whereas the fractional
    // query in the test above is held at the last frame.
    EXPECT_DEATH(model->getPartToWorldMatrix(0, 3), "CModel::getPartToWorldMatrix - invalid frameNumber 3");
    EXPECT_DEATH(model->getPartToWorldMatrix(-1, 0.5f), "CModel::getPartToWorldMatrix - invalid partIndex -1");
}

TEST(ModelFileTest, CutHeadersAndBadCountsFailThroughTheError) {
    SModelDesc desc;
    desc.parts = {part("body")};
    desc.tags = {"t"};
    const std::string header = writeModelHeader(desc);
    std::string dependencies;
    appendDependencyList(dependencies, {"source\\model.max"});
    // The count words come after 20 version bytes and the dependency list. The list is built again
    // only to learn its length, so it must match what writeModelHeader puts in, or the offsets
    // below would hit other bytes.
    const size_t counts = 20 + dependencies.size();
    // In the counts, in the frames, in the padding or the last frame.
    for (size_t cut : {counts + 8, header.size() - 20, header.size() - 1}) {
        SCOPED_TRACE(cut);
        String error;
        EXPECT_EQ(readModel(header.substr(0, cut), &error), nullptr);
        // Only the common part of the message is compared, because the rest may differ with the
        // place of the cut.
        EXPECT_NE(std::string(error).find("ends inside"), std::string::npos) << static_cast<const char*>(error);
    }
    // Counts the bytes left cannot hold are refused before the model is sized for them (65535
    // frames of two nodes would ask for 3.6 MB), and a refused model keeps nothing.
    struct SCount {
        size_t offset; // of the count word after the dependency list
        uint16_t value;
        const char* message;
    } const countCases[] = {
        {16, 0xFFFF, "CModel::loadHeader - '': Bad animation frame count 65535 (limit 4)"},
        {4, 0xFFFF, "CModel::loadHeader - '': Bad collision mesh count 65535 (limit 3)"},
        {8, 0xFFFF, "CModel::loadHeader - '': Bad tag count 65535 (limit 5)"},
    };
    for (const SCount& c : countCases) {
        std::string bytes = header;
        // The low byte goes first, as the file stores its words.
        bytes[counts + c.offset] = char(c.value & 0xff);
        bytes[counts + c.offset + 1] = char(c.value >> 8);
        CInStreamMemory in(bytes.data(), int(bytes.size()));
        // The model is made here instead of through readModel, which would discard it, so that its
        // state after the refusal can be checked.
        CModel model;
        String error;
        EXPECT_FALSE(model.loadHeader(in, error)) << c.message;
        EXPECT_STREQ(error, c.message);
        EXPECT_EQ(model.getNodeCount(), 0) << c.message;
        EXPECT_EQ(model.materialPal, nullptr) << c.message;
    }
    SModelDesc badIndex = desc;
    badIndex.materials = {SMaterialDesc{"", "", 0, 0}};
    // With one material the only valid index is 0, so 1 is the first bad one.
    badIndex.parts[0].materialIndex = 1;
    String error;
    EXPECT_EQ(readModel(writeModelFile(badIndex), &error), nullptr);
    EXPECT_NE(std::string(error).find("has material 1 of 1"), std::string::npos) << static_cast<const char*>(error);
}

TEST(ModelFileTest, NamesAndFiles) {
    CFileSystemReset fileSystem;
    CTempDisc disc;
    SModelDesc desc;
    desc.parts = {part("body")};
    const std::string name47(47, 'm'), name48(48, 'n');
    disc.add("models/" + name47 + ".smb", writeModelFile(desc));
    // The file with the long name does exist, so its load can fail only on the length of the name.
    disc.add("models/" + name48 + ".smb", writeModelFile(desc));
    disc.add("models/crate.smb", writeModelFile(desc));
    disc.mount();
    String error;
    CStrList warnings;
    CModel a;
    EXPECT_TRUE(a.load(name47.c_str(), error, warnings)) << static_cast<const char*>(error);
    CModel b;
    EXPECT_FALSE(b.load(name48.c_str(), error, warnings));
    EXPECT_EQ(std::string(error), "Name " + name48 + " is 48 characters long. Max is 47");
    CModel c;
    // The caller's extension is replaced: "crate.smf" opens crate.smb. The error for the missing
    // file shows the same change, along with the models folder.
    EXPECT_TRUE(c.load("crate.smf", error, warnings));
    EXPECT_EQ(c.getPartCount(), 1);
    CModel d;
    EXPECT_FALSE(d.load("missing.smf", error, warnings));
    EXPECT_STREQ(error, "Can't open file models\\missing.smb");
}

TEST(ModelBoxTest, BoxesCoverEnabledPartsAndCollisionMeshes) {
    CModel empty;
    CBoundingBox3D box;
    // A model without nodes gives a default box from -1 to 1 instead of an inverted one.
    empty.calcBoundingBox(&box, nullptr, nullptr);
    EXPECT_EQ(box.min.x, -1.0f);
    EXPECT_EQ(box.max.z, 1.0f);

    SModelDesc desc;
    desc.parts = {quadPart("a", -1, 0, 0, 1, 1, 2), quadPart("b", -1, 5, 5, 6, 7, 2)};
    desc.collisionMeshes = {{"hull", tetra()}};
    std::unique_ptr<CModel> model = readModel(writeModelFile(desc));
    ASSERT_NE(model, nullptr);
    model->calcBoundingBox(&box, nullptr, nullptr);
    // Both quads lie at z 2, so a minimum of 0 can only come from the hull.
    EXPECT_EQ(box.min.z, 0.0f); // the collision mesh reaches z 0
    EXPECT_EQ(box.max.y, 7.0f);
    // One flag per node, in node order: a, b, hull.
    const bool onlyA[3] = {true, false, false};
    model->calcBoundingBox(&box, nullptr, onlyA);
    EXPECT_EQ(box.max.y, 1.0f);
    CXForm moves[3];
    for (CXForm& x : moves) {
        x.identity();
        x.setTrans(CVector(100, 0, 0));
    }
    model->calcBoundingBox(&box, moves, onlyA);
    // Part a starts at x 0 and is moved by 100. The unmoved or disabled nodes would have pulled
    // the minimum lower.
    EXPECT_EQ(box.min.x, 100.0f);
    const bool none[3] = {false, false, false};
    // With every node disabled the result is the same default box as for an empty model.
    model->calcBoundingBox(&box, nullptr, none);
    EXPECT_EQ(box.min.y, -1.0f);
    EXPECT_EQ(box.max.y, 1.0f);
}

TEST(ModelCollisionTest, CollisionPartsAreFoundByNode) {
    SModelDesc desc;
    desc.parts = {part("body")};
    desc.collisionMeshes = {{"hullA", tetra()}, {"hullB", tetra()}};
    // The second hull differs from the first only in its name and this type, 3 instead of 7, which
    // tells them apart below.
    desc.collisionMeshes[1].second.groundType = 3;
    std::unique_ptr<CModel> model = readModel(writeModelFile(desc));
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->getNodeName(2), "hullB");
    // Node -1 asks for the first collision part. Real nodes count on after the parts: body 0,
    // hullA 1, hullB 2.
    EXPECT_EQ(model->getCollisionPart(-1), model->getCollisionPartByIndex(0));
    EXPECT_EQ(model->getCollisionPart(2)->groundType, 3);
    EXPECT_EQ(model->getPartBoundingBox(2).max.z, 1.0f);
    CModel none;
    // Without collision parts the query for the first one gives null and does not stop.
    EXPECT_EQ(none.getCollisionPart(-1), nullptr);
}

TEST(CollisionMeshTest, BlockReadsItsBytesAndKeepsTheFileValues) {
    SCollisionMeshDesc desc = tetra();
    const std::string block = writeCollisionMeshBlock(desc);
    // Skips 16 bytes of fixed fields, 4 vertices of 12 bytes, 6 indices of 2 bytes and one byte
    // per triangle, which leaves the tree record.
    const std::string tree = block.substr(16 + 48 + 12 + 2);
    CInStreamMemory in(block.data(), int(block.size()));
    CCollisionMesh mesh;
    mesh.loadBinary(in);
    // The stream must end exactly at the block's end, since whatever follows in a file is read
    // from there.
    EXPECT_EQ(in.tell(), int(block.size()));
    EXPECT_EQ(tree.substr(0, 4), std::string("\x03\0\0\0", 4)); // the tree record follows
    EXPECT_EQ(mesh.vertexCount, 4);
    EXPECT_EQ(mesh.triangleCount, 2);
    EXPECT_EQ(mesh.triangleBytes[0], 9);
    EXPECT_EQ(mesh.triangleBytes[1], 4);
    // Element 5 is the last corner of the second triangle, so the whole index array has been read.
    EXPECT_EQ(mesh.triangles[5], 3);
    EXPECT_EQ(mesh.groundType, 7);
    ASSERT_NE(mesh.tree, nullptr);
    EXPECT_EQ(unsigned(mesh.tree->mConsoleSize), treeRecordSize(tree));
    EXPECT_FALSE(mesh.tree->isEmpty());
    EXPECT_EQ(mesh.box.max.y, 1.0f);
    // Kept to show that the second load reuses the same array.
    const CVector* firstVertices = mesh.vertices;

    // The same block again: read in place.
    CInStreamMemory again(block.data(), int(block.size()));
    mesh.loadBinary(again);
    EXPECT_EQ(mesh.vertices, firstVertices);
    EXPECT_EQ(mesh.vertices[3].z, 1.0f);
    EXPECT_EQ(mesh.box.min.x, 0.0f);

    mesh.freeMemory();
    // Freeing drops the geometry and turns the box inside out, but the ground type stays.
    EXPECT_EQ(mesh.groundType, 7);
    EXPECT_EQ(mesh.vertices, nullptr);
    EXPECT_EQ(mesh.box.min.x, 1e37f);

    SCollisionMeshDesc empty;
    const std::string emptyBlock = writeCollisionMeshBlock(empty);
    // With no vertices and no triangles the block is only its fixed fields; no tree record
    // follows, and the mesh gets no tree.
    EXPECT_EQ(emptyBlock.size(), 16u);
    CInStreamMemory emptyIn(emptyBlock.data(), int(emptyBlock.size()));
    CCollisionMesh nothing;
    nothing.loadBinary(emptyIn);
    EXPECT_EQ(emptyIn.tell(), 16);
    EXPECT_EQ(nothing.tree, nullptr);
    // A minimum above the maximum marks a box that holds nothing.
    EXPECT_GT(nothing.box.min.x, nothing.box.max.x);

    CCollisionMesh fresh;
    fresh.allocMemory(3, 1);
    // Allocation alone sets the triangle bytes to 255; a load then replaces them with the file's
    // values.
    EXPECT_EQ(fresh.triangleBytes[0], 255);
}

TEST(CollisionMeshDeathTest, BadBlocksStop) {
    SCollisionMeshDesc v5 = tetra(), badIndex = tetra(), badTree = tetra();
    v5.version = 5;
    // Element 4 belongs to triangle 1 (4 / 3), and with four vertices the highest valid index is
    // 3.
    badIndex.triangles[4] = 4;
    const std::string good = writeCollisionMeshBlock(tetra());
    std::string treeVersion = good;
    // Changes the first byte of the tree record from 3 to 2 and leaves everything before it valid,
    // so the mesh part loads and the tree refuses.
    treeVersion[16 + 48 + 12 + 2] = 2;
    // 36 bytes claiming 16 M triangles: version, ground type, one vertex, the count, 20 bytes.
    std::string claim = good.substr(0, 8);
    const char kOne[4] = {1, 0, 0, 0}, k16M[4] = {0, 0, 0, 1};
    // After the 16 fixed bytes come 20 more. The one vertex takes 12, and the remaining 8 have
    // room for a single triangle, hence the limit of 1 in the message.
    claim.append(kOne, 4).append(k16M, 4).append(20, '\0');
    struct SCase {
        std::string bytes;
        const char* message;
    };
    // The expected texts are regular expressions, so literal brackets are escaped. In the case cut
    // at 40 bytes, 24 remain after the fixed fields, enough for two vertices of 12, hence limit 2.
    // The last case passes the count checks and runs out near its end.
    const SCase cases[] = {
        {writeCollisionMeshBlock(v5), "CCollisionMesh::loadBinary - Bad version 5 must be 6"},
        {writeCollisionMeshBlock(badIndex), "CCollisionMesh::loadBinary - triangle 1 names vertex 4 of 4"},
        {good.substr(0, 40), "CCollisionMesh::loadBinary - Bad collision mesh vertex count 4 \\(limit 2\\)"},
        {claim, "CCollisionMesh::loadBinary - Bad collision mesh triangle count 16777216 \\(limit 1\\)"},
        {treeVersion, "CBoundingVolumeTree::loadBinary - Version mismatch"},
        {good.substr(0, good.size() - 2), "CCollisionMesh::loadBinary - Unexpected end of file"},
    };
    for (const SCase& c : cases) {
        EXPECT_DEATH(
            {
                CInStreamMemory in(c.bytes.data(), int(c.bytes.size()));
                CCollisionMesh mesh;
                mesh.loadBinary(in);
            },
            c.message);
    }
    // A block of other counts read into a mesh that has geometry would overrun its arrays.
    SCollisionMeshDesc bigger = tetra();
    // Three more coordinates make a fifth vertex while the triangle count stays 2, so one
    // differing count is enough to stop the load.
    bigger.vertices.insert(bigger.vertices.end(), {2, 2, 2});
    const std::string biggerBlock = writeCollisionMeshBlock(bigger);
    EXPECT_DEATH(
        {
            CInStreamMemory in(good.data(), int(good.size()));
            CCollisionMesh mesh;
            mesh.loadBinary(in);
            CInStreamMemory second(biggerBlock.data(), int(biggerBlock.size()));
            mesh.loadBinary(second);
        },
        "counts 5, 2 do not match the mesh's 4, 2");
}

} // namespace
