// Writes effect files in the layout the effect readers take: little-endian 32-bit words,
// vectors and angles as three floats, flags as words, names zero-terminated and padded to a
// multiple of four bytes. Covers the curve forms, every variable kind, the reference frames
// block, the module-base block with every shape, the bodies of every module type, whole effect
// files (".qfb") and their "_qfx" package chunks.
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

// ---- Behaviour, collision, meta-effect and renderer modules --------------------------------
// Variable references as above (−2 zero float, −3 one, −4 zero vector, −5 zero orientation,
// −6 white, −7 black); the defaults are the engine's constructor values.

struct SInitialSizeDesc {
    int32_t useAspect = 1;
    int32_t aspect = -3;
    int32_t sizeX = -3;
    int32_t sizeY = -3;
};

struct SInitialOrientationDesc {
    int32_t orientation = -5;
    int32_t mode = 0;
};

// Drag (10) and attraction (11): a float variable and a mode word.
struct SVariableAndModeDesc {
    int32_t variable = -3;
    int32_t mode = 0;
};

struct SSizeMultiplierDesc {
    int32_t x = -3;
    int32_t y = -3;
    int32_t z = -3;
};

struct SAnimatedTextureDesc {
    int32_t playMode = 0;
    float frameRate = 1.0f;
    int32_t frameCount = 4;
    int32_t blendFrames = 0;
    int32_t startFrame = -2;
};

struct SBounceDesc {
    int32_t separate = 0;
    int32_t bounce = -3;
    int32_t normalBounce = -3;
    int32_t tangentBounce = -3;
};

struct SCollisionPlaneDesc {
    int32_t groundPlane = 0;
    float groundOffset = 0.0f;
    int32_t kill = 0;
    SBounceDesc bounce;
    std::string contactEffect;
};

struct SCollisionDesc {
    std::string name;
    int32_t kill = 0;
    SBounceDesc bounce;
    std::string contactEffect;
};

struct SMetaEffectDesc {
    std::string effect;
    int32_t startAt = -2;
    int32_t follow = 1;
};

// The texture name defaults to none (the engine's default is the white texture), so that an
// effect that is not drawn needs no texture cache.
struct SQuadRendererDesc {
    int32_t billboardAxis = 0;
    int32_t billboardStyle = 0;
    int32_t destBlend = 0;
    int32_t sortMode = 0;
    int32_t polyFlagBit7 = 0;
    int32_t polyFlagBit6 = 1;
    std::string texture;
    int32_t useMaterial = 0;
    std::string material = "fx_default";
    int32_t roundNormals = 0;
    float flipUChance = 0.0f;
    float flipVChance = 0.0f;
    int32_t pivot = -4;
    int32_t lit = 0;
};

struct SStripRendererDesc {
    int32_t facing = 0;
    int32_t destBlend = 0;
    std::string texture;
    int32_t useMaterial = 0;
    std::string material = "fx_default";
    float textureRepeat = 1.0f;
    int32_t textureScroll = -2;
    int32_t lit = 0;
};

// The model renderer (20) writes no animation name; the animated-model renderer (21) does.
struct SModelRendererDesc {
    std::string model;
    std::string animation = "NULL";
    int32_t pivot = -4;
    int32_t lit = 0;
};

// Types 3 (velocity), 6 (rotation rate), 7 (colour), 8 (lifetime) and 9 (acceleration): the
// module-base block and one variable reference.
SEffectModuleDesc variableModule(int32_t type, const SModuleBaseDesc& module, int32_t variable);
SEffectModuleDesc initialSizeModule(const SModuleBaseDesc& module, const SInitialSizeDesc& size);
SEffectModuleDesc initialOrientationModule(const SModuleBaseDesc& module, const SInitialOrientationDesc& orientation);
SEffectModuleDesc dragModule(const SModuleBaseDesc& module, const SVariableAndModeDesc& drag);
SEffectModuleDesc attractionModule(const SModuleBaseDesc& module, const SVariableAndModeDesc& attraction);
SEffectModuleDesc sizeMultiplierModule(const SModuleBaseDesc& module, const SSizeMultiplierDesc& scale);
SEffectModuleDesc colorModule(const SModuleBaseDesc& module, const SColorCurveDesc& curve);
SEffectModuleDesc animatedTextureModule(const SModuleBaseDesc& module, const SAnimatedTextureDesc& animation);
SEffectModuleDesc orientWithVelocityModule(const SModuleBaseDesc& module);
SEffectModuleDesc quadRendererModule(const SModuleBaseDesc& module, const SQuadRendererDesc& quads);
SEffectModuleDesc stripRendererModule(const SModuleBaseDesc& module, const SStripRendererDesc& strip);
SEffectModuleDesc metaEffectModule(const SModuleBaseDesc& module, const SMetaEffectDesc& meta);
SEffectModuleDesc collisionPlaneModule(const SModuleBaseDesc& module, const SCollisionPlaneDesc& plane);
SEffectModuleDesc modelRendererModule(const SModuleBaseDesc& module, const SModelRendererDesc& model);
SEffectModuleDesc deformableModelRendererModule(const SModuleBaseDesc& module, const SModelRendererDesc& model);
SEffectModuleDesc collisionModule(const SModuleBaseDesc& module, const SCollisionDesc& collision);
// A region (25): the module-base block alone; its children are its shape modules.
SEffectModuleDesc regionModule(const SModuleBaseDesc& module);
// A shape module (26 sphere, 27 box, 28 cylinder, 29 cone) and the volume it tests against.
SEffectModuleDesc shapeVolumeModule(int32_t type, const SModuleBaseDesc& module, const SShapeDesc& volume);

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
