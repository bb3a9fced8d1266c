// Triggers (see trigger.h): set-up, the per-frame tracking of actors, hero focus, damage and the
// script natives.
#include "engine/actors/trigger.h"

#include "engine/actors/actor_level_set.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/level_actors.h"
#include "engine/collision/collide_main.h"
#include "engine/collision/level_query.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>

// Watches actors, the camera, the heroes' focus or damage, as the activation type says, and raises
// script events. setup() comes first: it settles the type, box and event texts and lists candidate
// actors. processAutonomy() then works out whether the trigger is active and compares that with
// the last update; for actors it uses processNearbyActors(), which remembers the side each tracked
// actor was on. Focus triggers depend on addToDisplayList() setting focusNow between updates,
// while damage triggers work through collideWithMe() and getHurt() alone. Any handler may disable
// the trigger, so per-frame work stops when an event call reports that.
ENTITY_CLASS_RECORD(CTrigger, CActor, CTrigger::CreateFunc, &CTrigger::fileVersion, 1, int(sizeof(CTrigger)));
int CTrigger::fileVersion = 1;

namespace {

// Slack at floor and ceiling, so an actor whose origin lies at -0.005 still counts as inside.
constexpr float kYTolerance = 0.01f;
// Actors are followed from this far beyond the trigger's reach, so the side they come from is
// known before they enter; the flow events depend on it.
constexpr float kSearchMargin = 20.0f;
// Size of a stack array filled on each update; actors found beyond it are left out of that update.
constexpr int kMaxVicinity = 256;
constexpr int kMaxDeleteInside = 512;
constexpr unsigned kAllDamageTypes = 0xFFFFFFFFu;
constexpr int kDamageQueryKindA = 2; // the two query purposes that carry damage
constexpr int kDamageQueryKindB = 5;
// Two 32-bit words: the trigger at 0 and the actor at 4.
constexpr int kEventArgSize = 8;
constexpr unsigned kAnyActorFlags = 0xFFFFFFFFu; // the vicinity search's "every actor" mask

// Shared by all triggers, so the warning is printed once per run and names the first trigger that
// fills up.
bool ourTooManyWarned = false;

// The characters stand above the actors: a trigger knows their class by its name's hash.
int characterClassHash() {
    // The hash is computed on the first call and kept, as this test runs for many actors per
    // frame.
    static const int hash = CEntityClassTypeRegistry::computeHash("CCharacter");
    return hash;
}

bool eventIsSet(const CEventCommand& event) {
    // An event counts as set if it has a bound handler or any text, so text must be cleaned before
    // this is asked.
    return event.isBound() || *event.getName();
}

bool isSpace(char c) {
    // isspace() is undefined for negative values, which a plain char can hold, hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Level text of an event: white space trimmed, trailing ";" and white space removed.
void cleanEventText(CEventCommand& event) {
    // For example "  open(); ; " becomes "open()", and a text of only spaces and semicolons
    // becomes empty, which makes the event unset.
    const char* text = event.getName();
    while (isSpace(*text)) {
        ++text;
    }
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ';' || isSpace(text[n - 1]))) {
        --n;
    }
    // The result is built in a separate string because text still points at the event's current
    // name while setData() replaces it.
    DynamicString cleaned;
    cleaned.setWithKnownLength(text, int(n));
    event.setData(cleaned);
}

bool filterHolds(int filter, bool value) {
    // A filter of 1 demands true and any other value except kFilterAny demands false: a hero
    // filter of 1 lets in heroes only, 0 keeps them out.
    return filter == CTrigger::kFilterAny || (filter == 1) == value;
}

void storeTriggerWord(unsigned char* block, int offset, const void* p) {
    // Script argument blocks hold 32-bit words, so the pointer is converted and not copied at its
    // native size.
    const uint32_t word = addressToWord(p);
    std::memcpy(block + offset, &word, 4);
}

// Damage kinds a trigger's mask can name; other kinds never match a partial mask.
unsigned damageBit(int type) {
    switch (type) {
    case eDamageBullet:
        return 0x1;
    case eDamageFire:
        return 0x2;
    case eDamageExplosion:
        return 0x4;
    case eDamageBlunt:
        return 0x8;
    default:
        return 0;
    }
}

} // namespace

