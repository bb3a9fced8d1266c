// VelbinPibbetSpawn: an invisible level actor from which level scripts send creatures into the
// tower. It owns their path (up to four spline segments from itself through its waypoints),
// makes creatures on request, tells the script when one is made and when one reaches each
// waypoint, and answers the scripts' questions about the platform the creatures raid. It can
// ride on another actor and rebuild its path every frame when it or its waypoints move.
#pragma once

#include "engine/actors/entity_handle.h"
#include "engine/actors/eventobj.h"
#include "engine/ground/math/vector.h"
#include "engine/render/model_instance.h"
#include "game/core/notch_rotation.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_actor.h"

#include <cstdint>

class VelbinPibbet;
class VelbinPlatform;
class VelbinTower;

class VelbinPibbetSpawn : public VelbinActor {
  public:
    static constexpr int kMaxWaypoints = 4;
    // The argument block of the five script events: the spawn point and the creature.
    static constexpr int kEventArgSize = 8;

    VelbinPibbetSpawn();
    ~VelbinPibbetSpawn() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 14; }

    // The five script events bound, the actor's set-up, flags 9, the editor model cached for its
    // box, statistic 23 counted on the HUD; then finalizeInit.
    bool setup(String& error, CStrList& warnings) override;
    // The offset from the actor it rides on, the path, and the tower it serves.
    void finalizeInit();
    // Follows the actor it rides on; rebuilds the path when it moves.
    void process(float dt) override;
    void prepareRender(bool prepare) override;
    void addToDisplayList(CDisplayList&) override {}

    // The path through the waypoints, up to the first empty one.
    void setSplines();
    // A creature walking the path (walking when there is a first waypoint, else standing here),
    // in the tower's debris pool and announced to the script; null when there is no tower or the
    // creature's body cannot be made.
    VelbinPibbet* spawnPibbet(float walkSpeed, const char* initialAnimation, float pauseTime);
    VelbinPibbet* spawnPibbetWithoutAttack(float walkSpeed, const char* initialAnimation, float pauseTime);
    // With a creature sound first.
    VelbinPibbet* kelvoSpawnPibbet(float walkSpeed, const char* initialAnimation, float pauseTime);
    VelbinPibbet* kelvoSpawnPibbetWithoutAttack(float walkSpeed, const char* initialAnimation, float pauseTime);
    // Waypoint 1 to 4's script event for the creature; other numbers do nothing.
    void waypointHit(int waypoint, CActor* creature);
    // The slot of the raided platform at waypoint 1 .. mNumSegments's radial position; -1 for any
    // other waypoint, without a platform, or for a waypoint whose radial position is none (5).
    int getClosestSlot(int waypoint) const;
    // One of the four creature sounds (-1: a random one); none while the game is paused.
    void playPibbetSound(int which);
    // Some slot 0..4 of the raided platform holds more than one landed shape.
    bool areShapesAvailable() const;

    int numSegments() const { return mNumSegments; }
    const VelbinSplineSegment& segment(int k) const { return mSegments[k]; }
    VelbinPlatform* currentPlatform() const;
    // The tower served, resolved on first need: a spawn point set up before its tower still finds
    // it once the tower is there.
    VelbinTower* tower();

    static void initProperties();
    static void initClass_IMPL();

    CActor* mTower;
    CModelInstance mModel;
    CEntityHandle<CActor> mPibbetWaypoint[kMaxWaypoints];
    VelbinSplineSegment mSegments[kMaxWaypoints];
    float mTensions[kMaxWaypoints];
    CEntityHandle<CActor> mCurrentPlatform;
    int32_t mRadialSlotPos[kMaxWaypoints]; // 5: none
    CVector mStartTangents[kMaxWaypoints];
    CVector mEndTangents[kMaxWaypoints];
    int32_t mNumSegments;
    bool mIsMovingSpawn;
    CEntityHandle<CActor> hActorAttachedTo;
    CVector mAttachPosOffset;
    CEulerAngles mAttachOrientOffset;
    CEventCommand mSpawnEvent;
    CEventCommand mWaypoint1Event;
    CEventCommand mWaypoint2Event;
    CEventCommand mWaypoint3Event;
    CEventCommand mWaypoint4Event;

    ENTITY_CLASS_MEMBERS();

  private:
    VelbinPibbet* makePibbet(float walkSpeed, const char* initialAnimation, float pauseTime, bool withoutAttack);
    void resolveTower();
};

// The spawn points' script natives.
void VelbinPibbetSpawn_kelvoAreShapesAvailable_proxy(void* block);
void VelbinPibbetSpawn_kelvoGetClosestSlot_proxy(void* block);
void VelbinPibbetSpawn_kelvoSpawnPibbet_proxy(void* block);
void VelbinPibbetSpawn_kelvoSpawnPibbetWithoutAttack_proxy(void* block);
