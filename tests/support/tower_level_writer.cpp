// Tower levels for tests and tools (see tower_level_writer.h).
#include "tests/support/tower_level_writer.h"

#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"
#include "tools/content/level_set_writer.h"
#include "tools/content/level_table_writer.h"
#include "tools/content/model_writer.h"
#include "tools/content/skeletal_writer.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace {

// Three: the players' nets read their third as the catch.
const char* const kTowerAnimationNames[] = {kTowerIdleAnimation, kTowerLoopAnimation, "TowerTestCatch"};

// The environments' words in their asset names ("Env<word>Plat3"), by the table's environment.
const char* const kEnvironmentWords[] = {"Grass", "Cavern", "Ice",      "Abovewater", "Underwater",   "Whale",
                                         "Lava",  "City",   "Moonbase", "Vortex",     "SpinningTower"};
// Derived from the table, so a new word extends the accepted range by itself. With eleven words
// the valid environments are 0 to 10.
constexpr int kEnvironmentCount = int(sizeof(kEnvironmentWords) / sizeof(kEnvironmentWords[0]));

// The environment's animated models the tower and its pointer actors take (the Pibbet model,
// the butterfly, which the cavern has as a bat, and the four nets) and the tower game type's
// attack character.
std::vector<std::string> animatedModels(int environment) {
    // Only environment 1 changes a name here, so a number outside the table gets the same models
    // as environment 0.
    return {"CharacterPibbetTower",
            environment == 1 ? "Bat" : "Butterfly",
            "UiNetYellow",
            "UiNetRed",
            "UiNetNew",
            "UiNetGreen",
            "CharacterBossPrinceAttack",
            "CharacterPibbetPlat"};
}

// Six significant digits without trailing zeros: 2.5 gives "2.5" and 100 gives "100". A negative
// zero is written as "-0", which matters to a test that compares text.
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

// Lets the row builders add a default only where the description has no row of exactly this name.
bool hasKey(const CLevelFileWriter::Pairs& pairs, const char* key) {
    return std::any_of(pairs.begin(), pairs.end(), [key](const auto& p) { return p.first == key; });
}

// The tower's first two letters choose the prefix, which keeps the platforms of the two towers
// apart: index 2 gives "VelbinPlatform2", or "MPVelbinPlatform2" for a tower named "MP...". A
// platform with its own name still uses up its index.
std::string platformName(const std::string& towerName, const STowerPlatformDesc& platform, size_t index) {
    if (!platform.name.empty()) {
        return platform.name;
    }
    const bool second = towerName.compare(0, 2, "MP") == 0;
    return std::string(second ? "MPVelbinPlatform" : "VelbinPlatform") + std::to_string(index);
}

// The platform's rows: its type, then the default placement (x along the row of towers) for
// what the description leaves out, then the description's own.
CLevelFileWriter::Pairs platformRows(const STowerPlatformDesc& platform, size_t index, float x = 0.0f) {
    // Platform 0 lies at height 0 and each later one a spacing further down.
    const float y = -kTowerPlatformSpacing * float(index);
    CLevelFileWriter::Pairs rows = {{"mType", std::to_string(platform.type)}};
    if (!hasKey(platform.properties, "pos")) {
        rows.emplace_back("pos", number(x) + ", " + number(y) + ", 0");
    }
    // This default uses the platform's place in the row, not a "pos" from the description. A test
    // that moves a platform and wants the camera to follow has to give mCamPos as well.
    if (!hasKey(platform.properties, "mCamPos")) {
        rows.emplace_back("mCamPos", number(x) + ", " + number(y) + ", " + number(-kTowerCameraDistance));
    }
    // These rows are added unfiltered, so an mType among them becomes a second row beside the one
    // from platform.type.
    rows.insert(rows.end(), platform.properties.begin(), platform.properties.end());
    return rows;
}

