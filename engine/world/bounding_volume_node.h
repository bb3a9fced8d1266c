// The level set's static triangle tree, as far as rigid geoms reach it: a geom gives back its
// entry in the per-geom cache of triangle leaves when it goes.
#pragma once

class dxGeom;

class CBoundingVolumeNode {
  public:
    // Frees the cache entry of the geom's cache slot, when it has one; nothing else.
    static void releaseGeom(dxGeom* geom);
};