// The argument sizes must agree with the signatures and with the blocks passed later: the two edge
// events take the trigger alone, 4 bytes, the others trigger and actor, 8 bytes. The activation
// type starts as the legacy value, which setup() replaces.
CTrigger::CTrigger()
    : shape(eShapeBox), size(10.0f, 10.0f, 9.0f), filterHeroExclusive(kFilterAny), filterDeadExclusive(kFilterAny),
      filterSBSActiveExclusive(kFilterAny), damageTypes(kAllDamageTypes), damageThreshold(0), maxHitPoints(100),
      causedByEnvironment(2), activationType(eActivationLegacyContains),
      onEvent("void <actor>_onActive(@CTrigger trigger, @CActor triggerActor)", kEventArgSize),
      risingEdgeEvent("void <actor>_onRisingEdge(@CTrigger trigger)", 4),
      fallingEdgeEvent("void <actor>_onFallingEdge(@CTrigger trigger)", 4),
      actorEnterEvent("void <actor>_onActorEnter(@CTrigger trigger, @CActor triggerActor)", kEventArgSize),
      actorInsideEvent("void <actor>_onActorInside(@CTrigger trigger, @CActor triggerActor)", kEventArgSize),
      actorLeaveEvent("void <actor>_onactorLeave(@CTrigger trigger, @CActor triggerActor)", kEventArgSize),
      actorEnterUpStreamEvent("void <actor>_onactorEnterUpStream(@CTrigger trigger, @CActor triggerActor)",
                              kEventArgSize),
      actorEnterDownStreamEvent("void <actor>_onactorEnterDownStream(@CTrigger trigger, @CActor triggerActor)",
                                kEventArgSize),
      actorLeaveUpStreamEvent("void <actor>_onactorLeaveUpStream(@CTrigger trigger, @CActor triggerActor)",
                              kEventArgSize),
      actorLeaveDownStreamEvent("void <actor>_onactorLeaveDownStream(@CTrigger trigger, @CActor triggerActor)",
                                kEventArgSize),
      target(false), oneShot(false), onEventPeriod(0.0f), playerFocusDistance(3.0f), active(false), reach(0.0f),
      onEventTimer(0.0f), hitPoints(100.0f), trackedCount(0), trackedActors{}, trackedCodes{},
      candidateCount(0), candidates{}, focusNow(false), focusBefore(false) {
    // This default has a second use: gatherCandidates() compares against this exact text to search
    // without a class filter.
    allowedActorClasses = "CActor";
    // The whole array is cleared so that the name is terminated and no stray bytes follow it; "*"
    // alone lets every name through.
    std::memset(filterBaseName, 0, sizeof(filterBaseName));
    filterBaseName[0] = '*';
}

CTrigger::~CTrigger() = default;

CEntityClassType* CTrigger::getClassType() const {
    return &registryEntry;
}

CEntity* CTrigger::CreateFunc() {
    return new CTrigger;
}

// ---- Set-up ------------------------------------------------------------------------------

bool CTrigger::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    // Both flags are taken away first and given back below just to the activation types that need
    // them, so an ordinary trigger is neither drawn nor hit.
    actorFlags &= ~(kActorFlag_Draws | kActorFlag_Collidable);
    // The legacy type must be mapped here, because neither the switch below nor the one in
    // processAutonomy() has a case for it.
    if (activationType == eActivationLegacyContains) {
        activationType = eActivationContainsActor;
    }
    if (activationType == eActivationDamage) {
        actorFlags |= kActorFlag_Collidable; // so damage queries reach it
    }
    if (activationType == eActivationHeroLooksAt || activationType == eActivationHeroNear) {
        actorFlags |= kActorFlag_Draws; // the drawing pass looks for the hero's focus
    }
    // The origin is the centre of the floor.
    setBoundingBox(
        CBoundingBox3D(CVector(-size.x * 0.5f, 0.0f, -size.z * 0.5f), CVector(size.x * 0.5f, size.y, size.z * 0.5f)));
    // Distance from the origin to the farthest corner of the box, using the full height because
    // the origin lies on the floor. The default size 10, 10, 9 gives the root of 25 + 100 + 20.25,
    // about 12.05.
    reach = CVector(size.x * 0.5f, size.y, size.z * 0.5f).length();
    onEventTimer = 0.0f;
    hitPoints = float(maxHitPoints);

    // An empty expression is allowed and means no class restriction in isValidOriginator().
    if (!allowedActorClasses.isEmpty() && !CEntityClassTypeRegistry::isValidClassTypeExp(allowedActorClasses)) {
        error = "Invalid character in allowedActorClasses string. Only class name and logical operators allowed";
        return false;
    }
    // The expression has been checked by now, which matters because the scan evaluates it for the
    // level's actors.
    collectCandidates();

    CEventCommand* events[] = {&onEvent,
                               &risingEdgeEvent,
                               &fallingEdgeEvent,
                               &actorEnterEvent,
                               &actorInsideEvent,
                               &actorLeaveEvent,
                               &actorEnterUpStreamEvent,
                               &actorEnterDownStreamEvent,
                               &actorLeaveUpStreamEvent,
                               &actorLeaveDownStreamEvent};
    // Cleaning precedes the eventIsSet() tests below; otherwise a text of just ";" would count as
    // an event.
    for (CEventCommand* e : events) {
        cleanEventText(*e);
    }
    CEventCommand* flowEvents[] = {&actorEnterUpStreamEvent, &actorEnterDownStreamEvent, &actorLeaveUpStreamEvent,
                                   &actorLeaveDownStreamEvent};
    switch (activationType) {
    case eActivationContainsActor:
    case eActivationCameraInside:
    case eActivationActorOrCamera:
    case eActivationHeroLooksAt:
    case eActivationHeroNear:
        // These types share processNearbyActors() with flow triggers or raise no flow events at
        // all. Emptying the texts keeps the shared code from raising them.
        for (CEventCommand* e : flowEvents) {
            e->setData("");
        }
        break;
    case eActivationFlow: {
        bool anyFlow = false;
        for (CEventCommand* e : flowEvents) {
            anyFlow = anyFlow || eventIsSet(*e);
        }
        if (!anyFlow) {
            warnings.add("Flow trigger doesn't use any actually 'flow' events.  Why not just use a 'contains actor' "
                         "trigger?");
        }
        break;
    }
    default:
        // Damage and inactive triggers can raise nothing but onEvent, so the other nine are
        // emptied and the period, which the per-frame code alone uses, is dropped.
        for (CEventCommand* e : events) {
            if (e != &onEvent) {
                e->setData("");
            }
        }
        onEventPeriod = 0.0f;
        break;
    }

    // Counted after the clearing above, so events that this activation type cannot raise do not
    // hide the warning or cause a false one.
    int setCount = 0;
    for (CEventCommand* e : events) {
        setCount += eventIsSet(*e) ? 1 : 0;
    }
    if (setCount == 0 && activationType != eActivationNone) {
        warnings.add("Trigger has no events.  If you don't need to 'activate' the trigger, then please set it to the "
                     "'none' type");
    }
    if (setCount >= 2 && oneShot) {
        warnings.add("One-shot trigger specifies multiple events that can be raised.");
    }
    // A period has no meaning without onEvent, nor for a one-shot trigger, which is disabled after
    // its first event.
    if (!eventIsSet(onEvent) || oneShot) {
        onEventPeriod = 0.0f;
    }
    if (activationType == eActivationDamage && damageTypes == 0) {
        warnings.add("Damage trigger doesn't have any allowed damage types.  Will never be activated.");
    }
    if (shape == eShapeCylinder && activationType == eActivationDamage) {
        warnings.add("Cylindrical triggers can't be activated by collision or damage.  This trigger will act like a "
                     "box");
    }
    // Events are set up last, on their final texts; the first failure ends the trigger's setup
    // with that event's error.
    for (CEventCommand* e : events) {
        if (!e->setup(error)) {
            return false;
        }
    }
    return true;
}

