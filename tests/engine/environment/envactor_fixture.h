// The world of the environment actor tests: a level set of one 100 x 12 x 100 ft box room (floor
// at y 0, from the origin) with two ramps, on a scratch disc that also holds the actors' textures,
// models, material and a small matrix font; the physics world, the texture and model caches, the
// actor classes registered, and the game's frame time in reach. Optionally the renderer brought
// up for pictures.
#pragma once

#include "engine/characters/character_classes.h"
#include "engine/ground/math/vector.h"
#include "engine/render/font.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/physics_scene.h"
#include "tests/support/temp_disc.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class CActor;

// The two ramps: rising along +x from (60, 1, z0) over 20 ft, the first at z 10..30 with a
// ground normal whose y is 0.9 (at least), the second at z 60..80 with 0.89.
constexpr float kRampX0 = 60.0f;
constexpr float kRampX1 = 80.0f;
constexpr float kSteepRampZ = 70.0f; // the middle of the second ramp
constexpr float kEdgeRampZ = 20.0f;  // the middle of the first

// A character for the actors that look for them: a capsule of its own size, a velocity, a dead
// state; it is listed among the game's characters.
class CTestCharacter : public CCharacter {
  public:
    CEntityClassType* getClassType() const override { return &CCharacter::registryEntry; }
    float getCapsuleHeight() override { return height; }
    float getCapsuleRadius() override { return radius; }
    CVector getInertialVelocity() override { return velocity; }
    int getDeadState() override { return dead; }

    float height = 6.0f;
    float radius = 1.0f;
    CVector velocity{0.0f, 0.0f, 0.0f};
    int dead = 0;
};

class EnvActorTest : public ::testing::Test {
  protected:
    explicit EnvActorTest(bool pictures = false) : mPictures(pictures) {}
    void SetUp() override;
    void TearDown() override;

    // An actor of the class placed at `at` (rotated by `heading` radians), `prepare` run on it
    // before its set-up; listed with the game. Null when set-up fails (the message in mError).
    CActor* make(const char* className, const CVector& at, const std::function<void(CActor&)>& prepare = {},
                 float heading = 0.0f);
    template <class T>
    T* make(const char* className, const CVector& at, const std::function<void(T&)>& prepare = {},
            float heading = 0.0f) {
        return static_cast<T*>(make(
            className, at, [&](CActor& a) { prepare ? prepare(static_cast<T&>(a)) : void(); }, heading));
    }
    CTestCharacter* addCharacter(const CVector& feet);
    // The game's frame time (seconds), as the time factors read it.
    static void setFrameTime(float seconds);

    CFileSystemReset mFileSystem;
    CPhysicsScene mScene;
    std::unique_ptr<CTempDisc> mDisc;
    std::unique_ptr<CBitFont> mFont;
    std::string mError;
    bool mPictures;

  private:
    float mSavedFrameTime = 0.0f;
    CBitFont* mSavedMatrixFont = nullptr;
    unsigned mSavedSeed = 0;
};
