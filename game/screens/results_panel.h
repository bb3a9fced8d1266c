// The end-of-level results panel the results screens share: an optional intro sprite with its
// caption, then a title tab sliding in from the left and a striped body sliding up, on which up
// to ten rows fade in one after another with their numbers counting up; a light shimmer sweeps
// over the body now and then, and any bottom button of the current overlay slides it all out.
// The owning screen fills the rows, starts it with finalizeInit, steps and draws it each frame
// and reads its state: its soft buttons act in eShown, and it leaves when the state is eDone.
#pragma once

class Sprite;
struct textureStruct;

// The light band that sweeps diagonally across the panel's body.
class VelbinShimmer {
  public:
    enum EState : int { eSweeping = 0, eWaiting = 1 };

    void update(float dt);
    // Drawn additively, only while sweeping, clipped to the rectangle's y1..y2.
    void render();

    int mState = eWaiting;
    float mSweepTime = 0.0f; // seconds one sweep takes
    float mWaitTime = 0.0f;  // seconds between sweeps
    float mClipX1 = 0.0f, mClipY1 = 0.0f, mClipX2 = 0.0f, mClipY2 = 0.0f;
    float mX = 0.0f, mY = 0.0f; // the band's centre
    float mTimer = 0.0f;        // seconds in the current state
};

class VelbinResultsPanel {
  public:
    static constexpr int kMaxRows = 10;
    static constexpr unsigned kNoWinner = 0xFFFFFFFFu;
    // A winner that names no column: the chime plays and nothing is crowned (the sky-diving
    // results, which crown no one).
    static constexpr unsigned kNoRowHighlighted = 1000u;
    static constexpr unsigned kNoBorder = 0xFFFFFFFFu;
    static constexpr float kSlideTime = 0.5f; // in and out
    static constexpr float kEarlySlideTime = 0.3f;
    static constexpr float kSettleTime = 0.06f;
    // The slide time of the build's revision.
    static float slideTime();

    enum EStatFormat : int { eFormatCommas = 0, eFormatPercent = 1, eFormatPlain = 2, eFormatPictures = 3 };
    enum EState : int { eIntro = 0, eSlidingIn = 2, eShown = 3, eSlidingOut = 4, eSettling = 5, eDone = 6 };

    struct StatListItem {
        void resetVars();

        int mStringId = 0; // the label, -1 for none
        unsigned mTextColour = 0xFFFFFFFFu;
        unsigned mShadowColour = 0;
        EStatFormat mFormat = eFormatCommas;
        int mCount = 0;      // value columns, 1..4
        int mValues[4] = {}; // targets; picture numbers in eFormatPictures
        unsigned mBorders[4] = {kNoBorder, kNoBorder, kNoBorder, kNoBorder}; // picture frames
        float mShown[4] = {};                                                // counting up toward the targets
        int mRowIndex = 0;
    };

    void resetVars();
    // Appends a row (shown values 0); rows past the tenth are dropped. The 0.8 build's rows carry
    // no border colours: it keeps none of the borders given. A row added to a panel already
    // started (the race results add theirs after starting it) goes to the log at once.
    void addListItem(int stringId, unsigned textColour, unsigned shadowColour, EStatFormat format, int n, int value0,
                     int value1, int value2, int value3, int border0, int border1, int border2, int border3);
    // Starts the panel: the rows so far to the log, the chime unless there is no winner, the
    // sprite (not owned, may be null) played once from its start.
    void finalizeInit(Sprite* sprite, unsigned winner);
    void update(float dt);
    void render();
    int getState() const { return mState; }
    // The owner has its choice from a soft button: a shown panel slides out, as on a bottom
    // button's click.
    void close();

    bool mActive = false;
    int mState = eIntro;
    float mStateTime = 0.0f;
    float mCrownTimer = 0.0f;
    int mCrownFrame = 0; // 0..3
    StatListItem mRows[kMaxRows];
    int mRowCount = 0;
    unsigned mWinner = kNoWinner; // the picture column crowned
    VelbinShimmer mShimmer;
    Sprite* mSprite = nullptr;

  private:
    void setState(int state);
    // One row to the log, its label and a value per column: a run's log holds what its results
    // showed.
    void logRow(int row) const;
    // Any bottom button of the current overlay activated by any controller.
    static bool anyBottomButtonActivated();
    void renderStatLine(int row, float y);
    void renderPictureColumn(const StatListItem& item, int column, float x, float centre, unsigned white) const;
};

// Profile picture n (1..30) of the global images; null for any other number.
textureStruct* resultsProfilePicture(int n);
