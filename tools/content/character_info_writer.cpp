// Character info files (see character_info_writer.h).
#include "tools/content/character_info_writer.h"

#include "tools/content/asset_dependency_writer.h"
#include "tools/content/package_writer.h"

namespace {

// Turns a character description into the bytes of an info file by appending field after field to
// one string, which can then be put in a package as a chunk. Each variant starts with its counts,
// and the lists follow in a fixed order, so the order of the calls is the format. Strings vary in
// length and are not padded, so words after them may lie at unaligned offsets.
constexpr size_t kNameBytes = 80;

void appendString(std::string& out, const std::string& text) {
    out += text;
    out += '\0';
}

void appendShort(std::string& out, int value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void appendWord(std::string& out, int32_t value) {
    appendLittleEndianWord(out, unsigned(value));
}

void appendMaterials(std::string& out, const std::vector<SCibMaterialDesc>& materials) {
    for (const SCibMaterialDesc& m : materials) {
        appendString(out, m.material);
        appendString(out, m.replaces);
    }
}

void appendVariant(std::string& out, const SCibVariantDesc& v) {
    appendWord(out, v.version);
    appendWord(out, int32_t(v.parts.size()));
    // A set materialCount changes only this word: the materials written below stay those of the
    // list, so the two can be made to disagree.
    appendWord(out, v.materialCount ? *v.materialCount : int32_t(v.materials.size()));
    appendWord(out, int32_t(v.decals.size()));
    appendWord(out, int32_t(v.rules.size()));
    for (const SCibPartDesc& p : v.parts) {
        appendWord(out, p.flags);
        appendWord(out, p.auxIndex);
        appendWord(out, p.parent);
        appendWord(out, p.fxType);
        appendWord(out, p.bleedType);
        appendString(out, p.name);
    }
    appendString(out, v.modelName);
    appendString(out, v.variantName);
    appendWord(out, v.hasCloth);
    appendString(out, v.voiceName);
    appendString(out, v.auxName);
    appendString(out, v.voiceBone);
    appendString(out, v.lipsync);
    appendMaterials(out, v.materials);
    appendMaterials(out, v.decals);
    for (const SCibRuleDesc& r : v.rules) {
        appendWord(out, r.type);
        appendWord(out, r.countOverride >= 0 ? r.countOverride : int32_t(r.parts.size()));
        for (int part : r.parts) {
            appendShort(out, part);
        }
        // As 16 bits, -1 becomes the bytes FF FF. A rule with two parts takes 4 + 4 + 2 × 2 + 2 =
        // 14 bytes.
        appendShort(out, r.refPart);
    }
}

} // namespace

std::string writeCharacterInfoFile(const SCharacterInfoDesc& desc) {
    std::string out;
    appendWord(out, desc.version);
    appendWord(out, desc.variantVersion);
    appendDependencyList(out, desc.dependencies);
    // Cut first, then filled with zeros, so the field takes 80 bytes for names of different
    // lengths. A name of 80 or more bytes fills it with no zero at the end.
    std::string name = desc.name.substr(0, kNameBytes);
    name.resize(kNameBytes, '\0');
    out += name;
    appendWord(out, desc.variantCountOverride >= 0 ? desc.variantCountOverride : int32_t(desc.variants.size()));
    for (const SCibVariantDesc& v : desc.variants) {
        appendVariant(out, v);
    }
    return out;
}

void addCharacterInfoChunk(CPackageWriter& package, const std::string& name, const SCharacterInfoDesc& desc) {
    package.addChunk("_cib", name, writeCharacterInfoFile(desc));
}
