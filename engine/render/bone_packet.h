// A skinned render packet: a render packet bound to a bone palette, with the material slot it
// draws with and the model parts that switch it on and off. The renderer draws it as its packet
// after the caller has set the palette's matrices.
#pragma once

#include "engine/render/render_packet.h"

#include <cstdint>

class CInStream;

constexpr int kBonePacketVersion = 6;
constexpr int kBonePacketMaxPartRefs = 12;

class CBonePacket : public CRenderPacket {
  public:
    // The packet's header: version (6, else a fatal stop), material, palette, the part lists,
    // then the render packet header. Part-list counts beyond their tables are fatal stops.
    void loadHeader(CInStream& stream);

    int32_t materialIndex = 0;
    int32_t showCount = 0;
    int16_t showParts[kBonePacketMaxPartRefs] = {};
    int32_t hideCount = 0;
    int16_t hideParts[kBonePacketMaxPartRefs] = {};
    int32_t bonePaletteIndex = -1;
};

struct SMorph;
