// Physics definitions (".phys2b", under physics/, where transient objects load them by name) from
// JSON, written through the content library's physics definition writer:
//   {"models": ["PhysShapeBody"],
//    "properties": [{"gravityScale": 1, "breakSound": "", "flags": ["drawExtraPass", "randomGibs"]}],
//    "definitions": [{"name": "ShapeSquareStatic", "properties": 0,
//                     "logicalParts": [{"mass": 2, "size": [0.8, 0.8, 0.5]}],
//                     "collisionParts": [{"logicalPart": 0, "model": "PhysShapeBody", "mesh": 0,
//                                         "shape": "box", "size": [0.8, 0.8, 0.5]}]}]}
// "models" are models other sources make under models/; render parts name one of them and a
// part of it by number, collision parts one of its collision meshes by number (the model
// source's "collision" list). A logical part's mass fills a box of "size" about "at" (its
// inertia is that box's); the definition's mass is its parts'. The first definition listed is
// the object the file names; a component that "spawns" a definition when it breaks off names one
// listed after its own, as the loader reads the file's blocks last to first. "gibSets" are lists
// of {"model", "part"}; components name them, properties records and each other by number.
// Collision parts are boxes, spheres, capsules, cylinders or convex hulls, unturned; a hull is the
// named collision mesh itself (its "size" only bounds it), which must be convex.
#include "tools/content/physics_def_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/made_files.h"
#include "tools/mkdisc/source_error.h"

#include <cstdint>
#include <strings.h>