void CTrigger::collectCandidates() {
    // Starting from 0 lets setup() run again without keeping old entries. A count of 0 afterwards
    // makes gatherCandidates() use another source, whether nothing matched or the list overflowed.
    candidateCount = 0;
    if (!gGameBase) {
        return;
    }
    for (CActor* a = getFirstActor(); a; a = a->getNextActorInSituation()) {
        if (!a->isOfType(allowedActorClasses)) {
            continue;
        }
        if (candidateCount == kMaxCandidates) {
            // Too many to follow from a list: search near the trigger each frame instead.
            candidateCount = 0;
            return;
        }
        // The handle is kept beside the pointer so that a deleted actor can be recognised later
        // without reading through the pointer.
        candidateHandles[candidateCount] = CEntityHandleBase(a);
        candidates[candidateCount++] = a;
    }
}

// ---- Geometry and filters ----------------------------------------------------------------

int CTrigger::codePoint(const CVector& point) const {
    // The point is moved into the trigger's own axes, so the tests below are plain ranges even
    // when the trigger is rotated.
    const CVector local = bodyMatrix.xformI2B(point - pos);
    const float hx = size.x * 0.5f;
    const float hz = size.z * 0.5f;
    bool inside = local.x >= -hx && local.x <= hx && local.z >= -hz && local.z <= hz && local.y >= -kYTolerance &&
                  local.y <= size.y + kYTolerance;
    if (inside && shape == eShapeCylinder) {
        // Scaling by the half sizes makes the base a unit circle, so unequal x and z sizes give an
        // ellipse. With size 10 by 9, local x 4 and z 4 give 0.8 and 0.889, whose squares sum to
        // 1.43: inside the box, outside the cylinder.
        const float ex = 2.0f * local.x / size.x;
        const float ez = 2.0f * local.z / size.z;
        inside = ex * ex + ez * ez <= 1.0f;
    }
    if (inside) {
        return 0;
    }
    // Outside, only the sign of local x matters, even for a point above the box or beside it in z;
    // x = 0 counts as 1. These two sides are what the flow events compare.
    return local.x < 0.0f ? -1 : 1;
}

bool CTrigger::isValidOriginator(CActor* actor) const {
    if (!actor) {
        return false;
    }
    // The tests run one after another and the first failure rejects the actor; an empty class
    // expression or a "*" name skips its test.
    if (!allowedActorClasses.isEmpty() && !actor->isOfType(allowedActorClasses)) {
        return false;
    }
    if (std::strcmp(filterBaseName, "*") != 0 && !simplePatternMatch(filterBaseName, actor->getName(), false)) {
        return false;
    }
    if (!filterHolds(filterHeroExclusive, isHero(actor))) {
        return false;
    }
    // The dead and soft-body filters apply to characters alone. With the dead filter at 1, an
    // actor of another class still passes.
    if (actor->isOfTypeHash(characterClassHash())) {
        if (!filterHolds(filterDeadExclusive, actor->getDeadState() != 0)) {
            return false;
        }
        if (!filterHolds(filterSBSActiveExclusive, actor->isSoftBodyActive())) {
            return false;
        }
    }
    return true;
}

