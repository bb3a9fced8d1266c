// Physics definition file writer (see physics_def_writer.h).
#include "tests/support/physics_def_writer.h"

#include "tools/content/asset_dependency_writer.h"
#include "tools/content/package_writer.h"

#include <cstring>

namespace {

// Turns a described physics file into bytes and builds small descriptions to feed it.
// writePhysicsFile walks the description in file order, and the put helpers append each value to
// one string, numbers as little-endian words. Each list is written as its count and then its
// items, with the count taken from the vector. Strings go through paddedString, except a
// component's chunk definition. The functions after the writer make masses, meshes and models for
// a test to pass in.
void putWord(std::string& out, uint32_t v) {
    appendLittleEndianWord(out, v);
}

// The cast keeps the bit pattern, so -1 is written as 0xFFFFFFFF.
void putInt(std::string& out, int32_t v) {
    putWord(out, uint32_t(v));
}

// Copies the bits instead of converting the value: 1.0f goes out as 0x3F800000, not as 1.
void putFloat(std::string& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putWord(out, v);
}

// Three unused words follow the mass and one follows the centre. They must be written even though
// they carry nothing, or every later field would shift.
void putMass(std::string& out, const SPhysicsMassDesc& m) {
    putFloat(out, m.mass);
    for (int i = 0; i < 3; ++i) {
        putWord(out, m.unusedWord);
    }
    for (float c : m.centre) {
        putFloat(out, c);
    }
    putWord(out, m.unusedWord);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            putFloat(out, m.inertia[3 * r + c]);
        }
        // Each inertia row takes four floats in the file, the fourth zero, while the description
        // holds nine values row by row.
        putFloat(out, 0.0f);
    }
}

// The chunk definition ends with its terminator alone: a text of four characters takes five bytes,
// so the words after it need not start on a multiple of four.
void putComponent(std::string& out, const SPhysicsComponentDesc& c) {
    putInt(out, c.kind);
    out += c.chunkDefinition;
    out += '\0'; // not padded
    putInt(out, c.anchorMode);
    putFloat(out, c.maxHitPoints);
    putInt(out, c.propertiesIndex);
    putInt(out, c.coverIndex);
    putInt(out, c.damageLevels);
    putInt(out, c.gibSetIndex);
    putInt(out, int32_t(c.neighbours.size()));
    for (int32_t n : c.neighbours) {
        putInt(out, n);
    }
}

// Parts refer to each other by index, so the order of the description's vectors is the numbering
// in the file. Indices are written as given, with no check against the list lengths.
void putDefinition(std::string& out, const SPhysicsDefinitionDesc& d) {
    out += paddedString(d.name);
    putInt(out, d.propertiesIndex);
    putInt(out, int32_t(d.components.size()));
    for (const auto& c : d.components) {
        putComponent(out, c);
    }
    putInt(out, int32_t(d.logicalParts.size()));
    for (const auto& p : d.logicalParts) {
        putInt(out, p.kind);
        putInt(out, p.componentIndex);
        putInt(out, p.damageStage);
        putMass(out, p.mass);
    }
    putInt(out, int32_t(d.renderParts.size()));
    for (const auto& r : d.renderParts) {
        putInt(out, r.logicalPart);
        putInt(out, r.model);
        putInt(out, r.modelPart);
    }
    putInt(out, int32_t(d.collisionParts.size()));
    for (const auto& c : d.collisionParts) {
        putInt(out, c.logicalPart);
        putInt(out, c.model);
        putInt(out, c.modelCollisionPart);
        putInt(out, c.type);
        for (float f : c.centre) {
            putFloat(out, f);
        }
        for (float f : c.size) {
            putFloat(out, f);
        }
        for (float f : c.rotation) {
            putFloat(out, f);
        }
        putInt(out, c.groundType);
        putInt(out, c.material);
    }
    putFloat(out, d.maxHitPoints);
    putMass(out, d.mass);
    putInt(out, d.wholeGibMode);
}

void putProperties(std::string& out, const SPhysicsPropertiesDesc& p) {
    putFloat(out, p.extraFloat1);
    putFloat(out, p.gibChance);
    // The order of this list is the order of the strings in the file. An empty string still takes
    // four bytes, so none may be left out.
    for (const std::string* s :
         {&p.breakSound, &p.deathEffect, &p.slideSound, &p.rollSound, &p.impactSound, &p.secondEffect}) {
        out += paddedString(*s);
    }
    putFloat(out, p.collisionDamageThreshold);
    putFloat(out, p.collisionDamageScale);
    putFloat(out, p.gravityScale);
    putWord(out, p.flags);
    putFloat(out, p.firstHitThreshold);
    putInt(out, p.extraInt);
    out += paddedString(p.extraEffect);
    putFloat(out, p.extraFloat2);
    out += paddedString(p.extraName);
    putFloat(out, p.extraFloat3);
}

} // namespace

