// The yeti test level (see yeti_level.h).
#include "tests/support/yeti_level.h"

#include "tests/support/capsule_model.h"
#include "tools/content/effect_writer.h"
#include "tools/content/model_writer.h"
#include "tools/content/skeletal_writer.h"

#include <algorithm>
#include <cstring>

// Builds a yeti level and the files it draws on, all in memory: one function returns the level's
// description, the other the (path, bytes) pairs. This table drives the main model: its row order
// becomes the skeleton's animation order, so a row put in or moved means changing the follow-up
// indices too. A length of s seconds takes 30 * s + 1 frames, as 241 for 8 s.
const SYetiAnim kYetiAnims[kYetiAnimCount] = {
    {"Asleep", 31, -1},            // animation 0: the sleeping pose
    {"WalkToTower", 241, 2},       // 8 s; on to the happy idle
    {"HappyIdle", 31, -2},         //
    {"GetMad", 31, 4},             // 1 s; on to the mad idle
    {"MadIdle", 31, -2},           //
    {"GrabPlatform", 16, 6},       // on to holding
    {"HoldingPlatform", 31, -2},   //
    {"TwistLeft", 16, 6},          // 0.5 s
    {"TwistRight", 16, 6},         //
    {"ThrowPlatform", 31, -1},     //
    {"StackIceBreath", 61, -1},    // 2 s
    {"Blocking", 16, 12},          // on to the sway
    {"MoveLeftAndRight", 151, -2}, // a 5-s sway
    {"Sad", 31, 14},               //
    {"SadIdle", 31, -2},           //
    {"Laugh", 16, 6},              //
    {"MoveOutOfBlocking", 16, -1}, //
};
const float kYetiBreathTag[3] = {0.0f, 12.0f, 2.0f};

namespace {

// Appends one animation file for each row of `anims`, then the skeleton that lists them, then the
// skinned model. The model name prefixes every animation, so "Sad" of CharacterBossYeti1 becomes
// animations/CharacterBossYeti1Sad.ani.
void addYetiModel(std::vector<std::pair<std::string, std::string>>& files, const std::string& name,
                  const std::vector<SYetiAnim>& anims, bool breathTag, bool capsuleTags) {
    SSkeletonDesc skeleton = chainSkeletonDesc(2);
    for (const SYetiAnim& a : anims) {
        SAnimationDesc animation;
        animation.name = name + a.suffix;
        animation.fileName = animation.name + ".ani";
        animation.frames = a.frames;
        // Passed on as it stands: an index is right only because the animations are pushed in
        // table order.
        animation.nextAnimation = a.next;
        animation.tweenTime = 0.0f;
        skeleton.animations.push_back(animation);
        SAnimFileDesc file;
        // The same count goes into the skeleton's entry and the file, so the two agree.
        file.frames = a.frames;
        files.push_back({"animations/" + animation.fileName, writeAnimationFile(file)});
    }
    files.push_back({"skeletal/" + name + ".skb", writeSkeletonFile(skeleton)});
    SSkinnedModelDesc model;
    model.skeleton = name + ".skl";
    // Must match the chain of 2 made above, with one home position for each bone.
    model.boneCount = 2;
    model.boneHome = {{0, 0, 0}, {0, 1, 0}};
    SSkinnedPartDesc part;
    part.name = "body";
    model.parts = {part};
    if (breathTag) {
        SSkinnedTagDesc t;
        t.name = "breath";
        t.bone = 0;
        // Slots 12 to 14 of the offset hold the position, as for the capsule tags below.
        std::copy(kYetiBreathTag, kYetiBreathTag + 3, t.offset + 12);
        model.tags = {t};
    }
    for (const SCapsuleTagPlace& place : kCapsuleTagPlaces) {
        // The capsule set has a place for "breath" too; it is left out so that the yeti's own
        // stays the only tag of that name. The loop appends, so it has to follow the assignment of
        // `tags` above.
        if (capsuleTags && std::strcmp(place.tag, "breath") != 0) {
            SSkinnedTagDesc t;
            t.name = place.tag;
            t.bone = 0;
            t.offset[12] = place.pos.x;
            t.offset[13] = place.pos.y;
            t.offset[14] = place.pos.z;
            model.tags.push_back(t);
        }
    }
    files.push_back({"skeletal/" + name + ".bfm", writeSkinnedModelFile(model)});
}

void addYetiProp(std::vector<std::pair<std::string, std::string>>& files, const std::string& name) {
    SModelDesc prop;
    prop.materials = {SMaterialDesc()};
    const float box[6] = {-1.0f, 0.0f, -1.0f, 1.0f, 2.0f, 1.0f};
    std::copy(box, box + 6, prop.box);
    // The quad's -1, 0 and 1, 2 repeat the x and y limits of the box; a change to one needs the
    // other.
    prop.parts = {quadPart("Body", 0, -1.0f, 0.0f, 1.0f, 2.0f, 0.0f)};
    files.push_back({"models/" + name + ".smb", writeModelFile(prop)});
}

} // namespace

STowerLevelDesc yetiLevel(const SYetiLevelDesc& yeti) {
    STowerLevelDesc desc;
    desc.environment = kYetiEnvironment;
    desc.platforms = towerPlatforms({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatStandard,
                                     eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal});
    // Reaches the terminal because it is the last platform in the list; one added after it would
    // take the property instead.
    desc.platforms.back().properties.push_back({"mTDS", "1"});
    for (const char* cam : {"YetiIntroCineCam", "IcicleCineCam", "ThrownPlatCineCam", "LastPlatCam", "WinCam"}) {
        desc.actors.push_back({cam, "VelbinCineCam", {{"pos", "0, 20, -80"}}});
    }
    if (yeti.blocker) {
        desc.actors.push_back({"YetiBlocker", "VelbinBlockingVolume", {{"pos", "500, 500, 500"}}});
    }
    CLevelFileWriter::Pairs rows = {
        {"mGrummetStartPos", "60, 0, 0"},
        {"mGrummetWP1Pos", "50, 0, 10"},
        {"mGrummetWP2Pos", "35, 0, 10"},
        {"mGrummetTowerPos", "25, 0, 0"},
    };
    // A row in `yetiRows` with a default's name does not remove the default: both are written, the
    // caller's later.
    rows.insert(rows.end(), yeti.yetiRows.begin(), yeti.yetiRows.end());
    desc.actors.push_back({"Yeti0", "VelbinYeti", rows});
    return desc;
}

std::vector<std::pair<std::string, std::string>> yetiLevelFiles(bool capsuleTags) {
    std::vector<std::pair<std::string, std::string>> files;
    addYetiModel(files, "CharacterBossYeti1", std::vector<SYetiAnim>(kYetiAnims, kYetiAnims + kYetiAnimCount), true,
                 capsuleTags);
    // The intro model has a table of its own, so its indices start again at 0. Both animations
    // hold at their end, and 76 frames make 2.5 s. It gets no tags, whatever `capsuleTags` says.
    addYetiModel(files, "CharacterBossYetiIntro", {{"Rest", 31, -1}, {"Awaken", 76, -1}}, false, false);
    for (const char* prop : {"EnvIceYetiIciclePlatDeco", "EnvIceYetiIcicle", "EnvIceYetiSnowLump"}) {
        addYetiProp(files, prop);
    }
    for (const char* effect : {"EnvIceYetiSnowBurst", "BossYetiBreath"}) {
        files.push_back({effectFilePath(effect), writeEffectFile(SEffectFileDesc())});
    }
    return files;
}
