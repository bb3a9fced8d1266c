// The sky block writer (see skybox_writer.h).
#include "tools/content/skybox_writer.h"

#include <cstdint>
#include <cstring>

namespace {

// Turns a sky description into one unpadded byte string. Each layer is a type word followed by the
// components its kind uses, appended through small helpers, so the order of the calls is the file
// format. The size query runs the same code as the writer, which keeps the two in step.
class CBlock {
  public:
    void i32(int v) {
        uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i) {
            mBytes.push_back(char(uint8_t(u >> (8 * i))));
        }
    }
    void f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        i32(int(u));
    }
    void f32s(const float* v, int n) {
        for (int i = 0; i < n; ++i) {
            f32(v[i]);
        }
    }
    // Cuts or zero-fills to exactly `size` bytes. A string that fills the field has no terminator.
    void name(const std::string& s, size_t size) {
        std::string field = s.substr(0, size);
        field.resize(size, '\0');
        mBytes += field;
    }
    std::string mBytes;
};

void common(CBlock& b, const SSkyLayerDesc& l) {
    b.name(l.texture, 64);
    b.name(l.material, 256);
    b.f32(l.opacity);
    b.f32(l.fogLevel);
}

void spinning(CBlock& b, const SSkyLayerDesc& l) {
    b.f32s(l.spinStart, 3);
    b.f32s(l.spinRate, 3);
}

void translating(CBlock& b, const SSkyLayerDesc& l) {
    b.f32s(l.start, 3);
    b.f32s(l.velocity, 3);
    b.f32(l.radius);
}

// Body sizes after the type word are 492, 388, 392, 332 and 508 bytes for kinds 1 to 5.
void layer(CBlock& b, const SSkyLayerDesc& l) {
    b.i32(l.type);
    switch (l.type) {
    case 1:
        common(b, l);
        b.f32s(l.position, 3);
        b.name(l.model, 128);
        spinning(b, l);
        break;
    case 2:
        common(b, l);
        spinning(b, l);
        b.f32s(l.orbitStart, 3);
        b.f32s(l.orbitRate, 3);
        b.f32(l.distance);
        b.f32(l.halfWidth);
        b.f32(l.halfHeight);
        break;
    case 3:
        common(b, l);
        spinning(b, l);
        translating(b, l);
        b.f32(l.fadeDistance);
        b.f32(l.halfWidth);
        b.f32(l.halfHeight);
        break;
    case 4:
        common(b, l);
        b.i32(l.starCount);
        break;
    case 5:
        common(b, l);
        b.name(l.model, 128);
        spinning(b, l);
        translating(b, l);
        break;
    default:
        break;
    }
}

} // namespace

// A default layer will do, since every field has a fixed width whatever its value. The 4 taken off
// is the type word, so an unknown kind gives 0.
int skyLayerBodySize(int type) {
    SSkyLayerDesc l;
    l.type = type;
    CBlock b;
    layer(b, l);
    return int(b.mBytes.size()) - 4;
}

std::string writeSkyBlock(const SSkyBlockDesc& desc) {
    CBlock b;
    // Only -1 means the real count. An override changes this word alone: all the layers are still
    // written, so the two can disagree.
    b.i32(desc.layerCount >= 0 || desc.layerCount < -1 ? desc.layerCount : int(desc.layers.size()));
    for (const SSkyLayerDesc& l : desc.layers) {
        layer(b, l);
    }
    b.f32s(desc.moonDir, 3);
    for (int c : desc.moonColor) {
        b.i32(c);
    }
    for (int g : desc.groups) {
        b.i32(g);
    }
    return b.mBytes;
}
