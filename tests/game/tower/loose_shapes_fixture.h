// Written tower levels with loose shapes: the physics-object and loose-shape classes registered
// beside the tower's, the shapes' physics definitions (from the physics-definition writer) and
// models on the level's disc, and the world's transient numbering, definition cache and nets'
// pool put back after each test.
#pragma once

#include "engine/console/controller_reading.h"
#include "game/core/asset_names.h"
#include "game/tower/velbin_phys_object.h"
#include "game/tower/velbin_shape.h"
#include "game/tower/velbin_shape_phys.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/sound_cue_fixture.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// What a catch by the net does that a test can see: player `player`'s motor with a remote on its
// port (its rumble's time left cleared) and the tower's pick-up sound as a real cue. Both are put
// back afterwards.
class CLooseCatchWatch {
  public:
    explicit CLooseCatchWatch(int player);
    ~CLooseCatchWatch();
    CLooseCatchWatch(const CLooseCatchWatch&) = delete;
    CLooseCatchWatch& operator=(const CLooseCatchWatch&) = delete;

    // The motor's time left (0 until a rumble) and the pick-up sounds playing.
    float rumbleTimeLeft() const;
    bool motorOn() const;
    int pickUpSounds() const;
    // Both back to none.
    void forget();

  private:
    int mPlayer;
    CForceFeedback mSavedMotor;
    int mSavedType;
    std::unique_ptr<CSoundCueSetup> mCues;
    Velbin::EGameType mSavedAssetType;
};

// Whether the actor is on the game's actor list.
bool isListedActor(const CActor* actor);

class CLooseShapesFixture : public CTowerPlayFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The shapes' definitions (all seven the debris pool preloads, less `missing`), their
    // collision model and the five global shape models, added to the level's disc.
    void addLooseShapeFiles(const std::string& missing = "");
    // The written level in play with those files on its disc (a level played before is unloaded
    // first and the definitions it cached are dropped).
    VelbinTower* loosePlay(const std::vector<int>& types, const std::string& missing = "",
                           const CLevelFileWriter::Pairs& towerRows = {},
                           const std::vector<std::pair<int, CLevelFileWriter::Pairs>>& platformRows = {});
    // Drops the definitions cached since the test began; no object may use them any more.
    void dropLooseDefinitions();

    // The pool's objects in slot order, free slots left out.
    std::vector<VelbinPhysObject*> pooled() const;
    // The rigid-body shapes on the game's actor list.
    std::vector<VelbinShapePhys*> listedShapePhys() const;

    int mSavedTransientID = 0;
    int mSavedDefinitionCount = 0;
};
