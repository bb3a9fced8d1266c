// The level set as the game object's frame reaches it. No set is ever loaded yet.
#pragma once

class CActor;
class CCollisionInfo;
class CVector;

// A lighting probe of a room: the ambient colour it saw in each direction.
class CLightingProbe {
  public:
    // The colour in that direction, 0x00RRGGBB; 0 without a probe texture (none is loaded yet).
    unsigned sampleAmbient(const CVector& direction) const;
};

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
    // True when the query hits level geometry; with no set loaded nothing is hit.
    bool collisionDetection(CCollisionInfo& query);
    // The room's ambient colour (0 to 1 a channel); black with no set loaded.
    void getAmbientForRoom(int room, float* r, float* g, float* b);

    bool mRestartStreaming = false; // the next streaming pass restarts its bookkeeping

  private:
    bool mLoaded = false;
};

extern CPortalSet* gPortalSet;
