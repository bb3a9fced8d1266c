// Written tower levels with creatures: the creature, spawn-point and waypoint classes registered
// beside the loose shapes' (whose physics definitions include the creature's), the effects system
// running, and a world frame that processes the tower and then every other actor of the level.
#pragma once

#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_pibbet_spawn.h"
#include "tests/game/tower/loose_shapes_fixture.h"
#include "tests/support/flarion_fixture.h"

#include <memory>
#include <string>
#include <vector>

// A script call a spawn point made: which event (0 spawned, 1..4 a waypoint), with what.
struct SCreatureScriptCall {
    int event;
    VelbinPibbetSpawn* spawn;
    VelbinPibbet* creature;
};

class CCreaturesFixture : public CLooseShapesFixture {
  public:
    // A spawn-point event's call as the level's script would receive it.
    static void record(int event, VelbinPibbetSpawn* spawn, VelbinPibbet* creature);

  protected:
    void SetUp() override;
    void TearDown() override;

    // Platforms of the types (chute first, terminal last with TDS 1), four slots, and the other
    // actors after them.
    static STowerLevelDesc creatureLevel(const std::vector<int>& types, const std::vector<STowerActorDesc>& actors = {},
                                         const CLevelFileWriter::Pairs& towerRows = {});
    // The level in play with the creature's definition on its disc.
    VelbinTower* creaturePlay(const STowerLevelDesc& desc);
    // A creature placed on the slot the way the tower places one (event 41); null when the tower
    // refused it.
    VelbinPibbet* putCreature(int platform, int slot);
    // The creatures of the tower's debris pool, in slot order.
    std::vector<VelbinPibbet*> creatures() const;
    // One frame of the level: the tower, then every other actor in list order.
    void worldFrame(float dt = 1.0f / 30.0f);
    // The named tower game-type effects on the disc and cached.
    void cacheTowerEffects(const std::vector<TowerGameTypeAsset::Effect::EName>& effects);
    // A waypoint actor's description at a position, facing a heading in degrees.
    static STowerActorDesc waypoint(const std::string& name, float x, float y, float z, float headingDegrees = 0.0f);

    // The spawn point's five events bound to the test's natives, which record each call in
    // sCalls; a creature reaching waypoint `pauseAt` is paused there for `pauseTime` seconds.
    void bindSpawnEvents(VelbinPibbetSpawn* spawn);
    static std::vector<SCreatureScriptCall> sCalls;
    static int sPauseAt;
    static float sPauseTime;

    std::unique_ptr<CFlarionRun> mEffects;
    bool mMadeMachine = false;
};
