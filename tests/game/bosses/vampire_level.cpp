// The vampire test level (see vampire_level.h).
#include "tests/game/bosses/vampire_level.h"

#include "game/core/asset_names.h"
#include "tools/content/model_writer.h"
#include "tools/content/skeletal_writer.h"

namespace {

// Builds, in memory, the level and the disc files that let a test run Mordle through a real load.
// Each SVampAnim list becomes one set of skinned model files: addVampireModel writes an animation
// file per row, then the skeleton that chains them, then the one-bone model, all appended to the
// caller's list as path and bytes. vampireLevel describes the tower separately. The two halves
// meet only in kVampireEnvironment: the level is set to it and the file names are looked up with
// it.
struct SVampAnim {
    const char* name;
    int next; // -1 hold, -2 loop, else the follow-up
};

// A row's position in anims becomes its animation index, and next counts in that same list.
// Inserting or moving a row therefore means renumbering the follow-ups, and the indexes the level
// test expects.
void addVampireModel(std::vector<std::pair<std::string, std::string>>& files, const std::string& name,
                     const std::vector<SVampAnim>& anims) {
    SSkeletonDesc skeleton = chainSkeletonDesc(1);
    for (const SVampAnim& a : anims) {
        SAnimationDesc animation;
        animation.name = a.name;
        animation.fileName = std::string(a.name) + ".ani";
        // Sixteen frames have fifteen steps between them, and 15 / 30 gives the 0.5 seconds the
        // level test expects for the poof-in. The animation file below states the same count.
        animation.frames = 16; // half a second at 30 frames a second
        animation.nextAnimation = a.next;
        skeleton.animations.push_back(animation);
        SAnimFileDesc file;
        file.frames = 16;
        files.push_back({"animations/" + animation.fileName, writeAnimationFile(file)});
    }
    files.push_back({"skeletal/" + name + ".skb", writeSkeletonFile(skeleton)});
    SSkinnedModelDesc model;
    model.skeleton = name + ".skl";
    model.boneCount = 1;
    model.boneHome = {{0, 0, 0}};
    SSkinnedPartDesc part;
    part.name = "body";
    model.parts = {part};
    files.push_back({"skeletal/" + name + ".bfm", writeSkinnedModelFile(model)});
}

std::string vampAsset(EnvironmentAsset::AnimatedModel::EName model) {
    return EnvironmentAsset::AnimatedModel::GetFileName(Velbin::EEnvironmentType(kVampireEnvironment), model);
}

} // namespace

STowerLevelDesc vampireLevel() {
    STowerLevelDesc desc;
    desc.environment = kVampireEnvironment;
    // Indexes follow this order: 0 is the chute, 1 to 5 the standard platforms, 6 the terminal,
    // which back() then picks for its property.
    desc.platforms = towerPlatforms({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatStandard,
                                     eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal});
    desc.platforms.back().properties.push_back({"mTDS", "1"});
    // The level test finds him by this actor name.
    desc.actors.push_back({"Mordle0", "VelbinVampireMonster", {{"pos", "0, 60, 20"}}});
    return desc;
}

std::vector<std::pair<std::string, std::string>> vampireModelFiles() {
    using A = EnvironmentAsset::AnimatedModel::EName;
    std::vector<std::pair<std::string, std::string>> files;
    // In the order of the playing model's animations: 1 sucking, 2 poof-in, 3 hit, 4 idle
    // branch, 5 idle, 6 weak, 7 weakest, 8 poof-out, 9 bats.
    addVampireModel(files, vampAsset(A::Boss1),
                    {{"CharacterBossVampireRest", -1},
                     {"CharacterBossVampireSuckingShape", 5},
                     {"CharacterBossVampirePoofIn", 5},
                     {"CharacterBossVampireJustHit", 5},
                     {"CharacterBossVampireIdleBranch", 5},
                     {"CharacterBossVampireIdle", -2},
                     {"CharacterBossVampireIdleWeak", -2},
                     {"CharacterBossVampireIdleWeakest", -2},
                     {"CharacterBossVampirePoofOut", 9},
                     {"CharacterBossVampireIsBats", -2}});
    addVampireModel(files, vampAsset(A::Boss2),
                    {{"CharacterBossVampireIntroRest", -1},
                     {"CharacterBossVampireIntroIntroGlare", 2},
                     {"CharacterBossVampireIntroIntroIdle", -2}});
    addVampireModel(files, vampAsset(A::Boss3), {{"MordleWinsRest", -1}, {"MordleWins", -2}});
    addVampireModel(files, vampAsset(A::Boss4), {{"MordleNetRest", -1}, {"MordleInNet", -2}});
    addVampireModel(files, vampAsset(A::Butterfly), {{"BatRest", -1}, {"BatFlap", -2}});
    SModelDesc coffin;
    coffin.parts = {quadPart("lid", -1, -1, -1, 1, 1, 0)};
    files.push_back({std::string("models/") +
                         EnvironmentAsset::Model::GetFileName(Velbin::EEnvironmentType(kVampireEnvironment),
                                                              EnvironmentAsset::Model::BossProp1) +
                         ".smb",
                     writeModelFile(coffin)});
    return files;
}