bool CTrigger::cameraInside() const {
    // Without a main view the camera counts as outside.
    return gMainView && codePoint(gMainView->mPos) == 0;
}

// ---- Events ------------------------------------------------------------------------------

void CTrigger::disableMe() {
    // Within a game the change goes through enableActor(); without one the trigger has to call its
    // own handler directly.
    if (gGameBase) {
        enableActor(this, false);
    } else {
        onEnabled(false);
    }
}

bool CTrigger::callEventCommandPassingThis(const CEventCommand& command) {
    if (!eventIsSet(command)) {
        // With no event set nothing was raised, so a one-shot trigger is not used up.
        return isEnabled();
    }
    // The result here is the base call's and not the enabled state, so a caller who needs to know
    // whether the trigger survived must ask isEnabled().
    const bool ok = CActor::callEventCommandPassingThis(command);
    if (oneShot) {
        disableMe();
    }
    return ok;
}

// Unlike callEventCommandPassingThis(), this reports whether the trigger is still enabled, also
// when the event is unset. False tells the per-frame code to stop at once. The actor may be null,
// as it is for focus events.
bool CTrigger::callActorEvent(const CEventCommand& event, CActor* actor) {
    if (eventIsSet(event)) {
        unsigned char block[kEventArgSize];
        storeTriggerWord(block, 0, this);
        storeTriggerWord(block, 4, actor);
        event.call(block, kEventArgSize, nullptr);
        // Disabling follows the call, so the handler still runs with the trigger enabled, and an
        // unset event does not use up the one shot.
        if (oneShot) {
            disableMe();
        }
    }
    return isEnabled();
}

// ---- Processing --------------------------------------------------------------------------

void CTrigger::process(float) {}

bool CTrigger::isTracked(const CActor* actor) const {
    // Comparing bare pointers is enough here because processNearbyActors() removes stale entries
    // before it looks for new actors.
    for (int i = 0; i < trackedCount; ++i) {
        if (trackedActors[i] == actor) {
            return true;
        }
    }
    return false;
}

void CTrigger::addTracked(CActor* actor, int code) {
    // The three arrays share one index and must change together. The caller makes sure there is
    // room.
    trackedHandles[trackedCount] = CEntityHandleBase(actor);
    trackedCodes[trackedCount] = code;
    trackedActors[trackedCount++] = actor;
}

int CTrigger::gatherCandidates(CActor** out, int max, float searchRadius) {
    int n = 0;
    // The list made at setup has first claim. Without one, a hero-only trigger needs just the hero
    // list, and the rest search the level around the trigger.
    if (candidateCount > 0) {
        for (int i = 0; i < candidateCount && n < max; ++i) {
            // The handle must still lead to the same actor; the stored pointer itself is not
            // followed.
            if (candidateHandles[i].ptr() == candidates[i]) { // a deleted candidate is left out
                out[n++] = candidates[i];
            }
        }
    } else if (filterHeroExclusive == 1) {
        for (int i = 0; i < gHeroCount && n < max; ++i) {
            if (gHeroList[i]) {
                out[n++] = gHeroList[i];
            }
        }
    } else if (gPortalSet) {
        const bool anyActor = std::strcmp(allowedActorClasses, "CActor") == 0;
        // The null class filter spares evaluating an expression that would accept all actors
        // anyway.
        n = findActorsInLevelVicinity(pos, searchRadius, out, max,
                                      anyActor ? nullptr : static_cast<const char*>(allowedActorClasses),
                                      kAnyActorFlags);
    }
    return n;
}

