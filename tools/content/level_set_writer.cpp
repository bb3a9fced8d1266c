// Level set files from a description (see level_set_writer.h).
#include "tools/content/level_set_writer.h"

#include "engine/render/texture_format.h"
#include "tools/content/asset_dependency_writer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Turns a level description into the bytes of a level set file and generates sample descriptions
// to feed it. Fields carry no tags, so the order of the append calls is the format: adding or
// moving one shifts everything behind it. Static sections come first; the rooms' streamed blocks
// follow, and their offsets are then patched back into the room records. The section offsets held
// here are shared state that each write overwrites.
SLevelSetOffsets ourOffsets;

void i32(std::string& out, int v) {
    appendLittleEndianWord(out, unsigned(v));
}
// High byte first, unlike the other number helpers here: 0x01020304 goes out as 01 02 03 04.
void u32BE(std::string& out, unsigned v) {
    for (int s = 24; s >= 0; s -= 8) {
        out.push_back(char((v >> s) & 0xff));
    }
}
// Keeps the low 16 bits, low byte first, so -1 becomes FF FF.
void i16(std::string& out, int v) {
    out.push_back(char(v & 0xff));
    out.push_back(char((unsigned(v) >> 8) & 0xff));
}
void f32(std::string& out, float f) {
    appendLittleEndianFloat(out, f);
}
void vec(std::string& out, const CVector& v) {
    appendLittleEndianVector(out, v);
}
void box(std::string& out, const CBoundingBox3D& b) {
    vec(out, b.min);
    vec(out, b.max);
}
// A fixed field of n bytes. The text is cut to n - 1 characters so that at least one zero always
// ends it: "abc" in a field of 32 is 3 characters and 29 zeros. n must be at least 1.
void name(std::string& out, const std::string& s, size_t n) {
    std::string field = s.substr(0, n - 1);
    field.resize(n, '\0');
    out += field;
}
// Zero-terminated, padded to a multiple of 4 bytes.
void putPaddedString(std::string& out, const std::string& s) {
    // Counts the terminator too: "water" uses 6 bytes and is padded to 8. The padding depends on
    // the string's own length, not on its position in the file.
    size_t used = s.size() + 1;
    out += s;
    out.push_back('\0');
    while (used % 4 != 0) {
        out.push_back('\0');
        ++used;
    }
}
void streamedTexture(std::string& out, unsigned handleWord, const std::string& texName, const int* format) {
    u32BE(out, handleWord);
    u32BE(out, 0);
    name(out, texName, 64);
    for (int i = 0; i < 7; ++i) {
        i32(out, format[i]);
    }
}

} // namespace

