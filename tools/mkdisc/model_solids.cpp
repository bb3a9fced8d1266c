// The solids models are built of (see model_solids.h).
#include "tools/mkdisc/model_solids.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

// A material names its textures in 64-byte fields.
constexpr size_t kModelLongestTextureName = 63;
// Limits a prism's corners and a cylinder's sides alike. At 64 a solid has two caps of 65 vertices
// and 64 sides of 5, 450 in all with the middles, so modelMeshOf's 16-bit indexes hold them
// easily.
constexpr int kModelMostCorners = 64;

float modelPositive(const CJsonValue& part, const char* key, const char* what) {
    const CJsonValue value = part.at(key, what);
    const float v = value.number();
    // Written as a negation so that a NaN, which compares false with everything, is refused too.
    if (!(v > 0.0f) || v > kModelReach) {
        value.fail(std::string(what) + ", more than 0 and at most 2000");
    }
    return v;
}

// A solid standing on `axis`: outline point (u, v) at height h goes to the axis' two others in
// order, h on the axis. Only a permutation, so normals map the same way.
SModelPoint modelOnAxis(int axis, float u, float v, float h) {
    // For axis 1 the order (u, h, v) mirrors the outline, so corners that turn counter-clockwise
    // in (u, v) turn the other way about y. Normals still point outward, and modelMeshOf draws
    // both windings, so no caller depends on corner order for facing.
    switch (axis) {
    case 0:
        return {h, u, v};
    case 1:
        return {u, h, v};
    default:
        return {u, v, h};
    }
}

// An outline's faces: the two caps and a side face per edge. The outline turns counter-clockwise
// in (u, v).
std::vector<SModelFace> modelExtrude(const std::vector<std::array<float, 2>>& outline, float height, int axis,
                                     bool smoothSides) {
    std::vector<SModelFace> faces;
    const size_t n = outline.size();
    // The outline's bounds stretch the texture once across each cap. Reading corner 0 needs an
    // outline that is not empty; both callers pass at least 3 corners.
    float lo[2] = {outline[0][0], outline[0][1]}, hi[2] = {lo[0], lo[1]};
    for (const auto& p : outline) {
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    for (const float side : {-1.0f, 1.0f}) {
        SModelFace cap;
        for (const auto& p : outline) {
            cap.corners.push_back(modelOnAxis(axis, p[0], p[1], side * height / 2));
            // With u running from -2 to 6, a corner at u = 0 gets 2 / 8 = 0.25. The 1e-6 floor
            // keeps an outline of no width from dividing by zero.
            cap.uv.push_back(
                {(p[0] - lo[0]) / std::max(hi[0] - lo[0], 1e-6f), (p[1] - lo[1]) / std::max(hi[1] - lo[1], 1e-6f)});
        }
        cap.normal = modelOnAxis(axis, 0, 0, side);
        faces.push_back(cap);
    }
    // The edge turned a quarter clockwise, which is outward only for a counter-clockwise outline:
    // from (1, -1) to (1, 1) the edge is (0, 2) and the normal (1, 0). Two equal neighbouring
    // corners would divide by zero; modelOutlineOf refuses them.
    auto edgeNormal = [&](size_t i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % n];
        const float du = b[0] - a[0], dv = b[1] - a[1], length = std::hypot(du, dv);
        return std::array<float, 2>{dv / length, -du / length};
    };
    for (size_t i = 0; i < n; ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % n];
        SModelFace face;
        face.corners = {modelOnAxis(axis, a[0], a[1], -height / 2), modelOnAxis(axis, b[0], b[1], -height / 2),
                        modelOnAxis(axis, b[0], b[1], height / 2), modelOnAxis(axis, a[0], a[1], height / 2)};
        // Each edge takes an equal share of the texture whatever its length: of 4 edges, edge 2
        // covers 0.5 to 0.75. The last ends at 1 instead of wrapping to 0, which would run the
        // whole texture backwards over that face.
        const float s0 = float(i) / float(n), s1 = float(i + 1) / float(n);
        face.uv = {{s0, 1}, {s1, 1}, {s1, 0}, {s0, 0}};
        // A cylinder's side is smooth: each face takes the normal of its middle, out from the axis.
        std::array<float, 2> nrm = edgeNormal(i);
        if (smoothSides) {
            // The sum of the ends is twice the edge's middle, and dividing by its own length
            // removes the factor. This needs an outline centred on the axis, as the cylinder's is.
            const float u = a[0] + b[0], v = a[1] + b[1], length = std::hypot(u, v);
            nrm = {u / length, v / length};
        }
        face.normal = modelOnAxis(axis, nrm[0], nrm[1], 0);
        faces.push_back(face);
    }
    return faces;
}

