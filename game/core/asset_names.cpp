// The asset name tables (see asset_names.h).
#include "game/core/asset_names.h"

namespace {

// Width of the environment tables: one column per environment, in the order of kEnvPackages, from
// Grass at 0 to SpinningTower at 10. The value of Velbin::EEnvironmentType is used directly as the
// column. A new environment needs this count raised, one more name in each row of the four kEnv
// asset tables and one more package name.
constexpr int kEnvironmentCount = 11;

// Takes the table by reference so that N is deduced from the array itself; a plain pointer
// parameter would lose the length. The names are string literals, so the pointer handed back stays
// valid for the whole run and must not be freed. The enum values passed in by the GetFileName
// methods convert to int implicitly, which works because they are unscoped enums.
template <int N> const char* nameOr(const char* const (&table)[N], int index, const char* fallback) {
    // The bounds are tested before the table is read, and && stops at the first failure, so a bad
    // index never touches the array. With the ten names of kVelbinGlobalModel, index 9 gives
    // ShapeHeartAGrey and index 10 gives the fallback.
    return index >= 0 && index < N ? table[index] : fallback;
}

// Two-key form of nameOr for tables with a row per asset and a column per environment. N is the
// number of rows, while the width is fixed at kEnvironmentCount, so a table of another width does
// not compile here.
template <int N>
const char* envNameOr(const char* const (&table)[N][kEnvironmentCount], int env, int index, const char* fallback) {
    // The arguments come as env, index, but the table is read as [index][env]; swapping the two
    // subscripts would still compile and would pick another asset's name. Environment 2 with asset
    // 0 of kEnvModel reads table[0][2], which is EnvIcePlat3. Either key out of range gives the
    // fallback.
    return env >= 0 && env < kEnvironmentCount && index >= 0 && index < N ? table[index][env] : fallback;
}

// Position is the key: the name at place i belongs to the enumerator with value i, so a reorder
// here has to go together with one in EName. The grey shapes repeat the order of the first five,
// which puts a shape's grey model five places further on: ShapeStarA is 2 and ShapeStarAGrey is 7.
const char* const kVelbinGlobalModel[] = {
    "ShapeSquareA",     "ShapeTriangleA",     "ShapeStarA",     "ShapeCircleA",     "ShapeHeartA",
    "ShapeSquareAGrey", "ShapeTriangleAGrey", "ShapeStarAGrey", "ShapeCircleAGrey", "ShapeHeartAGrey"};
// Ties the length of the table to the enum at compile time. It also catches a lost comma, since
// C++ joins adjacent string literals and ten names would become nine. It compares lengths alone,
// so two names that trade places still pass.
static_assert(sizeof(kVelbinGlobalModel) / sizeof(kVelbinGlobalModel[0]) == VelbinGlobalAsset::Model::Count);
// Fourteen names, with Swell1 to Swell4 in a run at 9 to 12, so swell n is at 8 + n.
const char* const kVelbinGlobalSound[] = {
    "MenuOkPressed", "MenuScroll", "PlatformRotate", "BonusPoints",        "ProfilePickUp",
    "PibbetAppear",  "MenuHover",  "TutorialChime",  "ResultsScreenChime", "Swell1",
    "Swell2",        "Swell3",     "Swell4",         "PickupHit"};
// Because this holds, a loop from 0 up to the count given by GetNumGlobalAssets meets a table
// entry at each step and never the fallback.
static_assert(sizeof(kVelbinGlobalSound) / sizeof(kVelbinGlobalSound[0]) == VelbinGlobalAsset::Sound::Count);
// Ninety-six names. A doubled backslash in the source is a single one in the string, and names
// without a folder, such as CursorNet, are stored bare. UiCrosshair fills both 0 and 1; dropping
// the repeat would move the later names down by one place. The profile pictures run in sequence
// from 35, so ProfilePic07 is at 42 and ProfilePic30 at 65.
const char* const kVelbinGlobalImage[] = {"UiCrosshair",
                                          "UiCrosshair",
                                          "CursorNet",
                                          "ui\\GreenCheck",
                                          "ui_boxcorner",
                                          "ui\\TargetingReticleOuter",
                                          "ui\\TargetingReticleInner",
                                          "ui\\WiimoteButtonA",
                                          "ui\\WiimoteButtonB",
                                          "ui\\WiimoteButton1",
                                          "ui\\YouWin",
                                          "ui\\YouLose",
                                          "ui\\MenuWallpaper",
                                          "ui\\MenuTop",
                                          "ui\\MenuBlock",
                                          "ui\\NametagSlot",
                                          "ui\\Sidebar",
                                          "ui\\Nametag",
                                          "ui\\ButtonTransparent",
                                          "ui\\Button",
                                          "ui\\ButtonPressed",
                                          "ui\\Sign",
                                          "ui\\Trashcan",
                                          "ui\\LinedTransparentBG",
                                          "ui\\ResultsTab",
                                          "ui\\DarkLine",
                                          "ui\\ProfileSelectBox",
                                          "ui\\DarkBlock",
                                          "SpriteGirlFront",
                                          "SpritePibbetFront",
                                          "SpritePrinceFront",
                                          "SpriteVelmfessorFront",
                                          "SpriteVelmFront",
                                          "Rex000",
                                          "ui\\Wallpaper",
                                          "ui\\ProfilePics\\ProfilePic00",
                                          "ui\\ProfilePics\\ProfilePic01",
                                          "ui\\ProfilePics\\ProfilePic02",
                                          "ui\\ProfilePics\\ProfilePic03",
                                          "ui\\ProfilePics\\ProfilePic04",
                                          "ui\\ProfilePics\\ProfilePic05",
                                          "ui\\ProfilePics\\ProfilePic06",
                                          "ui\\ProfilePics\\ProfilePic07",
                                          "ui\\ProfilePics\\ProfilePic08",
                                          "ui\\ProfilePics\\ProfilePic09",
                                          "ui\\ProfilePics\\ProfilePic10",
                                          "ui\\ProfilePics\\ProfilePic11",
                                          "ui\\ProfilePics\\ProfilePic12",
                                          "ui\\ProfilePics\\ProfilePic13",
                                          "ui\\ProfilePics\\ProfilePic14",
                                          "ui\\ProfilePics\\ProfilePic15",
                                          "ui\\ProfilePics\\ProfilePic16",
                                          "ui\\ProfilePics\\ProfilePic17",
                                          "ui\\ProfilePics\\ProfilePic18",
                                          "ui\\ProfilePics\\ProfilePic19",
                                          "ui\\ProfilePics\\ProfilePic20",
                                          "ui\\ProfilePics\\ProfilePic21",
                                          "ui\\ProfilePics\\ProfilePic22",
                                          "ui\\ProfilePics\\ProfilePic23",
                                          "ui\\ProfilePics\\ProfilePic24",
                                          "ui\\ProfilePics\\ProfilePic25",
                                          "ui\\ProfilePics\\ProfilePic26",
                                          "ui\\ProfilePics\\ProfilePic27",
                                          "ui\\ProfilePics\\ProfilePic28",
                                          "ui\\ProfilePics\\ProfilePic29",
                                          "ui\\ProfilePics\\ProfilePic30",
                                          "fx\\SlotSelParticle",
                                          "ui\\UIArrowLeft",
                                          "ui\\UIArrowUp",
                                          "ui\\UIArrowRight",
                                          "ui\\UIArrowDown",
                                          "ui\\lock",
                                          "ui\\ResultsShimmer",
                                          "ui\\CursorGrab",
                                          "ui\\CursorOpen",
                                          "ui\\CursorPoint",
                                          "ui\\CursorPress",
                                          "ui\\OptionsIconFX",
                                          "ui\\OptionsIconMusic",
                                          "ui\\ArrowLeft",
                                          "ui\\ArrowUp",
                                          "ui\\ArrowRight",
                                          "ui\\ArrowDown",
                                          "ui\\TitleScreenTitle",
                                          "ui\\UIWinCrown",
                                          "ui\\controller_buttons",
                                          "ui\\MessageWindow",
                                          "ui\\StageSelectBossIcon",
                                          "ui\\StageSelectSkydiveIcon",
                                          "ui\\StageSelectWiiDSLevelIcon",
                                          "ui\\StageSelectShapeIcon",
                                          "ui\\StageSelectButterflyIcon",
                                          "ui\\StageSelectAccuracy",
                                          "ui\\StageSelectGuruTime",
                                          "ui\\StageSelectAccuracyGrey",
                                          "ui\\StageSelectGuruTimeGrey"};
// A picture added to the table without raising Image::Count, or the reverse, stops the build.
static_assert(sizeof(kVelbinGlobalImage) / sizeof(kVelbinGlobalImage[0]) == VelbinGlobalAsset::Image::Count);
// This list has no enum behind it: GetGlobalAssetFileName indexes it with the raw int, and no
// static_assert guards its length.
const char* const kGlobalAnimatedModels[] = {"placeholder"};
// Places 0 to 4 share one name and place 5 is Credits, so the name alone does not tell which of
// the first five sprites was asked for.
const char* const kGlobalSprites[] = {"UIShapesComplete", "UIShapesComplete", "UIShapesComplete",
                                      "UIShapesComplete", "UIShapesComplete", "Credits"};
// The shape models at 7 to 81 form a grid: five states (plain, Burnt, Frozen, Grey, Wrong), three
// letters (A, B, C) and five shapes (Star, Triangle, Square, Circle, Heart). The place is 7 + 15 *
// state + 5 * letter + shape, so ShapeCircleBFrozen is at 7 + 30 + 5 + 3 = 45. Star comes first
// here, while kVelbinGlobalModel starts with Square, so a shape number cannot be carried from one
// table to the other. The chests at 83 to 97 go in three groups of five colours.
const char* const kTowerModel[] = {"BonusStar",
                                   "CharacterTowerPibbet",
                                   "shapeStarPhys",
                                   "shapeTriPhys",
                                   "shapeSquarePhys",
                                   "shapeCirclePhys",
                                   "shapeHeartPhys",
                                   "ShapeStarA",
                                   "ShapeTriangleA",
                                   "ShapeSquareA",
                                   "ShapeCircleA",
                                   "ShapeHeartA",
                                   "ShapeStarB",
                                   "ShapeTriangleB",
                                   "ShapeSquareB",
                                   "ShapeCircleB",
                                   "ShapeHeartB",
                                   "ShapeStarC",
                                   "ShapeTriangleC",
                                   "ShapeSquareC",
                                   "ShapeCircleC",
                                   "ShapeHeartC",
                                   "ShapeStarABurnt",
                                   "ShapeTriangleABurnt",
                                   "ShapeSquareABurnt",
                                   "ShapeCircleABurnt",
                                   "ShapeHeartABurnt",
                                   "ShapeStarBBurnt",
                                   "ShapeTriangleBBurnt",
                                   "ShapeSquareBBurnt",
                                   "ShapeCircleBBurnt",
                                   "ShapeHeartBBurnt",
                                   "ShapeStarCBurnt",
                                   "ShapeTriangleCBurnt",
                                   "ShapeSquareCBurnt",
                                   "ShapeCircleCBurnt",
                                   "ShapeHeartCBurnt",
                                   "ShapeStarAFrozen",
                                   "ShapeTriangleAFrozen",
                                   "ShapeSquareAFrozen",
                                   "ShapeCircleAFrozen",
                                   "ShapeHeartAFrozen",
                                   "ShapeStarBFrozen",
                                   "ShapeTriangleBFrozen",
                                   "ShapeSquareBFrozen",
                                   "ShapeCircleBFrozen",
                                   "ShapeHeartBFrozen",
                                   "ShapeStarCFrozen",
                                   "ShapeTriangleCFrozen",
                                   "ShapeSquareCFrozen",
                                   "ShapeCircleCFrozen",
                                   "ShapeHeartCFrozen",
                                   "ShapeStarAGrey",
                                   "ShapeTriangleAGrey",
                                   "ShapeSquareAGrey",
                                   "ShapeCircleAGrey",
                                   "ShapeHeartAGrey",
                                   "ShapeStarBGrey",
                                   "ShapeTriangleBGrey",
                                   "ShapeSquareBGrey",
                                   "ShapeCircleBGrey",
                                   "ShapeHeartBGrey",
                                   "ShapeStarCGrey",
                                   "ShapeTriangleCGrey",
                                   "ShapeSquareCGrey",
                                   "ShapeCircleCGrey",
                                   "ShapeHeartCGrey",
                                   "ShapeStarAWrong",
                                   "ShapeTriangleAWrong",
                                   "ShapeSquareAWrong",
                                   "ShapeCircleAWrong",
                                   "ShapeHeartAWrong",
                                   "ShapeStarBWrong",
                                   "ShapeTriangleBWrong",
                                   "ShapeSquareBWrong",
                                   "ShapeCircleBWrong",
                                   "ShapeHeartBWrong",
                                   "ShapeStarCWrong",
                                   "ShapeTriangleCWrong",
                                   "ShapeSquareCWrong",
                                   "ShapeCircleCWrong",
                                   "ShapeHeartCWrong",
                                   "placeholder",
                                   "EnvCollChestGold",
                                   "EnvCollChestGreen",
                                   "EnvCollChestBlue",
                                   "EnvCollChestRed",
                                   "EnvCollChestPink",
                                   "EnvCollChestGold2",
                                   "EnvCollChestGreen2",
                                   "EnvCollChestBlue2",
                                   "EnvCollChestRed2",
                                   "EnvCollChestPink2",
                                   "EnvCollChestGold3",
                                   "EnvCollChestGreen3",
                                   "EnvCollChestBlue3",
                                   "EnvCollChestRed3",
                                   "EnvCollChestPink3",
                                   "AttackAnvil",
                                   "AttackParachute",
                                   "CharacterPibbetTowerStatic",
                                   "AttackMine"};
// The 102 names split into 7 ahead of the shape grid, 75 inside it and 20 after it, which helps to
// find a missing block when this check fails.
static_assert(sizeof(kTowerModel) / sizeof(kTowerModel[0]) == TowerGameTypeAsset::Model::Count);
// CompleteStar to CompleteHeart stand at 10 to 14 in the shape order of kTowerModel, so the sound
// for shape s is at 10 + s: the circle, 3, gives CompleteCircle at 13. ShapeLand1 to ShapeLand6
// sit at 1 to 6 and PibbetSound1 to PibbetSound4 at 16 to 19. An insertion ahead of such a run
// moves its base.
const char* const kTowerSound[] = {
    "PlatformRotate",   "ShapeLand1",         "ShapeLand2",    "ShapeLand3",  "ShapeLand4",   "ShapeLand5",
    "ShapeLand6",       "SkydivePickupShape", "PibbetFall",    "ShapeBounce", "CompleteStar", "CompleteTriangle",
    "CompleteSquare",   "CompleteCircle",     "CompleteHeart", "WinStage",    "PibbetSound1", "PibbetSound2",
    "PibbetSound3",     "PibbetSound4",       "TowerCollapse", "LoseStage",   "HammerThrow",  "Sproing",
    "GuruTimeFadeTick", "StackIceShatter",    "Drill01",       "Drill02",     "Booster",      "PickupSpawned",
    "PickupHit",        "ShapePoofOut",       "Scrub",         "Switch",      "PrinceVoice"};
static_assert(sizeof(kTowerSound) / sizeof(kTowerSound[0]) == TowerGameTypeAsset::Sound::Count);
// The sparkles at 6 to 10 follow the same shape order, and MPAttackMeter1 to MPAttackMeter4 sit at
// 15 to 18, so meter n is at 14 + n. FrostedScreen and FrostBlob are named again in kEnvImage, and
// SkyPlayerBox and PibbetBonk in kSkydivingImage; renaming one of these pictures means changing
// both tables.
const char* const kTowerImage[] = {"PlatformSelectionRing",
                                   "ui\\TubeTop",
                                   "ui\\TubeBottom",
                                   "ui\\TubeEmpty",
                                   "ui\\TubeFull",
                                   "ui\\TubeNet",
                                   "SparkleStar",
                                   "SparkleTriangle",
                                   "SparkleSquare",
                                   "SparkleCircle",
                                   "SparkleHeart",
                                   "ui\\PibbetBonk",
                                   "ui\\TowerWin",
                                   "ui\\TowerLose",
                                   "ui\\GuruTimer",
                                   "ui\\MPAttackMeter1",
                                   "ui\\MPAttackMeter2",
                                   "ui\\MPAttackMeter3",
                                   "ui\\MPAttackMeter4",
                                   "ui\\MPAttackButton",
                                   "ui\\MPAttackIconScreenScrub",
                                   "ui\\MPAttackIconPibbet",
                                   "ui\\MPAttackIconAnvil",
                                   "ui\\MPAttackIconParachute",
                                   "ui\\MPAttackIconWrongColor",
                                   "ui\\MPAttackIconAirMine",
                                   "ui\\MPAttackMeterLight",
                                   "ui\\MPRaceTrack",
                                   "ui\\MPRacePointer",
                                   "FrostedScreen",
                                   "FrostBlob",
                                   "ui\\SkyPlayerBox",
                                   "ui\\WiimoteControlPad",
                                   "ui\\WiimoteControlPadDownPressed"};
static_assert(sizeof(kTowerImage) / sizeof(kTowerImage[0]) == TowerGameTypeAsset::Image::Count);
// The lookup returns the spelling exactly as written, so differences in case matter to whoever
// compares names: pibbetPoofTrail begins with a small letter, PibbetPoof with a capital one.
const char* const kTowerEffect[] = {"BonusPickup",
                                    "UINet",
                                    "ShapeDestroyed",
                                    "ShapePoofIn",
                                    "ShapePoofOut",
                                    "PibbetPoof",
                                    "pibbetPoofTrail",
                                    "UINetPour",
                                    "ShapeNetted",
                                    "ShapeDeathWrong",
                                    "ShapeDeathBurnt",
                                    "ShapeDeathFrozen",
                                    "ShapeDeathFrozenShatter",
                                    "ShapeDeathGrey",
                                    "DestroyedHammer"};
static_assert(sizeof(kTowerEffect) / sizeof(kTowerEffect[0]) == TowerGameTypeAsset::Effect::Count);
// Five places carry the same model and place 5 holds CharacterBossPrinceAttack. The list has no
// enum and no length check, so GetNumGameTypeAssets keeps its length by hand.
const char* const kTowerAnimatedModels[] = {"CharacterPibbetSkydiver", "CharacterPibbetSkydiver",
                                            "CharacterPibbetSkydiver", "CharacterPibbetSkydiver",
                                            "CharacterPibbetSkydiver", "CharacterBossPrinceAttack"};
// The doors at 4 to 8 and the shapes at 9 to 13 both run Star, Triangle, Square, Circle, Heart, so
// the shape that matches a door is five places further on: SkyDoorCircle at 7 pairs with
// SkyShapeCircle at 12.
const char* const kSkydivingModel[] = {"SkyRing",        "SkyHealthPickup", "SkyBulletShape",          "SkyBomb",
                                       "SkyDoorStar",    "SkyDoorTriangle", "SkyDoorSquare",           "SkyDoorCircle",
                                       "SkyDoorHeart",   "SkyShapeStar",    "SkyShapeTriangle",        "SkyShapeSquare",
                                       "SkyShapeCircle", "SkyShapeHeart",   "CharacterPibbetSkydiver", "SkyBooster",
                                       "SkyObstacleMine"};
static_assert(sizeof(kSkydivingModel) / sizeof(kSkydivingModel[0]) == SkydivingGameTypeAsset::Model::Count);
// Twenty-one names. SkydivePickupShape is also in kTowerSound, but at 7 there and at 1 here, so an
// index is good for one table and not for the other.
const char* const kSkydivingSound[] = {"SkydiveShootShape",
                                       "SkydivePickupShape",
                                       "SkydiveVelbinHurt",
                                       "SkydiveVelbinDies",
                                       "SkydivePibbetKilled",
                                       "SkydiveShapeDoorLockUnlocked",
                                       "SkydiveShapeDoorUnlocked",
                                       "SkydiveOutOfAmmo",
                                       "SkydivePibbetFormationFlyIn",
                                       "SkydivePibbetFormationFlyOut",
                                       "SkydivePibbetRocketeerJetEngine",
                                       "SkydivePibbetFallsPast",
                                       "SkydiveAmbientWind",
                                       "SkyBossZeppelinNonEffectiveHit",
                                       "SkyBossZeppelinEffectiveHit",
                                       "SkyComboMilestone1Achieved",
                                       "SkyComboMilestone2Achieved",
                                       "SkyBombDetonation",
                                       "jetPackHit",
                                       "JetPackHit2",
                                       "JetPackFly"};
static_assert(sizeof(kSkydivingSound) / sizeof(kSkydivingSound[0]) == SkydivingGameTypeAsset::Sound::Count);
// Places do not agree with kTowerImage even for the pictures both tables name: PibbetBonk is 7
// here and 11 there, SkyPlayerBox is 4 here and 31 there.
const char* const kSkydivingImage[] = {"ui\\SkyGetReady",           "ui\\SkyCrosshair", "ui\\SkyHeartFull",
                                       "ui\\SkyHeartEmpty",         "ui\\SkyPlayerBox", "ui\\SkyBossHealthBar",
                                       "ui\\SkyBossHealthZeppelin", "ui\\PibbetBonk"};
static_assert(sizeof(kSkydivingImage) / sizeof(kSkydivingImage[0]) == SkydivingGameTypeAsset::Image::Count);
// The model of player n stands at place n, for 1 to 4, because the Pibbet model takes place 0.
// Removing or moving that first entry would shift the players. CharacterBossFokkerBomb is named
// again in kEnvAnimatedModel, in the City column.
const char* const kSkydivingAnimatedModel[] = {"CharacterPibbetSkydiver",
                                               "CharacterVelbinSkydiverPlayer1",
                                               "CharacterVelbinSkydiverPlayer2",
                                               "CharacterVelbinSkydiverPlayer3",
                                               "CharacterVelbinSkydiverPlayer4",
                                               "CharacterBossFokkerBomb",
                                               "VelbinRocket"};
// These animated models have an enum, so their count follows the table through this check; those
// of the tower game type do not, and rely on a literal instead.
static_assert(sizeof(kSkydivingAnimatedModel) / sizeof(kSkydivingAnimatedModel[0]) ==
              SkydivingGameTypeAsset::AnimatedModel::Count);
// The first five effects follow the shape order Star, Triangle, Square, Circle, Heart, the order
// of the doors and shapes in kSkydivingModel, so shape 3 gives SkyShapeCollectedCircle.
const char* const kSkydivingEffect[] = {"SkyShapeCollectedStar",
                                        "SkyShapeCollectedTriangle",
                                        "SkyShapeCollectedSquare",
                                        "SkyShapeCollectedCircle",
                                        "SkyShapeCollectedHeart",
                                        "SkyPibbetRocketeerSteam",
                                        "SkyPibbetRocketeerExplosion",
                                        "SkyPibbetExplosion",
                                        "SkyHealthPack",
                                        "SkyBombFuse",
                                        "SkyAttackLevelUp",
                                        "SkyMuzzleFlash",
                                        "SkyPlaneHit",
                                        "SkyBigExplosion"};
static_assert(sizeof(kSkydivingEffect) / sizeof(kSkydivingEffect[0]) == SkydivingGameTypeAsset::Effect::Count);
// Places 2 to 12 follow the environment order, so the picture of environment e is at e + 2: Ice,
// 2, has EnvSelectIceOverlay at 4 and Vortex, 9, has Env2SelectVortex at 11. The clear pictures
// from 15 on are not in number order but run 1, 2, 5, 3, 4, 6, 7. Boss3Clear is therefore at 18,
// not 17, and its place cannot be worked out from the boss number.
const char* const kVelbinMainMenuImage[] = {"ui\\EnvSelectBack",
                                            "ui\\Env2SelectBack",
                                            "ui\\EnvSelectGrassOverlay",
                                            "ui\\EnvSelectCavernOverlay",
                                            "ui\\EnvSelectIceOverlay",
                                            "ui\\EnvSelectAbovewaterOverlay",
                                            "ui\\EnvSelectUnderwaterOverlay",
                                            "ui\\EnvSelectWhaleOverlay",
                                            "ui\\EnvSelectLavaOverlay",
                                            "ui\\EnvSelectCityOverlay",
                                            "ui\\Env2SelectMoonbase",
                                            "ui\\Env2SelectVortex",
                                            "ui\\Env2SelectSpinningTower",
                                            "ui\\EnvSelectSpace",
                                            "ui\\Env2SelectPlanetVelm",
                                            "ui\\Boss1Clear",
                                            "ui\\Boss2Clear",
                                            "ui\\Boss5Clear",
                                            "ui\\Boss3Clear",
                                            "ui\\Boss4Clear",
                                            "ui\\Boss6Clear",
                                            "ui\\Boss7Clear"};
static_assert(sizeof(kVelbinMainMenuImage) / sizeof(kVelbinMainMenuImage[0]) == VelbinMainMenuAsset::Image::Count);
// Eleven sprites, reached through an enum like the menu images, but with places of their own:
// VortexGlow is at 7 here, while Env2SelectVortex is at 11 in the image table.
const char* const kVelbinMainMenuSprite[] = {"Bats",      "VelgoHeadsPop", "Snowing",     "Bubbles",
                                             "Volcano",   "CityFaces",     "Whalesquirt", "VortexGlow",
                                             "MBaseGlow", "CrownGlow",     "Controls"};
static_assert(sizeof(kVelbinMainMenuSprite) / sizeof(kVelbinMainMenuSprite[0]) == VelbinMainMenuAsset::Sprite::Count);
// EnvMenuPlat0 stands at 1, 2, 3 and 6. Places 4 and 5 use EnvGrassPlat3 and EnvGrassPlat4, which
// kEnvModel also lists in its Grass column, so renaming either model touches both tables.
const char* const kMainMenuModels[] = {"EnvMenuBg",     "EnvMenuPlat0",  "EnvMenuPlat0", "EnvMenuPlat0",
                                       "EnvGrassPlat3", "EnvGrassPlat4", "EnvMenuPlat0"};
// A row is an asset and a column an environment. The width is given, so a row with too few names
// still compiles and its last entries become null pointers, which envNameOr would return as they
// are; count eleven names when editing a row. The name placeholder keeps a column filled so that
// later ones stay in place. Names cannot be built from the environment's own: the Vortex column
// has EnvBlackholeDrillHole, and Underwater has EnvUnderwaterScene where Grass has EnvGrassBg.
const char* const kEnvModel[][kEnvironmentCount] = {
    {"EnvGrassPlat3", "EnvCavernPlat3", "EnvIcePlat3", "EnvAbovewaterPlat3", "EnvUnderwaterPlat3", "EnvWhalePlat3",
     "EnvLavaPlat3", "EnvCityPlat3", "EnvMoonbasePlat3", "EnvVortexPlat3", "EnvSpinningTowerPlat3"},
    {"EnvGrassPlat4", "EnvCavernPlat4", "EnvIcePlat4", "EnvAbovewaterPlat4", "EnvUnderwaterPlat4", "EnvWhalePlat4",
     "EnvLavaPlat4", "EnvCityPlat4", "EnvMoonbasePlat4", "EnvVortexPlat4", "EnvSpinningTowerPlat4"},
    {"EnvGrassPlat5", "EnvCavernPlat5", "EnvIcePlat5", "EnvAbovewaterPlat5", "EnvUnderwaterPlat5", "EnvWhalePlat5",
     "EnvLavaPlat5", "EnvCityPlat5", "EnvMoonbasePlat5", "EnvVortexPlat5", "EnvSpinningTowerPlat5"},
    {"EnvBooster", "EnvBooster", "EnvBooster", "EnvBooster", "EnvBooster", "EnvBooster", "EnvBooster", "EnvBooster",
     "EnvBooster", "EnvBooster", "EnvBooster"},
    {"placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder",
     "placeholder", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder",
     "placeholder", "placeholder", "placeholder", "placeholder"},
    {"EnvGrassPlatButterfly", "EnvCavernPlatButterfly", "EnvIcePlatButterfly", "EnvAbovewaterPlatButterfly",
     "EnvUnderwaterPlatButterfly", "EnvWhalePlatButterfly", "EnvLavaPlatButterfly", "EnvCityPlatButterfly",
     "EnvMoonbasePlatButterfly", "EnvVortexPlatButterfly", "EnvSpinningTowerPlatButterfly"},
    {"placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder",
     "placeholder", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder",
     "placeholder", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder",
     "placeholder", "placeholder", "placeholder", "placeholder"},
    {"EnvClamBlock", "EnvClamBlock", "EnvClamBlock", "EnvAbovewaterClamBlock", "EnvClamBlock", "EnvClamBlock",
     "EnvClamBlock", "EnvClamBlock", "EnvClamBlock", "EnvClamBlock", "EnvClamBlock"},
    {"EnvGrassDrillHole", "EnvCavernDrillHole", "EnvIceDrillHole", "EnvAbovewaterDrillHole", "EnvUnderwaterDrillHole",
     "EnvWhaleDrillHole", "EnvLavaDrillHole", "EnvCityDrillHole", "EnvMoonbaseDrillHole", "EnvBlackholeDrillHole",
     "EnvSpinningTowerDrillHole"},
    {"EnvGrassBg", "EnvCavernBg", "EnvIceBg", "EnvAbovewaterBg", "EnvUnderwaterScene", "EnvWhaleBody", "EnvLavaScene",
     "EnvCityBg", "EnvMoonbaseCore", "EnvVortexBg", "EnvSpinningTowerBg"},
    {"UIHammerG", "UIHammerG", "UIHammerG", "UIHammerG", "UIHammerG", "UIHammerG", "UIHammerG", "UIHammerG",
     "UIHammerG", "UIHammerG", "UIHammerG"},
    {"UINet1Yellow", "UINet1Yellow", "UINet1Yellow", "UINet1Yellow", "UINet1Yellow", "UINet1Yellow", "UINet1Yellow",
     "UINet1Yellow", "UINet1Yellow", "UINet1Yellow", "UINet1Yellow"},
    {"UINet1Red", "UINet1Red", "UINet1Red", "UINet1Red", "UINet1Red", "UINet1Red", "UINet1Red", "UINet1Red",
     "UINet1Red", "UINet1Red", "UINet1Red"},
    {"UINet1Blue", "UINet1Blue", "UINet1Blue", "UINet1Blue", "UINet1Blue", "UINet1Blue", "UINet1Blue", "UINet1Blue",
     "UINet1Blue", "UINet1Blue", "UINet1Blue"},
    {"UINet1Green", "UINet1Green", "UINet1Green", "UINet1Green", "UINet1Green", "UINet1Green", "UINet1Green",
     "UINet1Green", "UINet1Green", "UINet1Green", "UINet1Green"},
    {"UINet2Yellow", "UINet2Yellow", "UINet2Yellow", "UINet2Yellow", "UINet2Yellow", "UINet2Yellow", "UINet2Yellow",
     "UINet2Yellow", "UINet2Yellow", "UINet2Yellow", "UINet2Yellow"},
    {"UINet2Red", "UINet2Red", "UINet2Red", "UINet2Red", "UINet2Red", "UINet2Red", "UINet2Red", "UINet2Red",
     "UINet2Red", "UINet2Red", "UINet2Red"},
    {"UINet2Blue", "UINet2Blue", "UINet2Blue", "UINet2Blue", "UINet2Blue", "UINet2Blue", "UINet2Blue", "UINet2Blue",
     "UINet2Blue", "UINet2Blue", "UINet2Blue"},
    {"UINet2Green", "UINet2Green", "UINet2Green", "UINet2Green", "UINet2Green", "UINet2Green", "UINet2Green",
     "UINet2Green", "UINet2Green", "UINet2Green", "UINet2Green"},
    {"placeholder", "VampireCoffin", "EnvIceYetiIciclePlatDeco", "placeholder", "placeholder", "EnvWhaleShipwrecks",
     "CharacterBossRobotStatic", "RavoDeviFokker", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "placeholder", "EnvIceYetiIcicle", "placeholder", "placeholder", "placeholder", "placeholder",
     "placeholder", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "placeholder", "EnvIceYetiSnowLump", "placeholder", "placeholder", "placeholder", "placeholder",
     "placeholder", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder",
     "placeholder", "placeholder", "placeholder", "placeholder"},
};
// Counts rows, not names: sizeof(kEnvModel[0]) covers a whole row of eleven pointers, so it is the
// 26 rows that have to equal Model::Count. A row that is too short does not show up here.
static_assert(sizeof(kEnvModel) / sizeof(kEnvModel[0]) == EnvironmentAsset::Model::Count);
// Rows 3 to 6 mean different things in different columns. In Cavern and Ice they hold boss states
// 1 to 4, so state s is in row s + 2 and BossYetiState3 is at [5][2]. In Lava the same rows hold
// BossVelbotBaseUI and three limb pictures. Code that asks for one of these rows has to take the
// environment into account. Row 0 has a picture of its own for Underwater alone.
const char* const kEnvImage[][kEnvironmentCount] = {
    {"placeholder", "placeholder", "placeholder", "placeholder", "fx\\Froth1", "placeholder", "placeholder",
     "placeholder", "placeholder", "placeholder", "placeholder"},
    {"FrostedScreen", "FrostedScreen", "FrostedScreen", "FrostedScreen", "FrostedScreen", "FrostedScreen",
     "FrostedScreen", "FrostedScreen", "FrostedScreen", "FrostedScreen", "FrostedScreen"},
    {"FrostBlob", "FrostBlob", "FrostBlob", "FrostBlob", "FrostBlob", "FrostBlob", "FrostBlob", "FrostBlob",
     "FrostBlob", "FrostBlob", "FrostBlob"},
    {"placeholder", "ui\\BossVampireState1", "ui\\BossYetiState1", "placeholder", "placeholder", "ui\\BossZeppelinUI",
     "ui\\BossVelbotBaseUI", "ui\\DoriRiveZA", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "ui\\BossVampireState2", "ui\\BossYetiState2", "placeholder", "placeholder", "placeholder",
     "ui\\BossVelbotRtArm", "ui\\BossPlanesUI", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "ui\\BossVampireState3", "ui\\BossYetiState3", "placeholder", "placeholder", "placeholder",
     "ui\\BossVelbotLtArm", "UITarget", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "ui\\BossVampireState4", "ui\\BossYetiState4", "placeholder", "placeholder", "placeholder",
     "ui\\BossVelbotRtLeg", "placeholder", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "ui\\BossVampireBatNet", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder",
     "placeholder", "placeholder", "placeholder", "placeholder"},
};
static_assert(sizeof(kEnvImage) / sizeof(kEnvImage[0]) == EnvironmentAsset::Image::Count);
// Rows 0 to 6 name a model for each environment, with Bat in the Cavern column where the others
// have Butterfly. Rows 7 to 13 depend on the environment: Grass, Underwater, Moonbase, Vortex and
// SpinningTower have placeholder in all seven. Abovewater has it in row 7 too, and its boss models
// start at row 8, so row 7 being a placeholder does not mean that the later rows are.
const char* const kEnvAnimatedModel[][kEnvironmentCount] = {
    {"CharacterPibbetTower", "CharacterPibbetTower", "CharacterPibbetTower", "CharacterPibbetTower",
     "CharacterPibbetTower", "CharacterPibbetTower", "CharacterPibbetTower", "CharacterPibbetTower",
     "CharacterPibbetTower", "CharacterPibbetTower", "CharacterPibbetTower"},
    {"Butterfly", "Bat", "Butterfly", "Butterfly", "Butterfly", "Butterfly", "Butterfly", "Butterfly", "Butterfly",
     "Butterfly", "Butterfly"},
    {"UiNetYellow", "UiNetYellow", "UiNetYellow", "UiNetYellow", "UiNetYellow", "UiNetYellow", "UiNetYellow",
     "UiNetYellow", "UiNetYellow", "UiNetYellow", "UiNetYellow"},
    {"UiNetRed", "UiNetRed", "UiNetRed", "UiNetRed", "UiNetRed", "UiNetRed", "UiNetRed", "UiNetRed", "UiNetRed",
     "UiNetRed", "UiNetRed"},
    {"UiNetNew", "UiNetNew", "UiNetNew", "UiNetNew", "UiNetNew", "UiNetNew", "UiNetNew", "UiNetNew", "UiNetNew",
     "UiNetNew", "UiNetNew"},
    {"UiNetGreen", "UiNetGreen", "UiNetGreen", "UiNetGreen", "UiNetGreen", "UiNetGreen", "UiNetGreen", "UiNetGreen",
     "UiNetGreen", "UiNetGreen", "UiNetGreen"},
    {"CharacterPibbetPlat", "CharacterPibbetPlat", "CharacterPibbetPlat", "CharacterPibbetPlat", "CharacterPibbetPlat",
     "CharacterPibbetPlat", "CharacterPibbetPlat", "CharacterPibbetPlat", "CharacterPibbetPlat", "CharacterPibbetPlat",
     "CharacterPibbetPlat"},
    {"placeholder", "CharacterBossVampire", "CharacterBossYeti1", "placeholder", "placeholder", "CharacterBossZeppelin",
     "CharacterBossRobotWalk", "CharacterBossFokkerBomb", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "CharacterBossVampireIntro", "CharacterBossYetiIntro", "CharacterBossBigSkyBoss", "placeholder",
     "CharacterBossZeppelinEngineSmall", "CharacterBossRobotRtArm", "CharacterBossPrinceFokkerFinA", "placeholder",
     "placeholder", "placeholder"},
    {"placeholder", "CharacterBossVampireTaunt", "placeholder", "CharacterBossBigSkyBossEngineSmall", "placeholder",
     "CharacterBossZeppelinEngineLarge", "CharacterBossRobotLtArm", "CharacterBossPrinceFokkerFinB", "placeholder",
     "placeholder", "placeholder"},
    {"placeholder", "CharacterBossVampireNetCine", "placeholder", "CharacterBossBigSkyBossEngineLarge", "placeholder",
     "CharacterPibbetSkyBalloon", "CharacterBossRobotStomp", "CharacterBossPrinceFokker", "placeholder", "placeholder",
     "placeholder"},
    {"placeholder", "placeholder", "placeholder", "CharacterBossBigSkyBossBullet", "placeholder",
     "CharacterPibbetSkyBalloon2", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "placeholder", "placeholder", "CharacterBossBigSkyBossBomb", "placeholder",
     "CharacterPibbetSkyBalloon3", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder"},
    {"placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder", "placeholder",
     "CharacterYetiRavoDevi", "placeholder", "placeholder", "placeholder"},
};
// Fourteen rows. A row added for one environment's sake still needs an entry for the other ten,
// and a matching enumerator.
static_assert(sizeof(kEnvAnimatedModel) / sizeof(kEnvAnimatedModel[0]) == EnvironmentAsset::AnimatedModel::Count);
// Row 0 is the same effect everywhere, while rows 1 and 2 follow the environment. The drill effect
// of the Vortex column is EnvVortexDrill, although the drill hole model of that column in
// kEnvModel goes by Blackhole.
const char* const kEnvEffect[][kEnvironmentCount] = {
    {"DrillMetal", "DrillMetal", "DrillMetal", "DrillMetal", "DrillMetal", "DrillMetal", "DrillMetal", "DrillMetal",
     "DrillMetal", "DrillMetal", "DrillMetal"},
    {"EnvGrassDrill", "EnvCavernDrill", "EnvIceDrill", "EnvAbovewaterDrill", "EnvUnderwaterDrill", "EnvWhaleDrill",
     "EnvLavaDrill", "EnvCityDrill", "EnvMoonbaseDrill", "EnvVortexDrill", "EnvSpinningTowerDrill"},
    {"EnvGrassPlatformHit", "EnvCavernPlatformHit", "EnvIcePlatformHit", "EnvAbovewaterPlatformHit",
     "EnvUnderwaterPlatformHit", "EnvWhalePlatformHit", "EnvLavaPlatformHit", "EnvCityPlatformHit",
     "EnvMoonbasePlatformHit", "EnvVortexPlatformHit", "EnvSpinningTowerPlatformHit"},
};
static_assert(sizeof(kEnvEffect) / sizeof(kEnvEffect[0]) == EnvironmentAsset::Effect::Count);

// Sized by kEnvironmentCount, so one name too many fails to compile, but one too few would leave a
// null at the end that nameOr hands out as a valid entry. Package and asset spellings differ: the
// package is EnvAboveWater with a capital W, while the assets of that column have names such as
// EnvAbovewaterPlat3.
const char* const kEnvPackages[kEnvironmentCount] = {
    "EnvGrass", "EnvCavern", "EnvIce",      "EnvAboveWater", "EnvUnderwater",    "EnvWhale",
    "EnvLava",  "EnvCity",   "EnvMoonbase", "EnvVortex",     "EnvSpinningTower",
};

} // namespace

// The fallback is not one of the ten global models: EnvUnderwaterPlat4 is row 1, column 4 of
// kEnvModel. A bad index therefore yields the name of an environment's platform, not a global
// asset.
const char* VelbinGlobalAsset::Model::GetFileName(EName name) {
    return nameOr(kVelbinGlobalModel, name, "EnvUnderwaterPlat4");
}
// PlatformRotate is also entry 2 of the table, so a caller cannot tell a request for that sound
// from a bad index.
const char* VelbinGlobalAsset::Sound::GetFileName(EName name) {
    return nameOr(kVelbinGlobalSound, name, "PlatformRotate");
}
// No entry of kVelbinGlobalImage is called placeholder, so getting that name here does mean that
// the index was out of range.
const char* VelbinGlobalAsset::Image::GetFileName(EName name) {
    return nameOr(kVelbinGlobalImage, name, "placeholder");
}
// Entry 82 of kTowerModel is itself placeholder, so this result alone does not prove that the
// index was bad.
const char* TowerGameTypeAsset::Model::GetFileName(EName name) {
    return nameOr(kTowerModel, name, "placeholder");
}
// The fallback equals entry 0, so a bad index has the same result as asking for the first sound.
const char* TowerGameTypeAsset::Sound::GetFileName(EName name) {
    return nameOr(kTowerSound, name, "PlatformRotate");
}
const char* TowerGameTypeAsset::Image::GetFileName(EName name) {
    return nameOr(kTowerImage, name, "placeholder");
}
// The name default is not in kTowerEffect, so it marks a bad index. The skydiving effects fall
// back to a different name, so a test for default does not carry over to them.
const char* TowerGameTypeAsset::Effect::GetFileName(EName name) {
    return nameOr(kTowerEffect, name, "default");
}
const char* SkydivingGameTypeAsset::Model::GetFileName(EName name) {
    return nameOr(kSkydivingModel, name, "placeholder");
}
// PlatformRotate is missing from kSkydivingSound and is listed in the global and tower tables, so
// here it can come from a bad index alone.
const char* SkydivingGameTypeAsset::Sound::GetFileName(EName name) {
    return nameOr(kSkydivingSound, name, "PlatformRotate");
}
const char* SkydivingGameTypeAsset::Image::GetFileName(EName name) {
    return nameOr(kSkydivingImage, name, "placeholder");
}
const char* SkydivingGameTypeAsset::AnimatedModel::GetFileName(EName name) {
    return nameOr(kSkydivingAnimatedModel, name, "placeholder");
}
// Falls back to a real effect of this table, entry 10, so index 10 and index 14 give the same
// name.
const char* SkydivingGameTypeAsset::Effect::GetFileName(EName name) {
    return nameOr(kSkydivingEffect, name, "SkyAttackLevelUp");
}
const char* VelbinMainMenuAsset::Image::GetFileName(EName name) {
    return nameOr(kVelbinMainMenuImage, name, "placeholder");
}
// Falls back to null where the other GetFileName methods fall back to a name. Test the result
// before using it as a string.
const char* VelbinMainMenuAsset::Sprite::GetFileName(EName name) {
    return nameOr(kVelbinMainMenuSprite, name, nullptr);
}
// The name placeholder comes back in two cases: the cell holds it, as in row 4 for each
// environment, or one of the keys is out of range. The caller cannot tell the two apart.
const char* EnvironmentAsset::Model::GetFileName(Velbin::EEnvironmentType env, EName name) {
    return envNameOr(kEnvModel, env, name, "placeholder");
}
const char* EnvironmentAsset::Image::GetFileName(Velbin::EEnvironmentType env, EName name) {
    return envNameOr(kEnvImage, env, name, "placeholder");
}
// Environment 1 with row 1 gives Bat, environment 0 with the same row gives Butterfly: the same
// EName can stand for different models, so a name must not be reused after the environment
// changes.
const char* EnvironmentAsset::AnimatedModel::GetFileName(Velbin::EEnvironmentType env, EName name) {
    return envNameOr(kEnvAnimatedModel, env, name, "placeholder");
}
// Unlike placeholder in the other environment tables, default is in no cell of kEnvEffect, so it
// does show that env or name was out of range.
const char* EnvironmentAsset::Effect::GetFileName(Velbin::EEnvironmentType env, EName name) {
    return envNameOr(kEnvEffect, env, name, "default");
}

const char* VelbinGlobalAsset::GetPackageFileName() {
    return "Global";
}
const char* VelbinMainMenuAsset::GetPackageFileName() {
    return "MainMenu";
}
// Uses the same environment number as the columns of the asset tables, so a package and its assets
// stay matched as long as both keep one order: 3 gives EnvAboveWater. Note the small n in
// GetPackageFilename; the global and main menu classes spell it GetPackageFileName.
const char* EnvironmentAsset::GetPackageFilename(Velbin::EEnvironmentType env) {
    return nameOr(kEnvPackages, env, "");
}
// Two game types have a case. A further one needs a case here and a branch in both
// GetNumGameTypeAssets and GetGameTypeAssetFileName, or it ends in the default of each.
const char* GetGameTypePackageFileName(Velbin::EGameType gameType) {
    switch (gameType) {
    case Velbin::eGameTypeTower:
        return "TowerGameType";
    case Velbin::eGameTypeSkydiving:
        return "SkydivingGameType";
    default:
        return "";
    }
}

// Pairs with GetGlobalAssetFileName: valid indexes run from 0 to this count minus 1, and the two
// switches have to handle the same asset types. A type without a case, such as eAssetEffect,
// counts zero, so a loop over it does not run.
int GetNumGlobalAssets(Velbin::EAssetType type) {
    switch (type) {
    case Velbin::eAssetModel:
        return VelbinGlobalAsset::Model::Count;
    case Velbin::eAssetSound:
        return VelbinGlobalAsset::Sound::Count;
    case Velbin::eAssetImage:
        return VelbinGlobalAsset::Image::Count;
    case Velbin::eAssetAnimatedModel:
        // Has to equal the number of names in kGlobalAnimatedModels. Too small a value would leave
        // names unvisited, too large a one would make a loop ask for entries past the end and get
        // the fallback.
        return 1;
    case Velbin::eAssetSprite:
        // The length of kGlobalSprites, repeats included. With a larger value, a loop bounded by
        // it would receive null from GetGlobalAssetFileName.
        return 6;
    default:
        return 0;
    }
}

// The game type is chosen first, then the asset type. Tower and skydiving handle the same five
// asset types; sprites are not among them and count zero in both.
int GetNumGameTypeAssets(Velbin::EGameType gameType, Velbin::EAssetType type) {
    if (gameType == Velbin::eGameTypeTower) {
        switch (type) {
        case Velbin::eAssetModel:
            return TowerGameTypeAsset::Model::Count;
        case Velbin::eAssetSound:
            return TowerGameTypeAsset::Sound::Count;
        case Velbin::eAssetImage:
            return TowerGameTypeAsset::Image::Count;
        case Velbin::eAssetAnimatedModel:
            // The length of kTowerAnimatedModels, kept by hand: a seventh model added there stays
            // uncounted until this literal is raised.
            return 6;
        case Velbin::eAssetEffect:
            return TowerGameTypeAsset::Effect::Count;
        default:
            return 0;
        }
    }
    // A second plain if is enough, because each path of the tower switch above returns.
    if (gameType == Velbin::eGameTypeSkydiving) {
        switch (type) {
        case Velbin::eAssetModel:
            return SkydivingGameTypeAsset::Model::Count;
        case Velbin::eAssetSound:
            return SkydivingGameTypeAsset::Sound::Count;
        case Velbin::eAssetImage:
            return SkydivingGameTypeAsset::Image::Count;
        case Velbin::eAssetAnimatedModel:
            return SkydivingGameTypeAsset::AnimatedModel::Count;
        case Velbin::eAssetEffect:
            return SkydivingGameTypeAsset::Effect::Count;
        default:
            return 0;
        }
    }
    // Reached for game types other than tower and skydiving, since both inner switches return on
    // each path, their defaults included.
    return 0;
}

// Takes no environment because the tables have the same rows for each one. The count therefore
// includes rows that hold placeholder in a given environment: there are 14 animated models for
// Grass too, although rows 7 to 13 are placeholder there. A loop over these assets has to cope
// with that name coming back repeatedly.
int GetNumEnvAssets(Velbin::EAssetType type) {
    switch (type) {
    case Velbin::eAssetModel:
        return EnvironmentAsset::Model::Count;
    case Velbin::eAssetSound:
        // There is no table of environment sounds; the one counted here is the fixed name that
        // GetEnvAssetFileName returns.
        return 1;
    case Velbin::eAssetImage:
        return EnvironmentAsset::Image::Count;
    case Velbin::eAssetAnimatedModel:
        return EnvironmentAsset::AnimatedModel::Count;
    case Velbin::eAssetEffect:
        return EnvironmentAsset::Effect::Count;
    default:
        return 0;
    }
}

// Sounds, animated models and effects have no case and count zero, in step with
// GetMainMenuAssetFileName, which has no case for them either.
int GetNumMainMenuAssets(Velbin::EAssetType type) {
    switch (type) {
    case Velbin::eAssetModel:
        // The length of kMainMenuModels, where EnvMenuPlat0 is counted at each of its four places.
        // It has to change together with that list.
        return 7;
    case Velbin::eAssetImage:
        return VelbinMainMenuAsset::Image::Count;
    case Velbin::eAssetSprite:
        return VelbinMainMenuAsset::Sprite::Count;
    default:
        return 0;
    }
}

// Finds a global asset from a type and a plain number, so a caller can walk the assets without
// knowing the separate enums. The cast to EName checks nothing; the range test is done later, in
// nameOr. eAssetModel with index 7 becomes the seventh enumerator value and gives ShapeStarAGrey.
const char* GetGlobalAssetFileName(Velbin::EAssetType type, int index) {
    switch (type) {
    case Velbin::eAssetModel:
        return VelbinGlobalAsset::Model::GetFileName(VelbinGlobalAsset::Model::EName(index));
    case Velbin::eAssetSound:
        return VelbinGlobalAsset::Sound::GetFileName(VelbinGlobalAsset::Sound::EName(index));
    case Velbin::eAssetImage:
        return VelbinGlobalAsset::Image::GetFileName(VelbinGlobalAsset::Image::EName(index));
    case Velbin::eAssetAnimatedModel:
        // The fallback is the same text as the single entry, so index 0 and index 5 both give
        // placeholder.
        return nameOr(kGlobalAnimatedModels, index, "placeholder");
    case Velbin::eAssetSprite:
        // Gives null for a bad index, while the other cases here return a string. Code that
        // handles asset types uniformly still needs a null test for sprites.
        return nameOr(kGlobalSprites, index, nullptr);
    default:
        return "";
    }
}

// The same index names unrelated assets in different game types: model 3 is shapeTriPhys for the
// tower and SkyBomb for skydiving. An index therefore has to be kept together with its game type.
const char* GetGameTypeAssetFileName(Velbin::EGameType gameType, Velbin::EAssetType type, int index) {
    if (gameType == Velbin::eGameTypeTower) {
        switch (type) {
        case Velbin::eAssetModel:
            return TowerGameTypeAsset::Model::GetFileName(TowerGameTypeAsset::Model::EName(index));
        case Velbin::eAssetSound:
            return TowerGameTypeAsset::Sound::GetFileName(TowerGameTypeAsset::Sound::EName(index));
        case Velbin::eAssetImage:
            return TowerGameTypeAsset::Image::GetFileName(TowerGameTypeAsset::Image::EName(index));
        case Velbin::eAssetAnimatedModel:
            // Goes straight to the list, as there is no enum to cast to: index 5 gives
            // CharacterBossPrinceAttack and index 6 the fallback.
            return nameOr(kTowerAnimatedModels, index, "placeholder");
        case Velbin::eAssetEffect:
            return TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::EName(index));
        default:
            return "";
        }
    }
    if (gameType == Velbin::eGameTypeSkydiving) {
        switch (type) {
        case Velbin::eAssetModel:
            return SkydivingGameTypeAsset::Model::GetFileName(SkydivingGameTypeAsset::Model::EName(index));
        case Velbin::eAssetSound:
            return SkydivingGameTypeAsset::Sound::GetFileName(SkydivingGameTypeAsset::Sound::EName(index));
        case Velbin::eAssetImage:
            return SkydivingGameTypeAsset::Image::GetFileName(SkydivingGameTypeAsset::Image::EName(index));
        case Velbin::eAssetAnimatedModel:
            return SkydivingGameTypeAsset::AnimatedModel::GetFileName(
                SkydivingGameTypeAsset::AnimatedModel::EName(index));
        case Velbin::eAssetEffect:
            return SkydivingGameTypeAsset::Effect::GetFileName(SkydivingGameTypeAsset::Effect::EName(index));
        default:
            return "";
        }
    }
    // Game types without a branch end here. GetNumGameTypeAssets gives zero for them, so a loop
    // bounded by that count does not get this far.
    return "";
}

