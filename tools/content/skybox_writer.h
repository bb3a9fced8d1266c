// Writes the level set's sky block: a layer count, the layer records of every kind with their
// components in file order, the moon and the 50 draw groups (all fields little-endian).
#pragma once

#include <string>
#include <vector>

struct SSkyLayerDesc {
    int type = 1; // 1 dome, 2 billboard, 3 cloud, 4 star field, 5 model; others write the type word only
    // Common
    std::string texture, material;
    float opacity = 1.0f, fogLevel = 0.0f;
    // Position (dome)
    float position[3] = {0, 0, 0};
    // UsingModel (dome, model)
    std::string model = "sky.mdl";
    // Spinning: pitch, heading, bank
    float spinStart[3] = {0, 0, 0}, spinRate[3] = {0, 0, 0};
    // Translating (cloud, model)
    float start[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};
    float radius = 0.0f;
    // WorldRotating (billboard)
    float orbitStart[3] = {0, 0, 0}, orbitRate[3] = {0, 0, 0};
    float distance = 0.0f;
    // Fading (cloud)
    float fadeDistance = 0.0f;
    // Sizable (billboard, cloud)
    float halfWidth = 1.0f, halfHeight = 1.0f;
    // Stars
    int starCount = 0;
};

struct SSkyBlockDesc {
    std::vector<SSkyLayerDesc> layers;
    int layerCount = -1; // -1: the number of layers; anything else is written as it stands
    float moonDir[3] = {0, 1, 0};
    int moonColor[3] = {0, 0, 0};
    int groups[50] = {};
};

std::string writeSkyBlock(const SSkyBlockDesc& desc);
// The byte size of one record's body (after its type word) for a kind.
int skyLayerBodySize(int type);
