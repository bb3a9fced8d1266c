// A one-dimensional damped spring: turns a depth below a surface into a push back up. Floating
// actors calibrate it from the load it must carry and evaluate it per sample point.
#pragma once

class CSpring {
  public:
    CSpring() = default;

    // Stiffness and damping for a mass that must be carried at an acceleration with the given
    // damping ratio, settling at the given travel. The limit is left as it is.
    void calibrate(float mass, float accel, float dampingRatio, float travel);

    // Force for compression x (positive: compressed) moving at rate v. Never negative while a
    // limit is set: damping may weaken the spring but not make it pull.
    float calculateForce(float x, float v);

    float stiffness = 0.0f;
    float damping = 0.0f; // negative after calibration
    float travel = 0.0f;
    float dampingRatio = 0.0f;
    float limit = 0.0f; // 0 or less: compression is not clamped
    float lastX = 0.0f;
    float lastV = 0.0f;
};
