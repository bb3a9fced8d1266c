// Writes effect files in the layout the effect readers take: little-endian 32-bit words,
// vectors and angles as three floats, flags as words, names zero-terminated and padded to a
// multiple of four bytes. Covers the curve forms, every variable kind, the reference frames
// block, the module-base block with every shape, the bodies of shape modules, particle systems
// and emitters, whole effect files (".qfb") and their "_qfx" package chunks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

void appendEffectInt(std::string& out, int32_t value);
void appendEffectFloat(std::string& out, float value);
// Zero-terminated, then zero bytes up to a multiple of four bytes in all.
void appendEffectName(std::string& out, const std::string& name);

// ---- Curves ---------------------------------------------------------------------------------

struct SKeyFrameControlDesc {
    int32_t version = 1;
    int32_t type = 0;                          // 0 none, 1 once, 2 loop
    std::vector<std::pair<float, float>> keys; // {time, value}
};

struct SWaveformDesc {
    int32_t version = 1;
    int32_t type = 0;
    float bias = 0.0f;
    float amplitude = 0.0f;
    float frequency = 0.0f;
    float phaseShift = 0.0f;
};

struct SDynamicFloatDesc {
    int32_t version = 1;
    int32_t timeScaled = 0;
    int32_t type = 0;               // 0 constant, 1 key-framed, 2 waveform; others carry nothing
    float constant = 0.0f;          // type 0
    SKeyFrameControlDesc keyFrames; // type 1
    SWaveformDesc waveform;         // type 2
};
SDynamicFloatDesc constantCurve(float value);

struct SColorKeyDesc {
    float time, a, r, g, b;
};

struct SColorCurveDesc {
    int32_t version = 1;
    int32_t type = 0;
    std::vector<SColorKeyDesc> keys;
};

void writeKeyFrameControl(std::string& out, const SKeyFrameControlDesc& curve);
void writeWaveform(std::string& out, const SWaveformDesc& wave);
void writeDynamicFloat(std::string& out, const SDynamicFloatDesc& curve);
void writeColorCurve(std::string& out, const SColorCurveDesc& curve);

// ---- Variables ------------------------------------------------------------------------------

// One variable's body. Each kind takes the fields it stores, in file order:
//   2-5     numbers: the kind's two floats (2: one)
//   6, 7    records: {value, weight} or {position, density}
//   8       name; numbers: default, min, max
//   9-11    curves (11: then numbers[0], the variance)
//   13-17   numbers: vectors as three floats, then the kind's float; flags: surface only
//   18      name; numbers: default x, y, z, then the float nothing reads
//   19      references: orientation, length
//   20      numbers: direction; curves[0]: length
//   21, 26  curves: three
//   23, 25  numbers: angles (25: base, then variance)
//   24      flags: pitch, heading, bank
//   28      colour;  29 colourCurve;  30 name, numbers: angles;  31 name, colour
// Numbers and flags a kind needs but the description lacks are written as 0.
struct SEffectVariableDesc {
    int32_t type = 2;
    std::string name;
    std::vector<float> numbers;
    std::vector<int32_t> flags;
    std::vector<std::pair<float, float>> records;
    std::vector<SDynamicFloatDesc> curves;
    uint32_t colour = 0xFFFFFFFFu;
    SColorCurveDesc colourCurve;
    int32_t references[2] = {-5, -2}; // variable references: −2 to −7 the built-in constants
};

void writeVariableBody(std::string& out, const SEffectVariableDesc& variable);

// ---- Reference frames -----------------------------------------------------------------------

// Frame indices: 0 up the effect's frames, −1 screen, −2 world, −3 none, −4 velocity, −5 face
// camera. Variable references as above.
struct SRefFrameDesc {
    int32_t type = 3;              // 3 effect, 4 child, 5 orient
    int32_t positionFrame = -2;    // child
    int32_t orientationFrame = -2; // child
    int32_t parentFrame = -2;      // orient
    int32_t position = -4;         // child: a vector variable
    int32_t orientation = -5;      // child and orient: an orientation variable
    int32_t keepFlag = 0;          // orient
};

// The frames block: count, types, bodies.
void writeFramesBlock(std::string& out, const std::vector<SRefFrameDesc>& frames);

// ---- Shapes and the module-base block -------------------------------------------------------

