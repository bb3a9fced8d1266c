// A rigid model (".smb", under models/) from a Wavefront OBJ mesh (models/Rock.smb.obj), read
// through tinyobjloader. Each object ("o" or "g") becomes a part of that name, drawn with the
// one "usemtl" its faces name: a material another source makes (usemtl stock/white_diffuse for
// materials/stock/white_diffuse.mtb) or else a texture (usemtl models/Red for
// art/models/Red.tex). "mtllib" lines are left alone: materials come from the disc's own
// sources. Polygons are fanned into triangles and written in both windings, as the solids are;
// a corner without "vn" takes its face's normal, one without "vt" the texture's corner (0, 0).
#include "tools/content/model_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/source_error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <strings.h>
#include <tiny_obj_loader.h>

namespace {

constexpr size_t kObjLongestPartName = 47;
constexpr size_t kObjLongestTextureName = 63;
constexpr size_t kObjMostParts = 256;
constexpr float kObjReach = 2000.0f;       // feet from the origin: 16-bit positions at 1/16 ft
constexpr size_t kObjMostVertices = 65535; // a part's triangles number their corners in 16 bits

// Every vertex, texture corner and normal checked to be numbers, and every face's corner indices
// against the ones given before its line (as OBJ counts them, from 1, or back from the last with
// a negative index): tinyobjloader reads a word that is no number as 0 and takes an index past
// the end as it stands. Also gathers the usemtl names.
void objCheckLines(const std::string& source, const std::string& text, std::vector<std::string>& materials) {
    std::istringstream in(text);
    std::string raw;
    long counts[3] = {0, 0, 0}; // v, vt, vn
    static const char* const kKinds[3] = {"vertex", "texture corner", "normal"};
    for (int line = 1; std::getline(in, raw); ++line) {
        const std::string where = "line " + std::to_string(line);
        std::istringstream words(raw);
        std::string word;
        words >> word;
        if (word == "v" || word == "vt" || word == "vn") {
            const int kind = word == "v" ? 0 : word == "vt" ? 1 : 2;
            // A vertex may carry a weight or a colour after its position.
            const size_t least = kind == 1 ? 1 : 3, most = kind == 0 ? 6 : 3;
            size_t numbers = 0;
            for (std::string value; words >> value; ++numbers) {
                char* end = nullptr;
                std::strtod(value.c_str(), &end);
                if (*end != '\0' || numbers == most) {
                    numbers = 0;
                    break;
                }
            }
            if (numbers < least) {
                throw CSourceError(source, where,
                                   std::string("a ") + kKinds[kind] + " of " + std::to_string(least) +
                                       (least == most ? "" : " to " + std::to_string(most)) + " numbers");
            }
            ++counts[kind];
        } else if (word == "usemtl") {
            std::string name;
            words >> name;
            if (std::find(materials.begin(), materials.end(), name) == materials.end()) {
                materials.push_back(name);
            }
        } else if (word == "f") {
            int cornerCount = 0;
            for (std::string corner; words >> corner; ++cornerCount) {
                for (int k = 0; k < 3 && !corner.empty(); ++k) {
                    const size_t slash = corner.find('/');
                    const std::string part = corner.substr(0, slash);
                    corner = slash == std::string::npos ? "" : corner.substr(slash + 1);
                    if (part.empty() && k > 0) {
                        continue;
                    }
                    char* end = nullptr;
                    const long index = std::strtol(part.c_str(), &end, 10);
                    const long resolved = index < 0 ? counts[k] + index + 1 : index;
                    if (part.empty() || *end != '\0' || resolved < 1 || resolved > counts[k]) {
                        const std::string count = std::to_string(counts[k]);
                        throw CSourceError(source, where,
                                           counts[k] == 0
                                               ? std::string("a face with no ") + kKinds[k] + " index, as no " +
                                                     kKinds[k] + " comes before its line, not " + part
                                               : std::string("a face whose ") + kKinds[k] + " indices are from 1 to " +
                                                     count + " (or -1 to -" + count + "), not " + part);
                    }
                }
            }
            if (cornerCount < 3) {
                throw CSourceError(source, where, "a face of at least 3 corners");
            }
        }
    }
}

int8_t objNormalByte(float v) {
    return int8_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 64.0f));
}

} // namespace

