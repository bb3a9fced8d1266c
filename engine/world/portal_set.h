// The level set as the game object's frame reaches it. No set is ever loaded yet.
#pragma once

class CActor;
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
    // Files the actor by its world bounds centre and sphere, writing its BSP bookkeeping. With
    // no set loaded there is nothing to file it in.
    void putActorIntoBsp(CActor* actor);
    // Nothing when the actor's node index is negative.
    void removeActorFromBsp(CActor* actor);

    bool mRestartStreaming = false; // the next streaming pass restarts its bookkeeping

  private:
    bool mLoaded = false;
};

extern CPortalSet* gPortalSet;
