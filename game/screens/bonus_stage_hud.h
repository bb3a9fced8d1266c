// The tower HUD's bonus-stage panel: the stage's introduction, the rating of its results and
// the name of a completed shape kind, each a line of text (the last two over the global
// "UIShapesComplete" sprite) shown for its own time. The tower starts them; a new one replaces
// the one on show.
#pragma once

#include "game/core/level_helpers.h"
#include "game/core/level_table.h"

#include <cstdint>

class VelbinBonusStageHUD {
  public:
    enum EDisplay : int32_t { eNone = 0, eIntro = 1, eResults = 2, eShapesComplete = 3 };

    VelbinBonusStageHUD() { resetVars(); }

    void resetVars();
    void finalizeInit() {}
    // Whether a display is still on show (the tower waits for it before the bonus stage).
    bool isBusy() const { return mDisplay != eNone; }
    void triggerBonusIntro();
    // The rating of the share of bonus shapes caught, 0..1 (held to it).
    void triggerBonusResults(float completion);
    // The completed kind's name, by shape and shape set.
    void triggerShapesComplete(Velbin::EShape shape, Velbin::EShapeSet set);
    // Ends a display after its time (intro 1 s, results 2 s, shape 1.5 s) and moves its text.
    void update(float dt);
    // The display's text at (320, text y) and, for results and shapes, the sprite; the results'
    // text goes for the last tenth of its time. The alpha is not used.
    void render(float alpha);

    // The string id results of that completion show.
    static int resultsStringId(float completion);
    // The string id a completed shape kind shows; -1 for a shape outside the five.
    static int shapeStringId(Velbin::EShape shape, Velbin::EShapeSet set);
    // Seconds a display stays up; 0 for none.
    static float displayDuration(int display);

    float mTime;
    int32_t mDisplay;
    float mTextY;
    int32_t mStringId;
    float mResultsRatio; // the completion the last results were given, as given
};