std::vector<SModelFace> modelBox(const SModelPoint& size) {
    std::vector<SModelFace> faces;
    for (int axis = 0; axis < 3; ++axis) {
        // The other two axes in cyclic order. For a size of {4, 2, 6}, axis 0 and side 1, u is y
        // and v is z, and the first corner is (2, -1, -3).
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (const float side : {-1.0f, 1.0f}) {
            SModelFace face;
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                SModelPoint p{};
                p[size_t(axis)] = side * size[size_t(axis)] / 2;
                p[size_t(u)] = c[0] * size[size_t(u)] / 2;
                p[size_t(v)] = c[1] * size[size_t(v)] / 2;
                face.corners.push_back(p);
                face.uv.push_back({(c[0] + 1) / 2, (1 - c[1]) / 2});
            }
            face.normal = {0, 0, 0};
            face.normal[size_t(axis)] = side;
            faces.push_back(face);
        }
    }
    return faces;
}

int modelAxisOf(const CJsonValue& part) {
    // A solid that names no axis stands on y. The choices are in the order modelOnAxis numbers
    // them.
    return part.has("axis") ? part.at("axis", "").choice({"x", "y", "z"}) : 1;
}

// The outline of a prism, turned counter-clockwise; fails unless every corner is seen from the
// outline's middle (its fan of triangles from there covers it once).
std::vector<std::array<float, 2>> modelOutlineOf(const CJsonValue& value) {
    std::vector<std::array<float, 2>> outline;
    for (const CJsonValue& point : value.items(size_t(kModelMostCorners))) {
        const std::vector<CJsonValue> uv = point.items(2);
        if (uv.size() != 2) {
            point.fail("a corner [u, v]");
        }
        outline.push_back({uv[0].number(), uv[1].number()});
    }
    if (outline.size() < 3) {
        value.fail("at least 3 corners");
    }
    // The mean of the corners, not the centre of the area. modelMiddleOf finds the same point for
    // a cap, so an outline that passes here is one the mesh's fan covers without overlap.
    float mu = 0, mv = 0;
    for (const auto& p : outline) {
        mu += p[0] / float(outline.size());
        mv += p[1] / float(outline.size());
    }
    // Seen from the middle, every edge turns the same way and the edges go around once.
    int positive = 0, negative = 0;
    float turned = 0.0f;
    for (size_t i = 0; i < outline.size(); ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % outline.size()];
        const float au = a[0] - mu, av = a[1] - mv, bu = b[0] - mu, bv = b[1] - mv;
        // Twice the signed area of the triangle from the middle to this edge. For the edge (1, -1)
        // to (1, 1) around the origin it is 2, and the angle added below is a quarter turn.
        const float cross = au * bv - av * bu;
        positive += cross > 1e-6f;
        negative += cross < -1e-6f;
        turned += std::atan2(cross, au * bu + av * bv);
    }
    // The count refuses an edge in line with the middle, whose cross is near 0, and NaN
    // coordinates; the second test refuses edges turning both ways. A five-pointed star drawn in
    // one stroke passes both, but turns 4 pi instead of 2 pi and fails the last.
    if (positive + negative != int(outline.size()) || (positive && negative) ||
        std::fabs(std::fabs(turned) - 2.0f * 3.14159265f) > 1e-3f) {
        value.fail("corners going once around the outline's middle, each seen from there");
    }
    // All edges turned clockwise, so the order is reversed: modelExtrude's side normals would
    // otherwise point inward.
    if (negative != 0) {
        std::reverse(outline.begin(), outline.end());
    }
    return outline;
}

} // namespace

SModelPoint modelPointOf(const CJsonValue& value, const char* what) {
    const std::vector<CJsonValue> items = value.items(3);
    if (items.size() != 3) {
        value.fail(what);
    }
    return {items[0].number(), items[1].number(), items[2].number()};
}