// centre is the box's offset from the reference point and size its full edge lengths. A unit cube
// of mass 12 at the origin gets 12 * 2 / 12 = 2 on the diagonal; moved to x = 1, the y and z
// entries rise to 14 and the x entry stays 2.
SPhysicsMassDesc boxMass(float mass, const float centre[3], const float size[3]) {
    SPhysicsMassDesc m;
    m.mass = mass;
    for (int i = 0; i < 3; ++i) {
        m.centre[i] = centre[i];
    }
    const float x2 = size[0] * size[0], y2 = size[1] * size[1], z2 = size[2] * size[2];
    // Inertia about the reference point (the origin): the box's own plus the parallel-axis term.
    const float cx = centre[0], cy = centre[1], cz = centre[2];
    m.inertia[0] = mass * ((y2 + z2) / 12.0f + cy * cy + cz * cz);
    m.inertia[4] = mass * ((x2 + z2) / 12.0f + cx * cx + cz * cz);
    m.inertia[8] = mass * ((x2 + y2) / 12.0f + cx * cx + cy * cy);
    // The matrix is symmetric, so mirrored entries are set in pairs. Each is zero when either of
    // its two coordinates is zero, as for a box centred on the origin.
    m.inertia[1] = m.inertia[3] = -mass * cx * cy;
    m.inertia[2] = m.inertia[6] = -mass * cx * cz;
    m.inertia[5] = m.inertia[7] = -mass * cy * cz;
    return m;
}

// The terminator is added before the padding, so there is at least one zero: "abc" takes 4 bytes,
// "abcd" takes 8 and an empty string takes 4.
std::string paddedString(const std::string& s) {
    std::string out = s;
    out += '\0';
    while (out.size() % 4 != 0) {
        out += '\0';
    }
    return out;
}

std::string writePhysicsFile(const SPhysicsFileDesc& f) {
    std::string out;
    putInt(out, f.version);
    putInt(out, f.basePropertiesVersion);
    putInt(out, f.propertiesVersion);
    appendDependencyList(out, f.dependencies);
    putInt(out, int32_t(f.models.size()));
    for (const auto& m : f.models) {
        out += paddedString(m);
    }
    putInt(out, int32_t(f.gibSets.size()));
    for (const auto& set : f.gibSets) {
        putInt(out, int32_t(set.size()));
        for (const auto& g : set) {
            putInt(out, g.model);
            putInt(out, g.modelPart);
        }
    }
    putInt(out, int32_t(f.definitions.size()));
    for (const auto& d : f.definitions) {
        putDefinition(out, d);
    }
    putInt(out, int32_t(f.properties.size()));
    for (const auto& p : f.properties) {
        putProperties(out, p);
    }
    return out;
}

void addPhysicsChunk(CPackageWriter& package, const std::string& name, const SPhysicsFileDesc& file) {
    package.addChunk("phy2", name, writePhysicsFile(file));
}

// One model, one definition, one logical part, one collision part and one default set of
// properties. Indices not set here keep the defaults of their description types.
SPhysicsFileDesc singleShapeFile(const std::string& model, int type, const float size[3], float mass) {
    SPhysicsFileDesc f;
    f.models = {model};
    SPhysicsDefinitionDesc d;
    d.name = "shape";
    SPhysicsLogicalPartDesc part;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The mass is that of a solid box of this size, whatever shape type selects.
    part.mass = boxMass(mass, origin, size);
    d.logicalParts = {part};
    SPhysicsCollisionPartDesc c;
    c.modelCollisionPart = 1; // after the model's one render part
    c.type = type;
    for (int i = 0; i < 3; ++i) {
        c.size[i] = size[i];
    }
    d.collisionParts = {c};
    // The single part is the whole object, so the definition carries the same mass.
    d.mass = part.mass;
    f.definitions = {d};
    f.properties = {SPhysicsPropertiesDesc()};
    return f;
}

SCollisionMeshDesc boxCollisionMesh(const float centre[3], const float size[3]) {
    SCollisionMeshDesc mesh;
    for (int i = 0; i < 8; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            // Bit number axis of the corner index picks the side. Corner 5 (binary 101) is +x, -y,
            // +z: with centre 0 and size 2 it lies at (1, -1, 1).
            const float sign = (i >> axis) & 1 ? 0.5f : -0.5f;
            mesh.vertices.push_back(centre[axis] + sign * size[axis]);
        }
    }
    // Corner bits: 1 x, 2 y, 4 z. Each face as two triangles, wound outward.
    static const uint16_t kFaces[6][4] = {
        {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6},
    };
    for (const auto& f : kFaces) {
        // The quad is split along the diagonal from its first to its third corner: 0, 4, 6, 2
        // gives 0, 4, 6 and 0, 6, 2, both wound like the quad.
        mesh.triangles.insert(mesh.triangles.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
        // One byte per triangle, so two per face: twelve bytes in the end beside thirty-six
        // indices.
        mesh.triangleBytes.push_back(0);
        mesh.triangleBytes.push_back(0);
    }
    return mesh;
}

// The model has exactly one render part, which singleShapeFile counts on when it numbers the first
// collision part 1.
SModelDesc collisionPartsModel(const std::vector<std::pair<std::string, SCollisionMeshDesc>>& parts) {
    SModelDesc desc;
    desc.materials = {SMaterialDesc{"", "", 0, 0}};
    desc.parts = {quadPart("body", 0, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f)};
    desc.collisionMeshes = parts;
    return desc;
}
