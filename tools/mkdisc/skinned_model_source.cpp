// Skinned models (".bfm", under skeletal/, where the game loads its ".dfm" names) from JSON:
// solids of the rigid models' kinds (model_source.cpp), each carried whole by one bone of a
// skeleton another source makes:
//   {"skeleton": "Waver",
//    "home": {"Arm": [0, 1.2, 0]},
//    "parts": [{"name": "Body", "bone": "Root"}],
//    "solids": [{"bone": "Root", "part": "Body", "shape": "box", "size": [0.6, 1, 0.4], "at": [0, 0.5, 0],
//                "texture": "models/Grey"}]}
// "home" gives a bone's rest place as an offset from its parent's (the origin where left out);
// solids are placed in the model's space at rest. Each solid is drawn while its part is shown;
// "parts" may be left out for one part "Body" on the skeleton's first bone, and a solid's "part"
// when there is one part. "tags" name places that move with a bone, given in the model's space at
// rest as the solids are: [{"name": "Hand", "bone": "Arm", "at": [0, 2, 0]}].
// Each solid is a packet on a bone palette of its own bone, unless "packetPerPart" is true: then
// one palette lists every bone of the skeleton in order and each part is one packet, in the
// parts' order, of all its solids (a part without solids draws one point): the layout a crowd's
// people are drawn from, a packet for each part of an outfit over a matrix for each bone.
#include "tools/content/skeletal_writer.h"
#include "tools/content/skinned_packet_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/made_files.h"
#include "tools/mkdisc/model_solids.h"
#include "tools/mkdisc/source_error.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

// The reader's limits.
constexpr size_t kSkinnedLongestPartName = 29;
constexpr size_t kSkinnedMostParts = 200;
constexpr size_t kSkinnedLongestSkeletonName = 63;
constexpr size_t kSkinnedMostBones = 128;
constexpr size_t kSkinnedLongestTagName = 23;
constexpr size_t kSkinnedMostTags = 64;
// A packet's vertices are numbered in 16 bits and its index count is a 16-bit word.
constexpr size_t kSkinnedMostIndices = 65535;

int skinnedBoneOf(const CJsonValue& value, const std::vector<SMadeBone>& bones, const std::string& skeleton) {
    const std::string name = value.text(23);
    for (size_t i = 0; i < bones.size(); ++i) {
        if (strcasecmp(bones[i].name.c_str(), name.c_str()) == 0) {
            return int(i);
        }
    }
    value.fail("the name of one of the bones of skeleton " + skeleton);
}

// One solid's faces added to a packet: every face fanned from its middle in both windings (so it
// shows whichever way the view culls), every vertex carried whole by one palette entry.
void addSkinnedSolid(SSkinnedPacket& packet, const CJsonValue& solid, const std::vector<SModelFace>& faces,
                     const SModelPoint& at, int paletteEntry) {
    auto add = [&](const SModelPoint& p, const std::array<float, 2>& uv, const SModelPoint& normal) {
        SSkinnedVertex v;
        for (int k = 0; k < 3; ++k) {
            v.position[k] = p[size_t(k)] + at[size_t(k)];
            v.normal[k] = float(modelNormalByte(normal[size_t(k)])) / 64.0f;
        }
        v.influences = {{paletteEntry, 1.0f}};
        v.s = int16_t(std::lround(uv[0] * 1024.0f));
        v.t = int16_t(std::lround(uv[1] * 1024.0f));
        v.color0 = 0;
        packet.vertices.push_back(v);
        return uint16_t(packet.vertices.size() - 1);
    };
    for (const SModelFace& face : faces) {
        SModelPoint middle;
        std::array<float, 2> middleUv;
        modelMiddleOf(face, middle, middleUv);
        const uint16_t centre = add(middle, middleUv, face.normal);
        const uint16_t start = uint16_t(packet.vertices.size());
        for (size_t i = 0; i < face.corners.size(); ++i) {
            add(face.corners[i], face.uv[i], face.normal);
        }
        for (size_t i = 0; i < face.corners.size(); ++i) {
            const uint16_t a = uint16_t(start + i), b = uint16_t(start + (i + 1) % face.corners.size());
            packet.triangles.insert(packet.triangles.end(), {centre, a, b, centre, b, a});
        }
    }
    if (packet.triangles.size() > kSkinnedMostIndices) {
        solid.fail("solids of at most 65535 corners of triangles in a packet, drawn both ways");
    }
    packet.index16 = packet.vertices.size() > 255;
}

SBonePacketDesc skinnedBonePacketOf(const SSkinnedPacket& packet, int32_t material, int32_t palette, int part) {
    const std::vector<uint8_t> bytes = writeSkinnedPacket(packet);
    SBonePacketDesc p;
    p.material = material;
    p.palette = palette;
    p.show = {int16_t(part)};
    p.packet.vertexType = 4;
    p.packet.vertexCount = int32_t(packet.vertices.size());
    p.packet.triangleCount = int32_t(packet.triangles.size() / 3);
    p.packet.data.assign(bytes.begin(), bytes.end());
    return p;
}

} // namespace

