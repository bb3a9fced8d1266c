// What the level's scripted movers (the linear actuator and the pivot) share: the up to 50
// actors linked to a mover, packed from the first place, each with its offset from the mover and
// its orientation as recorded; the 50 "Child" handles a level names them by; and the speed
// ramps over a mover's travel.
#pragma once

#include "engine/actors/entity_class_registry.h"
#include "engine/actors/entity_handle.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"

#include <cstdint>

class CActor;
class CDisplayList;
class CModelInstance;
class CStrList;
class String;

class VelbinMoverLinks {
  public:
    static constexpr int kMaxLinks = 50;

    VelbinMoverLinks();

    // The live actors the handles name, in handle order, packed.
    void fillFromHandles(const CEntityHandle<CActor>* handles);
    // Each linked actor's offset from `origin` and its orientation, as they are now.
    void recordPlacements(const CVector& origin);
    // Adds the actor at the first free place with its current offset and orientation; false when
    // every place is taken.
    bool link(CActor* actor, const CVector& origin);
    // Empties every place that holds the actor, moving the ones behind it down; false when it
    // was not linked.
    bool unlink(const CActor* actor);
    // Places each linked actor at origin + along + its offset turned by q (no offset when
    // `snap`), its orientation followed by q, or its position alone when `positionOnly`.
    void place(const CVector& origin, const CVector& along, const CQuat& q, bool snap, bool positionOnly) const;

    int32_t mLinkedCount = 0;
    CActor* mLinked[kMaxLinks];
    CVector mLinkedOffsets[kMaxLinks];
    CEulerAngles mLinkedOrients[kMaxLinks];
};

// The property rows "Child 1" .. "Child 50" (keys "hChild0" .. "hChild49") of 50 handles from
// `offset`.
void addMoverChildRows(CEntityClassType& type, unsigned offset);

// The speed of a ramp at f (0 to 1, clamped) of the travel between min and max: 0 max throughout,
// 1 speeding up from min, 2 slowing down to min, 3 fast in the middle and min at both ends, 4 slow
// in the middle; any other type 0.
float moverRampSpeed(int32_t rampType, float f, float minSpeed, float maxSpeed);

// The vector turned by q.
CVector rotateByQuat(const CQuat& q, const CVector& v);

// A mover's set-up of its body: its actor flags and a 10-ft box, or the named model's box (a
// model that does not cache fails the set-up).
bool setUpMoverBody(CActor& mover, CModelInstance& model, String& error, CStrList& warnings);
// The named, cached model at the mover's placement.
void addMoverModelToDisplayList(const CActor& mover, const CModelInstance& model, CDisplayList& list);
// Lets go of the "Child" handles.
void releaseMoverHandles(CEntityHandle<CActor>* handles);

// The movers' "bool linkTo(@CActor linkedActor)" and "bool unlinkFrom(@CActor unlinkedActor)"
// natives, given the mover the call is on (null: the script has already been told). Linking no
// actor raises the native-function error.
void moverLinkToNative(void* block, VelbinMoverLinks* links, const CVector& origin, const char* className);
void moverUnlinkFromNative(void* block, VelbinMoverLinks* links);
