// Model writer (see model_writer.h).
#include "tools/content/model_writer.h"

#include "tools/content/asset_dependency_writer.h"
#include "tools/content/display_list_writer.h"
#include "tools/content/triangle_tree_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Appends the value's bytes in host order. The argument's type sets the width in the file, which
// is why callers cast their literals: an int16_t adds 2 bytes, an int32_t adds 4.
template <typename T> void modelPut(std::string& out, T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}
// Copies at most size - 1 bytes, so the field keeps a terminator: a 48-byte field holds 47
// characters and longer names are cut. The size must be at least 1.
void modelPutName(std::string& out, const std::string& name, size_t size) {
    std::string field(size, '\0');
    std::memcpy(&field[0], name.data(), std::min(name.size(), size - 1));
    out += field;
}
// Overwrites four bytes in place, highest first, so the string must already reach at + 4. 0x40 is
// stored as 00 00 00 40.
void modelPutBE32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + size_t(i)] = char(uint8_t(v >> (24 - 8 * i)));
    }
}
// Rounds to the nearest step of 1 / 2^fraction: with 4 fraction bits 1.5 becomes 24, and the
// largest value that fits 16 bits is 2047.9375.
int16_t modelQuantize(float v, int fraction) {
    return int16_t(std::lround(v * float(1 << fraction)));
}

} // namespace

// Adds the parts in record order, each offset being the size so far. The default flags 0x8 give
// offsets 0, 6 and 9 and a size of 13. writeGXPacketData finds the normal and the texture
// coordinate by their place in this list, so a new part must be matched there.
SGXRecordLayout gxRecordLayout(uint32_t V) {
    SGXRecordLayout layout{0, {}};
    auto part = [&](int size) {
        layout.offsets.push_back(layout.size);
        layout.size += size;
    };
    part(6);                  // position
    part((V & 0x80) ? 9 : 3); // NBT or normal
    const bool c = V & (1u << 17), a = V & (1u << 18), lm = V & (1u << 10);
    // Both bits together share one 4-byte part; either one alone takes 2 bytes.
    if (c && a) {
        part(4);
    } else if (c || a) {
        part(2);
    }
    if ((V & (1u << 19)) && (c || (a && !lm))) {
        part(2);
    }
    part(4); // texture coordinate 0
    // These parts come last, one for each set bit, which lets the writer count back from the end
    // of the list to texture coordinate 0.
    for (uint32_t bit : {1u << 10, 1u << 5, 1u << 6}) {
        if (V & bit) {
            part(4);
        }
    }
    return layout;
}

// Builds the display list first because its length goes into the header's first word. The block is
// then the 32-byte header, the list, the vertex records and zero padding.
std::string writeGXPacketData(const SGXPacket& packet) {
    const SGXRecordLayout layout = gxRecordLayout(packet.vertexFlags);
    // A stride given by the caller must be no smaller than the layout's size, since the offsets
    // below are used inside a record of that many bytes.
    const int stride = packet.stride ? packet.stride : layout.size;
    CDisplayListWriter list;
    list.nop();
    // The count is of corners, not triangles: two triangles give 6. It is a 16-bit field, so at
    // most 65535 corners fit.
    list.begin(0x90, packet.formatKind, uint16_t(packet.triangles.size()));
    for (uint16_t v : packet.triangles) {
        // Each part of the record has its own index in the command, and all of them carry the same
        // vertex number. With the default three parts and 16-bit indices a corner takes 6 bytes.
        for (size_t k = 0; k < layout.offsets.size(); ++k) {
            if (packet.indexKind == 2) {
                list.u16(v);
            } else {
                // One byte holds vertex numbers up to 255, so this form suits packets of at most
                // 256 vertices.
                list.u8(uint8_t(v));
            }
        }
    }
    list.pad32();
    std::string block(32, '\0');
    modelPutBE32(block, 0, uint32_t(list.bytes().size()));
    modelPutBE32(block, 4, packet.vertexFlags);
    block[12] = char(stride);
    block[13] = char(packet.positionFraction);
    block[14] = char(packet.texFraction);
    block[15] = char(packet.indexKind);
    block[16] = char(packet.formatKind);
    block[17] = char(packet.layoutVersion);
    block.append(reinterpret_cast<const char*>(list.bytes().data()), list.bytes().size());
    for (const SGXVertex& v : packet.vertices) {
        // Starts zeroed, so parts other than the position, the first three normal bytes and
        // texture coordinate 0 stay zero.
        std::string record(size_t(stride), '\0');
        for (int i = 0; i < 3; ++i) {
            const int16_t p = modelQuantize(v.position[i], packet.positionFraction);
            std::memcpy(&record[size_t(2 * i)], &p, 2);
            record[size_t(layout.offsets[1] + i)] = char(v.normal[i]);
        }
        // Steps back over the optional trailing parts. With flags 0x408 the offsets are 0, 6, 9
        // and 13; bit 10 adds one trailing part, so index 4 - 1 - 1 = 2 gives offset 9.
        const int tex = layout.offsets[layout.offsets.size() - 1 - ((packet.vertexFlags >> 10) & 1) -
                                       ((packet.vertexFlags >> 5) & 1) - ((packet.vertexFlags >> 6) & 1)];
        const int16_t st[2] = {modelQuantize(v.s, packet.texFraction), modelQuantize(v.t, packet.texFraction)};
        std::memcpy(&record[size_t(tex)], st, 4);
        block += record;
    }
    while (block.size() % 64 != 0) {
        block.push_back('\0');
    }
    return block;
}