namespace {

// The loader's limits: a component has at most 27 neighbours; lists are held to its counts.
constexpr size_t kPhysMostEntries = 4096;
constexpr size_t kPhysMostNeighbours = 27;
constexpr size_t kPhysLongestName = 63;
// A geom's sides: the physics refuses shapes smaller or larger.
constexpr float kPhysSmallestSide = 0.5f;
constexpr float kPhysLargestSide = 99999.9f;

// What a model source made that a definition may name: its part and collision mesh counts.
struct SPhysModel {
    std::string name;
    int parts = 0;
    int collisionMeshes = 0;
};

int physModelIndex(const CJsonValue& value, const std::vector<SPhysModel>& models) {
    const std::string name = value.text(kPhysLongestName);
    for (size_t i = 0; i < models.size(); ++i) {
        if (strcasecmp(models[i].name.c_str(), name.c_str()) == 0) {
            return int(i);
        }
    }
    value.fail("the name of one of the file's models");
}

// An index into a list of `count` entries; `what` names the list for the message.
int physIndex(const CJsonValue& value, size_t count, const std::string& what) {
    if (count == 0) {
        value.fail("an index into " + what + ", but there are none");
    }
    return value.integer(0, (long long)(count)-1);
}

void physPoint(const CJsonValue& value, const char* what, float out[3]) {
    const std::vector<CJsonValue> items = value.items(3);
    if (items.size() != 3) {
        value.fail(what);
    }
    for (size_t k = 0; k < 3; ++k) {
        out[k] = items[k].number();
    }
}

SPhysicsMassDesc physMass(const CJsonValue& part) {
    const CJsonValue massValue = part.at("mass", "the part's mass in pounds");
    const float mass = massValue.number();
    if (!(mass > 0.0f)) {
        massValue.fail("a mass more than 0");
    }
    float size[3], centre[3] = {0.0f, 0.0f, 0.0f};
    const CJsonValue sizeValue = part.at("size", "the sides [x, y, z] of the box the mass fills");
    physPoint(sizeValue, "the sides [x, y, z] of the box the mass fills", size);
    for (float s : size) {
        if (!(s > 0.0f)) {
            sizeValue.fail("sides more than 0");
        }
    }
    if (part.has("at")) {
        physPoint(part.at("at", ""), "the mass's centre [x, y, z]", centre);
    }
    return boxMass(mass, centre, size);
}

// The sum of the parts' masses: centres weighted by mass, inertias (all about the origin) added
// to the first part's. One part's record is the whole's as it stands.
SPhysicsMassDesc physWholeMass(const std::vector<SPhysicsLogicalPartDesc>& parts) {
    SPhysicsMassDesc whole = parts[0].mass;
    if (parts.size() == 1) {
        return whole;
    }
    float weighted[3] = {0.0f, 0.0f, 0.0f};
    whole.mass = 0.0f;
    for (size_t i = 0; i < parts.size(); ++i) {
        const SPhysicsMassDesc& m = parts[i].mass;
        whole.mass += m.mass;
        for (int k = 0; k < 3; ++k) {
            weighted[k] += m.mass * m.centre[k];
        }
        for (int k = 0; k < 9 && i > 0; ++k) {
            whole.inertia[k] += m.inertia[k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        whole.centre[k] = weighted[k] / whole.mass;
    }
    return whole;
}

SPhysicsPropertiesDesc physProperties(const CJsonValue& record) {
    record.allowOnly({"gibChance", "breakSound", "deathEffect", "slideSound", "rollSound", "impactSound",
                      "secondEffect", "collisionDamageThreshold", "collisionDamageScale", "gravityScale", "flags",
                      "firstHitThreshold"});
    SPhysicsPropertiesDesc p;
    p.gibChance = record.numberOr("gibChance", p.gibChance);
    for (const auto& [key, name] :
         {std::pair{"breakSound", &p.breakSound}, std::pair{"deathEffect", &p.deathEffect},
          std::pair{"slideSound", &p.slideSound}, std::pair{"rollSound", &p.rollSound},
          std::pair{"impactSound", &p.impactSound}, std::pair{"secondEffect", &p.secondEffect}}) {
        if (record.has(key)) {
            *name = record.at(key, "").text(kPhysLongestName);
        }
    }
    p.collisionDamageThreshold = record.numberOr("collisionDamageThreshold", p.collisionDamageThreshold);
    p.collisionDamageScale = record.numberOr("collisionDamageScale", p.collisionDamageScale);
    p.gravityScale = record.numberOr("gravityScale", p.gravityScale);
    p.firstHitThreshold = record.numberOr("firstHitThreshold", p.firstHitThreshold);
    if (record.has("flags")) {
        p.flags = 0;
        for (const CJsonValue& flag : record.at("flags", "").items(5)) {
            // The flag words' bits 0x2 to 0x20, in order.
            p.flags |= 0x2u << flag.choice({"drawExtraPass", "explode", "randomGibs", "shatter", "bodyObject"});
        }
    }
    return p;
}

SPhysicsCollisionPartDesc physCollisionPart(const CJsonValue& value, const std::vector<SPhysModel>& models,
                                            size_t logicalParts) {
    value.allowOnly({"logicalPart", "model", "mesh", "shape", "size", "at", "groundType", "material"});
    SPhysicsCollisionPartDesc c;
    c.logicalPart = physIndex(value.at("logicalPart", "the logical part it gives shape"), logicalParts,
                              "the definition's logical parts");
    c.model = physModelIndex(value.at("model", "the model whose collision mesh it is"), models);
    const SPhysModel& model = models[size_t(c.model)];
    const CJsonValue mesh = value.at("mesh", "the number of one of the model's collision meshes");
    if (model.collisionMeshes == 0) {
        mesh.fail("one of the collision meshes of model " + model.name + ", but it has none");
    }
    // Collision meshes are the model's nodes after its parts.
    c.modelCollisionPart = model.parts + mesh.integer(0, model.collisionMeshes - 1);
    // Geom types 1 to 4 and the hull, 6 (5 is a model's suffixed parts, which a definition never
    // names); the sides of each as the physics builds it.
    const int shape = value.at("shape", "the shape's kind").choice({"box", "sphere", "capsule", "cylinder", "convex"});
    c.type = shape == 4 ? 6 : shape + 1;
    const CJsonValue size = value.at("size", "the shape's extents [x, y, z]");
    physPoint(size, "the shape's extents [x, y, z]", c.size);
    for (float s : c.size) {
        if (!(s >= kPhysSmallestSide && s <= kPhysLargestSide)) {
            size.fail("extents from 0.5 to 99999.9 ft");
        }
    }
    // A capsule's radius is half x, its straight length z less x (with the physics' skin).
    if (shape == 2 && !(c.size[2] - c.size[0] >= 0.475f && c.size[0] >= 0.95f)) {
        size.fail("a capsule at least 0.95 ft across (x) and 0.475 ft longer (z) than across");
    }
    if (value.has("at")) {
        physPoint(value.at("at", ""), "the shape's centre [x, y, z]", c.centre);
    }
    c.groundType = value.has("groundType") ? value.at("groundType", "").integer(0, 255) : 0;
    c.material = value.has("material") ? value.at("material", "").integer(0, 255) : 0;
    return c;
}

SPhysicsComponentDesc physComponent(const CJsonValue& value, const std::vector<CJsonValue>& definitions, size_t self,
                                    size_t components, size_t properties, size_t gibSets) {
    value.allowOnly(
        {"kind", "spawns", "anchor", "maxHitPoints", "properties", "cover", "damageLevels", "gibSet", "neighbours"});
    SPhysicsComponentDesc c;
    c.kind = value.has("kind") ? value.at("kind", "").choice({"none", "inPlace", "breakable", "debris"}) : 1;
    if (value.has("spawns")) {
        const CJsonValue chunk = value.at("spawns", "");
        const std::string name = chunk.text(kPhysLongestName);
        bool found = false;
        for (size_t d = self + 1; d < definitions.size() && !found; ++d) {
            found = definitions[d].has("name") &&
                    strcasecmp(definitions[d].at("name", "").text(kPhysLongestName).c_str(), name.c_str()) == 0;
        }
        if (!found || name.empty()) {
            chunk.fail("the name of a definition listed after this one");
        }
        c.chunkDefinition = name;
    }
    if (value.has("anchor")) {
        c.anchorMode = value.at("anchor", "").choice({"free", "always", "whileHitPoints", "whileUndamaged"});
    }
    c.maxHitPoints = value.numberOr("maxHitPoints", c.maxHitPoints);
    if (value.has("properties")) {
        c.propertiesIndex = physIndex(value.at("properties", ""), properties, "the file's properties");
    }
    if (value.has("cover")) {
        c.coverIndex = value.at("cover", "").integer(0, 0x7FFFFFFF);
    }
    if (value.has("damageLevels")) {
        c.damageLevels = value.at("damageLevels", "").integer(1, 0x7FFFFFFF);
    }
    if (value.has("gibSet")) {
        c.gibSetIndex = physIndex(value.at("gibSet", ""), gibSets, "the file's gib sets");
    }
    if (value.has("neighbours")) {
        for (const CJsonValue& n : value.at("neighbours", "").items(kPhysMostNeighbours)) {
            c.neighbours.push_back(physIndex(n, components, "the definition's components"));
        }
    }
    return c;
}

SPhysicsDefinitionDesc physDefinition(const std::vector<CJsonValue>& definitions, size_t self,
                                      const std::vector<SPhysModel>& models, size_t properties, size_t gibSets) {
    const CJsonValue& value = definitions[self];
    value.allowOnly({"name", "properties", "maxHitPoints", "wholeGibMode", "components", "logicalParts", "renderParts",
                     "collisionParts"});
    SPhysicsDefinitionDesc d;
    const CJsonValue name = value.at("name", "the definition's name");
    d.name = name.text(kPhysLongestName);
    if (d.name.empty()) {
        name.fail("a name of 1 to 63 printable ASCII characters");
    }
    for (size_t other = 0; other < self; ++other) {
        if (strcasecmp(definitions[other].at("name", "").text(kPhysLongestName).c_str(), d.name.c_str()) == 0) {
            name.fail("a name no other definition has (without regard to case), but definitions[" +
                      std::to_string(other) + "] has it");
        }
    }
    d.propertiesIndex =
        value.has("properties") ? physIndex(value.at("properties", ""), properties, "the file's properties") : 0;
    if (properties == 0) {
        value.fail("a properties record in the file for it to use");
    }
    d.maxHitPoints = value.numberOr("maxHitPoints", 0.0f);
    d.wholeGibMode = value.has("wholeGibMode") ? value.at("wholeGibMode", "").integer(-1, 0x7FFFFFFF) : -1;
    std::vector<CJsonValue> components;
    if (value.has("components")) {
        components = value.at("components", "").items(kPhysMostEntries);
    }
    for (const CJsonValue& component : components) {
        d.components.push_back(physComponent(component, definitions, self, components.size(), properties, gibSets));
    }
    const std::vector<CJsonValue> logical =
        value.at("logicalParts", "the definition's logical parts").items(kPhysMostEntries);
    if (logical.empty()) {
        value.at("logicalParts", "").fail("at least one logical part");
    }
    for (const CJsonValue& part : logical) {
        part.allowOnly({"kind", "component", "damageStage", "mass", "size", "at"});
        SPhysicsLogicalPartDesc p;
        p.kind = part.has("kind") ? part.at("kind", "").integer(1, 5) : 5;
        // Kind 5 belongs to no component.
        if (p.kind != 5) {
            p.componentIndex = physIndex(part.at("component", "the component it belongs to (kinds 1 to 4)"),
                                         components.size(), "the definition's components");
        } else if (part.has("component")) {
            part.at("component", "").fail("no component: a part of kind 5 belongs to none");
        }
        p.damageStage = part.has("damageStage") ? part.at("damageStage", "").integer(0, 0x7FFFFFFF) : 0;
        p.mass = physMass(part);
        d.logicalParts.push_back(p);
    }
    if (value.has("renderParts")) {
        for (const CJsonValue& part : value.at("renderParts", "").items(kPhysMostEntries)) {
            part.allowOnly({"logicalPart", "model", "part"});
            SPhysicsRenderPartDesc r;
            r.logicalPart = physIndex(part.at("logicalPart", "the logical part it draws"), logical.size(),
                                      "the definition's logical parts");
            r.model = physModelIndex(part.at("model", "the model it draws a part of"), models);
            const SPhysModel& model = models[size_t(r.model)];
            r.modelPart = physIndex(part.at("part", "the number of one of the model's parts"), size_t(model.parts),
                                    "the parts of model " + model.name);
            d.renderParts.push_back(r);
        }
    }
    if (value.has("collisionParts")) {
        for (const CJsonValue& part : value.at("collisionParts", "").items(kPhysMostEntries)) {
            d.collisionParts.push_back(physCollisionPart(part, models, logical.size()));
        }
    }
    d.mass = physWholeMass(d.logicalParts);
    return d;
}

} // namespace

std::vector<SDiscFile> gatherPhysics(const std::string& source, const std::string& discPath, const std::string& text,
                                     const std::map<std::string, std::string>& made) {
    if (discPath.rfind("physics/", 0) != 0 || discPath.find('/', 8) != std::string::npos) {
        throw CSourceError(source, "", "a physics definition in physics/, where the game reads them");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"models", "gibSets", "properties", "definitions"});
    SPhysicsFileDesc file;
    std::vector<SPhysModel> models;
    if (root.has("models")) {
        for (const CJsonValue& value : root.at("models", "").items(kPhysMostEntries)) {
            SPhysModel model;
            model.name = value.text(kPhysLongestName);
            const auto it = made.find("models/" + model.name + ".smb");
            if (model.name.empty() || model.name.find('/') != std::string::npos || it == made.end() ||
                !readMadeModelCounts(it->second, model.parts, model.collisionMeshes)) {
                value.fail("the name of a model another source makes in models/");
            }
            models.push_back(model);
            file.models.push_back(model.name);
        }
    }
    if (root.has("gibSets")) {
        for (const CJsonValue& set : root.at("gibSets", "").items(kPhysMostEntries)) {
            std::vector<SPhysicsGibDesc> gibs;
            for (const CJsonValue& gib : set.items(kPhysMostEntries)) {
                gib.allowOnly({"model", "part"});
                SPhysicsGibDesc g;
                g.model = physModelIndex(gib.at("model", "the model the gib is a part of"), models);
                const SPhysModel& model = models[size_t(g.model)];
                g.modelPart = physIndex(gib.at("part", "the number of one of the model's parts"), size_t(model.parts),
                                        "the parts of model " + model.name);
                gibs.push_back(g);
            }
            file.gibSets.push_back(gibs);
        }
    }
    if (root.has("properties")) {
        for (const CJsonValue& record : root.at("properties", "").items(kPhysMostEntries)) {
            file.properties.push_back(physProperties(record));
        }
    }
    const std::vector<CJsonValue> definitions =
        root.at("definitions", "the file's definitions, the object first").items(kPhysMostEntries);
    if (definitions.empty()) {
        root.at("definitions", "").fail("at least one definition");
    }
    for (const CJsonValue& definition : definitions) {
        definition.at("name", "the definition's name");
    }
    // The loader reads the blocks last to first: the first listed is written last.
    for (size_t i = definitions.size(); i-- > 0;) {
        file.definitions.push_back(physDefinition(definitions, i, models, file.properties.size(), file.gibSets.size()));
    }
    return {{discPath, writePhysicsFile(file)}};
}
