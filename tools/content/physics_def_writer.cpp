// Physics definition file writer (see physics_def_writer.h).
#include "tools/content/physics_def_writer.h"

#include "tools/content/asset_dependency_writer.h"
#include "tools/content/package_writer.h"

namespace {

// Turns a physics description into the bytes of a definition file. writePhysicsFile appends the
// sections in a fixed order to one string, and the physPut helpers each append one record to it,
// so the order of the statements is the file layout. Lists go out as a count taken from the vector
// followed by the items, and records refer to each other by index. The other functions build
// descriptions to feed in: box masses, a one-shape file, and the box meshes and model that such a
// file can point at.
void physPutInt(std::string& out, int32_t v) {
    appendLittleEndianWord(out, uint32_t(v));
}

// The record is 80 bytes: mass, three unused words, centre, a fourth unused word, then three rows
// of four floats.
void physPutMass(std::string& out, const SPhysicsMassDesc& m) {
    appendLittleEndianFloat(out, m.mass);
    for (int i = 0; i < 3; ++i) {
        appendLittleEndianWord(out, m.unusedWord);
    }
    for (float c : m.centre) {
        appendLittleEndianFloat(out, c);
    }
    appendLittleEndianWord(out, m.unusedWord);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            appendLittleEndianFloat(out, m.inertia[3 * r + c]);
        }
        // Each row is filled up to four floats; this one is a plain zero and does not take
        // unusedWord.
        appendLittleEndianFloat(out, 0.0f);
    }
}

void physPutComponent(std::string& out, const SPhysicsComponentDesc& c) {
    physPutInt(out, c.kind);
    // An empty name still writes its terminator, one byte. "ab" takes three bytes, so the words
    // after it need not sit on 4-byte boundaries in the file, and a later paddedString does not
    // restore that because it pads by its own length.
    out += c.chunkDefinition;
    out += '\0'; // not padded
    physPutInt(out, c.anchorMode);
    appendLittleEndianFloat(out, c.maxHitPoints);
    physPutInt(out, c.propertiesIndex);
    physPutInt(out, c.coverIndex);
    physPutInt(out, c.damageLevels);
    physPutInt(out, c.gibSetIndex);
    physPutInt(out, int32_t(c.neighbours.size()));
    for (int32_t n : c.neighbours) {
        physPutInt(out, n);
    }
}

// The four lists come in the order components, logical parts, render parts, collision parts. An
// empty list is just a zero count.
void physPutDefinition(std::string& out, const SPhysicsDefinitionDesc& d) {
    out += paddedString(d.name);
    physPutInt(out, d.propertiesIndex);
    physPutInt(out, int32_t(d.components.size()));
    for (const auto& c : d.components) {
        physPutComponent(out, c);
    }
    physPutInt(out, int32_t(d.logicalParts.size()));
    for (const auto& p : d.logicalParts) {
        physPutInt(out, p.kind);
        physPutInt(out, p.componentIndex);
        physPutInt(out, p.damageStage);
        physPutMass(out, p.mass);
    }
    physPutInt(out, int32_t(d.renderParts.size()));
    for (const auto& r : d.renderParts) {
        physPutInt(out, r.logicalPart);
        physPutInt(out, r.model);
        physPutInt(out, r.modelPart);
    }
    // Each collision part is 21 words, 84 bytes: four integers, 15 floats for centre, size and
    // rotation, then two integers.
    physPutInt(out, int32_t(d.collisionParts.size()));
    for (const auto& c : d.collisionParts) {
        physPutInt(out, c.logicalPart);
        physPutInt(out, c.model);
        physPutInt(out, c.modelCollisionPart);
        physPutInt(out, c.type);
        for (float f : c.centre) {
            appendLittleEndianFloat(out, f);
        }
        for (float f : c.size) {
            appendLittleEndianFloat(out, f);
        }
        for (float f : c.rotation) {
            appendLittleEndianFloat(out, f);
        }
        physPutInt(out, c.groundType);
        physPutInt(out, c.material);
    }
    appendLittleEndianFloat(out, d.maxHitPoints);
    physPutMass(out, d.mass);
    physPutInt(out, d.wholeGibMode);
}

void physPutProperties(std::string& out, const SPhysicsPropertiesDesc& p) {
    appendLittleEndianFloat(out, p.extraFloat1);
    appendLittleEndianFloat(out, p.gibChance);
    // The order in this list is the order in the file. Pointers let the loop visit the strings
    // without copying them.
    for (const std::string* s :
         {&p.breakSound, &p.deathEffect, &p.slideSound, &p.rollSound, &p.impactSound, &p.secondEffect}) {
        out += paddedString(*s);
    }
    appendLittleEndianFloat(out, p.collisionDamageThreshold);
    appendLittleEndianFloat(out, p.collisionDamageScale);
    appendLittleEndianFloat(out, p.gravityScale);
    appendLittleEndianWord(out, p.flags);
    appendLittleEndianFloat(out, p.firstHitThreshold);
    physPutInt(out, p.extraInt);
    out += paddedString(p.extraEffect);
    appendLittleEndianFloat(out, p.extraFloat2);
    out += paddedString(p.extraName);
    appendLittleEndianFloat(out, p.extraFloat3);
}

} // namespace

