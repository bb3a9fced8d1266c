// The lose meter: a vertical tube at the side of the HUD that fills as the tower's shapes are
// lost, its netted part shown as net tiles over the fill. In the two-player race the second
// player's meter stands mirrored at the right edge. It reads its tower each time it draws.
#pragma once

#include "game/core/asset_names.h"
#include "game/core/draw_2d.h"

class VelbinTowerReadings;

// One image of the meter on the 640-wide HUD screen, top-aligned and aligned left or right.
struct SLoseMeterPiece {
    TowerGameTypeAsset::Image::EName image;
    float x, y, width, height;
    float vTop, vBottom; // texture coordinates; u runs 0..1
};

struct SLoseMeterLayout {
    static constexpr int kMaxPieces = 16;
    bool right;
    EHAlignment hAlign;
    int count;
    SLoseMeterPiece pieces[kMaxPieces];
};

class VelbinTowerLoseMeter {
  public:
    static constexpr float kBodyHeight = 235.0f;
    static constexpr float kNetTile = 32.0f;

    VelbinTowerLoseMeter() { resetVars(); }
    ~VelbinTowerLoseMeter() { kill(); }
    void resetVars() {
        mController = 0;
        mClock = 0.0f;
    }
    void finalizeInit(int controller) { mController = controller; }
    void update(float dt) { mClock += dt; }
    void render(float alpha);
    void kill() {}

    // The pieces in drawing order: top cap, empty body, full body, net tiles, bottom cap.
    // Pieces of no height are kept.
    SLoseMeterLayout layout() const;

    int mController;
    float mClock = 0.0f; // seconds of updates; the 0.8 build's net scrolls with it
    // Not owned; the level's towers unless a caller sets other readings.
    const VelbinTowerReadings* mReadings = nullptr;
};