// The part's texture or material, checked against what the other sources make; its index in
// the model's list (each used once, in order of first use).
int32_t modelMaterialOf(const CJsonValue& part, std::vector<SModelMaterialUse>& uses,
                        const std::map<std::string, std::string>& made) {
    const bool named = part.has("material");
    // Equal when the part has both keys or neither, so exactly one must be given.
    if (named == part.has("texture")) {
        part.fail("one of the keys texture or material");
    }
    const CJsonValue value = part.at(named ? "material" : "texture", "");
    const std::string name = value.text(kModelLongestTextureName);
    const std::string file = named ? "materials/" + name + ".mtb" : "art/" + name + ".tex";
    if (name.empty() || made.find(file) == made.end()) {
        value.fail(std::string("the name of a ") + (named ? "material" : "texture") + " another source makes (" + file +
                   ")");
    }
    // Done after the lookup, because the made files' keys use forward slashes: "a/b" is looked up
    // as it is and stored as "a\b".
    std::string gameName = name;
    std::replace(gameName.begin(), gameName.end(), '/', '\\');
    for (size_t i = 0; i < uses.size(); ++i) {
        // Case is ignored, so two spellings share one entry and the first is kept. A texture and a
        // material of the same name stay separate entries.
        if (uses[i].named == named && strcasecmp(uses[i].name.c_str(), gameName.c_str()) == 0) {
            return int32_t(i);
        }
    }
    uses.push_back({named, gameName});
    return int32_t(uses.size() - 1);
}

// A drawn part's solid, or a collision solid's (which has no texture or material).
std::vector<SModelFace> modelFacesOf(const CJsonValue& part, bool drawn, std::initializer_list<const char*> extraKeys) {
    const int shape = part.at("shape", "the part's shape").choice({"box", "cylinder", "prism"});
    // The shape's own keys, then a drawn solid's and the caller's.
    auto allow = [&](std::initializer_list<const char*> own) {
        // Runs before the shape's own values are read. "name" and "at" are allowed but not read
        // here: the faces come back unplaced, and modelReachOf and modelMeshOf add the position.
        std::vector<const char*> keys(own);
        if (drawn) {
            keys.insert(keys.end(), {"texture", "material"});
        }
        keys.insert(keys.end(), extraKeys);
        part.allowOnly(keys);
    };
    switch (shape) {
    case 0:
        allow({"name", "shape", "size", "at"});
        {
            const CJsonValue size = part.at("size", "the box's sides [x, y, z]");
            const SModelPoint sides = modelPointOf(size, "the box's sides [x, y, z]");
            for (float s : sides) {
                if (!(s > 0.0f) || s > kModelReach) {
                    size.fail("sides more than 0 and at most 2000");
                }
            }
            return modelBox(sides);
        }
    case 1: {
        allow({"name", "shape", "radius", "height", "sides", "axis", "at"});
        const float radius = modelPositive(part, "radius", "the cylinder's radius");
        const float height = modelPositive(part, "height", "the cylinder's height");
        const int sides = part.at("sides", "the cylinder's number of sides").integer(3, kModelMostCorners);
        std::vector<std::array<float, 2>> outline;
        // Counter-clockwise from the u axis, as modelExtrude needs: 4 sides at radius 2 give (2,
        // 0), (0, 2), (-2, 0), (0, -2). Corners lie on the radius, so the flat sides run inside
        // it.
        for (int i = 0; i < sides; ++i) {
            const float angle = 2.0f * 3.14159265f * float(i) / float(sides);
            outline.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        }
        return modelExtrude(outline, height, modelAxisOf(part), true);
    }
    default: {
        allow({"name", "shape", "outline", "height", "axis", "at"});
        const float height = modelPositive(part, "height", "the prism's height");
        const std::vector<std::array<float, 2>> outline =
            modelOutlineOf(part.at("outline", "the prism's corners [[u, v], ...]"));
        return modelExtrude(outline, height, modelAxisOf(part), false);
    }
    }
}

int8_t modelNormalByte(float v) {
    // The clamp keeps the result within -64 to 64, which a signed byte holds; 0.6 becomes 38.
    return int8_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 64.0f));
}

