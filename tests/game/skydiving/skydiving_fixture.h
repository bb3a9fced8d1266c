// The sky-diving tests' world: the game object as the game base with the classes of the mode
// (and the cine camera, the camera paths) registered, the players it is told of, and helpers that
// place a game type, rings and other actors in its actor list as a level would, without their
// set-up. Everything a test changes of the game's globals is put back afterwards.
#pragma once

#include "engine/actors/entity_class_registry.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/math/vector.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_events.h"
#include "game/screens/screen_mgr.h"
#include "tests/support/sound_cue_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class CTempDisc;
class COneRoomLevel;
class VelbinGame;
struct SSkyActorSpec;

class CActor;
class VelbinSkyRing;
class VelbinSkydivingGameType;

// Every event the bus delivers while it lives.
class CEventRecorder : public VelbinEventListener {
  public:
    void doEvent(const VelbinEvent& ev) override { mEvents.push_back(ev); }
    bool allowEvent(const VelbinEvent&) override { return true; }
    int count(int type) const;

    std::vector<VelbinEvent> mEvents;
};

// The sky-diving set's sound slots bound to real cues of their own names while it lives (the
// set itself is not loaded in tests); every slot is emptied again afterwards.
class CSkySoundSlots {
  public:
    explicit CSkySoundSlots(const std::vector<SkydivingGameTypeAsset::Sound::EName>& slots);
    ~CSkySoundSlots();
    CSkySoundSlots(const CSkySoundSlots&) = delete;
    CSkySoundSlots& operator=(const CSkySoundSlots&) = delete;

    // The live instances of the slot's cue.
    static int started(SkydivingGameTypeAsset::Sound::EName slot);

  private:
    std::unique_ptr<CSoundCueSetup> mCues;
    std::vector<SkydivingGameTypeAsset::Sound::EName> mSlots;
    Velbin::EGameType mSavedLoadedType;
};

// A model slot of the sky-diving set (taken as loaded) bound to the 2-ft test quad
// ("placeholder", on the sky assets' disc) while it lives; emptied again afterwards.
class CSkyModelSlot {
  public:
    explicit CSkyModelSlot(SkydivingGameTypeAsset::Model::EName slot);
    ~CSkyModelSlot();
    CSkyModelSlot(const CSkyModelSlot&) = delete;
    CSkyModelSlot& operator=(const CSkyModelSlot&) = delete;

  private:
    SkydivingGameTypeAsset::Model::EName mSlot;
    Velbin::EGameType mSavedLoadedType;
};

class SkydivingTest : public ::testing::Test {
  protected:
    SkydivingTest();
    ~SkydivingTest() override;
    void SetUp() override;
    void TearDown() override;

    // The players' slots hold these controllers, in order (the rest are empty); the game's
    // play mode is `mode`.
    static void setPlayers(const std::vector<int>& controllers, int mode = 0);
    // An actor of the class, named (or given a unique name), listed with the game; not set up.
    // The overlay the screen manager was last asked for on the test's screen; null when none.
    static const VelbinScreenMgr::VelbinOverlayContext* requestedOverlay();
    static CActor* placeActor(const char* className, const char* name = nullptr);
    static VelbinSkyRing* placeRing(const CVector& pos, const CEulerAngles& orient = CEulerAngles(0.0f, 0.0f, 0.0f),
                                    const char* name = nullptr);
    // "VelbinSkydivingGameType0", constructed with the players of the moment.
    static VelbinSkydivingGameType* placeGameType();
    // Rings straight down at y = 10 × count .. 10 (each segment of the core path 10 ft long) and
    // the game type with its course built from them, without set-up.
    static VelbinSkydivingGameType* straightCourse(int rings);
    // A scratch disc with the sky-diving assets (tests/support/sky_level_writer.h), mounted; more
    // files may be added and the disc mounted again.
    CTempDisc& mountSkyAssets();
    // The actor's set-up as the level's would run it; fails the test when it fails.
    static void setUpActor(CActor* actor);

  private:
    // An empty scratch disc from the start: a test never reads whatever disc the directory it
    // runs in holds (the sample disc, from the tree's root). Declared first, it goes last.
    std::unique_ptr<CTempDisc> mNoDisc;
    std::unique_ptr<CTempDisc> mDisc;
    std::vector<SController> mSavedControllers;
    int mSavedDifficulty = 0;
    int mSavedScreenContexts = 0;
    std::vector<CEntityClassType*> mSavedClasses;
    CGame::CurrentPlayerInfo mSavedPlayers[4];
    int mSavedMode = 0;
    unsigned mSavedRandom = 0;
    const char* const* mSavedMusicNames = nullptr;
    int mSavedMusicNameCount = 0;
};

// A game object of the game's own (the game base while it lives) that loads written sky levels
// on the one-room set with the sky-diving assets.
class SkyLevelTest : public SkydivingTest {
  protected:
    SkyLevelTest();
    ~SkyLevelTest() override;
    void SetUp() override;
    void TearDown() override;
    // "sky.lvl" of the actors loaded and set up (a level loaded before is unloaded first);
    // `addFiles` puts more on the disc first.
    void load(const std::vector<SSkyActorSpec>& actors, const std::function<void(CTempDisc&)>& addFiles = {});
    VelbinSkydivingGameType* gameType() const;

    std::unique_ptr<COneRoomLevel> mLevel;
    std::unique_ptr<VelbinGame> mGame;
};
