// Humans' test world: the walkers' room with the human files (human_writer.h). CTestHuman is a
// human of its own class that finds its bones by their names, builds the tables and counts the
// hooks CHuman leaves to subclasses.
#pragma once

#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/human.h"
#include "engine/characters/main_character.h"
#include "tests/support/human_writer.h"
#include "tests/support/walker_fixture.h"

#include <functional>

class CTestHuman : public CHuman {
  public:
    CTestHuman();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    bool findParts(String& error) override;
    bool findBones(char* error) override;
    int getCarryItemType() override { return carryKind; }
    void processAIControls(float) override { ++aiControls; }
    void processAIAim(float) override { ++aiAims; }
    void processPlayerControls(float, bool allowAction) override {
        ++playerControls;
        lastAllowAction = allowAction;
    }

    static CEntity* CreateFunc();
    static CEntityClassType registryEntry;

    bool partsFound = true;
    int carryKind = 0;
    int aiControls = 0;
    int aiAims = 0;
    int playerControls = 0;
    bool lastAllowAction = false;
};

// A controller that only counts what the character's control step asks of it.
class CCountingController : public CAiControllerBase {
  public:
    explicit CCountingController(CCharacter* c) : CAiControllerBase(c) {}
    void process(float) override { ++processes; }
    void updateTimers(float) override { ++timerUpdates; }
    bool canStrafe() override { return strafe; }

    int processes = 0;
    int timerUpdates = 0;
    bool strafe = true;
};

class HumanTest : public WalkerTest {
  protected:
    void SetUp() override;
    void addFiles() override;

    // A human placed with its feet at `at` on the model `model`, `prepare` run before its set-up.
    // Null when set-up fails (the message in mError).
    CTestHuman* makeHuman(const char* name, const CVector& at, const char* model = kHumanModel,
                          const std::function<void(CTestHuman&)>& prepare = {});
    // A main character created by its class name, placed and set up like makeHuman (its
    // character info dresses it in the main model unless `prepare` clears the name).
    CMainCharacter* makeMain(const char* name, const CVector& at,
                             const std::function<void(CMainCharacter&)>& prepare = {});
    // Plays an animation on channel 0 at a frame, without tween.
    static void play(CHuman& h, int anim, float frame = 0.0f);
    // Makes the character the first hero (put back by TearDown).
    static void makeHero(CCharacter* c);

  private:
    CHuman* createHuman(const char* className, const char* name, const CVector& at,
                        const std::function<void(CHuman&)>& prepare);
};
