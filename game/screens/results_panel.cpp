// The result rows of the end-of-level overlays (see results_panel.h).
#include "game/screens/results_panel.h"

#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"

bool VelbinResultsPanel::addListItem(int labelId, uint32_t colour, uint32_t shadowColour, int format, int count,
                                     const int32_t* values, const uint32_t* cellColours) {
    if (mNumRows >= kMaxRows) {
        return false;
    }
    Row& row = mRows[mNumRows++];
    row.mLabelId = labelId;
    row.mColour = colour;
    row.mShadowColour = shadowColour;
    row.mFormat = format;
    row.mCount = count < 0 ? 0 : count > kMaxPlayers ? kMaxPlayers : count;
    for (int i = 0; i < kMaxPlayers; ++i) {
        row.mValues[i] = i < row.mCount ? values[i] : -1;
        row.mCellColours[i] = i < row.mCount ? cellColours[i] : 0xFFFFFFFFu;
    }
    return true;
}

void VelbinResultsPanel::finalizeInit(Sprite* sprite, int highlightRow) {
    mSprite = sprite;
    mHighlightRow = highlightRow;
    if (highlightRow != -1) {
        VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::ResultsScreenChime);
    }
    mState = eWaitingForChoice;
}

void VelbinResultsPanel::update(float) {
    if (mState == eClosing) {
        mState = eClosed;
    }
}

void VelbinResultsPanel::close() {
    if (mState == eWaitingForChoice) {
        mState = eClosing;
    }
}
