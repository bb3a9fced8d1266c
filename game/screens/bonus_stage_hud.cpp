// The tower HUD's bonus-stage panel (see bonus_stage_hud.h).
#include "game/screens/bonus_stage_hud.h"

#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"

namespace {

// Shows one timed line of text at a time for the bonus stage. A trigger picks the display and its
// string and restarts the clock; update then ages that clock, drops the display once its time is
// up and sets the height at which render draws the text. Results and completed shapes also use one
// shared global sprite, which the trigger starts, update advances and render draws before the
// text.
constexpr unsigned kBonusTextColour = 0xFFECAF78u;
constexpr unsigned kBonusTextShadow = 0xFF751729u;

// The panel's sprite, played over results and completed shapes.
Sprite* bonusSprite() {
    return VelbinGlobalAssets::getSprite(0);
}

void playBonusSprite() {
    if (Sprite* sprite = bonusSprite()) {
        sprite->play(false, 0.0f, 1.0f, false);
    }
}

} // namespace

void VelbinBonusStageHUD::resetVars() {
    mTime = 0.0f;
    mDisplay = eNone;
    mTextY = 0.0f;
    mStringId = 0;
    mResultsRatio = 0.0f;
}

void VelbinBonusStageHUD::triggerBonusIntro() {
    mDisplay = eIntro;
    mTime = 0.0f;
    mStringId = 11;
}

int VelbinBonusStageHUD::resultsStringId(float completion) {
    // Each band includes its upper bound: 0.25 gives 2, 0.3 gives 3, 0.99 gives 4, and a full 1
    // gives 1. A NaN fails every comparison here and would come out as 1, so triggerBonusResults
    // tests for it first.
    const float c = completion < 0.0f ? 0.0f : completion > 1.0f ? 1.0f : completion;
    if (c <= 0.1f) {
        return 0;
    }
    if (c <= 0.25f) {
        return 2;
    }
    if (c <= 0.5f) {
        return 3;
    }
    return c < 1.0f ? 4 : 1;
}

void VelbinBonusStageHUD::triggerBonusResults(float completion) {
    mDisplay = eResults;
    mTime = 0.0f;
    mResultsRatio = completion;
    // A NaN completion (no shape counted) rates as the lowest band, not as a full one.
    mStringId = completion == completion ? resultsStringId(completion) : 0;
    playBonusSprite();
}

int VelbinBonusStageHUD::shapeStringId(Velbin::EShape shape, Velbin::EShapeSet set) {
    static const int kChestShapes[] = {79, 45, 9, 61, 58};
    static const int kNormalShapes[] = {66, 70, 12, 23, 46};
    // The shape's value indexes the tables directly, so their five entries must stay in the enum's
    // order.
    if (shape < Velbin::eShapeStar || shape > Velbin::eShapeHeart) {
        return -1;
    }
    return set == Velbin::eShapeSetChest ? kChestShapes[shape] : kNormalShapes[shape];
}

void VelbinBonusStageHUD::triggerShapesComplete(Velbin::EShape shape, Velbin::EShapeSet set) {
    mDisplay = eShapesComplete;
    mTime = 0.0f;
    if (const int id = shapeStringId(shape, set); id >= 0) {
        mStringId = id;
    }
    playBonusSprite();
}

float VelbinBonusStageHUD::displayDuration(int display) {
    switch (display) {
    case eIntro:
        return 1.0f;
    case eResults:
        return 2.0f;
    case eShapesComplete:
        return 1.5f;
    default:
        return 0.0f;
    }
}

void VelbinBonusStageHUD::update(float dt) {
    mTime += dt;
    // The sprite advances whatever the display, so it can run on after the text has gone; a
    // negative mTime leaves it alone.
    if (Sprite* sprite = bonusSprite(); sprite && sprite->mTime >= 0.0f) {
        sprite->update(dt);
    }
    // With nothing on show the duration is 0, so the clock drops back to 0 after each step instead
    // of growing.
    if (mTime > displayDuration(mDisplay)) {
        mDisplay = eNone;
        mTime = 0.0f;
    }
    switch (mDisplay) {
    case eIntro:
        mTextY = 240.0f;
        break;
    case eResults:
        mTextY = 385.0f;
        break;
    case eShapesComplete: {
        // Rises from below the screen, holds, sinks again.
        static const float kTimes[] = {0.0f, 0.3f, 1.2f, 1.5f};
        // The last key time equals the 1.5 s of displayDuration, so the text is back at 500 when
        // the display ends; change the two together.
        static const float kHeights[] = {500.0f, 385.0f, 385.0f, 500.0f};
        mTextY = EvaluateGraphPoints(mTime, kTimes, kHeights, 4);
        break;
    }
    default:
        break;
    }
}

void VelbinBonusStageHUD::render(float) {
    const float duration = displayDuration(mDisplay);
    if (duration <= 0.0f) {
        return;
    }
    float t = mTime / duration;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    const bool sprite = mDisplay == eResults || mDisplay == eShapesComplete;
    if (sprite) {
        if (Sprite* s = bonusSprite()) {
            s->render(-1.0f);
        }
    }
    // Of the 2 s the text shows until 1.8 s, while the sprite above is drawn to the end.
    if (mDisplay == eResults && t >= 0.9f) {
        return;
    }
    DrawTextWithShadow(mStringId, 320.0f, mTextY, kBonusTextColour, kBonusTextShadow, 6.0f, eAnchorCentre, 2);
}
