// A screen-space textured quad queued by the HUD overlays.
#pragma once

class CHUDPoly {
  public:
    CHUDPoly() = default;
    ~CHUDPoly() = default;
};
