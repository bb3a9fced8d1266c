// Spline paths for tests: the path classes registered, and paths placed from a list of keys (in
// the path's frame) and set up, as a level would.
#pragma once

#include "engine/ground/math/vector.h"

#include <gtest/gtest.h>
#include <vector>

class CCameraPathActor;
class CSplinePath;

struct SPathKeySpec {
    CVector position;
    float duration = 1.0f;
    int tangentMode = 2; // smooth
    CEulerAngles orient{0.0f, 0.0f, 0.0f};
};

// CSplinePath, CCameraPathActor and CAiSplinePath into the actor class registry (the actor
// base's classes first).
void registerSplinePathClasses();

// Gives a path the keys (no set-up).
void setPathKeys(CSplinePath& path, const std::vector<SPathKeySpec>& keys);

// A path actor of the class, named and listed with the game; not set up.
CSplinePath* newPathActor(const char* className);

// A camera path at `at` (no rotation) with the keys and loop type, named, listed with the game
// and set up; fails the test (and returns null) when set-up fails.
CCameraPathActor* placeCameraPath(const std::vector<SPathKeySpec>& keys, int loopType,
                                  const CVector& at = CVector(0.0f, 0.0f, 0.0f));

// A straight path along +x: keys every `spacing` feet, each `duration` seconds long, all of
// linear mode.
std::vector<SPathKeySpec> straightKeys(int count, float spacing, float duration);

// The tests' world: the actor base's classes and the path classes registered, the game object
// as the game base, no script exception pending; its actors deleted afterwards.
class PathActorTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};
