// The name tables of the game's asset sets: for every set and asset kind a fixed table from a
// name enumeration to a file name without extension, with the tables' sizes and the sets'
// package names. Game code indexes the loaded sets' arrays with the same enumerations, so an
// entry's position is its identity; a name listed twice (a placeholder, a shared model) loads
// twice, into two slots. A value outside a table gives that table's fallback name.
#pragma once

#include "game/core/level_table.h"

#include <cstdint>

namespace Velbin {
// The value picks a table in the by-kind functions at the end of this header. No set has tables
// for all six kinds: sprites, for instance, exist in the main menu set alone, and sounds are
// missing from the menu and environment sets.
enum EAssetType : int32_t {
    eAssetModel = 0,
    eAssetSound = 1,
    eAssetImage = 2,
    eAssetAnimatedModel = 3,
    eAssetSprite = 4,
    eAssetEffect = 5,
};
} // namespace Velbin

namespace VelbinGlobalAsset {
const char* GetPackageFileName(); // "Global"
namespace Model {
// The underlying type is fixed, so casting any 32-bit number to EName is well defined, and a
// computed index that misses the table still reaches GetFileName as that same number. Enumerators
// turn into int array indices without a cast; the way back from int needs one.
enum EName : int32_t {
    // The shapes run square, triangle, star, circle, heart here, but star, triangle, square,
    // circle, heart in the tower and skydiving sets. A shape number taken from those sets swaps
    // star and square in this table: 0 gives ShapeSquareA, not a star.
    ShapeSquareA = 0,
    ShapeTriangleA = 1,
    ShapeStarA = 2,
    ShapeCircleA = 3,
    ShapeHeartA = 4,
    // The grey models repeat the order of the five above, so grey is the plain value + 5:
    // ShapeStarA (2) becomes ShapeStarAGrey (7).
    ShapeSquareAGrey = 5,
    ShapeTriangleAGrey = 6,
    ShapeStarAGrey = 7,
    ShapeCircleAGrey = 8,
    ShapeHeartAGrey = 9,
    // One past the last entry, not an asset. The values are written out by hand, so a new entry
    // means raising Count too, and an entry put in the middle shifts those after it and breaks the
    // runs that are reached by arithmetic.
    Count = 10,
};
const char* GetFileName(EName name);
} // namespace Model
namespace Sound {
enum EName : int32_t {
    MenuOkPressed = 0,
    MenuScroll = 1,
    PlatformRotate = 2,
    BonusPoints = 3,
    ProfilePickUp = 4,
    PibbetAppear = 5,
    MenuHover = 6,
    TutorialChime = 7,
    ResultsScreenChime = 8,
    // The four swells are consecutive, so swell n (1 to 4) is 8 + n.
    Swell1 = 9,
    Swell2 = 10,
    Swell3 = 11,
    Swell4 = 12,
    PickupHit = 13,
    Count = 14,
};
const char* GetFileName(EName name);
} // namespace Sound
namespace Image {
// 35 + n is profile picture n (0 to 30).
enum EName : int32_t {
    UiCrosshair = 0,
    UiCrosshair_1 = 1,
    CursorNet = 2,
    UiGreenCheck = 3,
    Ui_boxcorner = 4,
    UiTargetingReticleOuter = 5,
    UiTargetingReticleInner = 6,
    UiWiimoteButtonA = 7,
    UiWiimoteButtonB = 8,
    UiWiimoteButton1 = 9,
    UiYouWin = 10,
    UiYouLose = 11,
    UiMenuWallpaper = 12,
    UiMenuTop = 13,
    UiMenuBlock = 14,
    UiNametagSlot = 15,
    UiSidebar = 16,
    UiNametag = 17,
    UiButtonTransparent = 18,
    UiButton = 19,
    UiButtonPressed = 20,
    UiSign = 21,
    UiTrashcan = 22,
    UiLinedTransparentBG = 23,
    UiResultsTab = 24,
    UiDarkLine = 25,
    UiProfileSelectBox = 26,
    UiDarkBlock = 27,
    SpriteGirlFront = 28,
    SpritePibbetFront = 29,
    SpritePrinceFront = 30,
    SpriteVelmfessorFront = 31,
    SpriteVelmFront = 32,
    Rex000 = 33,
    UiWallpaper = 34,
    // Check n before adding it: n = 31 gives 66, which is FxSlotSelParticle. That is a valid
    // entry, so the table's fallback name does not catch the mistake and an unrelated image is
    // used.
    UiProfilePic00 = 35,
    UiProfilePic01 = 36,
    UiProfilePic02 = 37,
    UiProfilePic03 = 38,
    UiProfilePic04 = 39,
    UiProfilePic05 = 40,
    UiProfilePic06 = 41,
    UiProfilePic07 = 42,
    UiProfilePic08 = 43,
    UiProfilePic09 = 44,
    UiProfilePic10 = 45,
    UiProfilePic11 = 46,
    UiProfilePic12 = 47,
    UiProfilePic13 = 48,
    UiProfilePic14 = 49,
    UiProfilePic15 = 50,
    UiProfilePic16 = 51,
    UiProfilePic17 = 52,
    UiProfilePic18 = 53,
    UiProfilePic19 = 54,
    UiProfilePic20 = 55,
    UiProfilePic21 = 56,
    UiProfilePic22 = 57,
    UiProfilePic23 = 58,
    UiProfilePic24 = 59,
    UiProfilePic25 = 60,
    UiProfilePic26 = 61,
    UiProfilePic27 = 62,
    UiProfilePic28 = 63,
    UiProfilePic29 = 64,
    UiProfilePic30 = 65,
    FxSlotSelParticle = 66,
    // Left, up, right, down, the same order as UiArrowLeft and its followers, which sit 12 higher:
    // UiUIArrowRight (69) corresponds to UiArrowRight (81).
    UiUIArrowLeft = 67,
    UiUIArrowUp = 68,
    UiUIArrowRight = 69,
    UiUIArrowDown = 70,
    Uilock = 71,
    UiResultsShimmer = 72,
    UiCursorGrab = 73,
    UiCursorOpen = 74,
    UiCursorPoint = 75,
    UiCursorPress = 76,
    UiOptionsIconFX = 77,
    UiOptionsIconMusic = 78,
    UiArrowLeft = 79,
    UiArrowUp = 80,
    UiArrowRight = 81,
    UiArrowDown = 82,
    UiTitleScreenTitle = 83,
    UiUIWinCrown = 84,
    Uicontroller_buttons = 85,
    UiMessageWindow = 86,
    UiStageSelectBossIcon = 87,
    UiStageSelectSkydiveIcon = 88,
    UiStageSelectWiiDSLevelIcon = 89,
    UiStageSelectShapeIcon = 90,
    UiStageSelectButterflyIcon = 91,
    UiStageSelectAccuracy = 92,
    UiStageSelectGuruTime = 93,
    // The two grey icons keep the order of the two before them, so the grey form is the plain
    // value + 2.
    UiStageSelectAccuracyGrey = 94,
    UiStageSelectGuruTimeGrey = 95,
    Count = 96,
};
const char* GetFileName(EName name);
} // namespace Image
} // namespace VelbinGlobalAsset

