// Scenes for the world-step tests: the world manager started for one test with its level-set
// groups, bodies with one geom each in its main space, and the structure checks run after every
// frame.
#pragma once

#include <string>
#include <vector>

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
    // A capsule body, its axis along world z.
    dxBody* capsule(float radius, float length, float x, float y, float z, float mass = 1.0f);
    // The static ground: the plane y = height.
    dxGeom* ground(float height = 0.0f);
    // The static ground as a box of that width whose top face is at y = top.
    dxGeom* groundBox(float width, float top = 0.0f);

    // The standard scenes, ground not included. Stacks of unit boxes standing on y = 0, in rows
    // of four, 3 ft apart; bottom to top per stack.
    std::vector<dxBody*> boxStacks(int stacks, int height);
    // Bars of 1 x 0.2 x 0.2 ft laid sideways (+x) from a world pivot at (x, y, z), each hinged
    // about z to the one before: the chain swings down in the xy plane.
    std::vector<dxBody*> hingedChain(int links, float x, float y, float z);
    // Capsules of length 1 ft end to end along z from (x, y, z), joined in turn by ball joints
    // (each with an angular motor holding it back), hinges and universal joints, all limited.
    std::vector<dxBody*> ragdollChain(int links, float x, float y, float z);

    // One simulated frame (1/30 s in two sub-steps); false with the reason when the world's
    // lists, its islands or the main space broke.
    bool frame(std::string* why);
    // One sub-step on its own (process(1/60 s, 1)), checked the same way.
    bool subStep(std::string* why);
    bool valid(std::string* why) const;
};
