// Writes the bone-simulation definitions as the engine reads them: cloth (".jug") and rag-doll
// (".sbs") texts of every version, and the package chunk ("_jug", "_sbs") that carries one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct SClothBoneDesc {
    std::string name; // the name line (versions 2 to 7 write it too; the reader skips it)
    int32_t boneIndex = 0;
    float spring = 0.0f, damping = 0.98f, gravity = 32.0f, inertia = 0.01f;
    int32_t collide = 0;
    float tip[3] = {0, 0, 0};
    int32_t reserved = 0;
    float tipRadius = 0.0625f;
    float pitchMin = -9999.9f, pitchMax = 9999.9f, headingMin = -9999.9f, headingMax = 9999.9f;
    float groundFriction = 0.5f, reservedFloat = 0.75f;
    int32_t limitAngles = 0, collideSegment = 0;
    float segmentRadius = 0.0625f;
    int32_t useVerlet = 0;
};
struct SClothCapsuleDesc {
    std::string bone;
    float radiusX = 0.25f, radiusY = 0.25f;
    float offset[3] = {0, 0, 0};
    float pitch = 0, bank = 0, heading = 0;
    float lengthOverride = 0.0f;
};
struct SClothLinkDesc {
    int32_t simA = 0, simB = 0; // versions 9 to 12
    std::string boneA, boneB;   // version 13 on
    float rest = 0.0f;
};
struct SClothDesc {
    int32_t version = 17;
    std::vector<SClothBoneDesc> bones;
    std::vector<SClothCapsuleDesc> capsules;
    std::vector<SClothLinkDesc> links;
    int32_t reserved = 0;
    float linkScale = 1.0f;
    int32_t boneCountOverride = -1; // written instead of the list's size when not -1
};
std::string writeClothFile(const SClothDesc& cloth);

struct SRagdollBoneDesc {
    std::string name;
    float tip[3] = {0, 0, 1};
    float stops[6] = {9999.9f, -9999.9f, 9999.9f, -9999.9f, 9999.9f, -9999.9f};
    float bodyOffset[3] = {0, 0, 0.5f};
    float size[3] = {0.5f, 0.5f, 0.0f};
    float weight = 16.0f;
    int32_t jointType = 0, hingeAxis = 1, shape = 0;
    int32_t pinned = 0, lockedMotor = 0;
    float fixedParams[2] = {0.5f, 0.1f};
};
struct SRagdollDesc {
    int32_t version = 13;
    std::vector<SRagdollBoneDesc> bones;
    std::vector<std::pair<std::string, std::string>> links; // version 12 on
    int32_t boneCountOverride = -1, linkCountOverride = -1;
};
std::string writeRagdollFile(const SRagdollDesc& ragdoll);
// A rag-doll of the named bones with default sizes, one body each, no links.
SRagdollDesc ragdollDescOf(std::initializer_list<const char*> bones);

// The chunk data: u32 header version, u32 text size (or sizeOverride), the text.
std::string writeSkeletalSimChunk(const std::string& text, uint32_t version = 1, int64_t sizeOverride = -1);
