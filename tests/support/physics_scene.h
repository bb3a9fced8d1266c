// Scenes for the world-step tests: the world manager started for one test with its level-set
// groups, bodies with one geom each in its main space, and the structure checks run after every
// frame.
#pragma once

#include <string>

struct Mass;
struct dxBody;
class dxGeom;

class CPhysicsScene {
  public:
    CPhysicsScene();
    ~CPhysicsScene();
    CPhysicsScene(const CPhysicsScene&) = delete;
    CPhysicsScene& operator=(const CPhysicsScene&) = delete;

    // Awake bodies of the given mass, centred at (x, y, z), with one geom in the main space.
    dxBody* sphere(float radius, float x, float y, float z, float mass = 1.0f);
    dxBody* box(float side, float x, float y, float z, float mass = 1.0f);
    // An awake body of that mass distribution carrying g, placed at (x, y, z).
    dxBody* body(dxGeom* g, float x, float y, float z, const Mass& m);
    // The static ground: the plane y = height.
    dxGeom* ground(float height = 0.0f);

    // One simulated frame (1/30 s in two sub-steps); false with the reason when the world's
    // lists, its islands or the main space broke.
    bool frame(std::string* why);
    // One sub-step on its own (process(1/60 s, 1)), checked the same way.
    bool subStep(std::string* why);
    bool valid(std::string* why) const;
};
