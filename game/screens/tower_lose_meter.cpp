// The lose meter (see tower_lose_meter.h).
#include "game/screens/tower_lose_meter.h"

#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "game/core/asset_sets.h"
#include "game/screens/tower_readings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kLoseMeterBorderInset = 20.0f;
constexpr float kLoseMeterTopOffset = 55.0f;
constexpr float kLoseMeterCap = 64.0f;
constexpr float kLoseMeterBodyWidth = 32.0f;
constexpr float kLoseMeterBodyShift = 16.0f; // centres the body under the 64-wide caps
constexpr float kLoseMeterBottomOffset = 274.0f;
constexpr float kLoseMeterSlide = 64.0f;
// The caps' rows of border texels are left out.
constexpr float kLoseMeterCapVTop = 0.0078125f;
constexpr float kLoseMeterCapVBottom = 0.9921875f;

} // namespace

// Works out every piece without drawing, so render only has to walk the list. The order in which
// pieces are added is the order in which they are drawn.
SLoseMeterLayout VelbinTowerLoseMeter::layout() const {
    using namespace TowerGameTypeAsset::Image;
    const VelbinTowerReadings& readings = mReadings ? *mReadings : VelbinTowerReadings::live();
    SLoseMeterLayout out{};
    // Only mode 3 uses the right edge, for a controller other than the first player's.
    out.right = gGame && gGame->getGameMode() == 3 && mController != gGame->getFirstPlayerController();
    out.hAlign = out.right ? eHAlignRight : eHAlignLeft;
    const float border = float(CGameBase::getSafeAreaBorderX());
    // The sign sends the slide toward the meter's own screen edge, left or right.
    const float slide = towerStartupSlide(readings, mController, out.right ? kLoseMeterSlide : -kLoseMeterSlide);
    // x is the outer edge on either side, and the alignment makes the pieces extend inward from
    // it. A border of 40 gives 20 on the left and 620 on the right.
    const float x = (out.right ? 640.0f - (border - kLoseMeterBorderInset) : border - kLoseMeterBorderInset) + slide;
    const float bodyX = x + (out.right ? -kLoseMeterBodyShift : kLoseMeterBodyShift);
    const float top = float(CGameBase::getSafeAreaBorderY()) + kLoseMeterTopOffset;

    const float bodyTop = top + kLoseMeterCap;
    const float bodyBottom = bodyTop + kBodyHeight;
    const float lost = readings.getLoseMeter(mController);
    // The netted share is part of the lost share, so it can't exceed it: 0.3 lost with 0.5 netted
    // counts as 0.3.
    const float netted = std::min(std::clamp(readings.getNettedLoseMeter(mController), 0.0f, 1.0f), lost);
    // y grows downward, so this is the upper edge of the filled part; with nothing lost it lies at
    // the bottom of the body.
    const float fill = bodyBottom - lost * kBodyHeight;
    const float nettedHeight = netted * kBodyHeight;
    // The net hangs from the fill line and the full tube begins where it ends. With 0.5 lost and
    // 0.2 netted, the body is empty for its upper half, netted for the next fifth and full for the
    // last 0.3.
    const float netEnd = std::clamp(fill + nettedHeight, bodyTop, bodyBottom);

    auto add = [&out](EName image, float px, float py, float w, float h, float v0, float v1) {
        // Pieces beyond the array's room are dropped without notice, so a raised piece count needs
        // kMaxPieces raised with it.
        if (out.count < SLoseMeterLayout::kMaxPieces) {
            out.pieces[out.count++] = SLoseMeterPiece{image, px, py, w, h, v0, v1};
        }
    };
    add(UiTubeTop, x, top, kLoseMeterCap, kLoseMeterCap, kLoseMeterCapVTop, kLoseMeterCapVBottom);
    add(UiTubeEmpty, bodyX, bodyTop, kLoseMeterBodyWidth, fill - bodyTop, 0.0f, 1.0f);
    add(UiTubeFull, bodyX, netEnd, kLoseMeterBodyWidth, bodyBottom - netEnd, 0.0f, 1.0f);
    // The 0.8 build's net scrolls half a tile a second.
    const float scroll = isEarlyRevision() ? 0.5f * mClock - std::floor(0.5f * mClock) : 0.0f;
    float left = nettedHeight;
    // The net is laid in whole tiles from the fill line down, the last one cut to what is left.
    // Its texture span is cut alike, so the mesh isn't squeezed: 2.5 tiles give three pieces, the
    // last half as high with a span of 0.5. Nothing netted adds no piece.
    for (float y = fill; left > 0.0f; y += kNetTile, left -= kNetTile) {
        const float h = std::min(left, kNetTile);
        add(UiTubeNet, bodyX, y, kLoseMeterBodyWidth, h, scroll, scroll + h / kNetTile);
    }
    add(UiTubeBottom, x, top + kLoseMeterBottomOffset, kLoseMeterCap, kLoseMeterCap, 0.0f, 1.0f);
    return out;
}

void VelbinTowerLoseMeter::render(float alpha) {
    const SLoseMeterLayout l = layout();
    const unsigned colour = AlphaColor(alpha, 0xFFFFFFFFu);
    for (int i = 0; i < l.count; ++i) {
        const SLoseMeterPiece& p = l.pieces[i];
        // A piece whose image is missing is left out alone, and the rest of the meter still draws.
        if (const textureStruct* texture = VelbinGameTypeAssets::get(p.image)) {
            DrawQuadUV(*texture, p.x, p.y, p.width, p.height, colour, l.hAlign, eVAlignTop, 0.0f, p.vTop, 1.0f,
                       p.vBottom);
        }
    }
}
