// A rigid model (".smb", under models/) from JSON: parts built from simple solids, each drawn
// with a texture or a material another source makes:
//   {"parts": [
//     {"name": "Base", "shape": "box", "size": [2, 0.5, 2], "at": [0, 0, 0], "texture": "models/Stone"},
//     {"name": "Top", "shape": "cylinder", "radius": 4, "height": 0.5, "sides": 24, "axis": "y",
//      "material": "stock/white_diffuse"},
//     {"name": "Star", "shape": "prism", "outline": [[0, 1], [-0.3, 0.3], ...], "height": 0.4,
//      "axis": "z", "texture": "models/Gold"}]}
// A box is centred on "at"; a cylinder or prism stands on "axis" ("x", "y" or "z", default
// "y"), its middle at "at" and its outline in the two other axes in order (y: x then z). A
// prism's outline goes around its middle point, every corner seen from there (a star or a heart
// drawn from its centre). A colour is a solid texture (".tex.json") named like any texture.
// Texture names are art/ paths without ".tex", material names materials/ paths without ".mtb"
// ('/' between folders). Faces are written in both windings, so they show whichever way the
// view culls; the positions are stored as finely as the model's size lets 16-bit words.
// Collision meshes, which physics definitions give shape with, are solids of the same kinds
// without a texture or material, wound outward:
//   "collision": [{"name": "Body", "shape": "box", "size": [0.8, 0.8, 0.5]}]
#include "tools/content/model_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/model_solids.h"
#include "tools/mkdisc/source_error.h"

#include <algorithm>
#include <cmath>

namespace {

// A collision solid's closed mesh: every face fanned from its middle, wound outward. The corners
// come first, each once however many faces meet there, so that vertex 0 is a corner of the
// solid: the physics reads a box's axes from the faces that meet at vertex 0.
SCollisionMeshDesc modelCollisionMeshOf(const std::vector<SModelFace>& faces, const SModelPoint& at) {
    SCollisionMeshDesc mesh;
    auto add = [&](const SModelPoint& p) {
        for (int k = 0; k < 3; ++k) {
            mesh.vertices.push_back(p[size_t(k)] + at[size_t(k)]);
        }
        return uint16_t(mesh.vertices.size() / 3 - 1);
    };
    std::vector<SModelPoint> corners;
    auto cornerIndex = [&](const SModelPoint& p) {
        for (size_t i = 0; i < corners.size(); ++i) {
            if (corners[i] == p) {
                return uint16_t(i);
            }
        }
        corners.push_back(p);
        return add(p);
    };
    std::vector<std::vector<uint16_t>> faceCorners;
    for (const SModelFace& face : faces) {
        std::vector<uint16_t>& indices = faceCorners.emplace_back();
        for (const SModelPoint& c : face.corners) {
            indices.push_back(cornerIndex(c));
        }
    }
    for (size_t f = 0; f < faces.size(); ++f) {
        const SModelFace& face = faces[f];
        SModelPoint middle;
        std::array<float, 2> middleUv;
        modelMiddleOf(face, middle, middleUv);
        const uint16_t centre = add(middle);
        for (size_t i = 0; i < face.corners.size(); ++i) {
            const SModelPoint& a = face.corners[i];
            const SModelPoint& b = face.corners[(i + 1) % face.corners.size()];
            const float u[3] = {a[0] - middle[0], a[1] - middle[1], a[2] - middle[2]};
            const float v[3] = {b[0] - middle[0], b[1] - middle[1], b[2] - middle[2]};
            const float outward = (u[1] * v[2] - u[2] * v[1]) * face.normal[0] +
                                  (u[2] * v[0] - u[0] * v[2]) * face.normal[1] +
                                  (u[0] * v[1] - u[1] * v[0]) * face.normal[2];
            const uint16_t ia = faceCorners[f][i], ib = faceCorners[f][(i + 1) % face.corners.size()];
            if (outward >= 0.0f) {
                mesh.triangles.insert(mesh.triangles.end(), {centre, ia, ib});
            } else {
                mesh.triangles.insert(mesh.triangles.end(), {centre, ib, ia});
            }
            mesh.triangleBytes.push_back(0);
        }
    }
    return mesh;
}

} // namespace

std::vector<SDiscFile> gatherModel(const std::string& source, const std::string& discPath, const std::string& text,
                                   const std::map<std::string, std::string>& made) {
    // The game reads models from folders below models/ too (the car's wheels, the grass's blades).
    if (discPath.rfind("models/", 0) != 0) {
        throw CSourceError(source, "", "a model under models/, where the game reads them");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"parts", "collision"});
    const std::vector<CJsonValue> partValues = root.at("parts", "the model's parts").items(kModelMostParts);
    if (partValues.empty()) {
        root.at("parts", "").fail("at least one part");
    }
    struct SBuilt {
        std::string name;
        int32_t material;
        std::vector<SModelFace> faces;
        SModelPoint at;
    };
    std::vector<SBuilt> built;
    std::vector<SModelMaterialUse> uses;
    float reach = 0.0f;
    for (const CJsonValue& part : partValues) {
        SBuilt b;
        b.name = part.at("name", "the part's name").text(kModelLongestPartName);
        b.faces = modelFacesOf(part, true);
        b.at = part.has("at") ? modelPointOf(part.at("at", ""), "the part's middle [x, y, z]") : SModelPoint{0, 0, 0};
        reach = std::max(reach, modelReachOf(b.faces, b.at));
        if (!(reach <= kModelReach)) {
            part.fail("a part within 2000 ft of the model's origin on every axis");
        }
        b.material = modelMaterialOf(part, uses, made);
        built.push_back(std::move(b));
    }
    const int fraction = modelPositionFraction(reach);
    SModelDesc model;
    // Collision meshes are the model's nodes after its parts, as physics definitions count them.
    if (root.has("collision")) {
        for (const CJsonValue& solid : root.at("collision", "").items(kModelMostParts)) {
            const std::string name = solid.at("name", "the collision mesh's name").text(kModelLongestPartName);
            const std::vector<SModelFace> faces = modelFacesOf(solid, false);
            const SModelPoint at = solid.has("at") ? modelPointOf(solid.at("at", ""), "the solid's middle [x, y, z]")
                                                   : SModelPoint{0, 0, 0};
            if (!(modelReachOf(faces, at) <= kModelReach)) {
                solid.fail("a solid within 2000 ft of the model's origin on every axis");
            }
            model.collisionMeshes.emplace_back(name, modelCollisionMeshOf(faces, at));
        }
    }
    model.materials = modelMaterialsOf(uses);
    for (size_t i = 0; i < built.size(); ++i) {
        SModelPartDesc part;
        part.name = built[i].name;
        part.materialIndex = built[i].material;
        part.mesh = modelMeshOf(built[i].faces, built[i].at, fraction);
        for (int k = 0; k < 3; ++k) {
            model.box[k] = i == 0 ? part.mesh.box[k] : std::min(model.box[k], part.mesh.box[k]);
            model.box[k + 3] = i == 0 ? part.mesh.box[k + 3] : std::max(model.box[k + 3], part.mesh.box[k + 3]);
        }
        model.parts.push_back(std::move(part));
    }
    return {{discPath, writeModelFile(model)}};
}