// The triangle count is the corner count divided by 3. The version and vertex type keep the
// defaults of SRenderPacketDesc.
SRenderPacketDesc gxRenderPacket(const SGXPacket& packet) {
    SRenderPacketDesc desc;
    desc.vertexCount = int32_t(packet.vertices.size());
    desc.triangleCount = int32_t(packet.triangles.size() / 3);
    desc.data = writeGXPacketData(packet);
    return desc;
}

// Seven words, then 10 unpadded bytes for each morph target. The size word covers the data block
// alone, not the morph bytes that writeRenderPacketData puts after it.
std::string writeRenderPacketHeader(const SRenderPacketDesc& p) {
    std::string out;
    for (int32_t w : {p.version, int32_t(p.data.size()), p.vertexType, p.vertexCount, p.triangleCount, p.fifthWord,
                      int32_t(p.morphTargets.size())}) {
        modelPut(out, w);
    }
    for (const SMorphTargetDesc& m : p.morphTargets) {
        modelPut(out, m.index);
        modelPut(out, m.channel);
        modelPut(out, m.vertexCount);
    }
    return out;
}

std::string writeRenderPacketData(const SRenderPacketDesc& p) {
    std::string out = p.data;
    for (const SMorphTargetDesc& m : p.morphTargets) {
        // The pattern restarts for each target. As 251 is not a multiple of 52, successive 52-byte
        // records differ: the sixth starts with 260 % 251 = 9.
        for (int i = 0; i < 52 * m.vertexCount; ++i) {
            out.push_back(char(i % 251));
        }
    }
    return out;
}

std::string writeMeshHeader(const SMeshDesc& mesh) {
    std::string out;
    modelPut(out, mesh.version);
    for (float f : mesh.box) {
        modelPut(out, f);
    }
    return out + writeRenderPacketHeader(mesh.packet);
}

// The triangle tree the level tools build, over the mesh's own triangles.
static std::string collisionMeshTree(const SCollisionMeshDesc& mesh) {
    std::vector<SSetTriangle> triangles;
    auto vertex = [&](uint16_t i) {
        return CVector(mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]);
    };
    const size_t vertexCount = mesh.vertices.size() / 3;
    // Indices left over after the last whole triple are ignored, as they are in the block's
    // triangle count.
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        if (mesh.triangles[t] >= vertexCount || mesh.triangles[t + 1] >= vertexCount ||
            mesh.triangles[t + 2] >= vertexCount) {
            continue; // a fixture's bad index: the tree covers the valid triangles
        }
        SSetTriangle tri;
        tri.a = vertex(mesh.triangles[t]);
        tri.b = vertex(mesh.triangles[t + 1]);
        tri.c = vertex(mesh.triangles[t + 2]);
        triangles.push_back(tri);
    }
    return writeTriangleTree(triangles);
}

SCollisionMeshDesc tetraCollisionMesh() {
    SCollisionMeshDesc c;
    c.groundType = 7;
    c.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    c.triangles = {0, 1, 2, 0, 2, 3};
    c.triangleBytes = {9, 4};
    return c;
}