// For mass 12 and size 1, 2, 3 centred on the origin the diagonal is 13, 10 and 5. Moving the
// centre 2 along x adds 12 * 4 = 48 to the second and third and leaves the first alone.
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
    // The products of inertia carry a minus sign and the matrix is symmetric. They vanish when the
    // centre lies on one of the axes.
    m.inertia[1] = m.inertia[3] = -mass * cx * cy;
    m.inertia[2] = m.inertia[6] = -mass * cx * cz;
    m.inertia[5] = m.inertia[7] = -mass * cy * cz;
    return m;
}

// The terminator goes in before the padding, so there is at least one zero: "abc" gives 4 bytes,
// "abcd" gives 8 and an empty string gives 4.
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
    physPutInt(out, f.version);
    physPutInt(out, f.basePropertiesVersion);
    physPutInt(out, f.propertiesVersion);
    appendDependencyList(out, f.dependencies);
    physPutInt(out, int32_t(f.models.size()));
    for (const auto& m : f.models) {
        out += paddedString(m);
    }
    // Two levels of counts: the number of sets, then for each set its own size ahead of its pairs.
    physPutInt(out, int32_t(f.gibSets.size()));
    for (const auto& set : f.gibSets) {
        physPutInt(out, int32_t(set.size()));
        for (const auto& g : set) {
            physPutInt(out, g.model);
            physPutInt(out, g.modelPart);
        }
    }
    physPutInt(out, int32_t(f.definitions.size()));
    for (const auto& d : f.definitions) {
        physPutDefinition(out, d);
    }
    physPutInt(out, int32_t(f.properties.size()));
    for (const auto& p : f.properties) {
        physPutProperties(out, p);
    }
    return out;
}

void addPhysicsChunk(CPackageWriter& package, const std::string& name, const SPhysicsFileDesc& file) {
    package.addChunk("phy2", name, writePhysicsFile(file));
}

// Relies on the defaults of the descriptions: the collision part points at logical part 0 and
// model 0, and the definition at properties record 0, which is why one default record is added
// below.
SPhysicsFileDesc singleShapeFile(const std::string& model, int type, const float size[3], float mass) {
    SPhysicsFileDesc f;
    f.models = {model};
    SPhysicsDefinitionDesc d;
    d.name = "shape";
    SPhysicsLogicalPartDesc part;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    part.mass = boxMass(mass, origin, size);
    d.logicalParts = {part};
    SPhysicsCollisionPartDesc c;
    c.modelCollisionPart = 1; // after the model's one render part
    c.type = type;
    for (int i = 0; i < 3; ++i) {
        c.size[i] = size[i];
    }
    d.collisionParts = {c};
    // The only part is the whole body, so both carry the same mass record.
    d.mass = part.mass;
    f.definitions = {d};
    f.properties = {SPhysicsPropertiesDesc()};
    return f;
}

SCollisionMeshDesc boxCollisionMesh(const float centre[3], const float size[3]) {
    SCollisionMeshDesc mesh;
    for (int i = 0; i < 8; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            // Bit `axis` of the corner number picks the side. Corner 5 is binary 101: high x, low
            // y, high z, which for a box of size 2 at the origin is (1, -1, 1).
            const float sign = (i >> axis) & 1 ? 0.5f : -0.5f;
            mesh.vertices.push_back(centre[axis] + sign * size[axis]);
        }
    }
    // Corner bits: 1 x, 2 y, 4 z. Each face as two triangles, wound outward.
    static const uint16_t kFaces[6][4] = {
        {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6},
    };
    for (const auto& f : kFaces) {
        // Splits the face along its diagonal from the first to the third corner. Both halves keep
        // the face's winding, so reordering a row of the table would flip its normals.
        mesh.triangles.insert(mesh.triangles.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
        // One byte for each of the two triangles just added, keeping the two lists in step.
        mesh.triangleBytes.push_back(0);
        mesh.triangleBytes.push_back(0);
    }
    return mesh;
}

// The quad is the model's only render part, so the first mesh given is node 1, the index
// singleShapeFile uses.
SModelDesc collisionPartsModel(const std::vector<std::pair<std::string, SCollisionMeshDesc>>& parts) {
    SModelDesc desc;
    desc.materials = {SMaterialDesc{"", "", 0, 0}};
    desc.parts = {quadPart("body", 0, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f)};
    desc.collisionMeshes = parts;
    return desc;
}