namespace TowerGameTypeAsset {
namespace Model {
// Shape models: 7 + 15 x death type + 5 x squish + shape; chests: 83 + 5 x squish + shape.
enum EName : int32_t {
    BonusStar = 0,
    CharacterTowerPibbet = 1,
    // The Phys models use the same shape order as the runs below, so one shape number (star 0 to
    // heart 4) serves both: 2 + 3 is ShapeCirclePhys.
    ShapeStarPhys = 2,
    ShapeTriPhys = 3,
    ShapeSquarePhys = 4,
    ShapeCirclePhys = 5,
    ShapeHeartPhys = 6,
    // Death type counts plain 0, Burnt 1, Frozen 2, Grey 3, Wrong 4; squish counts A 0, B 1, C 2.
    // A frozen B circle is 7 + 15 x 2 + 5 x 1 + 3 = 45, ShapeCircleBFrozen. The largest result, 7
    // + 60 + 10 + 4 = 81, is ShapeHeartCWrong.
    ShapeStarA = 7,
    ShapeTriangleA = 8,
    ShapeSquareA = 9,
    ShapeCircleA = 10,
    ShapeHeartA = 11,
    ShapeStarB = 12,
    ShapeTriangleB = 13,
    ShapeSquareB = 14,
    ShapeCircleB = 15,
    ShapeHeartB = 16,
    ShapeStarC = 17,
    ShapeTriangleC = 18,
    ShapeSquareC = 19,
    ShapeCircleC = 20,
    ShapeHeartC = 21,
    ShapeStarABurnt = 22,
    ShapeTriangleABurnt = 23,
    ShapeSquareABurnt = 24,
    ShapeCircleABurnt = 25,
    ShapeHeartABurnt = 26,
    ShapeStarBBurnt = 27,
    ShapeTriangleBBurnt = 28,
    ShapeSquareBBurnt = 29,
    ShapeCircleBBurnt = 30,
    ShapeHeartBBurnt = 31,
    ShapeStarCBurnt = 32,
    ShapeTriangleCBurnt = 33,
    ShapeSquareCBurnt = 34,
    ShapeCircleCBurnt = 35,
    ShapeHeartCBurnt = 36,
    ShapeStarAFrozen = 37,
    ShapeTriangleAFrozen = 38,
    ShapeSquareAFrozen = 39,
    ShapeCircleAFrozen = 40,
    ShapeHeartAFrozen = 41,
    ShapeStarBFrozen = 42,
    ShapeTriangleBFrozen = 43,
    ShapeSquareBFrozen = 44,
    ShapeCircleBFrozen = 45,
    ShapeHeartBFrozen = 46,
    ShapeStarCFrozen = 47,
    ShapeTriangleCFrozen = 48,
    ShapeSquareCFrozen = 49,
    ShapeCircleCFrozen = 50,
    ShapeHeartCFrozen = 51,
    ShapeStarAGrey = 52,
    ShapeTriangleAGrey = 53,
    ShapeSquareAGrey = 54,
    ShapeCircleAGrey = 55,
    ShapeHeartAGrey = 56,
    ShapeStarBGrey = 57,
    ShapeTriangleBGrey = 58,
    ShapeSquareBGrey = 59,
    ShapeCircleBGrey = 60,
    ShapeHeartBGrey = 61,
    ShapeStarCGrey = 62,
    ShapeTriangleCGrey = 63,
    ShapeSquareCGrey = 64,
    ShapeCircleCGrey = 65,
    ShapeHeartCGrey = 66,
    ShapeStarAWrong = 67,
    ShapeTriangleAWrong = 68,
    ShapeSquareAWrong = 69,
    ShapeCircleAWrong = 70,
    ShapeHeartAWrong = 71,
    ShapeStarBWrong = 72,
    ShapeTriangleBWrong = 73,
    ShapeSquareBWrong = 74,
    ShapeCircleBWrong = 75,
    ShapeHeartBWrong = 76,
    ShapeStarCWrong = 77,
    ShapeTriangleCWrong = 78,
    ShapeSquareCWrong = 79,
    ShapeCircleCWrong = 80,
    ShapeHeartCWrong = 81,
    // Lies directly after the shape block, so a death type of 5 with squish and shape 0 computes
    // to this entry, and larger results run on into the chests.
    Placeholder = 82,
    // Colours stand in for shapes: gold star, green triangle, blue square, red circle, pink heart.
    // There is no death type here. Squish 2 with a triangle is 83 + 10 + 1 = 94,
    // EnvCollChestGreen3.
    EnvCollChestGold = 83,
    EnvCollChestGreen = 84,
    EnvCollChestBlue = 85,
    EnvCollChestRed = 86,
    EnvCollChestPink = 87,
    EnvCollChestGold2 = 88,
    EnvCollChestGreen2 = 89,
    EnvCollChestBlue2 = 90,
    EnvCollChestRed2 = 91,
    EnvCollChestPink2 = 92,
    EnvCollChestGold3 = 93,
    EnvCollChestGreen3 = 94,
    EnvCollChestBlue3 = 95,
    EnvCollChestRed3 = 96,
    EnvCollChestPink3 = 97,
    AttackAnvil = 98,
    AttackParachute = 99,
    // Sits between the parachute (99) and the mine (101), so the attack models are not one
    // unbroken run.
    CharacterPibbetTowerStatic = 100,
    AttackMine = 101,
    Count = 102,
};
const char* GetFileName(EName name);
} // namespace Model
namespace Sound {
enum EName : int32_t {
    PlatformRotate = 0,
    // PlatformRotate takes 0, so the landing sounds have their own number as value: a zero-based
    // pick from the six needs + 1.
    ShapeLand1 = 1,
    ShapeLand2 = 2,
    ShapeLand3 = 3,
    ShapeLand4 = 4,
    ShapeLand5 = 5,
    ShapeLand6 = 6,
    SkydivePickupShape = 7,
    PibbetFall = 8,
    ShapeBounce = 9,
    CompleteStar = 10,
    // 10 + shape, with star 0 to heart 4 as in the models; a completed square is 12.
    CompleteTriangle = 11,
    CompleteSquare = 12,
    CompleteCircle = 13,
    CompleteHeart = 14,
    WinStage = 15,
    PibbetSound1 = 16,
    PibbetSound2 = 17,
    PibbetSound3 = 18,
    PibbetSound4 = 19,
    TowerCollapse = 20,
    LoseStage = 21,
    HammerThrow = 22,
    Sproing = 23,
    GuruTimeFadeTick = 24,
    StackIceShatter = 25,
    Drill01 = 26,
    Drill02 = 27,
    Booster = 28,
    PickupSpawned = 29,
    PickupHit = 30,
    ShapePoofOut = 31,
    Scrub = 32,
    Switch = 33,
    PrinceVoice = 34,
    Count = 35,
};
const char* GetFileName(EName name);
} // namespace Sound
namespace Image {
enum EName : int32_t {
    PlatformSelectionRing = 0,
    UiTubeTop = 1,
    UiTubeBottom = 2,
    UiTubeEmpty = 3,
    UiTubeFull = 4,
    UiTubeNet = 5,
    // Also in shape order: 6 + shape, so the heart's sparkle is 10.
    SparkleStar = 6,
    SparkleTriangle = 7,
    SparkleSquare = 8,
    SparkleCircle = 9,
    SparkleHeart = 10,
    UiPibbetBonk = 11,
    UiTowerWin = 12,
    UiTowerLose = 13,
    UiGuruTimer = 14,
    // Meter images count from one: level n (1 to 4) is 14 + n.
    UiMPAttackMeter1 = 15,
    UiMPAttackMeter2 = 16,
    UiMPAttackMeter3 = 17,
    UiMPAttackMeter4 = 18,
    UiMPAttackButton = 19,
    UiMPAttackIconScreenScrub = 20,
    UiMPAttackIconPibbet = 21,
    UiMPAttackIconAnvil = 22,
    UiMPAttackIconParachute = 23,
    UiMPAttackIconWrongColor = 24,
    UiMPAttackIconAirMine = 25,
    UiMPAttackMeterLight = 26,
    UiMPRaceTrack = 27,
    UiMPRacePointer = 28,
    FrostedScreen = 29,
    FrostBlob = 30,
    UiSkyPlayerBox = 31,
    UiWiimoteControlPad = 32,
    UiWiimoteControlPadDownPressed = 33,
    Count = 34,
};
const char* GetFileName(EName name);
} // namespace Image
namespace Effect {
enum EName : int32_t {
    BonusPickup = 0,
    UINet = 1,
    ShapeDestroyed = 2,
    ShapePoofIn = 3,
    ShapePoofOut = 4,
    PibbetPoof = 5,
    PibbetPoofTrail = 6,
    UINetPour = 7,
    ShapeNetted = 8,
    // These do not follow the death type order of the shape models, and the shatter effect sits
    // among them. Burnt and Frozen are 9 + type, but Grey (type 3) is 13 and Wrong (type 4) is 9,
    // so a death type has to be mapped case by case.
    ShapeDeathWrong = 9,
    ShapeDeathBurnt = 10,
    ShapeDeathFrozen = 11,
    ShapeDeathFrozenShatter = 12,
    ShapeDeathGrey = 13,
    DestroyedHammer = 14,
    Count = 15,
};
const char* GetFileName(EName name);
} // namespace Effect
} // namespace TowerGameTypeAsset

