// The squid test level (see squid_level.h).
#include "tests/game/bosses/squid_level.h"

#include "tools/content/skeletal_writer.h"

// Builds a squid boss level in memory: squidLevel returns the tower, actors and property rows, and
// squidModelFiles returns the model, skeleton and animation files those rows refer to. Both are
// driven by the same SSquidLevelDesc and by this table of names, whose index is the weak point's
// number, so they agree as long as a caller passes both the same description. Level rows name
// models as ".dfm" and models name skeletons as ".skl", while the files themselves are stored as
// ".bfm" and ".skb".
const char* const kSquidWeakPointModels[4] = {"SquidEyeL", "SquidEyeR", "SquidMouth", "SquidJewel"};

namespace {

void addSquidModel(std::vector<std::pair<std::string, std::string>>& files, const std::string& name, bool withDead,
                   bool inTurn = false) {
    SSkeletonDesc skeleton = chainSkeletonDesc(2);
    const char* suffixes[] = {"Rest", "Open", "Closed", "Dead"};
    // The loop index is the animation's index in the skeleton, so the suffix order must match the
    // kSquid...Anim constants. "Dead" comes last so that leaving it out does not shift the other
    // three.
    for (int k = 0; k < (withDead ? 4 : 3); ++k) {
        SAnimationDesc animation;
        animation.name = name + suffixes[k];
        animation.fileName = animation.name + ".ani";
        animation.frames = 4;
        // -1 holds the last frame and -2 loops.
        animation.nextAnimation = k == 3 ? -1 : -2;
        // In turn, "Open" (1) names 2 as its successor and "Closed" (2) names 1, so neither
        // repeats by itself.
        if (inTurn && (k == kSquidOpenAnim || k == kSquidClosedAnim)) {
            animation.nextAnimation = k == kSquidOpenAnim ? kSquidClosedAnim : kSquidOpenAnim;
        }
        skeleton.animations.push_back(animation);
        SAnimFileDesc file;
        file.frames = 4;
        files.push_back({"animations/" + animation.fileName, writeAnimationFile(file)});
    }
    files.push_back({"skeletal/" + name + ".skb", writeSkeletonFile(skeleton)});
    SSkinnedModelDesc model;
    model.skeleton = name + ".skl";
    // Must agree with the two-bone chain above and with the two home positions below.
    model.boneCount = 2;
    model.boneHome = {{0, 0, 0}, {0, 1, 0}};
    SSkinnedPartDesc part;
    part.name = "body";
    model.parts = {part};
    files.push_back({"skeletal/" + name + ".bfm", writeSkinnedModelFile(model)});
}

} // namespace

STowerLevelDesc squidLevel(const SSquidLevelDesc& squid) {
    STowerLevelDesc desc;
    desc.platforms = towerPlatforms(squid.platformTypes);
    desc.tower = squid.towerRows;
    desc.platforms.back().properties.push_back({"mTDS", "1"});
    for (const auto& rows : squid.platformRows) {
        // A platform index outside the tower, negative ones included, throws here instead of
        // writing past the list.
        CLevelFileWriter::Pairs& to = desc.platforms.at(size_t(rows.first)).properties;
        to.insert(to.end(), rows.second.begin(), rows.second.end());
    }
    desc.actors.push_back({"VelbinBlockingVolume0", "VelbinBlockingVolume", {{"pos", "500, 500, 500"}}});
    if (squid.secondVolume) {
        desc.actors.push_back({"VelbinBlockingVolume1", "VelbinBlockingVolume", {{"pos", "500, 500, 500"}}});
    }
    desc.actors.push_back({"Arm0", "CCinematicSkeletonModel", {{"modelInstance", "SquidArm.dfm"}}});
    desc.actors.push_back({"Arm1", "CCinematicSkeletonModel", {{"modelInstance", "SquidArm.dfm"}}});
    // The tentacles reuse the arm model, so squidModelFiles needs no extra entry for them. The row
    // naming this actor is added under the same flag.
    if (squid.tentacles) {
        desc.actors.push_back({"Tentacles", "CCinematicSkeletonModel", {{"modelInstance", "SquidArm.dfm"}}});
    }
    CLevelFileWriter::Pairs rows = {
        {"mBlockingArms[0].mCinematicSkeletalActor", "Arm0"},
        {"mBlockingArms[0].mBlockingPlatform", "VelbinPlatform1"},
        {"mBlockingArms[1].mCinematicSkeletalActor", "Arm1"},
        {"mBlockingArms[1].mBlockingPlatform", "VelbinPlatform" + std::to_string(squid.arm1Platform)},
        {"mBlockingArms[1].mDistanceBlockingVolumeIsAboveBlockingPlatform", "2"},
        {"mSquidHead.mPlatformToAttachTo", "VelbinPlatform" + std::to_string(squid.headPlatform)},
    };
    for (int i = 0; i < 4; ++i) {
        rows.push_back({"mSquidHead.mWeakPoints[" + std::to_string(i) + "].mModel",
                        std::string(kSquidWeakPointModels[i]) + ".dfm"});
    }
    if (squid.tentacles) {
        rows.push_back({"mSquidHead.mStrictlyVisualTentaclesThatAttachToHead", "Tentacles"});
    }
    rows.insert(rows.end(), squid.squidRows.begin(), squid.squidRows.end());
    desc.actors.push_back({"Squid0", "VelbinSquidBoss", rows});
    return desc;
}

// Five models give 30 files: four animations, a skeleton and a model each. A weakPointWithoutDead
// of 2 drops "SquidMouthDead.ani" and leaves 29, while -1 matches no index and drops nothing.
std::vector<std::pair<std::string, std::string>> squidModelFiles(const SSquidLevelDesc& squid) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 4; ++i) {
        addSquidModel(files, kSquidWeakPointModels[i], i != squid.weakPointWithoutDead, squid.openAndCloseInTurn);
    }
    addSquidModel(files, "SquidArm", true);
    return files;
}
