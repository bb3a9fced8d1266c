// The script groups and entity classes of the environment actors as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"
#include "engine/math/vector.h"

class CActor;
class CVector;

class CEmitter {
  public:
    ENTITY_CLASS_MEMBERS();
};

class CPathPoint {
  public:
    ENTITY_CLASS_MEMBERS();
};

class CWaterActorBase {
  public:
    ENTITY_CLASS_MEMBERS();
};

class CWaterActor {
  public:
    ENTITY_CLASS_MEMBERS();
};

class CWayPoint {
  public:
    ENTITY_CLASS_MEMBERS();
};

class CWindActor {
  public:
    ENTITY_CLASS_MEMBERS();
    // The wind a listed wind actor makes at `pos`; until wind actors are built none answers.
    static bool getWindVel(CActor* windActor, const CVector& pos, CVector* vel);
};

// The level's global wind. Scripts steer it through the setters; it answers no wind queries
// until its frame step is built.
class CWind {
  public:
    bool getWindVel(const CVector& pos, CVector* vel);

    // Each rejects a value out of range with a debug message and changes nothing; otherwise it
    // stores the value and recomputes mWindVel.
    void setHeading(float degrees); // 0 to 360
    void setPitch(float degrees);   // -180 to 180
    void setMagnitudeMax(float magnitude);
    void setMagnitudeMin(float magnitude);

    float heading = 0.0f;
    float pitch = 0.0f;
    float magMax = 0.0f;
    float magMin = 0.0f;
    CVector mWindVel{0.0f, 0.0f, 0.0f}; // along the angles, of length magMax

  private:
    void computeDirection();
    void setChecked(float& field, float value, bool valid, const char* rejection);
};

extern CWind gWind;
