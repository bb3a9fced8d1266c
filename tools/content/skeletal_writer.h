// Writes the skeletal assets as the engine reads them: skeleton files (".skb") with their
// animation records, animation files of every version and key kind, and skinned models (".bfm")
// whose bone packets come from the renderer's packet writer.
#pragma once

#include "tools/content/model_writer.h"

#include <cstdint>
#include <string>
#include <vector>

struct SBoneDesc {
    std::string name;
    int32_t parent = -1;
    int32_t mirror = -1;
    float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int32_t lastDescendant = -1; // -1: computed from the parents
};

struct SVarDefDesc {
    std::string name; // up to 24 bytes are written as they stand
    float defaultValue = 0.0f;
    bool flagA = false, flagB = false;
    float min = 0.0f, max = 1.0f;
};

// An effect an animation starts (an event of type 2 names it by index): attached to a bone, or
// to a tag when the bone is -1, started when a draw of the engine's generator is below the chance.
struct SAnimEffectDesc {
    SAnimEffectDesc() = default;
    SAnimEffectDesc(const char* effect) : name(effect) {} // a name alone: no bone, no tag
    std::string name;                                     // up to 31 bytes
    float probability = 1.0f;
    int32_t bone = -1;
    std::string tag; // up to 27 bytes
};

struct SAnimEventDesc {
    int16_t frame = 0;
    int16_t type = 0; // 0 signal, 1 sound, 2 effect
    int32_t index = 0;
};

struct SAnimRangeDesc {
    int32_t range = 0;
    float start = 0.0f, end = 1.0f;
};

struct SAnimationDesc {
    std::string name;
    std::string fileName;
    float fps = 30.0f;
    int32_t frames = 0;
    float tweenTime = 0.2f;
    float nextTweenTime = 0.0f;
    float nextFrame = 0.0f;
    int32_t nextAnimation = -1; // -1 hold, -2 loop, else the follow-up
    int32_t flags = 0;
    std::vector<std::string> soundCues;
    std::vector<SAnimEffectDesc> effects;
    std::vector<SAnimEventDesc> events;
    std::vector<int32_t> ints;
    std::vector<SAnimRangeDesc> ranges;
    bool blendNode = false;
    int32_t nodeAnims[5] = {-1, -1, -1, -1, -1};
    int32_t nodeType = 0;
    int32_t nodeVar = -1;
};

struct SSkeletonDesc {
    int32_t version = 29;
    std::vector<SBoneDesc> bones;
    std::vector<std::string> ranges;
    std::vector<SVarDefDesc> vars;
    std::vector<SAnimationDesc> animations;
    int32_t headBone = -1;
    int32_t eyeBones[2] = {-1, -1};
    // Counts written instead of the lists' sizes when not -1.
    int32_t boneCountOverride = -1;
    // 0: whole file; else the file ends after this field (4 bones, 6 ranges, 8 variables, ...).
    int endAfterField = 0;
};
std::string writeSkeletonFile(const SSkeletonDesc& skeleton);
// A chain of `count` bones "bone0", "bone1", ..., each the child of the one before.
SSkeletonDesc chainSkeletonDesc(int count);

// One key of any kind: the frame and up to four values (floats for kinds 0-1, 16-bit words for
// the others; kind 10 packs the omitted component's index into the frame word).
struct SKeyDesc {
    int32_t frame = 0;
    float v[4] = {0, 0, 0, 0};
};
struct SKeyListDesc {
    int16_t kind = 0;
    std::vector<SKeyDesc> keys;
    int32_t countOverride = -1;
};
struct STrackDesc {
    std::string bone;
    SKeyListDesc keys;
};
struct STagDesc {
    std::string name;
    std::string bone; // empty: the animation's own space (hash 0)
    SKeyListDesc position{0, {}, -1};
    SKeyListDesc rotation{8, {}, -1};
    SKeyListDesc scale{1, {}, -1};
};
struct SAnimFileDesc {
    int32_t version = 7;
    int32_t frames = 1;
    std::vector<STrackDesc> tracks;
    SKeyListDesc rootMotion{0, {}, -1};
    SKeyListDesc rootRotation{8, {}, -1};
    std::vector<STagDesc> tags;
    int32_t keyDataSizeOverride = -1;
};
// The bytes of one key list, padded to 4.
std::string writeKeyList(const SKeyListDesc& list);
std::string writeAnimationFile(const SAnimFileDesc& file);

struct SSkinnedPartDesc {
    std::string name;
    int32_t bone = 0;
    float box[6] = {-1, -1, -1, 1, 1, 1};
};
struct SSkinnedTagDesc {
    std::string name;
    int32_t bone = -1;
    float offset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
struct SBonePacketDesc {
    int32_t version = 6;
    int32_t material = 0;
    int32_t palette = -1;
    std::vector<int16_t> show, hide;
    SRenderPacketDesc packet;
};
struct SSkinnedModelDesc {
    int32_t versions[4] = {20, 25, 9, 6};
    int32_t lodCount = 0;
    std::string skeleton;
    std::vector<SSkinnedPartDesc> parts;
    int32_t boneCount = 0;
    std::vector<SMaterialDesc> materials;
    std::vector<SSkinnedTagDesc> tags;
    std::vector<std::vector<float>> boneHome; // x, y, z per bone (zeros when missing)
    std::vector<int32_t> firstChild;          // per bone (-1 when missing)
    std::vector<std::vector<int32_t>> palettes;
    std::vector<std::string> morphNames;
    std::vector<SBonePacketDesc> packets; // of the one LOD
    int32_t materialCountOverride = -1;
    int32_t partCountOverride = -1;
};
// Sections up to the padding: what an "sdfm" chunk holds.
std::string writeSkinnedModelHeader(const SSkinnedModelDesc& model);
std::string writeSkinnedModelFile(const SSkinnedModelDesc& model);
