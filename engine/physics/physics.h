// The rigid-body world manager as the game object drives it. The world itself is not built
// yet: a step only counts the fixed time it was asked to advance.
#pragma once

class CPhysics {
  public:
    void init();
    void kill();
    // Advances the world by dt seconds in subSteps equal steps.
    void process(float dt, int subSteps);
    void stop();

    // World time advanced so far and the sub-steps of the last call.
    double getSimulatedTime() const { return mSimulatedTime; }
    int getLastSubSteps() const { return mLastSubSteps; }
    int getStepCount() const { return mStepCount; }

  private:
    double mSimulatedTime = 0.0;
    int mLastSubSteps = 0;
    int mStepCount = 0;
};

extern CPhysics* gPhysics;