// First updates the actors already tracked, then takes up new ones. It returns false as soon as an
// event leaves the trigger disabled, and nowActive is set once a valid actor is inside.
bool CTrigger::processNearbyActors(bool* nowActive) {
    const float searchRadius = reach + kSearchMargin;
    // The index advances only when an entry stays. A removed entry is replaced by the last one,
    // which then has to be looked at in the same slot.
    for (int i = 0; i < trackedCount;) {
        CActor* actor = trackedActors[i];
        // The handle is compared before createStatus is read, since the actor behind a stale
        // pointer may be gone.
        if (trackedHandles[i].ptr() != actor || actor->createStatus == kCreateStatusDeleted) {
            --trackedCount;
            trackedActors[i] = trackedActors[trackedCount];
            trackedCodes[i] = trackedCodes[trackedCount];
            trackedHandles[i] = trackedHandles[trackedCount];
            continue;
        }
        const int was = trackedCodes[i];
        const int code = codePoint(actor->pos);
        const bool valid = isValidOriginator(actor);
        bool drop = false;
        // An actor that stops passing the filters while inside leaves as far as scripts are
        // concerned. It gets the plain leave event but no flow event, as it crossed no side.
        if (code == 0 && !valid) {
            if (was == 0 && !callActorEvent(actorLeaveEvent, actor)) {
                return false;
            }
            drop = true;
        } else if (code == 0) {
            // Entry raises the flow event, then enter, then inside. An actor last seen at 1 raises
            // up-stream, enter and inside; one that was at 0 already raises inside alone. A false
            // return keeps the old code stored.
            if (was == 1 && !callActorEvent(actorEnterUpStreamEvent, actor)) {
                return false;
            }
            if (was == -1 && !callActorEvent(actorEnterDownStreamEvent, actor)) {
                return false;
            }
            if (was != 0 && !callActorEvent(actorEnterEvent, actor)) {
                return false;
            }
            if (!callActorEvent(actorInsideEvent, actor)) {
                return false;
            }
            *nowActive = true;
        } else {
            // The decision to drop is made first but carried out below, so an actor that jumps far
            // away in one frame still raises its leave events.
            drop = !valid || (actor->wBoundsCenter - pos).length() > searchRadius;
            if (was == 0) {
                // Up-stream means moving towards negative local x: entering from side 1 and
                // leaving to side -1 both raise the up-stream events, and the reverse path raises
                // the down-stream ones.
                const CEventCommand& crossing = code == -1 ? actorLeaveUpStreamEvent : actorLeaveDownStreamEvent;
                if (!callActorEvent(crossing, actor) || !callActorEvent(actorLeaveEvent, actor)) {
                    return false;
                }
            }
        }
        if (drop) {
            --trackedCount;
            trackedActors[i] = trackedActors[trackedCount];
            trackedCodes[i] = trackedCodes[trackedCount];
            trackedHandles[i] = trackedHandles[trackedCount];
        } else {
            // The new code is stored after the events have been raised, because they depend on the
            // difference between old and new.
            trackedCodes[i] = code;
            ++i;
        }
    }

    CActor* found[kMaxVicinity];
    const int n = gatherCandidates(found, kMaxVicinity, searchRadius);
    for (int i = 0; i < n; ++i) {
        CActor* actor = found[i];
        // The sources differ in what they filter, so distance and filters are tested again here.
        // The search through the tracked list comes last.
        if (actor == this || (actor->pos - pos).length() > searchRadius || !isValidOriginator(actor) ||
            isTracked(actor)) {
            continue;
        }
        // Once the list is full, the actors already tracked keep their places and the rest are
        // tried again on a later update.
        if (trackedCount == kMaxTracked) {
            if (!ourTooManyWarned) {
                ourTooManyWarned = true;
                debugPrintf("**WARNING** Too many potential activators are nearby trigger %s.  The trigger may not "
                            "work properly.\n",
                            name);
            }
            break;
        }
        // An actor first seen inside gets enter and inside without a flow event, since its side of
        // entry is unknown. One seen outside is just recorded with its side.
        const int code = codePoint(actor->pos);
        if (code == 0) {
            if (!callActorEvent(actorEnterEvent, actor) || !callActorEvent(actorInsideEvent, actor)) {
                return false;
            }
            *nowActive = true;
        }
        addTracked(actor, code);
    }
    return true;
}

void CTrigger::processAutonomy(float dt) {
    // Each case fills in nowActive, and the shared code below turns it into edges and periodic
    // events.
    bool nowActive = false;
    switch (activationType) {
    case eActivationContainsActor:
    case eActivationFlow:
        // False means a handler disabled the trigger, so the timer and the active state stay as
        // they were.
        if (!processNearbyActors(&nowActive)) {
            return;
        }
        break;
    case eActivationCameraInside:
        nowActive = cameraInside();
        break;
    case eActivationActorOrCamera:
        if (!processNearbyActors(&nowActive)) {
            return;
        }
        // Actors are processed before the camera is considered, so their events are raised even
        // while the camera alone would keep the trigger active.
        nowActive = nowActive || cameraInside();
        break;
    case eActivationHeroLooksAt:
    case eActivationHeroNear:
        // focusNow gathers what the drawing pass saw since the last update. It is compared with
        // the update before and then cleared, so focus ends unless drawing sets it again.
        nowActive = focusNow;
        if (focusNow && !focusBefore) {
            if (!callActorEvent(actorEnterEvent, nullptr)) {
                return;
            }
        } else if (focusBefore && !focusNow) {
            if (!callActorEvent(actorLeaveEvent, nullptr)) {
                return;
            }
        }
        focusBefore = focusNow;
        focusNow = false;
        break;
    default:
        // Damage and inactive triggers have nothing to do per frame, so they take themselves out
        // of processing on the first update.
        actorFlags &= ~kActorFlag_ProcessCandidate;
        return;
    }

    // The timer also runs down while the trigger is inactive, so leaving and coming back quickly
    // does not bring onEvent sooner.
    onEventTimer -= dt;
    if (onEventTimer < 0.0f) {
        onEventTimer = 0.0f;
    }
    const bool wasActive = active;
    // The new state is stored before any handler runs, so an early return below does not raise the
    // same edge again on the next update.
    active = nowActive;
    if (active) {
        if (!wasActive && eventIsSet(risingEdgeEvent)) {
            callEventCommandPassingThis(risingEdgeEvent);
            // The call's own result does not tell whether a one-shot or a script has just disabled
            // the trigger, so this is asked separately.
            if (!isEnabled()) {
                return;
            }
        }
        // With a period of 0 this fires on each active update. With 0.5 and updates of 0.1 it
        // fires, then waits about five updates for the timer to run down.
        if (eventIsSet(onEvent) && onEventTimer <= 0.0f) {
            if (callActorEvent(onEvent, nullptr)) {
                onEventTimer = onEventPeriod;
            }
        }
    } else if (wasActive && eventIsSet(fallingEdgeEvent)) {
        callEventCommandPassingThis(fallingEdgeEvent);
    }
}