namespace SkydivingGameTypeAsset {
namespace Model {
enum EName : int32_t {
    SkyRing = 0,
    SkyHealthPickup = 1,
    SkyBulletShape = 2,
    SkyBomb = 3,
    // Doors are 4 + shape and the shapes themselves 9 + shape, both in the order star to heart, so
    // the shape that matches a door is the door's value + 5.
    SkyDoorStar = 4,
    SkyDoorTriangle = 5,
    SkyDoorSquare = 6,
    SkyDoorCircle = 7,
    SkyDoorHeart = 8,
    SkyShapeStar = 9,
    SkyShapeTriangle = 10,
    SkyShapeSquare = 11,
    SkyShapeCircle = 12,
    SkyShapeHeart = 13,
    // The animated table has an entry of the same name at 0. The two are separate assets of
    // different kinds, and their indices are not interchangeable.
    CharacterPibbetSkydiver = 14,
    SkyBooster = 15,
    SkyObstacleMine = 16,
    Count = 17,
};
const char* GetFileName(EName name);
} // namespace Model
namespace Sound {
enum EName : int32_t {
    SkydiveShootShape = 0,
    SkydivePickupShape = 1,
    SkydiveVelbinHurt = 2,
    SkydiveVelbinDies = 3,
    SkydivePibbetKilled = 4,
    SkydiveShapeDoorLockUnlocked = 5,
    SkydiveShapeDoorUnlocked = 6,
    SkydiveOutOfAmmo = 7,
    SkydivePibbetFormationFlyIn = 8,
    SkydivePibbetFormationFlyOut = 9,
    SkydivePibbetRocketeerJetEngine = 10,
    SkydivePibbetFallsPast = 11,
    SkydiveAmbientWind = 12,
    SkyBossZeppelinNonEffectiveHit = 13,
    SkyBossZeppelinEffectiveHit = 14,
    SkyComboMilestone1Achieved = 15,
    SkyComboMilestone2Achieved = 16,
    SkyBombDetonation = 17,
    JetPackHit = 18,
    JetPackHit2 = 19,
    JetPackFly = 20,
    Count = 21,
};
const char* GetFileName(EName name);
} // namespace Sound
namespace Image {
enum EName : int32_t {
    UiSkyGetReady = 0,
    UiSkyCrosshair = 1,
    UiSkyHeartFull = 2,
    UiSkyHeartEmpty = 3,
    UiSkyPlayerBox = 4,
    UiSkyBossHealthBar = 5,
    UiSkyBossHealthZeppelin = 6,
    UiPibbetBonk = 7,
    Count = 8,
};
const char* GetFileName(EName name);
} // namespace Image
namespace AnimatedModel {
enum EName : int32_t {
    CharacterPibbetSkydiver = 0,
    // Player numbers start at one and equal the value. A zero-based player index needs + 1;
    // without it the first player gets CharacterPibbetSkydiver.
    CharacterVelbinSkydiverPlayer1 = 1,
    CharacterVelbinSkydiverPlayer2 = 2,
    CharacterVelbinSkydiverPlayer3 = 3,
    CharacterVelbinSkydiverPlayer4 = 4,
    CharacterBossFokkerBomb = 5,
    VelbinRocket = 6,
    Count = 7,
};
const char* GetFileName(EName name);
} // namespace AnimatedModel
namespace Effect {
enum EName : int32_t {
    // The run starts at 0, so the shape number, star 0 to heart 4, is itself the index.
    SkyShapeCollectedStar = 0,
    SkyShapeCollectedTriangle = 1,
    SkyShapeCollectedSquare = 2,
    SkyShapeCollectedCircle = 3,
    SkyShapeCollectedHeart = 4,
    SkyPibbetRocketeerSteam = 5,
    SkyPibbetRocketeerExplosion = 6,
    SkyPibbetExplosion = 7,
    SkyHealthPack = 8,
    SkyBombFuse = 9,
    SkyAttackLevelUp = 10,
    SkyMuzzleFlash = 11,
    SkyPlaneHit = 12,
    SkyBigExplosion = 13,
    Count = 14,
};
const char* GetFileName(EName name);
} // namespace Effect
} // namespace SkydivingGameTypeAsset