std::vector<SSetTriangle> boxTriangles(const CBoundingBox3D& b, int part, bool inward) {
    // Two rows make one face, and the four corners of a face agree in one bit of their index: 0,
    // 4, 6 and 2 all have bit 0 clear.
    static const int faces[12][3] = {{0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4},
                                     {2, 6, 7}, {2, 7, 3}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    std::vector<SSetTriangle> out;
    for (const auto& f : faces) {
        SSetTriangle t;
        t.a = b.corner(f[0]);
        // Swapping the second and third corners reverses the winding, which turns the triangle to
        // face the other way.
        t.b = inward ? b.corner(f[2]) : b.corner(f[1]);
        t.c = inward ? b.corner(f[1]) : b.corner(f[2]);
        t.part = part;
        t.features = 63;
        out.push_back(t);
    }
    return out;
}

SSetRoom boxRoom(const std::string& name, const CBoundingBox3D& box, int partId) {
    SSetRoom r;
    r.name = name;
    r.box = box;
    SSetCollisionPart part;
    part.name = name + "_walls";
    part.partId = partId;
    part.box = box;
    r.collisionParts.push_back(part);
    // The 0 is the place of the walls in collisionParts, not their partId.
    r.triangles = boxTriangles(box, 0, true);
    return r;
}

SLevelSetDesc twoBoxRooms() {
    SLevelSetDesc d;
    d.rooms.push_back(boxRoom("west", CBoundingBox3D(CVector(0, 0, 0), CVector(10, 20, 10)), 3));
    d.rooms.push_back(boxRoom("east", CBoundingBox3D(CVector(10, 0, 0), CVector(20, 6, 10)), 3));
    SSetDoorway door;
    // The hull lies in the plane x = 10 that both boxes share, and its top at y = 5 stays below
    // the east room's ceiling at 6.
    door.hull = {CVector(10, 0, 2), CVector(10, 5, 2), CVector(10, 5, 8)};
    door.front = 0;
    door.back = 1;
    d.doorways.push_back(door);
    d.rooms[0].pvs = {1};
    d.rooms[1].pvs = {0};
    d.rooms[0].nearRooms = {1};
    d.rooms[1].nearRooms = {0};
    return d;
}

// Replaces any nodes already in the description. A room takes 13 nodes (a chain of six planes, an
// outside leaf for each, and the room leaf) and each split adds one, so two rooms give 27.
void buildBspFromRooms(SLevelSetDesc& desc) {
    desc.bspNodes.clear();
    std::function<int(std::vector<int>)> build = [&](std::vector<int> rooms) -> int {
        // The slot is taken before the children are built, so a parent comes before its subtree.
        // Nodes are held by index because emplace_back can move the whole vector.
        int index = int(desc.bspNodes.size());
        desc.bspNodes.emplace_back();
        CBoundingBox3D bounds;
        for (int r : rooms) {
            bounds.add(desc.rooms[size_t(r)].box);
        }
        if (rooms.size() == 1) {
            // Six fencing planes: each keeps the room in front and space outside behind.
            const CBoundingBox3D& b = desc.rooms[size_t(rooms[0])].box;
            int current = index;
            for (int k = 0; k < 6; ++k) {
                int axis = k / 2;
                bool minSide = (k & 1) == 0;
                CVector n(0, 0, 0);
                (&n.x)[axis] = minSide ? 1.0f : -1.0f;
                // The room side is where normal · p >= dist. For a maximum of 10 the normal is -1
                // and the distance -10: a point at 4 gives -4 and is in front, one at 12 gives -12
                // and is behind.
                float d = minSide ? (&b.min.x)[axis] : -(&b.max.x)[axis];
                int outside = int(desc.bspNodes.size());
                desc.bspNodes.emplace_back();
                desc.bspNodes[size_t(outside)].room = -1;
                desc.bspNodes[size_t(outside)].bounds = b;
                int next = int(desc.bspNodes.size());
                desc.bspNodes.emplace_back();
                // Taken only after both emplace_back calls, since either could leave an earlier
                // reference dangling.
                SSetBspNode& node = desc.bspNodes[size_t(current)];
                node.normal = n;
                node.dist = d;
                node.room = -1;
                node.front = next;
                node.back = outside;
                node.bounds = b;
                current = next;
            }
            // The front child of the sixth plane has passed all six tests, so it becomes the
            // room's leaf. Its own children stay -1.
            SSetBspNode& leaf = desc.bspNodes[size_t(current)];
            leaf.room = rooms[0];
            leaf.bounds = b;
            return index;
        }
        // A plane between rooms: every room lies wholly on one side of it.
        std::vector<int> back, front;
        int axis = 0;
        float plane = 0.0f;
        // Starts with the axis on which the box centres spread widest and goes on to the other two
        // until one gives a clean split.
        for (int tries = 0; tries < 3 && (back.empty() || front.empty()); ++tries) {
            CBoundingBox3D centres;
            for (int r : rooms) {
                centres.add(desc.rooms[size_t(r)].box.center());
            }
            CVector spread = centres.size();
            int widest = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
            axis = (widest + tries) % 3;
            std::vector<float> mins;
            for (int r : rooms) {
                mins.push_back((&desc.rooms[size_t(r)].box.min.x)[axis]);
            }
            std::sort(mins.begin(), mins.end());
            mins.erase(std::unique(mins.begin(), mins.end()), mins.end());
            // All rooms start at the same coordinate on this axis, so it offers no candidate
            // plane.
            if (mins.size() < 2) {
                continue;
            }
            // The middle one of the distinct minimums: {0, 10, 20, 30} gives 20. It is never the
            // smallest, so the lowest room cannot land in front, and the room that starts at the
            // plane always does.
            plane = mins[mins.size() / 2];
            back.clear();
            front.clear();
            bool clean = true;
            for (int r : rooms) {
                const CBoundingBox3D& b = desc.rooms[size_t(r)].box;
                // Touching the plane counts as being on one side. With the plane at 10, a room
                // over 0 to 10 goes behind and one over 10 to 20 in front.
                if ((&b.min.x)[axis] >= plane) {
                    front.push_back(r);
                } else if ((&b.max.x)[axis] <= plane) {
                    back.push_back(r);
                } else {
                    clean = false;
                }
            }
            // A single straddling room rejects the axis. Emptying both lists is what keeps the
            // loop going and, after the last try, selects the fallback below.
            if (!clean) {
                back.clear();
                front.clear();
            }
        }
        if (back.empty() || front.empty()) {
            // Overlapping rooms: split the list; the BSP cannot separate them exactly.
            back.assign(rooms.begin(), rooms.begin() + long(rooms.size() / 2));
            // At least two rooms get here, so both halves are non-empty and the recursion always
            // ends.
            front.assign(rooms.begin() + long(rooms.size() / 2), rooms.end());
            axis = 0;
            plane = (&desc.rooms[size_t(front[0])].box.min.x)[axis];
        }
        int f = build(front);
        int bk = build(back);
        // Looked up after both subtrees are built, because they grow the vector.
        SSetBspNode& node = desc.bspNodes[size_t(index)];
        node.normal = CVector(0, 0, 0);
        (&node.normal.x)[axis] = 1.0f;
        node.dist = plane;
        node.room = -1;
        node.front = f;
        node.back = bk;
        node.bounds = bounds;
        return index;
    };
    if (desc.rooms.empty()) {
        desc.bspRoot = -1;
        return;
    }
    std::vector<int> all(desc.rooms.size());
    for (size_t i = 0; i < all.size(); ++i) {
        all[i] = int(i);
    }
    desc.bspRoot = build(all);
}

// Refers to the shared offsets, so the next write changes what the caller sees; copy them to
// compare two files. They are all zero before the first write.
const SLevelSetOffsets& lastLevelSetOffsets() {
    return ourOffsets;
}

std::string writeLevelSet(const SLevelSetDesc& input) {
    // Works on a copy, so building the BSP leaves the caller's description as it was.
    SLevelSetDesc desc = input;
    if (desc.buildBsp) {
        buildBspFromRooms(desc);
    }
    std::string out;
    for (int v : desc.versions) {
        i32(out, v);
    }
    appendDependencyList(out, {});
    ourOffsets.settings = out.size();
    i32(out, desc.streamingHeapSize);
    i32(out, desc.outdoorShadowMaps ? 1 : 0);
    // Settings that the description does not cover are written as constants, since each must still
    // fill its place.
    for (int i = 0; i < 6; ++i) {
        f32(out, 0.25f);
    }
    i32(out, 1); // moon enabled
    i32(out, 7); // reserved setting
    out += writeSkyBlock(desc.sky);
    i32(out, int(desc.moonLightFlagsFileWord));
    i32(out, 1); // fog enabled
    i32(out, 10);
    i32(out, 20);
    i32(out, 30);
    f32(out, 5.0f);
    f32(out, 500.0f);
    f32(out, 0.9f);
    i32(out, 0);
    i32(out, 1000);
    f32(out, 40.0f);
    f32(out, 32.0f);
    vec(out, CVector(0, 0, 0));
    i32(out, desc.waterEnabled ? 1 : 0);
    f32(out, desc.waterHeight);
    i32(out, 2);
    i32(out, 136);
    i32(out, 130);
    f32(out, 0.75f);
    i32(out, 0);
    putPaddedString(out, desc.waterTexture);
    f32(out, 8.0f);
    f32(out, 8.0f);
    f32(out, desc.extraSettingFloat);
    i32(out, desc.extraSettingInts[0]);
    i32(out, desc.extraSettingInts[1]);
    i32(out, 0);
    i32(out, 0);
    ourOffsets.materials = out.size();
    i32(out, int(desc.materials.size()));
    for (const SMaterialDesc& m : desc.materials) {
        // An embedded material's padding follows its place in the file.
        out += writeMaterialReference(m, out.size());
    }
    // One mask per material whatever the length of the mask list: three materials with masks {5}
    // give 5, 0, 0.
    for (size_t i = 0; i < desc.materials.size(); ++i) {
        i16(out, int16_t(i < desc.streamedTextureMasks.size() ? desc.streamedTextureMasks[i] : 0));
    }
    ourOffsets.rooms = out.size();
    // The blocks are made before the room records because each record holds its block's size. They
    // are kept by room index for appending at the end.
    std::vector<std::string> blocks;
    for (size_t i = 0; i < desc.rooms.size(); ++i) {
        blocks.push_back(desc.rooms[i].layOutBlock ? layOutStreamedBlock(desc, i) : desc.rooms[i].streamedBlock);
    }
    i32(out, int(desc.rooms.size()));
    std::vector<size_t> streamOffsetAt;
    for (const SSetRoom& r : desc.rooms) {
        name(out, r.name, 64);
        i32(out, r.outdoor);
        i32(out, r.usePvsOnly);
        i32(out, r.showsSky);
        i32(out, 0);
        i32(out, 0);
        i32(out, 0);
        i32(out, 0);
        streamedTexture(out, r.lightmapHandleWord, r.lightmapName, r.lightmapFormat);
        i32(out, int(r.streamedTextures.size()));
        for (const SSetStreamedTexture& t : r.streamedTextures) {
            streamedTexture(out, 0, t.name, t.format);
        }
        i32(out, int(r.probes.size()));
        for (int p : r.probes) {
            i32(out, p);
        }
        i32(out, int(r.renderParts.size()));
        i32(out, int(r.collisionParts.size()));
        for (const SSetRenderPart& p : r.renderParts) {
            i16(out, p.materialIndex);
            name(out, p.name, 32);
            i32(out, p.flags);
            i32(out, p.lightingType);
            // layOutStreamedBlock tests the same bit. A part that writes its mesh header here has
            // its packet data there, so the two tests must stay alike.
            if (p.flags & 0x20000) {
                i32(out, p.brushInstance);
            } else {
                out += writeMeshHeader(p.mesh);
            }
        }
        for (const SSetCollisionPart& p : r.collisionParts) {
            name(out, p.name, 32);
            i32(out, p.partId);
            i32(out, p.flags);
            box(out, p.box);
        }
        // A given tree record is written as it stands, and the room's triangles are then not used.
        out += r.treeRecordOverride.empty() ? writeTriangleTree(r.triangles) : r.treeRecordOverride;
        for (const std::vector<int>* list : {&r.pvs, &r.lights, &r.nearRooms}) {
            i32(out, int(list->size()));
            for (int v : *list) {
                i32(out, v);
            }
        }
        // Remembers where the offset field is. The -1 is a placeholder that stays for a room whose
        // block is empty.
        streamOffsetAt.push_back(out.size());
        i32(out, -1);
        // The room's index comes from its address, so the loop must run by reference over
        // desc.rooms itself.
        i32(out, int(blocks[size_t(&r - desc.rooms.data())].size()));
        box(out, r.box);
    }
    i32(out, int(desc.lights.size()));
    for (const SSetLight& l : desc.lights) {
        name(out, l.name, 32);
        vec(out, l.pos);
        vec(out, l.angles);
        f32(out, 1.0f);
        i32(out, l.type);
        i32(out, l.color);
        f32(out, l.innerFalloff);
        f32(out, l.fallOff);
        for (int i = 0; i < 6; ++i) {
            i32(out, 1);
        }
        f32(out, 0.0f);
        vec(out, l.size);
        f32(out, l.intensity);
        i32(out, int(l.rooms.size()));
        for (int r : l.rooms) {
            i32(out, r);
        }
        name(out, "", 64);
        name(out, "", 64);
        name(out, l.thirdTexture, 64);
    }
    i32(out, int(desc.probes.size()));
    for (const SSetProbe& p : desc.probes) {
        vec(out, p.pos);
        vec(out, p.orient);
        vec(out, p.thirdVector);
        streamedTexture(out, 0, p.ambientName, p.ambientFormat);
        streamedTexture(out, 0, p.envName, p.envFormat);
    }
    i32(out, int(desc.doorways.size()));
    for (const SSetDoorway& d : desc.doorways) {
        i32(out, 0);
        for (int i = 0; i < 30; ++i) {
            i32(out, 0);
        }
        i32(out, int(d.hull.size()));
        // The record has eleven point slots whatever the count says: a hull of three points is
        // followed by eight zero vectors.
        for (int i = 0; i < 11; ++i) {
            vec(out, i < int(d.hull.size()) ? d.hull[size_t(i)] : CVector(0, 0, 0));
        }
        i32(out, 0);
        i32(out, d.front);
        i32(out, d.back);
        i32(out, 0);
        i32(out, 0);
    }
    i32(out, int(desc.breakers.size()));
    for (const SSetBreaker& b : desc.breakers) {
        i32(out, 11);
        name(out, b.name, 32);
        i32(out, 3);
        f32(out, b.maxHitPoints);
        f32(out, b.damageThreshold);
        f32(out, b.weightInLbs);
        i32(out, 1);
        putPaddedString(out, b.onGetHurt);
        i32(out, 1);
        putPaddedString(out, b.onBroken);
        putPaddedString(out, b.breakSound);
        putPaddedString(out, b.breakEffect);
        putPaddedString(out, b.crumbleSound);
        i32(out, 0);
        vec(out, CVector(0, 0, 0));
        i32(out, -1);
        box(out, b.bounds);
        // Both counts come before both lists.
        i32(out, int(b.pieces.size()));
        i32(out, int(b.links.size()));
        for (const SSetBreakerPiece& p : b.pieces) {
            i32(out, p.kind);
            i32(out, p.level);
            vec(out, p.orient);
            vec(out, p.pos);
            vec(out, p.size);
        }
        for (const SSetBreakerLink& l : b.links) {
            i16(out, l.piece);
            i16(out, l.room);
            // The low 16 bits are kept, so the collision marker in bit 15 survives: 0x8002 goes
            // out as 02 80.
            i16(out, l.partRef);
        }
    }
    i32(out, int(desc.brushMeshes.size()));
    i32(out, int(desc.brushInstances.size()));
    for (const SSetBrushInstance& b : desc.brushInstances) {
        i32(out, b.mesh);
        vec(out, b.pos);
        for (float m : b.orient) {
            f32(out, m);
        }
    }
    for (const SMeshDesc& m : desc.brushMeshes) {
        // A brush mesh has its packet data right behind its header, unlike a room part, whose data
        // belongs in the streamed block.
        out += writeMeshHeader(m) + writeRenderPacketData(m.packet);
    }
    for (size_t i = 0; i < desc.rooms.size(); ++i) {
        out.push_back(char(i < desc.waterVis.size() ? desc.waterVis[i] : 1));
    }
    ourOffsets.bsp = out.size();
    i32(out, int(desc.bspNodes.size()));
    i32(out, desc.bspRoot);
    for (const SSetBspNode& n : desc.bspNodes) {
        vec(out, n.normal);
        f32(out, n.dist);
        // Room and child indices take 16 bits each, with -1 as FF FF for none, so node indices
        // must stay below 32768.
        i16(out, n.room);
        i16(out, n.front);
        i16(out, n.back);
        out.push_back(char(n.reserved[0]));
        out.push_back(char(n.reserved[1]));
        box(out, n.bounds);
    }
    ourOffsets.navigation = out.size();
    out += writeNavMeshBlock(desc.navMesh, desc.navVersion);
    for (size_t i = 0; i < desc.rooms.size(); ++i) {
        const std::string& block = blocks[i];
        // No bytes to append: the record keeps offset -1 and size 0.
        if (block.empty()) {
            continue;
        }
        // Blocks start on the drive's 32-byte steps, so reads go straight into the heap.
        while (out.size() % 32 != 0) {
            out.push_back('\0');
        }
        unsigned offset = unsigned(out.size());
        // Overwrites the placeholder with the offset from the start of the file, low byte first as
        // i32 writes it. The field has not moved, because the output only ever grows at its end.
        for (int k = 0; k < 4; ++k) {
            out[streamOffsetAt[i] + size_t(k)] = char((offset >> (8 * k)) & 0xff);
        }
        out += block;
    }
    return out;
}

SLevelSetDesc generatedLevel(int roomsX, int roomsZ, float size, int clutter, unsigned seed) {
    SLevelSetDesc d;
    // Advances the seed parameter itself and returns a value from 0 up to but not including 1.
    // Only the top 24 bits are used, which a float holds exactly, so the result cannot round up to
    // 1: a seed of 0x80000000 gives 0.5.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int z = 0; z < roomsZ; ++z) {
        for (int x = 0; x < roomsX; ++x) {
            SSetRoom r;
            r.name = "room_" + std::to_string(x) + "_" + std::to_string(z);
            r.box = CBoundingBox3D(CVector(x * size, 0, z * size), CVector((x + 1) * size, 12, (z + 1) * size));
            SSetCollisionPart walls;
            walls.name = "walls";
            walls.box = r.box;
            // Shares the walls' box but has its own id. The clutter refers to it as part 1, its
            // place in the list, not by partId 2.
            SSetCollisionPart props = walls;
            props.name = "props";
            props.partId = 2;
            r.collisionParts = {walls, props};
            r.triangles = boxTriangles(r.box, 0, true);
            for (int i = 0; i < clutter; ++i) {
                // Centres keep 1 from every face and corners stray at most 1 from them, so clutter
                // stays inside the room. With size 20 and a room at 0, x is 1 to 19 for a centre
                // and 0 to 20 for a corner. Size must be at least 2.
                CVector c(r.box.min.x + 1 + (size - 2) * next(), 1 + 10 * next(),
                          r.box.min.z + 1 + (size - 2) * next());
                SSetTriangle t;
                t.a = c;
                t.b = c + CVector(next() * 2 - 1, next() * 2 - 1, next() * 2 - 1);
                t.c = c + CVector(next() * 2 - 1, next() * 2 - 1, next() * 2 - 1);
                t.part = 1;
                t.features = 63;
                r.triangles.push_back(t);
            }
            d.rooms.push_back(r);
        }
    }
    for (size_t i = 0; i < d.rooms.size(); ++i) {
        for (size_t k = 0; k < d.rooms.size(); ++k) {
            // A room does not list itself: of three rooms, room 1 gets {0, 2}.
            if (k != i) {
                d.rooms[i].pvs.push_back(int(k));
            }
        }
    }
    return d;
}

