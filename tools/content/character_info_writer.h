// Writes character info files (".cib", version 14, variants version 12) as the character info
// manager reads them: the two version words, the asset build's dependency list, the 80-byte
// name, then the variants with their parts, names, cloth flag, voice strings, materials, decals
// and part rules, little-endian with zero-terminated strings; and the same as a "_cib" chunk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CPackageWriter;

struct SCibPartDesc {
    std::string name;
    int32_t flags = 2; // bit 0 defined, bit 1 shown
    int32_t auxIndex = -1;
    int32_t parent = -1;
    int32_t fxType = 0;
    int32_t bleedType = 0;
};

struct SCibMaterialDesc {
    std::string material; // empty: none
    std::string replaces;
};

struct SCibRuleDesc {
    int32_t type = 1; // 1 one of, 2 one of or none, 3 follow the reference, 4 exclude
    std::vector<int> parts;
    int16_t refPart = -1;
    int32_t countOverride = -1; // -1: the number of parts
};

struct SCibVariantDesc {
    int32_t version = 12;
    std::vector<SCibPartDesc> parts;
    std::string modelName;
    std::string variantName;
    int32_t hasCloth = 0;
    std::string voiceName = "none";
    std::string auxName;
    std::string voiceBone;
    std::string lipsync;
    std::vector<SCibMaterialDesc> materials;
    std::vector<SCibMaterialDesc> decals;
    std::vector<SCibRuleDesc> rules;
    std::optional<int32_t> materialCount; // written instead of the number of materials when set
};

struct SCharacterInfoDesc {
    int32_t version = 14;
    int32_t variantVersion = 12;
    std::vector<std::string> dependencies;
    std::string name;                  // the stored name (up to 80 bytes are written)
    int32_t variantCountOverride = -1; // -1: the number of variants
    std::vector<SCibVariantDesc> variants;
};

std::string writeCharacterInfoFile(const SCharacterInfoDesc& desc);
void addCharacterInfoChunk(CPackageWriter& package, const std::string& name, const SCharacterInfoDesc& desc);
