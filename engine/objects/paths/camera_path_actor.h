// CCameraPathActor: the spline path that level files place for cameras and riders. Its keys add
// a focal length, its world evaluation wEval gives a whole camera pose, and it carries up to 32
// followers: the actors attached to it, each with its own time and speed on the path. Every
// frame the path places each moving follower at its time and advances it; script events fire
// when followers reach the start or the end. Moving the path re-places every follower.
#pragma once

#include "engine/actors/eventobj.h"
#include "engine/objects/paths/spline_path.h"

// A camera path key: the spline key and the camera's focal length there.
struct CameraPathSKey : public CSplinePath::SSplineKey {
    float focalLength = 28.0f;
    float logFocalLength = 0.0f; // ln(focalLength), set-up
};

class CCameraPathActor : public CSplinePath {
  public:
    static constexpr int kMaxFollowers = 32;
    static constexpr int kFollowerProcessPriority = 41; // after the path (40)

    // One follower; entry i belongs to the i-th actor of the path's attachment list.
    struct SFollowerEntry {
        float time;  // seconds on the path, kept unwrapped on looping paths
        float speed; // path seconds per second; 0 or less: paused
        int savedProcessPriority;
    };

    CCameraPathActor();
    ~CCameraPathActor() override;
    static CEntity* CreateFunc();

    // ---- Overrides -----------------------------------------------------------------------
    CEntityClassType* getClassType() const override;
    // The path's set-up, an empty follower table, and the two events bound.
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    int getDefaultProcessPriority() const override;
    // Makes the actor the newest follower (at most 32).
    void attachActor(CActor* actor) override;
    void detachNotify(CActor* actor) override;
    // Places every follower at its time; no time changes and no event fires.
    void positionAttachedActors() override;
    void initKey(void* key) const override;
    void setupPath() override;
    bool readKeyProperty(int key, const char* name, CReader& reader, String& error) override;
    bool writeKey(int key, CWriter& writer, String& error) override;
    bool shouldRender() const override;

    // ---- Camera evaluation ---------------------------------------------------------------
    // The camera key at time t in world space.
    void wEval(float t, CameraPathSKey* key) const;

    // ---- Followers (the script natives) --------------------------------------------------
    // Already following: a debug line only; null: nothing.
    void addFollower(CActor* actor);
    // Not following: a debug line only.
    void removeFollower(CActor* actor);
    bool hasFollower(const CActor* actor) const; // attached to the path
    // The operations below change nothing for an actor that is not a follower; the getters
    // answer -1.0 (isFollowerPaused true).
    void pauseFollower(CActor* actor);
    void resumeFollower(CActor* actor);
    bool isFollowerPaused(CActor* actor) const;
    void setFollowerTime(CActor* actor, float time); // clamped to [0, T]
    float getFollowerTime(CActor* actor) const;
    void setFollowerSpeed(CActor* actor, float speed);
    float getFollowerSpeed(CActor* actor) const;
    void moveFollowerToStart(CActor* actor);
    void moveFollowerToEnd(CActor* actor);
    void moveFollowerToKey(CActor* actor, float key);
    void moveFollowerToPrevKey(CActor* actor);
    void moveFollowerToNextKey(CActor* actor);
    float getFollowerKey(CActor* actor) const;
    // The follower table entry of an actor, or null.
    SFollowerEntry* findFollower(const CActor* actor) const;

    ENTITY_CLASS_MEMBERS();
    static void initClass_IMPL();
    static int fileVersion;

    // ---- Fields ------------------------------------------------------------------------------
    SFollowerEntry followers[kMaxFollowers];
    int followerCount;
    CEventCommand onReachedStart;
    CEventCommand onReachedEnd;

  private:
    void placeFollower(CActor* follower, float time) const;
    void callFollowerEvent(const CEventCommand& event, CActor* follower);
};

// The script natives (argument blocks as the script machine lays them out).
void CCameraPathActor_hasFollower_proxy(void* block);
void CCameraPathActor_addFollower_proxy(void* block);
void CCameraPathActor_removeFollower_proxy(void* block);
void CCameraPathActor_pauseFollower_proxy(void* block);
void CCameraPathActor_resumeFollower_proxy(void* block);
void CCameraPathActor_isFollowerPaused_proxy(void* block);
void CCameraPathActor_setFollowerTime_proxy(void* block);
void CCameraPathActor_getFollowerTime_proxy(void* block);
void CCameraPathActor_setFollowerSpeed_proxy(void* block);
void CCameraPathActor_getFollowerSpeed_proxy(void* block);
void CCameraPathActor_moveFollowerToStart_proxy(void* block);
void CCameraPathActor_moveFollowerToEnd_proxy(void* block);
void CCameraPathActor_moveFollowerToKey_proxy(void* block);
void CCameraPathActor_moveFollowerToPrevKey_proxy(void* block);
void CCameraPathActor_moveFollowerToNextKey_proxy(void* block);
void CCameraPathActor_getFollowerKey_proxy(void* block);