// ---- Hero focus, collision and damage ----------------------------------------------------

void CTrigger::addToDisplayList(CDisplayList& list) {
    // Nothing is drawn here. The drawing pass is used to find out whether a hero near the trigger
    // has it in focus.
    if (activationType != eActivationHeroLooksAt && activationType != eActivationHeroNear) {
        return;
    }
    // instance() and instanceRestore() form a pair, so the restore comes before the return for a
    // trigger out of sight.
    instance(list);
    const bool visible = (list.checkBox(boundingBox, kNodeOpaque) & kNodeOpaque) != 0;
    list.instanceRestore();
    if (!visible) {
        return;
    }
    for (int h = 0; h < gHeroCount; ++h) {
        CActor* hero = gHeroList[h];
        if (!hero || !hero->isOfTypeHash(characterClassHash())) {
            continue;
        }
        CGameView* view = nullptr;
        // A hero counts only if some view follows it; when several do, the last one in the list is
        // used.
        for (int v = 0; v < gGameViewCount; ++v) {
            if (gGameViewList[v] && gGameViewList[v]->mTarget == hero) {
                view = gGameViewList[v];
            }
        }
        if (!view) {
            continue;
        }
        // Height is left out: with the default distance of 3, a hero 2 away in x and 2 in z is
        // 2.83 away and in range on any floor.
        const float dx = hero->pos.x - pos.x;
        const float dz = hero->pos.z - pos.z;
        if (std::sqrt(dx * dx + dz * dz) > playerFocusDistance) {
            continue;
        }
        if (activationType == eActivationHeroNear) {
            focusNow = true;
            continue;
        }
        CMatrix viewMatrix;
        viewMatrix.genMatrix(view->mOrient);
        // The view direction is scaled to the focus distance, so nearestT from 0 to 1 covers
        // exactly the range in which looking counts.
        const CVector forward = viewMatrix.xformB2I(CVector(0.0f, 0.0f, 1.0f)) * playerFocusDistance;
        CCollisionInfo box;
        box.setupRay(view->mPos, view->mPos + forward);
        if (!collideWithMyBoundingBox(box) || box.nearestT < 0.0f || box.nearestT > 1.0f) {
            continue;
        }
        // With the eye already inside the trigger there is nothing in between to test.
        if (codePoint(view->mPos) == 0) {
            focusNow = true;
            continue;
        }
        CCollisionInfo level;
        // The second ray ends where the first met the box: at nearestT 0.5 and distance 3 it is
        // 1.5 long. Level geometry hit on the way blocks the view; actors are ignored and do not.
        level.setupRay(view->mPos, view->mPos + forward * box.nearestT);
        level.ignoreAllActors();
        if (!levelCollisionDetection(level)) {
            focusNow = true;
        }
    }
}

bool CTrigger::collideWithMe(CCollisionInfo& query) {
    // Other queries pass through the trigger even though damage triggers carry the collidable
    // flag.
    if (activationType != eActivationDamage ||
        (query.purpose != kDamageQueryKindA && query.purpose != kDamageQueryKindB)) {
        return false;
    }
    if (!collideWithMyBoundingBox(query)) {
        return false;
    }
    // The result is marked so that the code which made the query can tell a trigger from a solid
    // hit.
    if (SCollisionResult* last = query.getResult()) {
        last->triggerHit = true;
    }
    return true;
}

bool CTrigger::getHurt(SDamageInfo& damage) {
    if (activationType != eActivationDamage) {
        return false;
    }
    // A mask of 0x5 lets bullets and explosions through. Damage of an unlisted type has bit 0 and
    // passes only with the full mask.
    if (damageTypes != kAllDamageTypes && !(damageTypes & damageBit(damage.damageType))) {
        return false;
    }
    // The threshold is measured against the strength as delivered, before a repeated attack is
    // reduced to 0 below.
    if (damage.strength < float(damageThreshold)) {
        return false;
    }
    float strength = damage.strength;
    if (gGameBase && !actorDamagedByAttack(this, damage.attackId)) {
        // Only the one-time part is cancelled; continuousStrength still counts for the same
        // attack.
        strength = 0.0f; // this attack has hurt the trigger already
    }
    if (!CActor::getHurt(damage)) {
        return false;
    }
    CActor* originator = damage.whoFired;
    // Damage without an originator comes from the environment: 0 refuses it, 1 accepts nothing
    // else, and the default 2 takes both. Actors must also pass the trigger's filters.
    if (!originator) {
        if (causedByEnvironment == 0) {
            return false;
        }
    } else if (causedByEnvironment == 1 || !isValidOriginator(originator)) {
        return false;
    }
    hitPoints -= strength + damage.continuousStrength;
    if (hitPoints <= 0.0f) {
        callActorEvent(onEvent, originator);
        // The points start full again and any excess is lost: a hit of 130 against 100 fires once
        // and leaves 100, not 70.
        hitPoints = float(maxHitPoints);
    }
    return true;
}