std::vector<SDiscFile> gatherObjModel(const std::string& source, const std::string& discPath, const std::string& text,
                                      const std::map<std::string, std::string>& made) {
    // The game reads models from folders below models/ too (the car's wheels, the grass's blades).
    if (discPath.rfind("models/", 0) != 0) {
        throw CSourceError(source, "", "a model under models/, where the game reads them");
    }
    std::vector<std::string> materialNames;
    objCheckLines(source, text, materialNames);
    // Each usemtl name becomes a material of its own, so that the faces keep the name.
    std::string mtl;
    for (const std::string& name : materialNames) {
        mtl += "newmtl " + name + "\n";
    }
    // The reader takes the materials it is given only at an mtllib line: the source's own are
    // made comments and one is put first.
    std::string obj = "mtllib disc\n";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(" \t");
        obj += (start != std::string::npos && line.compare(start, 6, "mtllib") == 0 ? "#" : "") + line + "\n";
    }
    tinyobj::ObjReaderConfig config;
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromString(obj, mtl, config)) {
        std::string why = reader.Error();
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) {
            why.pop_back();
        }
        std::replace(why.begin(), why.end(), '\n', ' ');
        throw CSourceError(source, "", "an OBJ mesh (" + why + ")");
    }
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    const std::vector<tinyobj::shape_t>& shapes = reader.GetShapes();
    const std::vector<tinyobj::material_t>& materials = reader.GetMaterials();
    SModelDesc model;
    std::vector<std::pair<bool, std::string>> uses; // (a material file, its game name)
    std::vector<SGXPacket> packets;
    float reach = 0.0f;
    for (const tinyobj::shape_t& shape : shapes) {
        if (shape.mesh.num_face_vertices.empty()) {
            continue; // lines and points draw nothing
        }
        const std::string name = shape.name.empty() ? discPath.substr(7, discPath.size() - 11) : shape.name;
        if (name.size() > kObjLongestPartName) {
            throw CSourceError(source, "object " + name,
                               "a name of at most " + std::to_string(kObjLongestPartName) + " characters");
        }
        const int materialId = shape.mesh.material_ids[0];
        if (std::any_of(shape.mesh.material_ids.begin(), shape.mesh.material_ids.end(),
                        [&](int id) { return id != materialId; }) ||
            materialId < 0) {
            throw CSourceError(source, "object " + name, "one usemtl for all its faces (a part has one material)");
        }
        const std::string& useName = materials[size_t(materialId)].name;
        const bool named = made.count("materials/" + useName + ".mtb") != 0;
        if (useName.size() > kObjLongestTextureName || (!named && !made.count("art/" + useName + ".tex"))) {
            throw CSourceError(source, "object " + name,
                               "a usemtl naming a material (materials/" + useName + ".mtb) or texture (art/" + useName +
                                   ".tex) another source makes");
        }
        std::string gameName = useName;
        std::replace(gameName.begin(), gameName.end(), '/', '\\');
        int32_t materialIndex = -1;
        for (size_t i = 0; i < uses.size() && materialIndex < 0; ++i) {
            if (uses[i].first == named && strcasecmp(uses[i].second.c_str(), gameName.c_str()) == 0) {
                materialIndex = int32_t(i);
            }
        }
        if (materialIndex < 0) {
            uses.emplace_back(named, gameName);
            materialIndex = int32_t(uses.size() - 1);
        }

        SGXPacket packet;
        std::map<std::array<int, 4>, uint16_t> corners; // (v, vt, vn, face normal's face) -> vertex
        size_t first = 0;
        for (size_t face = 0; face < shape.mesh.num_face_vertices.size(); ++face) {
            const size_t count = shape.mesh.num_face_vertices[face];
            auto position = [&](size_t k) {
                const int v = shape.mesh.indices[first + k].vertex_index;
                return std::array<float, 3>{attrib.vertices[size_t(3 * v)], attrib.vertices[size_t(3 * v + 1)],
                                            attrib.vertices[size_t(3 * v + 2)]};
            };
            // The face's normal from its first three corners, for corners without their own.
            const std::array<float, 3> a = position(0), b = position(1), c = position(2);
            std::array<float, 3> faceNormal{(b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
                                            (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
                                            (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])};
            const float length = std::hypot(faceNormal[0], faceNormal[1], faceNormal[2]);
            for (float& n : faceNormal) {
                n = length > 0.0f ? n / length : 0.0f;
            }
            std::vector<uint16_t> ring;
            for (size_t k = 0; k < count; ++k) {
                const tinyobj::index_t& index = shape.mesh.indices[first + k];
                const std::array<int, 4> key{index.vertex_index, index.texcoord_index, index.normal_index,
                                             index.normal_index < 0 ? int(face) : -1};
                auto found = corners.find(key);
                if (found == corners.end()) {
                    if (packet.vertices.size() == kObjMostVertices) {
                        throw CSourceError(source, "object " + name,
                                           "at most " + std::to_string(kObjMostVertices) + " distinct corners");
                    }
                    SGXVertex vertex{};
                    const std::array<float, 3> p = position(k);
                    for (int i = 0; i < 3; ++i) {
                        vertex.position[i] = p[size_t(i)];
                        reach = std::max(reach, std::fabs(p[size_t(i)]));
                        vertex.normal[i] =
                            objNormalByte(index.normal_index >= 0 ? attrib.normals[size_t(3 * index.normal_index + i)]
                                                                  : faceNormal[size_t(i)]);
                    }
                    if (index.texcoord_index >= 0) {
                        vertex.s = attrib.texcoords[size_t(2 * index.texcoord_index)];
                        // OBJ counts texture rows from the bottom.
                        vertex.t = 1.0f - attrib.texcoords[size_t(2 * index.texcoord_index + 1)];
                    }
                    packet.vertices.push_back(vertex);
                    found = corners.emplace(key, uint16_t(packet.vertices.size() - 1)).first;
                }
                ring.push_back(found->second);
            }
            for (size_t k = 1; k + 1 < ring.size(); ++k) {
                packet.triangles.insert(packet.triangles.end(),
                                        {ring[0], ring[k], ring[k + 1], ring[0], ring[k + 1], ring[k]});
            }
            first += count;
        }
        if (!(reach <= kObjReach)) {
            throw CSourceError(source, "object " + name, "a part within 2000 ft of the model's origin on every axis");
        }
        if (model.parts.size() == kObjMostParts) {
            throw CSourceError(source, "", "at most " + std::to_string(kObjMostParts) + " objects");
        }
        SModelPartDesc part;
        part.name = name;
        part.materialIndex = materialIndex;
        model.parts.push_back(part);
        packets.push_back(std::move(packet));
    }
    if (model.parts.empty()) {
        throw CSourceError(source, "", "at least one face");
    }
    // The finest fixed point (of up to 10 fraction bits) that holds every position.
    int fraction = 10;
    while (fraction > 0 && reach * float(1 << fraction) > 32767.0f) {
        --fraction;
    }
    for (const auto& [named, gameName] : uses) {
        SMaterialDesc m;
        (named ? m.name : m.diffuseTexture) = gameName;
        model.materials.push_back(m);
    }
    for (size_t i = 0; i < model.parts.size(); ++i) {
        SMeshDesc& mesh = model.parts[i].mesh;
        packets[i].positionFraction = fraction;
        for (size_t v = 0; v < packets[i].vertices.size(); ++v) {
            for (int k = 0; k < 3; ++k) {
                const float p = packets[i].vertices[v].position[k];
                mesh.box[k] = v == 0 ? p : std::min(mesh.box[k], p);
                mesh.box[k + 3] = v == 0 ? p : std::max(mesh.box[k + 3], p);
            }
        }
        for (int k = 0; k < 3; ++k) {
            model.box[k] = i == 0 ? mesh.box[k] : std::min(model.box[k], mesh.box[k]);
            model.box[k + 3] = i == 0 ? mesh.box[k + 3] : std::max(model.box[k + 3], mesh.box[k + 3]);
        }
        mesh.packet = gxRenderPacket(packets[i]);
    }
    return {{discPath, writeModelFile(model)}};
}