namespace VelbinMainMenuAsset {
const char* GetPackageFileName(); // "MainMenu"
namespace Image {
enum EName : int32_t {
    UiEnvSelectBack = 0,
    UiEnv2SelectBack = 1,
    UiEnvSelectGrassOverlay = 2,
    UiEnvSelectCavernOverlay = 3,
    UiEnvSelectIceOverlay = 4,
    UiEnvSelectAbovewaterOverlay = 5,
    UiEnvSelectUnderwaterOverlay = 6,
    UiEnvSelectWhaleOverlay = 7,
    UiEnvSelectLavaOverlay = 8,
    UiEnvSelectCityOverlay = 9,
    UiEnv2SelectMoonbase = 10,
    UiEnv2SelectVortex = 11,
    UiEnv2SelectSpinningTower = 12,
    UiEnvSelectSpace = 13,
    UiEnv2SelectPlanetVelm = 14,
    // The boss images are not in numeric order: boss 5 comes before 3 and 4. 14 + n fits bosses 1,
    // 2, 6 and 7, but for boss 3 it gives 17, which is UiBoss5Clear.
    UiBoss1Clear = 15,
    UiBoss2Clear = 16,
    UiBoss5Clear = 17,
    UiBoss3Clear = 18,
    UiBoss4Clear = 19,
    UiBoss6Clear = 20,
    UiBoss7Clear = 21,
    Count = 22,
};
const char* GetFileName(EName name);
} // namespace Image
namespace Sprite {
enum EName : int32_t {
    Bats = 0,
    VelgoHeadsPop = 1,
    Snowing = 2,
    Bubbles = 3,
    Volcano = 4,
    CityFaces = 5,
    Whalesquirt = 6,
    VortexGlow = 7,
    MBaseGlow = 8,
    CrownGlow = 9,
    Controls = 10,
    Count = 11,
};
const char* GetFileName(EName name);
} // namespace Sprite
} // namespace VelbinMainMenuAsset

