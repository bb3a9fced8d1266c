// The sky bosses' files for tests and benchmarks (see sky_boss_writer.h).
#include "tests/support/sky_boss_writer.h"

#include "tests/support/temp_disc.h"
#include "tools/content/skeletal_writer.h"

#include <string>
#include <vector>

// Writes two one-bone skeletons with their animation files, then a one-box skinned model for each
// boss name and for the tags model. Every animation gets the same tag list, built from the
// constants here, so a test can work out expected places from the very values the files hold. The
// boss models use the first skeleton and the tags model the second.
const CVector kSkyBossEngineTags[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
const CVector kSkyBossFinTags[2] = {{0, 1, -3}, {0, -1, -3}};
// A const at namespace scope is normally private to its file; the extern declarations in the
// included header give these external linkage.
const CVector kSkyBossExhaustTag(0, 0, -1);
const CVector kSkyBossBalloonTag(0, 1.5f, 0);
const CVector kSkyBossPathTag(0, 0, 5);
const char* const kSkyBossTagsModel = "SkyBossTags";

// The index spreads the tags along z so that no two coincide: 1 lies at z 0.25 and 17 at 4.25.
CVector SkyBossLaunchTag(int i) {
    return CVector(0.0f, 2.0f, 0.25f * float(i));
}

namespace {

const char* const kBossAnimations[] = {
    "SkyBossStill0",
    "SkyBossStill1",
    "CharacterBossBigSkyBossidle1",
    "CharacterBossBigSkyBossEngineLargeIdle1",
    "CharacterBossBigSkyBossEngineSmallIdle1",
    "CharacterPibbetSkyBalloonidle1",
    "CharacterPibbetSkyBalloon2idle1",
    "CharacterPibbetSkyBalloon3idle1",
};

const char* const kBossModels[] = {
    "CharacterBossZeppelin",         "CharacterBossZeppelinEngineSmall",   "CharacterBossZeppelinEngineLarge",
    "CharacterPibbetSkyBalloon",     "CharacterPibbetSkyBalloon2",         "CharacterPibbetSkyBalloon3",
    "CharacterBossBigSkyBoss",       "CharacterBossBigSkyBossEngineSmall", "CharacterBossBigSkyBossEngineLarge",
    "CharacterBossBigSkyBossBullet", "CharacterBossBigSkyBossBomb",        "CharacterBossPrinceFokkerFinA",
    "CharacterBossPrinceFokkerFinB", "CharacterBossPrinceFokker",
};

// The tags model's own animations: one that is no behaviour, then behaviours 1 to 3.
const char* const kTagsAnimations[] = {"SkyBossTagsIdle", "SkyBossTags1JustMoving", "SkyBossTags2NotAttacking",
                                       "SkyBossTags3Attacking"};

// A single position key gives the tag one place for the whole animation.
STagDesc tagAt(const std::string& name, const CVector& at) {
    STagDesc tag;
    tag.name = name;
    SKeyDesc key;
    key.v[0] = at.x;
    key.v[1] = at.y;
    key.v[2] = at.z;
    tag.position.keys = {key};
    return tag;
}

std::vector<STagDesc> bossTags() {
    // Names pair with kSkyBossEngineTags by index, so both must keep one order: "EngineLtLarge" at
    // index 2 gets (0, 1, 0).
    const char* const engines[4] = {"EngineLtSmall", "EngineRtSmall", "EngineLtLarge", "EngineRtLarge"};
    std::vector<STagDesc> tags;
    for (int i = 0; i < 4; ++i) {
        tags.push_back(tagAt(engines[i], kSkyBossEngineTags[i]));
    }
    tags.push_back(tagAt("fin", kSkyBossFinTags[0]));
    tags.push_back(tagAt("fin2", kSkyBossFinTags[1]));
    // Numbering starts at 1, so there is no "PibTop0".
    for (int i = 1; i <= 17; ++i) {
        tags.push_back(tagAt("PibTop" + std::to_string(i), SkyBossLaunchTag(i)));
    }
    tags.push_back(tagAt("EngineFx", kSkyBossExhaustTag));
    tags.push_back(tagAt("balloon", kSkyBossBalloonTag));
    tags.push_back(tagAt("Pibbet1", kSkyBossPathTag));
    return tags;
}

void addSkinnedBox(CTempDisc& disc, const char* name, const char* skeleton) {
    SSkinnedModelDesc model;
    model.skeleton = skeleton;
    model.boneCount = 1;
    model.boneHome = {{0, 0, 0}};
    SSkinnedPartDesc part;
    part.name = "body";
    part.bone = 0;
    const float h = kSkyBossPartHalfSize;
    // The lowest corner comes first, then the highest: a half size of 0.5 gives a cube of side 1
    // about the origin.
    const float box[6] = {-h, -h, -h, h, h, h};
    std::copy(box, box + 6, part.box);
    model.parts = {part};
    disc.add(std::string("skeletal/") + name + ".bfm", writeSkinnedModelFile(model));
}

// A one-bone skeleton whose animations all carry the boss tags.
void addTaggedSkeleton(CTempDisc& disc, const char* fileName, const char* const* animations, int count) {
    SSkeletonDesc skeleton;
    SBoneDesc root;
    root.name = "bone0";
    // The only bone, so it has no parent index to name.
    root.parent = -1;
    skeleton.bones.push_back(root);
    // Filled once and written for every animation: the files differ in name alone.
    SAnimFileDesc file;
    file.frames = 2;
    file.tags = bossTags();
    for (int i = 0; i < count; ++i) {
        const char* name = animations[i];
        SAnimationDesc animation;
        animation.name = name;
        animation.fileName = std::string(name) + ".ani";
        // Kept equal to the frame count in the animation file above.
        animation.frames = 2;
        animation.nextAnimation = -2;
        skeleton.animations.push_back(animation);
        disc.add("animations/" + animation.fileName, writeAnimationFile(file));
    }
    // Written last, since the loop has to collect the animation entries first.
    disc.add(std::string("skeletal/") + fileName, writeSkeletonFile(skeleton));
}

} // namespace

void addSkyBossAssets(CTempDisc& disc) {
    // The count is taken here because the callee receives only a pointer, from which sizeof could
    // not give the array's length.
    addTaggedSkeleton(disc, "skyboss.skb", kBossAnimations, int(sizeof(kBossAnimations) / sizeof(kBossAnimations[0])));
    addTaggedSkeleton(disc, "skybosstags.skb", kTagsAnimations,
                      int(sizeof(kTagsAnimations) / sizeof(kTagsAnimations[0])));
    for (const char* name : kBossModels) {
        // Models name their skeleton with the ending .skl, while the file added above ends in
        // .skb; the stem is the same.
        addSkinnedBox(disc, name, "skyboss.skl");
    }
    addSkinnedBox(disc, kSkyBossTagsModel, "skybosstags.skl");
}
