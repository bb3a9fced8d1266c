// The frost of the screen-scrub attack: a frosted layer fades in over a player's view, strewn
// with frost blobs that the players rub away with their pointers; after twelve seconds what is
// left thaws by itself. In the two-player race each player's frost covers his own half of the
// screen and only he rubs it; otherwise one frost covers the screen and every player rubs.
#pragma once

class VelbinScreenScrub {
  public:
    static constexpr int kMaxBlobs = 1200;
    static constexpr int kRaceBlobs = 600;
    static constexpr int kRubRadiusSquared = 2025; // 45 units, strictly inside

    enum EState : int { eIdle = 0, eFrosting = 1, eFrosted = 2, eThawing = 3 };
    enum EBlobState : int { eBlobClear = 0, eBlobAppearing = 1, eBlobFrozen = 2, eBlobMelting = 3, eBlobRubbed = 4 };

    struct Blob {
        int x, y;   // centre on the screen
        int angle;  // degrees
        int state;  // EBlobState
        float time; // seconds in the blob state
    };

    VelbinScreenScrub() { resetVars(); }
    void resetVars();
    // Clears and places the blobs for the player's frost; in the race only he rubs it.
    void finalizeInit(int player);
    void update(float dt);
    void render(float alpha);

    void fillBlobPos();
    // The blobs in use, not clear or rubbed away, strictly within 45 units of (x, y); `found`
    // holds at least numBlobs() entries.
    void findClosestBlobs(int x, int y, int* found, int& count) const;
    // The pointers that may rub rub the frozen and melting blobs under them away.
    void meltBlobsNearCursors();

    // 600 in the race, 1200 otherwise.
    int numBlobs() const;
    // Seconds a blob state lasts and the state after it.
    static float blobDuration(int state);
    static int blobSuccessor(int state);

    bool mActive;
    int mPlayer;
    int mScrubber; // the one controller that rubs, -1 for every player's
    int mState;
    float mStateTime;
    Blob mBlobs[kMaxBlobs];
    float mCoverage; // the frosted layer's opacity

  private:
    bool race() const;
    bool firstPlayersHalf() const;
    // The pointers that rub this frame drawn as scrubbing cursors.
    void markScrubbingCursors() const;
    // Whether that controller's pointer rubs this frost.
    bool rubs(int controller) const;
};