namespace EnvironmentAsset {
// The environment's package ("EnvGrass" .. "EnvSpinningTower"); "" for any other value.
const char* GetPackageFilename(Velbin::EEnvironmentType env);
namespace Model {
// One enumeration serves the tables of all environments, with the environment as a second key. A
// slot therefore keeps its meaning whichever environment is loaded, and moving an entry here means
// moving it in each environment's table.
enum EName : int32_t {
    Plat3 = 0,
    Plat4 = 1,
    Plat5 = 2,
    Booster = 3,
    // The placeholders carry their own index in their name. They hold positions open, so removing
    // one would renumber everything after it.
    Placeholder4 = 4,
    Placeholder5 = 5,
    PlatButterfly = 6,
    Placeholder7 = 7,
    Placeholder8 = 8,
    Placeholder9 = 9,
    ClamBlock = 10,
    DrillHole = 11,
    Background = 12,
    HammerG = 13,
    // Nets run yellow, red, blue, green within each of two groups: 14 + 4 x (group - 1) + colour.
    // Net2Blue is 14 + 4 + 2 = 20.
    Net1Yellow = 14,
    Net1Red = 15,
    Net1Blue = 16,
    Net1Green = 17,
    Net2Yellow = 18,
    Net2Red = 19,
    Net2Blue = 20,
    Net2Green = 21,
    BossProp1 = 22,
    BossProp2 = 23,
    BossProp3 = 24,
    Placeholder25 = 25,
    Count = 26,
};
const char* GetFileName(Velbin::EEnvironmentType env, EName name);
} // namespace Model
namespace Image {
enum EName : int32_t {
    Froth = 0,
    FrostedScreen = 1,
    FrostBlob = 2,
    BossUI1 = 3,
    BossUI2 = 4,
    BossUI3 = 5,
    BossUI4 = 6,
    BossUI5 = 7,
    Count = 8,
};
const char* GetFileName(Velbin::EEnvironmentType env, EName name);
} // namespace Image
namespace AnimatedModel {
enum EName : int32_t {
    PibbetTower = 0,
    Butterfly = 1,
    // Yellow, red and green have the same offsets from the first net as the static models, 0, 1
    // and 3; the third slot, blue there, is NetNew here.
    NetYellow = 2,
    NetRed = 3,
    NetNew = 4,
    NetGreen = 5,
    PibbetPlat = 6,
    // Boss entries count from one, so entry n (1 to 7) is 6 + n.
    Boss1 = 7,
    Boss2 = 8,
    Boss3 = 9,
    Boss4 = 10,
    Boss5 = 11,
    Boss6 = 12,
    Boss7 = 13,
    Count = 14,
};
const char* GetFileName(Velbin::EEnvironmentType env, EName name);
} // namespace AnimatedModel
namespace Effect {
enum EName : int32_t {
    DrillMetal = 0,
    Drill = 1,
    PlatformHit = 2,
    Count = 3,
};
const char* GetFileName(Velbin::EEnvironmentType env, EName name);
} // namespace Effect
} // namespace EnvironmentAsset