int CTrigger::getAimPointList(CVector* out) {
    // The caller's array needs room for one point.
    out[0] = boundingBox.center();
    return 1;
}

// ---- Class registration and natives ------------------------------------------------------

namespace {

CTrigger* scriptTrigger(void* block, int offset, const char* method) {
    // The offset depends on the native: 0 when it returns nothing, 4 when a result takes the first
    // word. Callers go on only with a non-null trigger.
    return static_cast<CTrigger*>(kelvoArgReceiver(block, offset, int(sizeof(CTrigger)), "CTrigger", method));
}

// Enables the other disabled actors of the level of the classes inside the trigger.
void enableInside(CTrigger* trigger, const char* classes, const char* nameFilter) {
    if (!gGameBase) {
        return;
    }
    for (CActor* a = getFirstActor(); a; a = a->getNextActorInSituation()) {
        // Only the class and name given by the script decide here; the trigger's own filters are
        // not consulted.
        if (a == trigger || a->isEnabled() || !a->isOfType(classes) || trigger->codePoint(a->pos) != 0) {
            continue;
        }
        // A null or empty name filter accepts all names, which is how the native without a filter
        // shares this function.
        if (nameFilter && *nameFilter && !simplePatternMatch(nameFilter, a->getName(), false)) {
            continue;
        }
        enableActor(a, true);
    }
}

} // namespace

void CTrigger_containsActor_proxy(void* block) {
    if (CTrigger* t = scriptTrigger(block, 4, "containsActor")) {
        CActor* a = static_cast<CActor*>(kelvoArgObject(block, 8, int(sizeof(CActor))));
        // A null actor gives false, which covers the script default of NULL. The trigger's filters
        // play no part.
        kelvoSetBool(block, 0, a && t->codePoint(a->pos) == 0);
    }
}

void CTrigger_deleteAllActorsInside_proxy(void* block) {
    CTrigger* t = scriptTrigger(block, 0, "deleteAllActorsInside");
    if (!t || !gPortalSet) {
        return;
    }
    CActor* found[kMaxDeleteInside];
    const int n =
        findActorsInLevelVicinity(t->pos, t->reach, found, kMaxDeleteInside, kelvoArgString(block, 4), kAnyActorFlags);
    for (int i = 0; i < n; ++i) {
        // Disabled, not deleted: scripts may still hold the actors.
        if (found[i] != t && t->codePoint(found[i]->pos) == 0 && gGameBase) {
            enableActor(found[i], false);
        }
    }
}

void CTrigger_enableActorsInsideMe_proxy(void* block) {
    if (CTrigger* t = scriptTrigger(block, 0, "enableActorsInsideMe")) {
        enableInside(t, kelvoArgString(block, 4), nullptr);
    }
}

void CTrigger_enableActorsInsideMeNameFilter_proxy(void* block) {
    if (CTrigger* t = scriptTrigger(block, 0, "enableActorsInsideMeNameFilter")) {
        enableInside(t, kelvoArgString(block, 4), kelvoArgString(block, 8));
    }
}

void CTrigger_kelvo_setMaxHitPoints_proxy(void* block) {
    if (CTrigger* t = scriptTrigger(block, 0, "kelvo_setMaxHitPoints")) {
        const float value = kelvoArgFloat(block, 4);
        // The maximum loses its fraction while the current points keep it: 7.5 gives 7.5 now and 7
        // after the next refill.
        t->maxHitPoints = int(value);
        t->hitPoints = value;
    }
}

