// Winds: CWindActor, a placed wind volume with a direction given by two angles in degrees and a
// strength drawn at random between two magnitudes every frame and every query; and CWind, the
// level-independent global wind the level set's natives steer, stepped by the level set each
// frame and asked when no wind actor answers (declared with the level set, engine/level/global_wind.h;
// defined here in wind.cpp).
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/ground/math/vector.h"
#include "engine/level/global_wind.h"

class CDisplayList;

class CWindActor : public CActor {
  public:
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
    static CEntity* CreateFunc();
    // Registration, property rows and the four natives.

    CWindActor();
    ~CWindActor() override;
    CEntityClassType* getClassType() const override;
    bool setup(String& error, CStrList& warnings) override;
    // Draws this frame's magnitude and rescales the wind to it.
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;

    // The wind now, at a magnitude drawn for this query (one draw of the engine generator); the
    // point is not used. Always true.
    bool getWindVel(const CVector& point, CVector* vel);

    // Each rejects a value out of range with a debug message and changes nothing; otherwise it
    // stores the value and recomputes mWindVel.
    void setHeading(float degrees); // 0 to 360
    void setPitch(float degrees);   // -180 to 180
    void setMagnitudeMax(float magnitude);
    void setMagnitudeMin(float magnitude);

    CVector triggerSize{5.0f, 9.0f, 5.0f}; // x and z centred on the actor, y from 0 up
    float heading = 0.0f;                  // degrees
    float pitch = 0.0f;                    // degrees
    float magMax = 0.0f;
    float magMin = 0.0f;
    CVector mWindVel{0.0f, 0.0f, 0.0f}; // world axes

  private:
    void computeDirection();
};
