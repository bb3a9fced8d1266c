// Catches the quad lists that the renderer hands the back end while it lives: the back end is
// reachable (APImode on) and its quad slot records each list; both come back as they were. Lists
// of the basis layout (vertices with a normal and tangents) go to basisLists, lists of
// screen-space vertices (fonts, HUD polygons) to screenLists, the others, lit vertices, to
// lists. One at a time.
#pragma once

#include "engine/render/quad_builder.h"
#include "engine/render/vertex_types.h"

#include <cstddef>
#include <vector>

class CQuadListCatcher {
  public:
    CQuadListCatcher();
    ~CQuadListCatcher();
    CQuadListCatcher(const CQuadListCatcher&) = delete;
    CQuadListCatcher& operator=(const CQuadListCatcher&) = delete;

    // The vertex count of each list caught, in order.
    std::vector<size_t> sizes() const;

    // The renderer's state as each list (of either kind) reached the back end.
    struct SState {
        int renderFlags; // what the renderer passed: its polygon flags with the base flags
        int cullMode;
        int destBlend;
        int fog;
        int multiTextureBlend;
    };
    std::vector<SState> states;

    std::vector<std::vector<SD3DLVertex>> lists;
    std::vector<std::vector<SBumpQuadVertex>> basisLists;
    std::vector<std::vector<SD3DTLVertex>> screenLists; // of the screen-space layout

  private:
    int mSavedMode;
    void* mSavedSlot;
};