// How far a solid reaches from the model's origin on any axis.
float modelReachOf(const std::vector<SModelFace>& faces, const SModelPoint& at) {
    // The largest single coordinate, not a distance: a box 4 wide placed at x = 10 reaches 12.
    // Corners are enough, since a face's middle is their mean and cannot lie further out.
    float reach = 0.0f;
    for (const SModelFace& face : faces) {
        for (const SModelPoint& p : face.corners) {
            for (int k = 0; k < 3; ++k) {
                reach = std::max(reach, std::fabs(p[size_t(k)] + at[size_t(k)]));
            }
        }
    }
    return reach;
}

int modelPositionFraction(float reach) {
    int fraction = 10;
    // A reach of 20 keeps 10 bits (20480), 100 drops to 8 (25600) and 2000 to 4 (32000). The loop
    // stops at 0 bits whether or not the reach fits, so the caller must limit it.
    while (fraction > 0 && reach * float(1 << fraction) > 32767.0f) {
        --fraction;
    }
    return fraction;
}

std::vector<SMaterialDesc> modelMaterialsOf(const std::vector<SModelMaterialUse>& uses) {
    std::vector<SMaterialDesc> materials;
    // Order is kept, since the indexes modelMaterialOf returned are positions in `uses`.
    for (const SModelMaterialUse& use : uses) {
        SMaterialDesc m;
        (use.named ? m.name : m.diffuseTexture) = use.name;
        materials.push_back(m);
    }
    return materials;
}

void modelMiddleOf(const SModelFace& face, SModelPoint& middle, std::array<float, 2>& middleUv) {
    // Cleared here because modelMeshOf passes both in unset. The face needs one texture coordinate
    // for each corner.
    middle = {0, 0, 0};
    middleUv = {0, 0};
    const float n = float(face.corners.size());
    for (size_t i = 0; i < face.corners.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            middle[size_t(k)] += face.corners[i][size_t(k)] / n;
        }
        middleUv[0] += face.uv[i][0] / n;
        middleUv[1] += face.uv[i][1] / n;
    }
}

SMeshDesc modelMeshOf(const std::vector<SModelFace>& faces, const SModelPoint& at, int positionFraction) {
    SGXPacket packet;
    packet.positionFraction = positionFraction;
    SMeshDesc mesh;
    float* box = mesh.box;
    bool first = true;
    for (const SModelFace& face : faces) {
        const int8_t normal[3] = {modelNormalByte(face.normal[0]), modelNormalByte(face.normal[1]),
                                  modelNormalByte(face.normal[2])};
        auto add = [&](const SModelPoint& p, const std::array<float, 2>& uv) {
            SGXVertex v{{p[0] + at[0], p[1] + at[1], p[2] + at[2]}, {normal[0], normal[1], normal[2]}, uv[0], uv[1]};
            for (int k = 0; k < 3; ++k) {
                // The box holds the three minimums, then the three maximums. The first vertex sets
                // both, so a solid away from the origin does not get a box stretched to include
                // it.
                box[k] = first ? v.position[k] : std::min(box[k], v.position[k]);
                box[k + 3] = first ? v.position[k] : std::max(box[k + 3], v.position[k]);
            }
            first = false;
            packet.vertices.push_back(v);
            return uint16_t(packet.vertices.size() - 1);
        };
        SModelPoint middle;
        std::array<float, 2> middleUv;
        modelMiddleOf(face, middle, middleUv);
        // The middle goes in before `start` is taken, so the corners follow it in one run. Faces
        // share no vertices, since each has its own normal.
        const uint16_t centre = add(middle, middleUv);
        const uint16_t start = uint16_t(packet.vertices.size());
        for (size_t i = 0; i < face.corners.size(); ++i) {
            add(face.corners[i], face.uv[i]);
        }
        for (size_t i = 0; i < face.corners.size(); ++i) {
            const uint16_t a = uint16_t(start + i), b = uint16_t(start + (i + 1) % face.corners.size());
            // A box's first face has its middle at 0 and corners at 1 to 4; the last corner wraps
            // to 1, giving (0, 4, 1) and its reverse (0, 1, 4). The whole box has 30 vertices and
            // 48 triangles.
            packet.triangles.insert(packet.triangles.end(), {centre, a, b, centre, b, a});
        }
    }
    mesh.packet = gxRenderPacket(packet);
    return mesh;
}