// Table sizes; 0 for a kind the set does not have (and for every kind of the mini-game type).
int GetNumGlobalAssets(Velbin::EAssetType type);
// The same kind can differ by game type: animated models have a table for skydiving but none for
// the tower, where the size is 0 and a loop over it does nothing.
int GetNumGameTypeAssets(Velbin::EGameType gameType, Velbin::EAssetType type);
// Takes no environment because the enumerations are shared, so the sizes are the same for all of
// them.
int GetNumEnvAssets(Velbin::EAssetType type);
// Non-zero for images and sprites, the two kinds this set has.
int GetNumMainMenuAssets(Velbin::EAssetType type);

// A table's name by kind; "" for a kind the set does not have or a game type without tables.
const char* GetGlobalAssetFileName(Velbin::EAssetType type, int index);
// The index is a plain int because each kind has its own EName, so the compiler cannot notice a
// value from the wrong enumeration. Image 6 is SparkleStar for the tower but
// UiSkyBossHealthZeppelin for skydiving.
const char* GetGameTypeAssetFileName(Velbin::EGameType gameType, Velbin::EAssetType type, int index);
// The kind must be one the environments have: model, image, animated model or effect. The index
// then means the same slot in each environment, though the file name may differ.
const char* GetEnvAssetFileName(Velbin::EEnvironmentType env, Velbin::EAssetType type, int index);
// A wrong kind and a wrong index show up differently: the first gives an empty string, the second
// a fallback name that looks like a normal result. Keep the index below GetNumMainMenuAssets for
// the same kind.
const char* GetMainMenuAssetFileName(Velbin::EAssetType type, int index);

// "TowerGameType", "SkydivingGameType"; "" for any other game type.
const char* GetGameTypePackageFileName(Velbin::EGameType gameType);