// Defaults are the engine's. Each kind writes the fields its body holds.
struct SShapeDesc {
    int32_t type = -1; // -1 none; 1 infinite, 2 point, 3 sphere, 4 box, 5 cylinder, 6 disk, 7 cone
    int32_t surfaceOnly = 0;
    float thickness = 0.0f;
    int32_t nonUniform = 0; // sphere
    float radii[3] = {1.0f, 1.0f, 1.0f};
    int32_t hemisphere = 0;
    float size[3] = {1.0f, 1.0f, 1.0f}; // box
    int32_t normalAlongZ = 0;
    int32_t elliptical = 0; // cylinder, disk
    float radiusX = 1.0f;
    float radiusY = 1.0f;
    float height = 1.0f;     // cylinder, cone
    int32_t doubleSided = 0; // disk
    int32_t scatterNormal = 0;
    float radiusBottom = 1.0f; // cone
    float radiusTop = 2.0f;
};

struct SModuleBaseDesc {
    int32_t frame = -3;
    SShapeDesc shape; // type -1: no shape and no shape body
    int32_t region = -1;
    int32_t enabled = 1;
    int32_t renderKey = 1;
    std::vector<int32_t> children; // module indices
};

// The shape's body alone (the fields after its type id).
void writeShapeBody(std::string& out, const SShapeDesc& shape);
void writeModuleBase(std::string& out, const SModuleBaseDesc& module);
// A shape module (types 26 to 29): the module-base block, then its volume's body.
void writeShapeModuleBody(std::string& out, const SModuleBaseDesc& module, const SShapeDesc& volume);

// ---- Particle systems and emitters ----------------------------------------------------------

// The offsets as the tools write them; `offsetCount` other than -1 is written instead of their
// number (the offsets written are still the list).
struct SParticleSystemDesc {
    int32_t particleSize = 0;
    std::vector<int32_t> offsets = std::vector<int32_t>(15, -1);
    int32_t offsetCount = -1;
};

// Variable references: −3 the built-in one, −2 zero, 0 up the effect's variables.
struct SEmitterDesc {
    int32_t useNormal = 1;
    int32_t normalSpeed = -3;
    int32_t rate = -3;
    int32_t burstMode = 0;
    int32_t burstCount = -3;
    int32_t burstInterval = -3;
};

struct SSkeletalBoneDesc {
    int32_t enabled = 1;
    float size = 1.0f;
    float density = 10.0f;
};

struct SSkeletalEmitterDesc {
    std::string unnamed = std::string(80, '\0'); // written as it stands (80 bytes)
    std::vector<SSkeletalBoneDesc> bones;
    int32_t boneCount = -1; // -1: the number of bones
};

// Each: the module-base block, then the class's fields.
void writeParticleSystemBody(std::string& out, const SModuleBaseDesc& module, const SParticleSystemDesc& system);
void writeEmitterBody(std::string& out, const SModuleBaseDesc& module, const SEmitterDesc& emitter);
void writeSkeletalEmitterBody(std::string& out, const SModuleBaseDesc& module, const SSkeletalEmitterDesc& emitter);

// ---- The sound module -----------------------------------------------------------------------

// The module-base block, then the cue's name.
void writeSoundEffectBody(std::string& out, const SModuleBaseDesc& module, const std::string& cueName);

// ---- Whole files ----------------------------------------------------------------------------

// One module of a file: its type id and its whole body (written by the functions above).
struct SEffectModuleDesc {
    int32_t type = 1;
    std::string body;
};
SEffectModuleDesc particleSystemModule(const SModuleBaseDesc& module, const SParticleSystemDesc& system = {});
SEffectModuleDesc emitterModule(const SModuleBaseDesc& module, const SEmitterDesc& emitter);
SEffectModuleDesc skeletalEmitterModule(const SModuleBaseDesc& module, const SSkeletalEmitterDesc& emitter);
SEffectModuleDesc soundEffectModule(const SModuleBaseDesc& module, const std::string& cueName);

struct SEffectFileDesc {
    int32_t version = 5;
    std::vector<std::string> dependencies;
    float defaultDuration = 0.0f;
    float sortBias = 0.0f;
    std::vector<SEffectVariableDesc> variables;
    std::vector<SRefFrameDesc> frames = {SRefFrameDesc{}}; // frame 0: the effect's own
    std::vector<SEffectModuleDesc> modules;
    SModuleBaseDesc effect;   // the effect's own block; its children are the top-level modules
    int32_t moduleCount = -1; // -1: the number of modules
};

// The whole effect binary.
std::string writeEffectFile(const SEffectFileDesc& effect);
// The path of the effect's file on a disc: "fx/<name>.qfb".
std::string effectFilePath(const std::string& name);

class CPackageWriter;
// Adds the effect as a "_qfx" chunk of that name.
void addEffectChunk(CPackageWriter& package, const std::string& name, const SEffectFileDesc& effect);
