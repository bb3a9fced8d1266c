// Tower levels for tests and tools, written from a readable description: the tower's rows, its
// platforms (top, the chute, first) and any other actors. A platform left unplaced stands
// kTowerPlatformSpacing feet below the one above, its gameplay camera 20 feet in front of it
// looking at it. addTowerLevel puts on a scratch disc what loading and setting up the level
// reads: the level on the one-room set, its row in the level table, and the assets the tower
// and its platforms find through the asset sets (the environment's platform base models and
// animated models, the attack character's animated model).
#pragma once

#include "tools/content/level_file_writer.h"

#include <string>
#include <vector>

class CTempDisc;

constexpr float kTowerPlatformSpacing = 10.0f;
constexpr float kTowerCameraDistance = 20.0f;
// The two animations of the animated models' skeleton, in its order (animation 0 and 1).
constexpr const char* kTowerIdleAnimation = "TowerTestIdle";
constexpr const char* kTowerLoopAnimation = "TowerTestLoop";
// The walking creature model's tag "shapes", straight up from the creature.
constexpr float kTowerPibbetShapesTagHeight = 8.0f;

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
    int tableIndex = 0;  // the level's row in the table; the rows before it name other levels
    std::string towerName = "VelbinTower0";
    CLevelFileWriter::Pairs tower; // the tower's rows; "mEnvType" defaults to the environment
    std::vector<STowerPlatformDesc> platforms;
    std::vector<STowerActorDesc> actors; // after the tower and the platforms
    // The race's second tower "MPVelbinTower0" with its rows and its platforms (named
    // "MPVelbinPlatform<index>" unless named here), placed kTowerRaceSideOffset feet along x from
    // the first side; no second tower without platforms.
    CLevelFileWriter::Pairs secondTower;
    std::vector<STowerPlatformDesc> secondPlatforms;
};
constexpr float kTowerRaceSideOffset = 40.0f;

// Platforms of the given types, top first, placed by default.
std::vector<STowerPlatformDesc> towerPlatforms(const std::vector<int>& types);

// The level file's text.
std::string writeTowerLevel(const STowerLevelDesc& level);
// The environment's platform base models for three, four and five slots ("Env<word>Plat3" to
// "Plat5"), the nets' rim parts ("UINet1<colour>", "UINet2<colour>"), its animated models 0 to 6
// (the tower's Pibbet with its "shapes" tag, the butterfly, the four nets, the Pibbet on
// platforms) and the tower game type's attack character, on one two-bone skeleton with three
// looping animations; the editor model "placeholder"; the hammer's effect "DestroyedHammer.qfx"
// (an effect without modules); and the platform features' models (addPlatformFeatureModels,
// below).
void addTowerAssets(CTempDisc& disc, int environment);
// The level as "world/<fileName>", the one-room set "oneroom", the table "data/levelprops.dat"
// with the level's row at its table index (after rows of levels "filler<i>.lvl" of the same
// environment), and the assets of addTowerAssets.
void addTowerLevel(CTempDisc& disc, const STowerLevelDesc& level);

// ---- Platform features: flippers, clamshells, drill caps, the air mine and decorations ----
// Every feature model is one quad whose box is its own size (half `halfWidth` across x and z,
// `height` tall from y = 0), so display-list nodes of different models show different boxes.
constexpr float kTowerBoosterHalfWidth = 1.5f;
constexpr float kTowerBoosterHeight = 0.5f;
constexpr float kTowerButterflyPlatHalfWidth = 2.0f;
constexpr float kTowerButterflyPlatHeight = 0.3f;
constexpr float kTowerClamBlockHalfWidth = 0.7f;
constexpr float kTowerClamBlockHeight = 0.2f;
constexpr float kTowerDrillHoleHalfWidth = 0.9f;
constexpr float kTowerDrillHoleHeight = 0.8f;
// A model a level can name as its platform decorator (platformDecoRows).
constexpr const char* kTowerPlatformDecoModel = "TowerTestPlatformDeco";
constexpr float kTowerPlatformDecoHalfWidth = 2.5f;
constexpr float kTowerPlatformDecoHeight = 1.25f;

// A flipping platform's rows: idle seconds, flip seconds and the flip axis's heading.
CLevelFileWriter::Pairs flipperRows(float idle, float flip, float axisDegrees = 0.0f);
// A clamshell platform's rows: the closed period and the open period in seconds.
CLevelFileWriter::Pairs clamshellRows(float closed, float open);
// The tower's rows: the air-mine attack enabled, and the level's platform decorator model.
CLevelFileWriter::Pairs airMineAttackRows();
CLevelFileWriter::Pairs platformDecoRows(const std::string& modelName);
// "models/<name>.smb" as described above.
void addFeatureModel(CTempDisc& disc, const std::string& name, float halfWidth, float height);
// The environment's booster, butterfly platform, clamshell block and drill hole, and the
// platform decorator (addTowerAssets writes them with the sizes above).
void addPlatformFeatureModels(CTempDisc& disc, int environment);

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
