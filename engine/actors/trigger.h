// CTrigger: an invisible box or upright cylinder placed in a level that calls script when actors
// enter, stay inside, leave or cross it, when a hero comes near or looks at it, when the main
// camera is inside, or when it is damaged. Its work happens in processAutonomy.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_handle.h"
#include "engine/actors/eventobj.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"

class CTrigger : public CActor {
  public:
    enum EShape : int { eShapeBox = 0, eShapeCylinder = 1 };
    enum EActivation : int {
        eActivationNone = 0,
        eActivationContainsActor = 1,
        eActivationLegacyContains = 2, // set-up turns it into 1
        eActivationDamage = 3,
        eActivationFlow = 4,
        eActivationCameraInside = 5,
        eActivationActorOrCamera = 6,
        eActivationHeroLooksAt = 7,
        eActivationHeroNear = 8,
    };
    static constexpr int kMaxTracked = 32;
    static constexpr int kMaxCandidates = 64;
    static constexpr int kFilterAny = 2;

    CTrigger();
    ~CTrigger() override;

    CEntityClassType* getClassType() const override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void processAutonomy(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override;
    bool getHurt(SDamageInfo& damage) override;
    int getAimPointList(CVector* out) override;
    bool callEventCommandPassingThis(const CEventCommand& command) override;

    // 0 inside (0.01 ft of slack on local y; for a cylinder also within the ellipse), else -1
    // on the local -x side and +1 on the other.
    int codePoint(const CVector& point) const;
    bool isValidOriginator(CActor* actor) const;

    static CEntity* CreateFunc();
    static void initProperties();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    int shape;
    CVector size;
    DynamicString allowedActorClasses;
    char filterBaseName[32];
    int filterHeroExclusive;
    int filterDeadExclusive;
    int filterSBSActiveExclusive;
    unsigned int damageTypes;
    int damageThreshold;
    int maxHitPoints;
    int causedByEnvironment;
    int activationType;
    CEventCommand onEvent;
    CEventCommand risingEdgeEvent;
    CEventCommand fallingEdgeEvent;
    CEventCommand actorEnterEvent;
    CEventCommand actorInsideEvent;
    CEventCommand actorLeaveEvent;
    CEventCommand actorEnterUpStreamEvent;
    CEventCommand actorEnterDownStreamEvent;
    CEventCommand actorLeaveUpStreamEvent;
    CEventCommand actorLeaveDownStreamEvent;
    bool target;
    bool oneShot;
    float onEventPeriod;
    float playerFocusDistance;
    bool active;
    float reach;
    float onEventTimer;
    float hitPoints;
    int trackedCount;
    CActor* trackedActors[kMaxTracked];
    int trackedCodes[kMaxTracked];
    int candidateCount;
    CActor* candidates[kMaxCandidates];
    bool focusNow;
    bool focusBefore;
    // Handles beside the pointers: an actor deleted while listed resolves to null here, so the
    // trigger never follows a freed pointer.
    CEntityHandleBase trackedHandles[kMaxTracked];
    CEntityHandleBase candidateHandles[kMaxCandidates];

  private:
    // False when the trigger disabled itself during an event.
    bool processNearbyActors(bool* nowActive);
    // Calls an event of the {trigger, actor} form when it is set; a one-shot trigger then
    // disables itself. False when the trigger is no longer enabled.
    bool callActorEvent(const CEventCommand& event, CActor* actor);
    void collectCandidates();
    void disableMe();
    bool isTracked(const CActor* actor) const;
    void addTracked(CActor* actor, int code);
    bool cameraInside() const;
    int gatherCandidates(CActor** out, int max, float searchRadius);
};