// The tree is built from the mesh's own arrays, so the overrides do not affect it.
std::string writeCollisionMeshBlock(const SCollisionMeshDesc& mesh) {
    const int32_t V = int32_t(mesh.vertices.size() / 3), T = int32_t(mesh.triangles.size() / 3);
    std::string out;
    modelPut(out, mesh.version);
    modelPut(out, mesh.groundType);
    // An override, 0 included, changes only the count word. The arrays below keep their real
    // lengths, and V and T still decide what else is written.
    modelPut(out, mesh.vertexCountOverride >= 0 ? mesh.vertexCountOverride : V);
    modelPut(out, mesh.triangleCountOverride >= 0 ? mesh.triangleCountOverride : T);
    for (float f : mesh.vertices) {
        modelPut(out, f);
    }
    for (uint16_t i : mesh.triangles) {
        modelPut(out, i);
    }
    // Writes exactly T bytes: missing ones become 0 and extra ones are dropped.
    for (int t = 0; t < T; ++t) {
        out.push_back(char(size_t(t) < mesh.triangleBytes.size() ? mesh.triangleBytes[size_t(t)] : 0));
    }
    // A mesh without vertices or triangles gets no tree record, even when treeRecord is set.
    if (V >= 1 && T >= 1) {
        out += mesh.treeRecord.empty() ? collisionMeshTree(mesh) : mesh.treeRecord;
    }
    return out;
}

std::string writeMaterialReference(const SMaterialDesc& m, size_t fileOffset) {
    // The reader pads an embedded material's dependency list to the file's 4-byte boundaries, not
    // the material's: the bytes before it in the file stand in for that padding's count.
    const size_t lead = m.name.empty() ? fileOffset % 4 : 0;
    // For a reference at file offset 78 this puts 2 bytes in front, so that out.size() has the
    // same remainder by 4 as the file position while the dependency list is padded. The final
    // substr takes them off again.
    std::string out(lead, '\0');
    if (!m.name.empty()) {
        out = m.name;
        out.push_back('\0');
        while (out.size() % 4 != 0) {
            out.push_back('\0');
        }
        return out;
    }
    // The zero word tells this form from a named reference, whose first byte is a character of the
    // name.
    modelPut(out, int32_t(0));
    modelPut(out, int32_t(25));
    appendDependencyList(out, {});
    // The file holds diffuse, specular and bump of each layer, then the tenth map.
    const int slotOfFileName[10] = {0, 1, 2, 4, 5, 6, 7, 8, -1, 3};
    for (int slot : slotOfFileName) {
        const std::string name = slot < 0                                 ? std::string()
                                 : slot == 0 && m.slotTextures[0].empty() ? m.diffuseTexture
                                                                          : m.slotTextures[slot];
        modelPutName(out, name, 64);
    }
    modelPut(out, m.transparency);
    modelPut(out, int32_t(0)); // clamp mode
    modelPut(out, m.flags);
    modelPut(out, 128.0f);
    modelPut(out, 4.0f);
    modelPut(out, int32_t(0x29500));
    modelPut(out, int32_t(1)); // ready
    // The texture transform at rest: version 1, no flags, six resting controllers, one frame.
    modelPut(out, int32_t(1));
    modelPut(out, int32_t(0));
    for (int c = 0; c < 6; ++c) {
        modelPut(out, int32_t(1));
        modelPut(out, int32_t(0));
        // The same resting values as the controllers in STransformAsset: 2 and 3 have bias 1,
        // controller 0 has amplitude 1, and all but controller 0 have frequency 1.
        modelPut(out, c == 2 || c == 3 ? 1.0f : 0.0f);
        modelPut(out, c == 0 ? 1.0f : 0.0f);
        modelPut(out, c == 0 ? 0.0f : 1.0f);
        modelPut(out, 0.0f);
    }
    modelPut(out, int32_t(1));
    modelPut(out, int32_t(1));
    // The key count; being zero, it ends the block with no key records.
    modelPut(out, int32_t(0));
    return out.substr(lead);
}

// Tags alone are enough: a model with one frame and one tag still gets a part tree and a frame of
// transforms.
bool isAnimatedModel(const SModelDesc& model) {
    return model.frameCount >= 2 || !model.tags.empty();
}

