// The display list: the per-frame render queue that every drawable fills. The one list is
// built with the game object; it holds nothing yet.
#pragma once

class CDisplayList {
  public:
    CDisplayList();
};
