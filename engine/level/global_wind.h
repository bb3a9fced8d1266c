// The global wind, declared on the floor of the level set that steps it and whose natives steer
// it; it is defined with the wind actors (engine/environment/wind.cpp).
#pragma once

#include "engine/ground/math/vector.h"

// The level's global wind. Scripts steer it through the setters; the level set steps it every
// frame and the game asks it for the wind while no wind actor answers. It is never set up and
// keeps its values across levels.
class CWind {
  public:
    bool getWindVel(const CVector& point, CVector* vel);
    void process(float dt);

    void setHeading(float degrees); // 0 to 360
    void setPitch(float degrees);   // -180 to 180
    void setMagnitudeMax(float magnitude);
    void setMagnitudeMin(float magnitude);

    float heading = 0.0f;
    float pitch = 0.0f;
    float magMax = 0.0f;
    float magMin = 0.0f;
    CVector mWindVel{0.0f, 0.0f, 0.0f}; // along the angles, of length magMax after a setter

  private:
    void computeDirection();
};

extern CWind gWind;
