// VelbinResultsPanel: the list of result rows an end-of-level overlay shows, one column per
// player, and the state its owner waits on. Only what the overlays need of it stands here yet:
// the rows it is given, the highlight and sprite it is finalised with, its success cue, and its
// states; its animation and drawing come with the panel itself.
#pragma once

#include <cstdint>

class Sprite;

class VelbinResultsPanel {
  public:
    static constexpr int kMaxRows = 8;
    static constexpr int kMaxPlayers = 4;
    // A highlight that names no row and still plays the success cue (-1 plays none).
    static constexpr int kNoRowHighlighted = 1000;

    enum EState : int32_t {
        eEmpty = 0,
        eWaitingForChoice = 3,
        eClosing = 5,
        eClosed = 6,
    };

    struct Row {
        int32_t mLabelId;
        uint32_t mColour;
        uint32_t mShadowColour;
        int32_t mFormat;
        int32_t mCount;
        int32_t mValues[kMaxPlayers];
        uint32_t mCellColours[kMaxPlayers];
    };

    // A row of `count` values (slots past the count hold -1); refused once the panel is full.
    bool addListItem(int labelId, uint32_t colour, uint32_t shadowColour, int format, int count, const int32_t* values,
                     const uint32_t* cellColours);
    // The rows are complete: waiting for a choice; any highlight but -1 plays the success cue.
    void finalizeInit(Sprite* sprite, int highlightRow);
    // A closing panel is closed after one update.
    void update(float dt);
    void render() {}
    // The owner has its choice: the panel closes.
    void close();
    EState getState() const { return mState; }

    Row mRows[kMaxRows] = {};
    int32_t mNumRows = 0;
    Sprite* mSprite = nullptr;
    int32_t mHighlightRow = -1;
    EState mState = eEmpty;
};
