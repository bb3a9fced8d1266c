// The level set as the game object's frame reaches it. No set is ever loaded yet.
#pragma once

class CActor;
class CCollisionInfo;
class CVector;
class CStrList;
class String;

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

    // ---- Least of the level set for the game object's level bring-up, until sets are built ----
    // No set file can be read yet: loading one fails with a message. A test may mark the
    // placeholder loaded under a name; it is then one room (index 0) that holds every point.
    bool loadInitializationData(const char* set, int* streamingHeapSize, bool* wantsOutdoorShadowMaps, String& error);
    bool initStreamingHeap(int size, String& error);
    bool load(const char* set, String& error, CStrList& warnings);
    void resetState();
    bool initScene(String& error);
    void setupEvents(CStrList& warnings);
    bool cache(CStrList& errors, CStrList& warnings);
    void resetChunks();
    void unload();
    void resetSimDistances();
    void updateSimDistancesFromPoint(const CVector& point);
    float getRoomSimDistance(int room) const;
    const char* getName() const { return mName; }
    void markPlaceholderLoaded(const char* set);
    bool mLoadingIntoStreamingHeap = false;
    // ---- end of the least of the level set ----

  private:
    bool mLoaded = false;
    char mName[64] = {};
    float mRoomZeroSimDistance = 1e30f; // the placeholder's one room
};

extern CPortalSet* gPortalSet;