std::string writeModelHeader(const SModelDesc& model) {
    std::string out;
    for (int32_t v : model.versions) {
        modelPut(out, v);
    }
    appendDependencyList(out, {"source\\model.max"});
    const size_t P = model.parts.size(), C = model.collisionMeshes.size(), T = model.tags.size();
    // These counts are all that tells how many entries each later section has, so they must match
    // the loops below.
    for (int32_t w : {int32_t(P), int32_t(C), int32_t(T), int32_t(model.materials.size()), model.frameCount}) {
        modelPut(out, w);
    }
    modelPut(out, model.frameRate);
    for (const SMaterialDesc& m : model.materials) {
        // The header starts the file, so out.size() is the reference's file offset, which the
        // embedded form needs for its padding.
        out += writeMaterialReference(m, out.size());
    }
    for (const auto& c : model.collisionMeshes) {
        modelPutName(out, c.first, 48);
        out += writeCollisionMeshBlock(c.second);
    }
    for (const std::string& t : model.tags) {
        modelPutName(out, t, 48);
    }
    for (float f : model.box) {
        modelPut(out, f);
    }
    for (const SModelPartDesc& p : model.parts) {
        modelPutName(out, p.name, 48);
        modelPut(out, p.materialIndex);
        out += writeMeshHeader(p.mesh);
    }
    if (isAnimatedModel(model)) {
        // Parts, collision meshes and tags all count as nodes: 2 parts, 1 collision mesh and 1 tag
        // make 4 tree entries and 4 transforms in each frame.
        const size_t N = P + C + T;
        for (size_t n = 0; n < N; ++n) {
            modelPut(out, n < model.partTree.size() ? model.partTree[n] : int16_t(0));
        }
        for (int f = 0; f < model.frameCount; ++f) {
            for (size_t n = 0; n < N; ++n) {
                // Stays the identity when the model gives no transform for this frame and node, so
                // short or empty frame lists still fill the whole F x N table. Surplus entries are
                // not written.
                SNodeTransform x;
                if (size_t(f) < model.frames.size() && n < model.frames[size_t(f)].size()) {
                    x = model.frames[size_t(f)][n];
                }
                for (float v : x.rotation) {
                    modelPut(out, v);
                }
                for (float v : x.translation) {
                    modelPut(out, v);
                }
            }
        }
    }
    // Makes the first part's mesh data start at a multiple of 16 bytes in the ".smb" file.
    while (out.size() % 16 != 0) {
        out.push_back('\0');
    }
    return out;
}

// The data blocks follow in the order of the part headers. No offsets are written, so that order
// and the sizes in the headers are what locate a block.
std::string writeModelFile(const SModelDesc& model) {
    std::string out = writeModelHeader(model);
    for (const SModelPartDesc& p : model.parts) {
        out += writeRenderPacketData(p.mesh.packet);
    }
    return out;
}

SModelPartDesc quadPart(const std::string& name, int materialIndex, float x0, float y0, float x1, float y1, float z) {
    SGXPacket packet;
    // The corners run (x0, y0), (x1, y0), (x1, y1), (x0, y1). The texture's t is 1 along y0 and 0
    // along y1.
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, ss[4] = {0, 1, 1, 0}, ts[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        packet.vertices.push_back(SGXVertex{{xs[i], ys[i], z}, {0, 0, -64}, ss[i], ts[i]});
    }
    // Both windings, so that the quad shows whichever way the view culls.
    packet.triangles = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    SModelPartDesc part;
    part.name = name;
    part.materialIndex = materialIndex;
    part.mesh.packet = gxRenderPacket(packet);
    // Takes the minimum and maximum because the corners may be given in either order. The box
    // keeps the exact floats, while the packet's positions are rounded to sixteenths: 0.3 is
    // stored as 5/16.
    const float box[6] = {std::min(x0, x1), std::min(y0, y1), z, std::max(x0, x1), std::max(y0, y1), z};
    std::copy(box, box + 6, part.mesh.box);
    return part;
}

SCollisionMeshDesc cubeCollisionMesh(float lo, float hi) {
    SCollisionMeshDesc c;
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is (hi, lo,
    // hi). The triangle list below relies on this numbering.
    for (int i = 0; i < 8; ++i) {
        c.vertices.push_back(i & 1 ? hi : lo);
        c.vertices.push_back(i & 2 ? hi : lo);
        c.vertices.push_back(i & 4 ? hi : lo);
    }
    c.triangles = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                   2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    c.triangleBytes.assign(12, 0x3f);
    return c;
}
