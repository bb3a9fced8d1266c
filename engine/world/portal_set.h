// The level set as the game object's frame reaches it. No set is ever loaded yet.
#pragma once

class CVector;

class CPortalSet {
public:
    void init();
    void kill();
    void process();
    void processStreamingGeometry();
    bool isLoaded() const { return mLoaded; }
    // The room that contains a point, or negative.
    int findRoomForPoint(const CVector& point);

    bool mRestartStreaming = false; // the next streaming pass restarts its bookkeeping

private:
    bool mLoaded = false;
};

extern CPortalSet* gPortalSet;