// All these models share one skeleton. The two bones here must agree with the chain of two that
// addTowerAssets writes.
void addSkinnedModel(CTempDisc& disc, const std::string& name) {
    SSkinnedModelDesc model;
    model.skeleton = "towertest.skl";
    model.boneCount = 2;
    model.boneHome = {{0, 0, 0}, {0, 1, 0}};
    SSkinnedPartDesc part;
    part.name = "body";
    model.parts = {part};
    if (name == "CharacterPibbetTower") {
        // Where a walking creature holds the shapes it carries.
        SSkinnedTagDesc shapes;
        shapes.name = "shapes";
        // Only element 13 of the offset is set, which raises the tag to the given height; the
        // other elements keep their defaults.
        shapes.offset[13] = kTowerPibbetShapesTagHeight;
        model.tags = {shapes};
    }
    disc.add("skeletal/" + name + ".bfm", writeSkinnedModelFile(model));
}

} // namespace

// Keeps the order of the types, which decides how far down the tower each platform goes. Names and
// properties stay empty, so writeTowerLevel fills in the defaults.
std::vector<STowerPlatformDesc> towerPlatforms(const std::vector<int>& types) {
    std::vector<STowerPlatformDesc> platforms;
    for (int type : types) {
        STowerPlatformDesc platform;
        platform.type = type;
        platforms.push_back(platform);
    }
    return platforms;
}

// Builds two lists side by side: name and class for the actor list, name and properties for the
// blocks. Every object has to be added to both under the same name.
std::string writeTowerLevel(const STowerLevelDesc& level) {
    CLevelFileWriter writer;
    writer.version(19).setFilename("oneroom");
    CLevelFileWriter::Pairs list = {{level.towerName, "VelbinTower"}};
    // A copy, so that the default environment can be put in front without changing the
    // description. An mEnvType that the description gives itself wins over level.environment.
    CLevelFileWriter::Pairs towerRows = level.tower;
    if (!hasKey(towerRows, "mEnvType")) {
        towerRows.insert(towerRows.begin(), {"mEnvType", std::to_string(level.environment)});
    }
    std::vector<std::pair<std::string, CLevelFileWriter::Pairs>> blocks = {{level.towerName, towerRows}};
    for (size_t i = 0; i < level.platforms.size(); ++i) {
        const std::string name = platformName(level.towerName, level.platforms[i], i);
        list.emplace_back(name, "VelbinPlatform");
        blocks.emplace_back(name, platformRows(level.platforms[i], i));
    }
    // The second tower exists only when it has platforms; with none, the rows in level.secondTower
    // are not written at all.
    if (!level.secondPlatforms.empty()) {
        // The leading "MP" is what makes platformName choose the second tower's prefix.
        const std::string second = "MPVelbinTower0";
        CLevelFileWriter::Pairs secondRows = level.secondTower;
        if (!hasKey(secondRows, "mEnvType")) {
            secondRows.insert(secondRows.begin(), {"mEnvType", std::to_string(level.environment)});
        }
        list.emplace_back(second, "VelbinTower");
        blocks.emplace_back(second, secondRows);
        // The index starts again at 0, so by default platform i of both towers lies at the same
        // height, with this one moved sideways by kTowerRaceSideOffset.
        for (size_t i = 0; i < level.secondPlatforms.size(); ++i) {
            const std::string name = platformName(second, level.secondPlatforms[i], i);
            list.emplace_back(name, "VelbinPlatform");
            blocks.emplace_back(name, platformRows(level.secondPlatforms[i], i, kTowerRaceSideOffset));
        }
    }
    for (const STowerActorDesc& actor : level.actors) {
        list.emplace_back(actor.name, actor.className);
        blocks.emplace_back(actor.name, actor.properties);
    }
    writer.block("actor-list", list);
    writer.actors(blocks);
    return writer.text();
}

