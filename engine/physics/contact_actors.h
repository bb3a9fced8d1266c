// What contact processing reads of the two kinds of actor whose contacts follow their own
// rules: the character (grip by height and movement) and the conveyor belt (surface motion).
// Their classes implement these views and enter themselves below when they register; an actor
// of any other class gets the default surface.
#pragma once

class CActor;
class CEntityClassType;
class CMatrix;
class CVector;

class CCharacterContactView {
  public:
    // The body's centre relative to the character's origin.
    virtual CVector getContactCogOffset() const = 0;
    // The movement the character's code asked for this frame.
    virtual CVector getDisplacementRequest() const = 0;

  protected:
    ~CCharacterContactView() = default;
};

class CConveyorContactView {
  public:
    // 1 forward, 2 backward, 3 left, 4 right; anything else stands still.
    virtual int getCurrentDirection() const = 0;
    virtual float getMovementSpeed() const = 0; // ft/s

  protected:
    ~CConveyorContactView() = default;
};

// The class whose actors carry a view, and how to reach the view of an actor that passed the
// class check. Empty (null class) until the class registers.
template <class View> struct SContactViewClass {
    const CEntityClassType* classType;
    const View* (*view)(const CActor* actor);
};

extern SContactViewClass<CCharacterContactView> gCharacterContactClass;
extern SContactViewClass<CConveyorContactView> gConveyorContactClass;

// The actor's view when it is of the registered class, else null.
const CCharacterContactView* characterContactView(const CActor* actor);
const CConveyorContactView* conveyorContactView(const CActor* actor);

// What the rigid-body layer reads of any actor that owns a body, geom or joint. The actors stand
// above this floor, so the actor layer defines these (engine/actors/actor_physics_view.cpp).
const char* physicsActorName(const CActor* actor); // for the world's messages
bool physicsActorIsOfClass(const CActor* actor, const CEntityClassType* type);
bool physicsActorIsEnabled(const CActor* actor);
const CMatrix& physicsActorBodyMatrix(const CActor* actor);
