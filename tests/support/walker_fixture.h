// Walking characters' test world: the characters' disc (the skinned figure and its files) with a
// written level set of one 100 x 12 x 100 ft room holding a low block (top 2 ft, x and z 20..40)
// and a high one (top 5 ft, x 60..80, z 20..40), the physics world, the actor classes and the
// script machine; and CWalker, a character of its own class (capsule radius 1, height 6) that
// counts its moves and deaths and takes its cloth fidelity and rag-doll need from the test.
#pragma once

#include "engine/characters/character.h"
#include "tests/support/character_fixture.h"
#include "tests/support/physics_scene.h"
#include "tools/content/level_set_writer.h"

#include <functional>
#include <string>

constexpr float kLowBlockTop = 2.0f;
constexpr float kHighBlockTop = 5.0f;

class CWalker : public CCharacter {
  public:
    CWalker();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    void setPos(const CVector* p, const CMatrix* m) override;
    int getClothFidelity() override { return clothFidelity; }
    bool needsSoftBody() const override { return softBody; }
    void dieNow() override;

    static CEntity* CreateFunc();
    static CEntityClassType registryEntry;

    int setPosCalls = 0;
    int deaths = 0;
    int clothFidelity = 0;
    bool softBody = false;
};

class WalkerTest : public CharacterTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A walker named and placed with its feet at `at`, `prepare` run before its set-up (the
    // figure model unless it names another). Null when set-up fails (the message in mError).
    CWalker* make(const char* name, const CVector& at, const std::function<void(CWalker&)>& prepare = {});
    // Extra files written before the disc is mounted.
    virtual void addFiles() {}
    // Changes to the room's level set (its navigation mesh, more geometry) before it is written.
    virtual void describeLevel(SLevelSetDesc&) {}
    static void setFrameTime(float seconds);

    CPhysicsScene mScene;
    std::string mError;

  private:
    float mSavedFrameTime = 0.0f;
};
