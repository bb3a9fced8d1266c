// The world for the physical actor tests: a disc with a 2 ft placeholder model (one render part
// and a "_BOX" collision part) and a 1 ft box model, the model cache, the physics world of the
// test scene, and every physical actor class registered.
#pragma once

#include "engine/ground/math/vector.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/physics_scene.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

class CActor;
class CEntity;

class PhysicalActorTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // An actor of the class set up at the position (identity rotation) through the game's
    // set-up; fails the test when set-up fails.
    CActor* make(const char* className, const CVector& at);
    // The entity's properties as level text, and read back from it ("" when read, else the
    // error).
    static std::string writeText(CEntity& entity);
    static std::string readText(CEntity& entity, const std::string& text);

    CFileSystemReset fileSystem;
    CPhysicsScene scene;
    std::unique_ptr<CTempDisc> disc;
};
