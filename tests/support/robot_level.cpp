// The robot test level (see robot_level.h).
#include "tests/support/robot_level.h"

#include "tools/content/model_writer.h"
#include "tools/content/skeletal_writer.h"

#include <algorithm>

// Builds the robot level in memory: robotLevel describes the tower and its actors, and
// robotModelFiles gives the models as pairs of path and bytes. The limb tables here are parallel,
// indexed right arm, left arm, right leg, and the volume and switch names in robotLevel follow the
// same order. A limb added or moved in one table has to move in all of them.
const float kRobotTagOffsets[3][3] = {{2.0f, 10.0f, 0.0f}, {-2.0f, 10.0f, 0.0f}, {1.0f, 1.0f, 3.0f}};

namespace {

const char* const kRobotLimbModels[3] = {"CharacterBossRobotRtArm", "CharacterBossRobotLtArm",
                                         "CharacterBossRobotStomp"};
const char* const kRobotLimbTagNames[3] = {"RtClaw", "LtClaw", "RtFoot"};

void addRobotModel(std::vector<std::pair<std::string, std::string>>& files, const std::string& name, int frames,
                   const char* tag, const float* tagOffset) {
    SSkeletonDesc skeleton = chainSkeletonDesc(2);
    const char* suffixes[] = {"Rest", "Swing"};
    // Rest is pushed first and Swing second, which makes Swing animation 1. The frame count goes
    // both into the skeleton's entry and into the .ani file, so the two agree.
    for (int k = 0; k < 2; ++k) {
        SAnimationDesc animation;
        animation.name = name + suffixes[k];
        animation.fileName = animation.name + ".ani";
        animation.frames = frames;
        animation.nextAnimation = -2;
        skeleton.animations.push_back(animation);
        SAnimFileDesc file;
        file.frames = frames;
        files.push_back({"animations/" + animation.fileName, writeAnimationFile(file)});
    }
    // The skeleton's bytes are stored as .skb while the model refers to it as .skl; both names
    // come from the same stem.
    files.push_back({"skeletal/" + name + ".skb", writeSkeletonFile(skeleton)});
    SSkinnedModelDesc model;
    model.skeleton = name + ".skl";
    model.boneCount = 2;
    model.boneHome = {{0, 0, 0}, {0, 1, 0}};
    SSkinnedPartDesc part;
    part.name = "body";
    model.parts = {part};
    // A null tag leaves the model without tags, and tagOffset is then not read, so it may be null
    // too.
    if (tag) {
        SSkinnedTagDesc t;
        t.name = tag;
        t.bone = 0;
        // Elements 12 to 14 take the offset's x, y and z; the other elements keep their defaults.
        t.offset[12] = tagOffset[0];
        t.offset[13] = tagOffset[1];
        t.offset[14] = tagOffset[2];
        model.tags = {t};
    }
    files.push_back({"skeletal/" + name + ".bfm", writeSkinnedModelFile(model)});
}

} // namespace

STowerLevelDesc robotLevel(const SRobotLevelDesc& robot) {
    STowerLevelDesc desc;
    desc.environment = kRobotEnvironment;
    desc.platforms = towerPlatforms({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatStandard,
                                     eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal});
    // Goes to the terminal because that is the last platform in the list above; a platform added
    // after it would take the property instead.
    desc.platforms.back().properties.push_back({"mTDS", "1"});
    const char* volumes[3] = {"RightArmRBV", "LeftArmRBV", "RightLegRBV"};
    const char* switches[3] = {"RightArmSwitch", "LeftArmSwitch", "RightLegSwitch"};
    for (int i = 0; i < 3; ++i) {
        desc.actors.push_back({volumes[i], "VelbinBlockingVolume", {{"pos", "500, 500, 500"}}});
        if (i != robot.limbWithoutSwitch) {
            // The switches stand 5 apart along x: 60, 65 and 70 for limbs 0 to 2. A limb left out
            // keeps its volume and doesn't shift the others.
            desc.actors.push_back({switches[i], "VelbinSwitch", {{"pos", std::to_string(60 + 5 * i) + ", 5, 0"}}});
        }
    }
    desc.actors.push_back({"RHB1", "VelbinHammerBlocker", {{"pos", "0, 300, 0"}}});
    desc.actors.push_back({"RHB2", "VelbinHammerBlocker", {{"pos", "0, 310, 0"}}});
    desc.actors.push_back({"IntroCineCam", "VelbinCineCam", {{"pos", "0, 20, -80"}}});
    CLevelFileWriter::Pairs rows = {{"pos", "100, 0, 0"}};
    // The caller's rows follow the position row, in their own order.
    rows.insert(rows.end(), robot.robotRows.begin(), robot.robotRows.end());
    desc.actors.push_back({"Robot0", "VelbinRobotBoss", rows});
    return desc;
}

std::vector<std::pair<std::string, std::string>> robotModelFiles() {
    std::vector<std::pair<std::string, std::string>> files;
    // The walking model has no tag, and its 31 frames last 1.0 s at 30 per second.
    addRobotModel(files, "CharacterBossRobotWalk", 31, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) {
        addRobotModel(files, kRobotLimbModels[i], kRobotSwingFrames, kRobotLimbTagNames[i], kRobotTagOffsets[i]);
    }
    SModelDesc body;
    body.materials = {SMaterialDesc()};
    const float box[6] = {-5.0f, 0.0f, -5.0f, 5.0f, 20.0f, 5.0f};
    std::copy(box, box + 6, body.box);
    body.parts = {quadPart("Body", 0, -5.0f, 0.0f, 5.0f, 20.0f, 0.0f)};
    files.push_back({"models/CharacterBossRobotStatic.smb", writeModelFile(body)});
    return files;
}