void CTrigger::initProperties() {
    // Each row ties a key to a member by offset, type and byte size, so changing a member's type
    // means changing its row as well.
    CEntityClassType& c = registryEntry;
    typedef CEntityProperty P;
    c.add(P::eDataInt, "Shape", "shape", ENTITY_MEMBER_OFFSET(CTrigger, shape), true, 4);
    c.add(P::eDataVector, "Size", "triggerSize", ENTITY_MEMBER_OFFSET(CTrigger, size), true, 12);
    c.add(P::eDataString, "Actor Classes", "allowedActorClasses", ENTITY_MEMBER_OFFSET(CTrigger, allowedActorClasses),
          true, int(sizeof(DynamicString)));
    c.add(P::eDataCharArray, "Actor name filter wildcard", "filterBaseName",
          ENTITY_MEMBER_OFFSET(CTrigger, filterBaseName), true, 32);
    c.add(P::eDataInt, "Hero filter", "filterHeroExclusive", ENTITY_MEMBER_OFFSET(CTrigger, filterHeroExclusive), true,
          4);
    c.add(P::eDataInt, "Dead filter", "filterDeadExclusive", ENTITY_MEMBER_OFFSET(CTrigger, filterDeadExclusive), true,
          4);
    c.add(P::eDataInt, "SBS active filter", "filterSBSActiveExclusive",
          ENTITY_MEMBER_OFFSET(CTrigger, filterSBSActiveExclusive), true, 4);
    c.add(P::eDataUnsigned, "Damage Types", "damageTypes", ENTITY_MEMBER_OFFSET(CTrigger, damageTypes), true, 4);
    c.add(P::eDataInt, "Threshold", "damageThreshold", ENTITY_MEMBER_OFFSET(CTrigger, damageThreshold), true, 4);
    c.add(P::eDataInt, "Max Hit-points", "maxHitPoints", ENTITY_MEMBER_OFFSET(CTrigger, maxHitPoints), true, 4);
    c.add(P::eDataInt, "Caused by environment filter (not from actor)", "causedByEnvironment",
          ENTITY_MEMBER_OFFSET(CTrigger, causedByEnvironment), true, 4);
    c.add(P::eDataInt, "Activation Type", "activationType", ENTITY_MEMBER_OFFSET(CTrigger, activationType), true, 4);
    // The event rows differ in label, key and offset alone, so a table and one loop add them in
    // the order listed.
    const struct {
        const char* label;
        const char* key;
        size_t offset;
    } events[] = {
        {"On Event", "onEvent", ENTITY_MEMBER_OFFSET(CTrigger, onEvent)},
        {"Rising edge event", "risingEdgeEvent", ENTITY_MEMBER_OFFSET(CTrigger, risingEdgeEvent)},
        {"Falling edge event", "fallingEdgeEvent", ENTITY_MEMBER_OFFSET(CTrigger, fallingEdgeEvent)},
        {"Actor enter event", "actorEnterEvent", ENTITY_MEMBER_OFFSET(CTrigger, actorEnterEvent)},
        {"Actor inside event", "actorInsideEvent", ENTITY_MEMBER_OFFSET(CTrigger, actorInsideEvent)},
        {"Actor leave event", "actorLeaveEvent", ENTITY_MEMBER_OFFSET(CTrigger, actorLeaveEvent)},
        {"Actor enter up-stream event", "actorEnterUpStreamEvent",
         ENTITY_MEMBER_OFFSET(CTrigger, actorEnterUpStreamEvent)},
        {"Actor enter down-stream event", "actorEnterDownStreamEvent",
         ENTITY_MEMBER_OFFSET(CTrigger, actorEnterDownStreamEvent)},
        {"Actor leave up-stream event", "actorLeaveUpStreamEvent",
         ENTITY_MEMBER_OFFSET(CTrigger, actorLeaveUpStreamEvent)},
        {"Actor leave down-stream event", "actorLeaveDownStreamEvent",
         ENTITY_MEMBER_OFFSET(CTrigger, actorLeaveDownStreamEvent)},
    };
    for (const auto& e : events) {
        c.add(P::eDataEventCommand, e.label, e.key, unsigned(e.offset), true, int(sizeof(CEventCommand)));
    }
    c.add(P::eDataBool, "Is targetable ?", "target", ENTITY_MEMBER_OFFSET(CTrigger, target), true, 1);
    c.add(P::eDataBool, "Is one shot ?", "oneShot", ENTITY_MEMBER_OFFSET(CTrigger, oneShot), true, 1);
    c.add(P::eDataFloat, "On event period", "onEventPeriod", ENTITY_MEMBER_OFFSET(CTrigger, onEventPeriod), true, 4);
    c.add(P::eDataFloat, "Player focus distance", "playerFocusDistance",
          ENTITY_MEMBER_OFFSET(CTrigger, playerFocusDistance), true, 4);
}

void CTrigger::initClass(CEntityClassTypeRegistry* registry) {
    // The class record is registered before rows are added to it.
    registerDerivedEntityClass(registry, &registryEntry);
    initProperties();
    // A registry may be rebuilt while the machine keeps its exports: the natives go in once.
    if (!KelvoVirtualMachine::isInitialized() ||
        KelvoVirtualMachine::findExport("bool CTrigger::containsActor{@CTrigger}(@CActor)")) {
        return;
    }
    // A signature's parameters fix the offsets its proxy reads: in void natives the trigger is at
    // 0 and arguments start at 4, while the bool result of containsActor moves both up by 4.
    static const SKelvoNativeEntry natives[] = {
        {"bool containsActor(@CActor actorToTest = NULL)", CTrigger_containsActor_proxy},
        {"void deleteAllActorsInside(String classes)", CTrigger_deleteAllActorsInside_proxy},
        {"void enableActorsInsideMe(String classes)", CTrigger_enableActorsInsideMe_proxy},
        {"void enableActorsInsideMeNameFilter(String classes, String actorNameFilter)",
         CTrigger_enableActorsInsideMeNameFilter_proxy},
        {"void setMaxHitPoints(float newMaxHitPoints)", CTrigger_kelvo_setMaxHitPoints_proxy},
    };
    kelvoExportNatives("CTrigger", natives);
}
