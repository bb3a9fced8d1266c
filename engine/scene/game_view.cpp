// Game views (see game_view.h). CGame::buildGameViewList lives here with the views it builds.
#include "engine/scene/game_view.h"

#include "engine/runtime/game.h"

namespace {
// These are statics, so the views live for the whole run and the pointers below borrow them;
// nothing deletes a view.
CGameView ourGameViews[2];
}

CGameView* gGameViewList[2] = {nullptr, nullptr};
int gGameViewCount = 0;
CGameView* gMainView = nullptr;

CGameView::CGameView() : mPosition(0.0f, 0.0f, 0.0f), mAngles(0.0f, 0.0f, 0.0f), mFollow(nullptr) {}

void CGameView::reset(CActor* follow) {
    mFollow = follow;
}
void CGameView::process(float) {}
void CGameView::setupSpecialTextures() {}
void CGameView::initClass() {}

// Fills both slots but sets the count to 1, so a loop bounded by gGameViewCount reaches only the
// main view.
void CGame::buildGameViewList() {
    gGameViewList[0] = &ourGameViews[0];
    gGameViewList[1] = &ourGameViews[1];
    gGameViewCount = 1;
    gMainView = gGameViewList[0];
}

bool CGameView::cache(CStrList&, CStrList&) {
    return true;
}
