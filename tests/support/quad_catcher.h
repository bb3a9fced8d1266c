// Catches the quad lists that the renderer hands the back end while it lives: the back end is
// reachable (APImode on) and its quad slot records each list, lists of screen-space vertices
// (fonts, HUD polygons) apart from the lists of lit vertices; both come back as they were. One
// at a time.
#pragma once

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

    std::vector<std::vector<SD3DLVertex>> lists;
    std::vector<std::vector<SD3DTLVertex>> screenLists; // of the screen-space layout

  private:
    int mSavedMode;
    void* mSavedSlot;
};