// Triangles come in room order. Their part numbers still count within their own room, and nothing
// in the result tells which room that was.
std::vector<SSetTriangle> allTriangles(const SLevelSetDesc& desc) {
    std::vector<SSetTriangle> out;
    for (const SSetRoom& r : desc.rooms) {
        out.insert(out.end(), r.triangles.begin(), r.triangles.end());
    }
    return out;
}

// Folds the room and each character of the piece name into a seed, then adds the offset modulo
// 256. For the name "t", room 0 starts at 77 and room 1 at 42, and each next byte is one higher.
unsigned char streamedTexturePattern(size_t room, const std::string& what, int offset) {
    unsigned seed = unsigned(room) * 131u + 7u;
    for (char c : what) {
        seed = seed * 31u + unsigned(static_cast<unsigned char>(c));
    }
    return static_cast<unsigned char>(seed + unsigned(offset));
}

std::string layOutStreamedBlock(const SLevelSetDesc& desc, size_t room, std::vector<SStreamedPiece>* pieces) {
    const SSetRoom& r = desc.rooms[room];
    std::string block;
    // Records the current end of the block as the start of the piece, so it must be called before
    // the bytes are added. Entries are appended to the caller's list, which is not cleared.
    auto note = [&](const std::string& what, int size) {
        if (pieces) {
            pieces->push_back({what, int(block.size()), size});
        }
    };
    for (size_t i = 0; i < r.renderParts.size(); ++i) {
        const SSetRenderPart& p = r.renderParts[i];
        if (p.flags & 0x20000) {
            continue;
        }
        note("part " + std::to_string(i), int(p.mesh.packet.data.size()));
        block += p.mesh.packet.data;
    }
    // Pads before noting the piece, so the recorded offset is where the texture really starts: a
    // block of 100 bytes is first filled up to 128.
    auto texture = [&](const std::string& what, const int* format) {
        while (block.size() % 64 != 0) {
            block.push_back('\0');
        }
        SAPITextureFormat f;
        // The seven description values are read as the engine's format struct, so their order must
        // match its fields and the struct must be no larger than the array. The engine then works
        // out the texture's size itself.
        std::memcpy(&f, format, sizeof(f));
        const int size = f.getMemorySizeInBytes();
        note(what, size);
        for (int k = 0; k < size; ++k) {
            block.push_back(char(streamedTexturePattern(room, what, k)));
        }
    };
    // A texture without a name adds no bytes here, though its record is still written.
    if (!r.lightmapName.empty()) {
        texture("lightmap", r.lightmapFormat);
    }
    for (size_t i = 0; i < r.streamedTextures.size(); ++i) {
        if (!r.streamedTextures[i].name.empty()) {
            texture("texture " + std::to_string(i), r.streamedTextures[i].format);
        }
    }
    for (int index : r.probes) {
        // An index outside the probe list adds no textures, while the room record still lists it.
        if (index < 0 || size_t(index) >= desc.probes.size()) {
            continue;
        }
        const SSetProbe& p = desc.probes[size_t(index)];
        if (!p.ambientName.empty()) {
            texture("probe " + std::to_string(index) + " ambient", p.ambientFormat);
        }
        if (!p.envName.empty()) {
            texture("probe " + std::to_string(index) + " env", p.envFormat);
        }
    }
    // Makes the length a multiple of 32, so a block appended after this one needs no filler. An
    // empty block stays empty, which is how writeLevelSet knows to skip it.
    while (block.size() % 32 != 0) {
        block.push_back('\0');
    }
    return block;
}
