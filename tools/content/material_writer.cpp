// Material fixtures (see material_writer.h).
#include "tools/content/material_writer.h"

#include "tools/content/asset_dependency_writer.h"
#include "tools/content/package_writer.h"

#include <cstring>

namespace {

// Copies the float's bit pattern into a word, so the value is stored exactly: 1.0f becomes
// 0x3F800000, written as bytes 00 00 80 3F.
void appendFloat(std::string& out, float value) {
    unsigned bits = 0;
    std::memcpy(&bits, &value, 4);
    appendLittleEndianWord(out, bits);
}

// Cuts the name at 63 characters so that the 64-byte field ends in at least one NUL. An empty name
// gives 64 zero bytes.
void appendName(std::string& out, const std::string& name) {
    std::string field = name.substr(0, 63);
    field.resize(64, '\0');
    out += field;
}

} // namespace

// The block is 164 bytes plus 8 for each key: two words, six controllers of 24 bytes, two frame
// counts, the key count and the keys.
std::string makeTransformBlock(const STransformAsset& t) {
    std::string out;
    appendLittleEndianWord(out, unsigned(t.version));
    appendLittleEndianWord(out, unsigned(t.flags));
    for (const SWaveformAsset& c : t.controllers) {
        appendLittleEndianWord(out, unsigned(c.version));
        appendLittleEndianWord(out, unsigned(c.type));
        appendFloat(out, c.bias);
        appendFloat(out, c.amplitude);
        appendFloat(out, c.frequency);
        appendFloat(out, c.phaseShift);
    }
    appendLittleEndianWord(out, unsigned(t.uFrames));
    appendLittleEndianWord(out, unsigned(t.vFrames));
    // A keyCount of 0 or more replaces only the written count. The loop below still writes the
    // real keys, so the two can be made to disagree.
    appendLittleEndianWord(out, unsigned(t.keyCount >= 0 ? t.keyCount : int32_t(t.keys.size())));
    for (const auto& key : t.keys) {
        appendLittleEndianWord(out, unsigned(key.first));
        appendFloat(out, key.second);
    }
    return out;
}

// The field order is the format; nothing in the file labels the fields. Keep kMtbWordsOffset in
// step with whatever is written ahead of the transparency word.
std::string makeMtbFile(const SMaterialAsset& m) {
    std::string out;
    appendLittleEndianWord(out, m.version);
    appendDependencyList(out, m.dependencies);
    for (int layer = 0; layer < 3; ++layer) {
        appendName(out, m.diffuse[layer]);
        appendName(out, m.specular[layer]);
        appendName(out, m.bump[layer]);
    }
    appendName(out, m.tenth);
    appendLittleEndianWord(out, unsigned(m.transparency));
    appendLittleEndianWord(out, unsigned(m.clampMode));
    appendLittleEndianWord(out, unsigned(m.flags));
    appendFloat(out, m.maxSpecularPower);
    appendFloat(out, m.embossTexelOffset);
    appendLittleEndianWord(out, unsigned(m.uvChannels));
    appendLittleEndianWord(out, unsigned(m.ready));
    out += makeTransformBlock(m.transform);
    return out;
}

// The name must not be empty, or the result is four NULs, the same zero word that opens an
// embedded material. "brick" takes 6 bytes with its terminator and is padded to 8.
std::string makeMaterialReference(const std::string& name) {
    std::string out = name;
    out += '\0';
    while (out.size() % 4 != 0) {
        out += '\0';
    }
    return out;
}

std::string makeEmbeddedMaterial(const SMaterialAsset& material) {
    std::string out(4, '\0');
    return out + makeMtbFile(material);
}

void addMaterialChunk(CPackageWriter& package, const std::string& path, const SMaterialAsset& material) {
    package.addChunk("_mat", path, makeMtbFile(material));
}

std::vector<std::pair<std::string, std::string>> stockMaterialFiles() {
    const char* names[] = {"white_diffuse", "white_self_illuminated", "black", "heinous", "texture_diffuse"};
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : names) {
        // The files differ only in their paths; each body is a default SMaterialAsset.
        files.push_back({std::string("materials/stock/") + name + ".mtb", makeMtbFile(SMaterialAsset())});
    }
    return files;
}
