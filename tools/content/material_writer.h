// Writes materials in the layouts the material cache reads: ".mtb" files (also the data of
// "_mat" package chunks), the two forms of a material reference in a model stream (a padded name,
// or a zero word and a whole ".mtb" body) and texture-transform blocks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CPackageWriter;

struct SWaveformAsset {
    int32_t version = 1;
    int32_t type = 0;
    float bias = 0.0f, amplitude = 0.0f, frequency = 0.0f, phaseShift = 0.0f;
};

// Defaults are a reset transform's.
struct STransformAsset {
    int32_t version = 1;
    int32_t flags = 0;
    SWaveformAsset controllers[6] = {{1, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 0}, {1, 0, 1, 0, 1, 0},
                                     {1, 0, 1, 0, 1, 0}, {1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0}};
    int32_t uFrames = 1, vFrames = 1;
    std::vector<std::pair<int32_t, float>> keys; // frame, end time
    int32_t keyCount = -1;                       // written count; -1: keys.size()
};

struct SMaterialAsset {
    uint32_t version = 25;
    std::vector<std::string> dependencies;
    std::string diffuse[3], specular[3], bump[3], tenth; // texture names, at most 63 characters
    int32_t transparency = 0, clampMode = 0, flags = 0;
    float maxSpecularPower = 128.0f, embossTexelOffset = 4.0f;
    int32_t uvChannels = 0x29500;
    int32_t ready = 1;
    STransformAsset transform;
};

std::string makeTransformBlock(const STransformAsset& transform);
std::string makeMtbFile(const SMaterialAsset& material);
// Byte offset of the seven words in a ".mtb" file without dependencies.
constexpr int kMtbWordsOffset = 4 + 16 + 4 + 640;
// A model stream's reference by name: the name, its terminator, padding to a multiple of 4.
std::string makeMaterialReference(const std::string& name);
// A model stream's embedded material: a zero word and the whole ".mtb" body.
std::string makeEmbeddedMaterial(const SMaterialAsset& material);
// The five stock materials a game disc must carry, as (disc path, ".mtb" bytes), with default
// parameters and no textures, so that a disc without art starts (as the sample disc does).
std::vector<std::pair<std::string, std::string>> stockMaterialFiles();
// A "_mat" chunk under the package path (for example "materials\\walls\\brick.mtb").
void addMaterialChunk(CPackageWriter& package, const std::string& path, const SMaterialAsset& material);