std::vector<SDiscFile> gatherSkinnedModel(const std::string& source, const std::string& discPath,
                                          const std::string& text, const std::map<std::string, std::string>& made) {
    if (discPath.rfind("skeletal/", 0) != 0) {
        throw CSourceError(source, "", "a skinned model under skeletal/, where the game reads them");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"skeleton", "home", "parts", "solids", "tags", "packetPerPart"});
    SSkinnedModelDesc model;
    const CJsonValue skeletonValue = root.at("skeleton", "the skeleton that poses it, under skeletal/");
    model.skeleton = skeletonValue.text(kSkinnedLongestSkeletonName);
    std::vector<SMadeBone> bones;
    const auto skeleton = made.find("skeletal/" + model.skeleton + ".skb");
    if (model.skeleton.empty() || skeleton == made.end() || !readMadeSkeletonBones(skeleton->second, bones) ||
        bones.empty() || bones.size() > kSkinnedMostBones) {
        skeletonValue.fail("the name of a skeleton another source makes in skeletal/ (without \".skb\")");
    }
    model.boneCount = int32_t(bones.size());
    model.boneHome.assign(bones.size(), {0.0f, 0.0f, 0.0f});
    if (root.has("home")) {
        const CJsonValue home = root.at("home", "");
        for (const std::string& bone : home.keys()) {
            const CJsonValue offset = home.at(bone.c_str(), "");
            int index = -1;
            for (size_t i = 0; i < bones.size() && index < 0; ++i) {
                index = strcasecmp(bones[i].name.c_str(), bone.c_str()) == 0 ? int(i) : -1;
            }
            if (index < 0) {
                offset.fail("a key naming one of the bones of skeleton " + model.skeleton);
            }
            const SModelPoint p = modelPointOf(offset, "the bone's offset [x, y, z] from its parent at rest");
            model.boneHome[size_t(index)] = {p[0], p[1], p[2]};
        }
    }
    // Each bone's first child, as the skeleton's parents give it.
    model.firstChild.assign(bones.size(), -1);
    for (size_t b = bones.size(); b-- > 0;) {
        if (bones[b].parent >= 0 && size_t(bones[b].parent) < bones.size()) {
            model.firstChild[size_t(bones[b].parent)] = int32_t(b);
        }
    }
    // Where each bone stands at rest: its offset added to its parent's place.
    std::vector<SModelPoint> rest(bones.size(), SModelPoint{0, 0, 0});
    for (size_t b = 0; b < bones.size(); ++b) {
        const int parent = bones[b].parent;
        for (int k = 0; k < 3; ++k) {
            rest[b][size_t(k)] = model.boneHome[b][size_t(k)] +
                                 (parent >= 0 && size_t(parent) < b ? rest[size_t(parent)][size_t(k)] : 0.0f);
        }
    }
    if (root.has("parts")) {
        const std::vector<CJsonValue> parts = root.at("parts", "").items(kSkinnedMostParts);
        if (parts.empty()) {
            root.at("parts", "").fail("at least one part");
        }
        for (const CJsonValue& part : parts) {
            part.allowOnly({"name", "bone"});
            SSkinnedPartDesc p;
            const CJsonValue name = part.at("name", "the part's name");
            p.name = name.text(kSkinnedLongestPartName);
            for (const SSkinnedPartDesc& other : model.parts) {
                if (p.name.empty() || strcasecmp(other.name.c_str(), p.name.c_str()) == 0) {
                    name.fail("a name of 1 to 29 characters no other part has (without regard to case)");
                }
            }
            p.bone = skinnedBoneOf(part.at("bone", "the bone it hangs on"), bones, model.skeleton);
            model.parts.push_back(p);
        }
    } else {
        model.parts.push_back({"Body", 0, {}});
    }
    if (root.has("tags")) {
        for (const CJsonValue& tag : root.at("tags", "").items(kSkinnedMostTags)) {
            tag.allowOnly({"name", "bone", "at"});
            SSkinnedTagDesc t;
            const CJsonValue name = tag.at("name", "the tag's name");
            t.name = name.text(kSkinnedLongestTagName);
            for (const SSkinnedTagDesc& other : model.tags) {
                if (t.name.empty() || strcasecmp(other.name.c_str(), t.name.c_str()) == 0) {
                    name.fail("a name of 1 to 23 characters no other tag has (without regard to case)");
                }
            }
            t.bone = skinnedBoneOf(tag.at("bone", "the bone it moves with"), bones, model.skeleton);
            const SModelPoint at =
                modelPointOf(tag.at("at", "the tag's place [x, y, z] at rest"), "the tag's place [x, y, z] at rest");
            // The reader keeps the offset in the bone's frame, whose origin is the bone's place.
            for (size_t k = 0; k < 3; ++k) {
                t.offset[12 + k] = at[k] - rest[size_t(t.bone)][k];
            }
            model.tags.push_back(t);
        }
    }
    const bool packetPerPart = root.has("packetPerPart") && root.at("packetPerPart", "").boolean();
    if (packetPerPart) {
        model.palettes.push_back({});
        for (size_t b = 0; b < bones.size(); ++b) {
            model.palettes[0].push_back(int32_t(b));
        }
    }
    const std::vector<CJsonValue> solids = root.at("solids", "the model's solids").items(kModelMostParts);
    if (solids.empty()) {
        root.at("solids", "").fail("at least one solid");
    }
    struct SSkinnedSolid {
        std::vector<SModelFace> faces;
        SModelPoint at;
        int bone, part, material;
    };
    std::vector<SSkinnedSolid> built;
    std::vector<SModelMaterialUse> uses;
    float reach = 0.0f;
    for (const CJsonValue& solid : solids) {
        SSkinnedSolid s;
        s.faces = modelFacesOf(solid, true, {"bone", "part"});
        s.at =
            solid.has("at") ? modelPointOf(solid.at("at", ""), "the solid's middle [x, y, z]") : SModelPoint{0, 0, 0};
        reach = std::max(reach, modelReachOf(s.faces, s.at));
        if (!(reach <= kModelReach)) {
            solid.fail("a solid within 2000 ft of the model's origin on every axis");
        }
        s.bone = skinnedBoneOf(solid.at("bone", "the bone that carries it"), bones, model.skeleton);
        s.part = 0;
        if (solid.has("part") || model.parts.size() > 1) {
            const CJsonValue part = solid.at("part", "the part that shows it (there are several)");
            const std::string name = part.text(kSkinnedLongestPartName);
            s.part = -1;
            for (size_t p = 0; p < model.parts.size() && s.part < 0; ++p) {
                s.part = strcasecmp(model.parts[p].name.c_str(), name.c_str()) == 0 ? int(p) : -1;
            }
            if (s.part < 0) {
                part.fail("the name of one of the model's parts");
            }
        }
        s.material = modelMaterialOf(solid, uses, made);
        built.push_back(std::move(s));
    }
    const int fraction = modelPositionFraction(reach);
    model.materials = modelMaterialsOf(uses);
    // A part's box holds its solids at rest, in its bone's frame (the bone's rest place its
    // origin); a part no solid shows has a box of no size at its bone.
    std::vector<bool> boxed(model.parts.size(), false);
    for (SSkinnedPartDesc& part : model.parts) {
        std::fill(part.box, part.box + 6, 0.0f);
    }
    model.lodCount = 1;
    for (const SSkinnedSolid& s : built) {
        float* box = model.parts[size_t(s.part)].box;
        const SModelPoint& origin = rest[size_t(model.parts[size_t(s.part)].bone)];
        for (const SModelFace& face : s.faces) {
            for (const SModelPoint& c : face.corners) {
                for (int k = 0; k < 3; ++k) {
                    const float v = c[size_t(k)] + s.at[size_t(k)] - origin[size_t(k)];
                    box[k] = boxed[size_t(s.part)] ? std::min(box[k], v) : v;
                    box[k + 3] = boxed[size_t(s.part)] ? std::max(box[k + 3], v) : v;
                }
                boxed[size_t(s.part)] = true;
            }
        }
        if (packetPerPart) {
            continue;
        }
        // One palette a bone, in the order the solids first use them.
        int32_t palette = -1;
        for (size_t i = 0; i < model.palettes.size() && palette < 0; ++i) {
            palette = model.palettes[i][0] == s.bone ? int32_t(i) : -1;
        }
        if (palette < 0) {
            model.palettes.push_back({s.bone});
            palette = int32_t(model.palettes.size() - 1);
        }
        SSkinnedPacket packet;
        packet.positionFraction = fraction;
        addSkinnedSolid(packet, solids[size_t(&s - built.data())], s.faces, s.at, 0);
        model.packets.push_back(skinnedBonePacketOf(packet, s.material, palette, s.part));
    }
    for (size_t part = 0; packetPerPart && part < model.parts.size(); ++part) {
        SSkinnedPacket packet;
        packet.positionFraction = fraction;
        int32_t material = 0;
        bool first = true;
        for (const SSkinnedSolid& s : built) {
            if (size_t(s.part) == part) {
                addSkinnedSolid(packet, solids[size_t(&s - built.data())], s.faces, s.at, s.bone);
                material = first ? s.material : material;
                first = false;
            }
        }
        if (first) {
            // A part without solids draws one point at its bone's rest place.
            const int bone = model.parts[part].bone;
            SSkinnedVertex v{};
            for (int k = 0; k < 3; ++k) {
                v.position[k] = rest[size_t(bone)][size_t(k)];
            }
            v.normal[1] = 1.0f;
            v.influences = {{bone, 1.0f}};
            packet.vertices.push_back(v);
            packet.triangles = {0, 0, 0};
        }
        model.packets.push_back(skinnedBonePacketOf(packet, material, 0, int(part)));
    }
    return {{discPath, writeSkinnedModelFile(model)}};
}
