// Writes physics definition files (".phys2b") and "phy2" package chunks from a readable
// description of models, gib sets, definitions with their components and parts, masses and
// properties records, in the layout the physics definition loader reads: little-endian words,
// strings padded to 4 bytes where the format pads them. Also makes the box collision meshes a
// definition's models carry.
#pragma once

#include "tools/content/model_writer.h"

#include <cstdint>
#include <string>
#include <vector>

class CPackageWriter;

struct SPhysicsMassDesc {
    float mass = 0.0f;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float inertia[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}; // three rows of three
    uint32_t unusedWord = 0;                        // written into every unused word of the record
};
// A solid box of that mass and size about its centre.
SPhysicsMassDesc boxMass(float mass, const float centre[3], const float size[3]);

struct SPhysicsComponentDesc {
    int32_t kind = 1;
    std::string chunkDefinition; // empty: none
    int32_t anchorMode = 0;
    float maxHitPoints = 10.0f;
    int32_t propertiesIndex = -1;
    int32_t coverIndex = -1;
    int32_t damageLevels = 1;
    int32_t gibSetIndex = -1;
    std::vector<int32_t> neighbours;
};

struct SPhysicsLogicalPartDesc {
    int32_t kind = 5;
    int32_t componentIndex = -1;
    int32_t damageStage = 0;
    SPhysicsMassDesc mass;
};

struct SPhysicsRenderPartDesc {
    int32_t logicalPart = 0;
    int32_t model = 0;
    int32_t modelPart = 0;
};

struct SPhysicsCollisionPartDesc {
    int32_t logicalPart = 0;
    int32_t model = 0;
    int32_t modelCollisionPart = 0; // a node index of the model: its parts come first
    int32_t type = 1;               // 1 box, 2 sphere, 3 capsule, 4 cylinder, 6 convex
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float size[3] = {1.0f, 1.0f, 1.0f};
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // row by row
    int32_t groundType = 0;
    int32_t material = 0;
};

struct SPhysicsDefinitionDesc {
    std::string name;
    int32_t propertiesIndex = 0;
    std::vector<SPhysicsComponentDesc> components;
    std::vector<SPhysicsLogicalPartDesc> logicalParts;
    std::vector<SPhysicsRenderPartDesc> renderParts;
    std::vector<SPhysicsCollisionPartDesc> collisionParts;
    float maxHitPoints = 0.0f;
    SPhysicsMassDesc mass;
    int32_t wholeGibMode = -1;
};

struct SPhysicsPropertiesDesc {
    float extraFloat1 = 0.0f;
    float gibChance = 0.0f;
    std::string breakSound, deathEffect, slideSound, rollSound, impactSound, secondEffect;
    float collisionDamageThreshold = 1e30f;
    float collisionDamageScale = 0.0f;
    float gravityScale = 1.0f;
    uint32_t flags = 10;
    float firstHitThreshold = 0.0f;
    int32_t extraInt = 0;
    std::string extraEffect;
    float extraFloat2 = 0.0f;
    std::string extraName;
    float extraFloat3 = -1.0f;
};

struct SPhysicsGibDesc {
    int32_t model = 0;
    int32_t modelPart = 0;
};

struct SPhysicsFileDesc {
    int32_t version = 6;
    int32_t basePropertiesVersion = 1;
    int32_t propertiesVersion = 1;
    std::vector<std::string> dependencies;
    std::vector<std::string> models;
    std::vector<std::vector<SPhysicsGibDesc>> gibSets;
    std::vector<SPhysicsDefinitionDesc> definitions; // in file order: the last one is entry 0
    std::vector<SPhysicsPropertiesDesc> properties;
};

// A zero-terminated string followed by zeros up to a multiple of 4 bytes.
std::string paddedString(const std::string& s);
std::string writePhysicsFile(const SPhysicsFileDesc& file);
void addPhysicsChunk(CPackageWriter& package, const std::string& name, const SPhysicsFileDesc& file);

// A one-definition file: one kind-5 logical part of that mass carrying one collision part of the
// given type and size at the origin (model 0, its first collision part), on properties record 0.
SPhysicsFileDesc singleShapeFile(const std::string& model, int type, const float size[3], float mass);

// The closed box mesh of that size about its centre: 8 vertices, 12 outward triangles.
SCollisionMeshDesc boxCollisionMesh(const float centre[3], const float size[3]);
// A model whose collision parts are the named box meshes, with one quad render part.
SModelDesc collisionPartsModel(const std::vector<std::pair<std::string, SCollisionMeshDesc>>& parts);

// The origin and a unit size, for shapes and masses placed plainly.
inline constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
inline constexpr float kUnit[3] = {1.0f, 1.0f, 1.0f};
