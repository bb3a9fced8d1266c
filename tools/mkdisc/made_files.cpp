// Reading what other sources made (see made_files.h).
#include "tools/mkdisc/made_files.h"

#include <cstdint>
#include <cstring>

namespace {

int32_t madeWord(const std::string& bytes, size_t at) {
    return int32_t(uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                   uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24);
}

// The offset after the build-dependency list that starts at `at`: 16 bytes, then each
// dependency's name, its zero and 16 bytes until an empty name, padded to 4. npos when the
// bytes end first.
size_t madeAfterDependencies(const std::string& bytes, size_t at) {
    at += 16;
    for (;;) {
        const size_t end = bytes.find('\0', at);
        if (end == std::string::npos) {
            return std::string::npos;
        }
        const bool named = end > at;
        at = end + 1 + (named ? 16 : 0);
        if (!named) {
            return (at + 3) & ~size_t(3);
        }
    }
}

} // namespace

bool readMadeModelCounts(const std::string& bytes, int& parts, int& collisionMeshes) {
    const size_t at = madeAfterDependencies(bytes, 20); // after five version words
    if (at == std::string::npos || at + 8 > bytes.size()) {
        return false;
    }
    parts = madeWord(bytes, at);
    collisionMeshes = madeWord(bytes, at + 4);
    return true;
}

bool readMadeSkeletonBones(const std::string& bytes, std::vector<SMadeBone>& bones) {
    // A bone: its 24-byte name, hash, parent, mirror, nine axes and its last descendant.
    constexpr size_t kBoneSize = 24 + 4 * 3 + 36 + 4;
    size_t at = madeAfterDependencies(bytes, 4); // after the version word
    if (at == std::string::npos || at + 4 > bytes.size()) {
        return false;
    }
    const int32_t count = madeWord(bytes, at);
    at += 4;
    if (count < 0 || bytes.size() < at + size_t(count) * kBoneSize) {
        return false;
    }
    bones.clear();
    for (int32_t i = 0; i < count; ++i, at += kBoneSize) {
        SMadeBone bone;
        bone.name.assign(bytes.data() + at, strnlen(bytes.data() + at, 24));
        bone.parent = madeWord(bytes, at + 28);
        bones.push_back(bone);
    }
    return true;
}

bool readMadeSkinnedParts(const std::string& bytes, std::vector<std::string>& parts) {
    // After four version words and the dependencies: the LOD, part, bone, material, tag, palette
    // and morph counts, a pair of words per LOD, the 128-byte skeleton name, then the parts: a
    // 30-byte name, the bone and the box.
    constexpr size_t kPartSize = 30 + 4 + 24;
    size_t at = madeAfterDependencies(bytes, 16);
    if (at == std::string::npos || at + 28 > bytes.size()) {
        return false;
    }
    const int32_t lods = madeWord(bytes, at);
    const int32_t count = madeWord(bytes, at + 4);
    if (lods < 0 || count < 0) {
        return false;
    }
    at += 28 + 8 * size_t(lods) + 128;
    if (bytes.size() < at + size_t(count) * kPartSize) {
        return false;
    }
    parts.clear();
    for (int32_t i = 0; i < count; ++i, at += kPartSize) {
        parts.emplace_back(bytes.data() + at, strnlen(bytes.data() + at, 30));
    }
    return true;
}
