// CBeamEffect: a soft light beam and its source flare, drawn with additive blending. A beam is
// two segments (inner, then outer) along the local +z axis of the current drawing transform;
// each is a row of camera-facing quads whose size and colour go from the segment's start
// values to its end values. The flare is two camera-facing squares at the local origin that
// grow and turn as the view looks into the beam.
#pragma once

#include <cstdint>

class CStrList;
class String;
struct textureStruct;

struct SBeamSegment {
    float length;  // along +z
    float width0;  // quad half-size at the start
    float width1;  // quad half-size at the end
    float spacing; // between quad centres
    uint32_t color0;
    uint32_t color1;
};

struct SBeam {
    SBeamSegment segment[2]; // 0 inner, 1 outer
};

class CBeamEffect {
  public:
    CBeamEffect();

    // Caches the flare, inner-flare and beam textures; false at the first failure.
    static bool cache(String& err, CStrList& list);
    // A null beam changes nothing.
    void setBeamInfo(const SBeam* beam);
    // The alpha byte of both segments' start colours; the end colours stay.
    void setAlpha(unsigned alpha);
    float getLength() const { return beam.segment[1].length; }
    // Segment `which` (0 or 1), both in order for a negative one, none for 2 or more; a null
    // texture draws with the beam texture. Spinning turns the cross-section twice along the
    // segment from `angle`; `offset` (0..1 of a spacing) scrolls the quads along it.
    void render(textureStruct* tex, int which, bool spin, float angle, float offset) const;
    // Colour 0 derives the colours from the outer segment's start colour.
    void renderFlare(unsigned color, float scale) const;

    static textureStruct flareTex;
    static textureStruct innerFlareTex;
    static textureStruct beamTex;

    SBeam beam;
};

// Per channel a + (b - a)·t, truncated and clamped to 0..255.
unsigned lerpARGB(unsigned a, unsigned b, float t);
// Per channel a + b or a - b, clamped to 0..255.
unsigned modifyARGB(unsigned a, unsigned b, bool add);
