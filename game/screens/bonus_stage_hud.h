// The tower HUD's bonus-stage panel: the introduction and the results of the bonus stage. Least
// form until the HUD is drawn: it is never busy and shows nothing.
#pragma once

class VelbinBonusStageHUD {
  public:
    // Whether an introduction or results are still on show.
    bool isBusy() const { return false; }
    void triggerBonusIntro() {}
    // A shape kind is complete: its icon shows (least form: nothing).
    void triggerShapesComplete(int) {}
    // The results with the share of bonus shapes caught, 0..1.
    void triggerBonusResults(float ratio) { mResultsRatio = ratio; }

    float mResultsRatio = 0.0f; // the share the results show
};
