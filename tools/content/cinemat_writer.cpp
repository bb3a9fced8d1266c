// Streamed cinematic files (see cinemat_writer.h).
#include "tools/content/cinemat_writer.h"

#include "tools/content/asset_dependency_writer.h"
#include "tools/content/package_writer.h"

#include <cmath>

namespace {

// Turns a cinematic description into a header followed by frame records, and gives the sizes a
// reader needs to find a frame. The header lists the elements and their parts; the frames then
// carry data in that same order without names or counts. The elements in the description, not
// those in a frame, therefore decide the size of a record, and missing frame data is filled in.
constexpr float kPi = 3.14159265358979f;
constexpr int kTransformBytes = 20;
constexpr int kCameraBytes = 68;
constexpr int kRoomMaskBytes = 64;

void appendCinematShort(std::string& out, uint16_t value) {
    out += char(value & 0xFF);
    out += char(value >> 8);
}

void appendTransform(std::string& out, const SCinematTransformDesc& t) {
    appendLittleEndianFloat(out, t.x);
    appendLittleEndianFloat(out, t.y);
    appendLittleEndianFloat(out, t.z);
    appendCinematShort(out, uint16_t(t.pitch));
    appendCinematShort(out, uint16_t(t.heading));
    appendCinematShort(out, uint16_t(t.bank));
    appendCinematShort(out, uint16_t(t.pad));
}

void appendMask(std::string& out, const std::vector<uint8_t>& mask) {
    for (int i = 0; i < kRoomMaskBytes; ++i) {
        // A short mask is filled with zeros and a long one cut, so the field keeps its 64 bytes.
        out += char(size_t(i) < mask.size() ? mask[size_t(i)] : 0);
    }
}

// Both the frame size and the frame writer ask this, so the 24 bytes counted match the six floats
// written.
bool framesCarryVectors(const SCinematDesc& desc) {
    return desc.version == 9 || desc.version == 10;
}

int16_t angleUnits(float radians) {
    float units = std::round(radians * 32767.0f / kPi);
    // Angles beyond pi either way are held at the limit, not wrapped: 1 radian gives 10430 units,
    // but 4 radians would give about 41721, too large for 16 bits, and become 32767.
    units = units > 32767.0f ? 32767.0f : units < -32767.0f ? -32767.0f : units;
    return int16_t(units);
}

} // namespace

SCinematTransformDesc cinematTransform(const CVector& pos, const CEulerAngles& angles) {
    SCinematTransformDesc t;
    t.x = pos.x;
    t.y = pos.y;
    t.z = pos.z;
    t.pitch = angleUnits(angles.pitch);
    t.heading = angleUnits(angles.heading);
    t.bank = angleUnits(angles.bank);
    return t;
}

float cinematAngle(int16_t value) {
    return float(value) * kPi / 32767.0f;
}

// Must follow what writeCinematFile puts in a frame. Version 10 with a camera without parts and an
// element of two parts gives 24 + (20 + 68) + 20 × 3 = 172 bytes.
int cinematFrameSize(const SCinematDesc& desc) {
    int size = framesCarryVectors(desc) ? 24 : 0;
    for (const SCinematElementDesc& e : desc.elements) {
        size += kTransformBytes * (1 + int(e.parts.size())) + (e.isCamera() ? kCameraBytes : 0);
    }
    return size;
}

// Measured by writing the header, since the names and their padding make its length vary.
int cinematHeaderSize(const SCinematDesc& desc) {
    return int(writeCinematHeader(desc).size());
}

std::string writeCinematHeader(const SCinematDesc& desc) {
    std::string out;
    appendLittleEndianWord(out, unsigned(desc.version));
    // The override changes the stored count only; writeCinematFile still writes the frames in the
    // list.
    const int frames = desc.frameCountOverride >= 0 ? desc.frameCountOverride : int(desc.frames.size());
    appendLittleEndianWord(out, unsigned(frames));
    appendLittleEndianFloat(out, desc.fps);
    if (desc.version == 8) {
        for (float v : desc.headerVectors) {
            appendLittleEndianFloat(out, v);
        }
    }
    appendMask(out, desc.roomMask);
    const int count = desc.elementCountOverride >= 0 ? desc.elementCountOverride : int(desc.elements.size());
    appendLittleEndianWord(out, unsigned(count));
    for (const SCinematElementDesc& e : desc.elements) {
        out += e.name;
        out += '\0';
        // Aligned to the file offset: in version 10 the first name starts at 12 + 64 + 4 = 80, so
        // "camera" and its zero end at 87 and one more zero follows.
        while (out.size() % 4 != 0) {
            out += '\0';
        }
        appendLittleEndianWord(out, unsigned(e.parts.size()));
        for (const SCinematPartDesc& p : e.parts) {
            appendLittleEndianWord(out, p.nameHash);
            appendLittleEndianWord(out, unsigned(p.boneIndex));
        }
    }
    return out;
}

std::string writeCinematFile(const SCinematDesc& desc) {
    std::string out = writeCinematHeader(desc);
    for (const SCinematFrameDesc& frame : desc.frames) {
        if (framesCarryVectors(desc)) {
            for (float v : frame.vectors) {
                appendLittleEndianFloat(out, v);
            }
        }
        for (size_t i = 0; i < desc.elements.size(); ++i) {
            const SCinematElementDesc& e = desc.elements[i];
            // An element the frame lacks gets a default record, which keeps later elements and
            // frames at their computed offsets.
            const SCinematElementFrame data = i < frame.elements.size() ? frame.elements[i] : SCinematElementFrame();
            // The camera's 2 + 2 + 64 = 68 bytes come before its root transform.
            if (e.isCamera()) {
                appendCinematShort(out, data.zoom);
                appendCinematShort(out, data.ignored);
                appendMask(out, data.roomMask);
            }
            appendTransform(out, data.root);
            for (size_t p = 0; p < e.parts.size(); ++p) {
                appendTransform(out, p < data.parts.size() ? data.parts[p] : SCinematTransformDesc());
            }
        }
    }
    return out;
}

void addCinematChunk(CPackageWriter& package, const std::string& name, const SCinematDesc& desc, bool withFrames) {
    package.addChunk("_cin", name, withFrames ? writeCinematFile(desc) : writeCinematHeader(desc));
}