// An environment outside the table falls back to the first word, so -1 and 11 both give the
// "Grass" names. The files become visible once the caller mounts the disc.
void addTowerAssets(CTempDisc& disc, int environment) {
    const char* word = kEnvironmentWords[environment >= 0 && environment < kEnvironmentCount ? environment : 0];
    // Writes one platform model for each size, for example EnvGrassPlat3, EnvGrassPlat4 and
    // EnvGrassPlat5.
    for (int slots = 3; slots <= 5; ++slots) {
        SModelDesc model;
        model.materials = {SMaterialDesc()};
        model.parts = {quadPart("Body", 0, -4, -4, 4, 4, 0)};
        disc.add(std::string("models/Env") + word + "Plat" + std::to_string(slots) + ".smb", writeModelFile(model));
    }
    // The nets' two rim parts of each player's colour, which the players' pointer actors cache.
    for (const char* colour : {"Yellow", "Red", "Blue", "Green"}) {
        // Four colours with two parts each make eight files, such as models/UINet1Yellow.smb.
        for (const char* part : {"UINet1", "UINet2"}) {
            SModelDesc model;
            model.materials = {SMaterialDesc()};
            model.parts = {quadPart("Rim", 0, -1, -1, 1, 1, 0)};
            disc.add(std::string("models/") + part + colour + ".smb", writeModelFile(model));
        }
    }

    SSkeletonDesc skeleton = chainSkeletonDesc(2);
    // The order of the names sets the animation indices, so a new animation belongs at the end of
    // the table or the catch is no longer the third.
    for (const char* name : kTowerAnimationNames) {
        SAnimationDesc animation;
        animation.name = name;
        animation.fileName = std::string(name) + ".ani";
        animation.frames = 2;
        animation.nextAnimation = -2;
        skeleton.animations.push_back(animation);
        SAnimFileDesc file;
        file.frames = 2;
        disc.add("animations/" + animation.fileName, writeAnimationFile(file));
    }
    // Written after the loop, because the loop is what adds the animations to the skeleton.
    disc.add("skeletal/towertest.skb", writeSkeletonFile(skeleton));
    for (const std::string& name : animatedModels(environment)) {
        addSkinnedModel(disc, name);
    }
    // The editor model of the actors that show none in play (the creatures' spawn points).
    SModelDesc placeholder;
    placeholder.materials = {SMaterialDesc()};
    placeholder.parts = {quadPart("Body", 0, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f)};
    disc.add("models/placeholder.smb", writeModelFile(placeholder));
    // The hammer's effect, which set-up caches: a file without modules.
    disc.add(effectFilePath("DestroyedHammer"), writeEffectFile(SEffectFileDesc()));
    addPlatformFeatureModels(disc, environment);
}

// Writes everything one level needs: the level file, its set, the level table and the assets. It
// leaves mounting to the caller.
void addTowerLevel(CTempDisc& disc, const STowerLevelDesc& level) {
    disc.add("world/" + level.fileName, writeTowerLevel(level));
    // The set's file name has to match the "oneroom" that writeTowerLevel puts in the level.
    disc.add("sets/oneroom.bst", writeLevelSet(generatedLevel(1, 1, 100.0f, 0, 1)));
    std::vector<SLevelTableRowSpec> rows;
    // Filler rows push the level to the wanted place in the table: a tableIndex of 2 writes
    // filler0.lvl and filler1.lvl, and the level becomes row 2, counted from 0. With 0 it is the
    // first row.
    for (int i = 0; i < level.tableIndex; ++i) {
        rows.push_back({"filler" + std::to_string(i) + ".lvl", "LEVEL_FILLER", 0, level.environment, 0});
    }
    rows.push_back({level.fileName, level.nameKey, 0, level.environment, 0});
    disc.add("data/levelprops.dat", makeLevelTable(rows));
    addTowerAssets(disc, level.environment);
}

// ---- Platform features ----

CLevelFileWriter::Pairs flipperRows(float idle, float flip, float axisDegrees) {
    // Like the other row helpers below, this returns property rows meant for a platform's
    // description, where platformRows copies them behind the defaults.
    return {{"mFlipIdleDur", number(idle)}, {"mFlipDur", number(flip)}, {"mFlipAxisDeg", number(axisDegrees)}};
}

CLevelFileWriter::Pairs clamshellRows(float closed, float open) {
    return {{"mClamShellClosedDur", number(closed)}, {"mClamShellOpenDur", number(open)}};
}

// The index is part of the key's text, so the row switches on entry 6 alone.
CLevelFileWriter::Pairs airMineAttackRows() {
    return {{"mPrinceAttacksEnabledOnThisLevel[6]", "1"}};
}

