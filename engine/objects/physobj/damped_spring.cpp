// The damped spring (see damped_spring.h).
#include "engine/objects/physobj/damped_spring.h"

#include <cmath>

// Turns a load and a travel into spring constants, then compression and speed into force.
// Stiffness works out as mass * accel / (travel / 2): mass 2, accel 32 and travel 4 give 32,
// balancing the load of 64 at compression 2.
void CSpring::calibrate(float mass, float accel, float ratio, float travelDistance) {
    const float half = 0.5f * travelDistance;
    float frequency = 0.0f;
    if (half != 0.0f) {
        const float r = accel / (39.47842f * half); // 4 pi^2 h
        frequency = r > 0.0f ? std::sqrt(r) : 0.0f;
    }
    const float omega = 6.283185f * frequency;
    stiffness = mass * omega * omega;
    damping = -(omega * 2.0f * ratio * mass);
    travel = travelDistance;
    dampingRatio = ratio;
}

float CSpring::calculateForce(float x, float v) {
    float used = x;
    if (limit > 0.0f) {
        if (used < 0.0f) {
            used = 0.0f;
        } else if (used > limit) {
            used = limit;
        }
    }
    float force = stiffness * used + damping * v;
    // When damping outweighs the spring, the undamped force is returned, not zero.
    if (force < 0.0f) {
        force = stiffness * used;
    }
    lastX = x;
    lastV = v;
    return force;
}