// Passes env through untested; envNameOr checks it together with the index. An effect with index 1
// in environment 6 reads kEnvEffect[1][6], which is EnvLavaDrill.
const char* GetEnvAssetFileName(Velbin::EEnvironmentType env, Velbin::EAssetType type, int index) {
    switch (type) {
    case Velbin::eAssetModel:
        return EnvironmentAsset::Model::GetFileName(env, EnvironmentAsset::Model::EName(index));
    case Velbin::eAssetSound:
        // Ignores both env and index, so an index beyond the single counted sound gets this name
        // as well.
        return "PlatformRotate";
    case Velbin::eAssetImage:
        return EnvironmentAsset::Image::GetFileName(env, EnvironmentAsset::Image::EName(index));
    case Velbin::eAssetAnimatedModel:
        return EnvironmentAsset::AnimatedModel::GetFileName(env, EnvironmentAsset::AnimatedModel::EName(index));
    case Velbin::eAssetEffect:
        return EnvironmentAsset::Effect::GetFileName(env, EnvironmentAsset::Effect::EName(index));
    default:
        return "";
    }
}

// Follows the pattern of the global lookup, with the menu's own tables. Indexes are valid below
// the count that GetNumMainMenuAssets gives for the same type.
const char* GetMainMenuAssetFileName(Velbin::EAssetType type, int index) {
    switch (type) {
    case Velbin::eAssetModel:
        // The fallback is also a regular entry, so index 6 and index 7 both give EnvMenuPlat0, and
        // the name does not reveal a bad index.
        return nameOr(kMainMenuModels, index, "EnvMenuPlat0");
    case Velbin::eAssetImage:
        return VelbinMainMenuAsset::Image::GetFileName(VelbinMainMenuAsset::Image::EName(index));
    case Velbin::eAssetSprite:
        // A null from the sprite lookup passes through unchanged, so callers of this function need
        // the same test as those of GetFileName.
        return VelbinMainMenuAsset::Sprite::GetFileName(VelbinMainMenuAsset::Sprite::EName(index));
    default:
        return "";
    }
}