CLevelFileWriter::Pairs platformDecoRows(const std::string& modelName) {
    // The row names the model with ".smf", while addFeatureModel writes the file as ".smb"; pass
    // the bare name to both.
    return {{"mLevelPlatformDeco", modelName + ".smf"}};
}

void addFeatureModel(CTempDisc& disc, const std::string& name, float halfWidth, float height) {
    SModelDesc model;
    model.materials = {SMaterialDesc()};
    // The low corner comes first, then the high one. A half width of 2 and a height of 3 give -2,
    // 0, -2 and 2, 3, 2, so the box stands on y = 0 and is centred in x and z.
    const float box[6] = {-halfWidth, 0.0f, -halfWidth, halfWidth, height, halfWidth};
    std::copy(box, box + 6, model.box);
    model.parts = {quadPart("Body", 0, -halfWidth, 0.0f, halfWidth, height, 0.0f)};
    disc.add("models/" + name + ".smb", writeModelFile(model));
}

// Uses the same fallback to environment 0 as addTowerAssets, so both write names for the same
// environment.
void addPlatformFeatureModels(CTempDisc& disc, int environment) {
    const int env = environment >= 0 && environment < kEnvironmentCount ? environment : 0;
    const std::string word = kEnvironmentWords[env];
    addFeatureModel(disc, "EnvBooster", kTowerBoosterHalfWidth, kTowerBoosterHeight);
    addFeatureModel(disc, "Env" + word + "PlatButterfly", kTowerButterflyPlatHalfWidth, kTowerButterflyPlatHeight);
    // Two names leave the usual pattern. Environment 3 has a clam block of its own while the
    // others share one, and environment 9 says "Blackhole" for its drill hole although its
    // butterfly platform is named with "Vortex".
    addFeatureModel(disc, env == 3 ? "EnvAbovewaterClamBlock" : "EnvClamBlock", kTowerClamBlockHalfWidth,
                    kTowerClamBlockHeight);
    addFeatureModel(disc, env == 9 ? "EnvBlackholeDrillHole" : "Env" + word + "DrillHole", kTowerDrillHoleHalfWidth,
                    kTowerDrillHoleHeight);
    addFeatureModel(disc, kTowerPlatformDecoModel, kTowerPlatformDecoHalfWidth, kTowerPlatformDecoHeight);
}

// Flags are written as "1" or "0". The duration is written even when the board does not rotate.
CLevelFileWriter::Pairs springboardRows(float rotationSeconds, bool rotates) {
    return {{"mIsSpringBoard", "1"},
            {"mShouldSpringBoardRotate", rotates ? "1" : "0"},
            {"mIsSpringBoardRotDur", number(rotationSeconds)}};
}

CLevelFileWriter::Pairs shooterRows(int ammo, bool firesInSequence, bool playerSpins) {
    return {{"mIsShooter", "1"},
            {"mShooterAmmoSize", std::to_string(ammo)},
            {"mShooterFiresInSeq", firesInSequence ? "1" : "0"},
            {"mPlayerSpinsShooter", playerSpins ? "1" : "0"}};
}

// Shares the key mTwirlAxisAngInDeg with twirlStartRows, so joining both results for one platform
// gives two rows of that key.
CLevelFileWriter::Pairs twirlEndRows(int twirlsRequired, float axisDegrees) {
    return {{"mNumTwirlsRequired", std::to_string(twirlsRequired)}, {"mTwirlAxisAngInDeg", number(axisDegrees)}};
}

CLevelFileWriter::Pairs twirlStartRows(int direction, float axisDegrees) {
    return {{"mTwirlDir", std::to_string(direction)}, {"mTwirlAxisAngInDeg", number(axisDegrees)}};
}

CLevelFileWriter::Pairs pickupRows(int spawnsPerPar, float initialDelay, int type) {
    return {{"mPickupSpawnCount", std::to_string(spawnsPerPar)},
            {"mPickupInitialSpawnDelay", number(initialDelay)},
            {"mPickupType", std::to_string(type)}};
}
