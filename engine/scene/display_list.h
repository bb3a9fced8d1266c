// The display list: the per-frame render queue that every drawable fills. The one list is
// built with the game object; it holds nothing yet.
#pragma once

union CDisplayListPrim;

class CDisplayList {
  public:
    CDisplayList();
    // Adds a copy of the primitive to the frame's list.
    void addPrim(const CDisplayListPrim& prim);
};
