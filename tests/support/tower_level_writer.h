// Tower levels for tests and tools, written from a readable description: the tower's rows, its
// platforms (top, the chute, first) and any other actors. A platform left unplaced stands
// kTowerPlatformSpacing feet below the one above, its gameplay camera 20 feet in front of it
// looking at it. addTowerLevel puts on a scratch disc what loading and setting up the level
// reads: the level on the one-room set, its row in the level table, and the assets the tower
// and its platforms find through the asset sets (the environment's platform base models and
// animated models, the attack character's animated model).
#pragma once

#include "tests/support/level_file_writer.h"

#include <string>
#include <vector>

class CTempDisc;

constexpr float kTowerPlatformSpacing = 10.0f;
constexpr float kTowerCameraDistance = 20.0f;

// Platform types as the level rows number them.
enum ETowerPlatformType {
    eTowerPlatStandard = 0,
    eTowerPlatChute = 1,
    eTowerPlatTrampolineStart = 2,
    eTowerPlatTrampolineStop = 3,
    eTowerPlatTerminal = 4,
    eTowerPlatFlipping = 5,
    eTowerPlatClamshell = 6,
    eTowerPlatDrillable = 7,
    eTowerPlatTwirlingStart = 8,
    eTowerPlatTwirlingStandard = 9,
    eTowerPlatTwirlingEnd = 10,
};

struct STowerPlatformDesc {
    int type = eTowerPlatStandard;
    CLevelFileWriter::Pairs properties; // rows as the level file has them; "pos", "mCamPos" and
                                        // "mCamOrient" given here replace the default placement
    std::string name;                   // empty: "VelbinPlatform<index>" ("MP..." for an "MP" tower)
};

struct STowerActorDesc {
    std::string name;
    std::string className;
    CLevelFileWriter::Pairs properties;
};

struct STowerLevelDesc {
    std::string fileName = "tower.lvl";
    std::string nameKey = "LEVEL_TOWER";
    int environment = 0; // the table row's environment, 0 to 10
    std::string towerName = "VelbinTower0";
    CLevelFileWriter::Pairs tower; // the tower's rows; "mEnvType" defaults to the environment
    std::vector<STowerPlatformDesc> platforms;
    std::vector<STowerActorDesc> actors; // after the tower and the platforms
};

// Platforms of the given types, top first, placed by default.
std::vector<STowerPlatformDesc> towerPlatforms(const std::vector<int>& types);

// The level file's text.
std::string writeTowerLevel(const STowerLevelDesc& level);
// The environment's platform base models for three, four and five slots ("Env<word>Plat3" to
// "Plat5"), its animated models 0 to 5 (the tower's Pibbet, the butterfly, the four nets) and the
// tower game type's attack character, on one two-bone skeleton with two looping animations; and
// the hammer's effect "DestroyedHammer.qfx" (an effect without modules).
void addTowerAssets(CTempDisc& disc, int environment);
// The level as "world/<fileName>", the one-room set "oneroom", the table "data/levelprops.dat"
// with the level's row only, and the assets of addTowerAssets.
void addTowerLevel(CTempDisc& disc, const STowerLevelDesc& level);

// Platform features: the rows that make a platform a springboard (tilting over `rotationSeconds`,
// or at once when it does not rotate), a shooter (firing `ammo` shapes a shot), the twirling End
// (needing `twirlsRequired` twirls about an axis at `axisDegrees`) or a twirling Start (turning
// `direction`), or give it pickups (`spawnsPerPar` a par time after `initialDelay` seconds).
// Append them to a platform's properties.
CLevelFileWriter::Pairs springboardRows(float rotationSeconds, bool rotates = true);
CLevelFileWriter::Pairs shooterRows(int ammo, bool firesInSequence = false, bool playerSpins = false);
CLevelFileWriter::Pairs twirlEndRows(int twirlsRequired, float axisDegrees = 0.0f);
CLevelFileWriter::Pairs twirlStartRows(int direction, float axisDegrees = 0.0f);
CLevelFileWriter::Pairs pickupRows(int spawnsPerPar, float initialDelay, int type);
