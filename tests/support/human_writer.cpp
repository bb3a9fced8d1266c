// The human test files (see human_writer.h).
#include "tests/support/human_writer.h"

#include "tests/support/skeletal_sim_writer.h"
#include "tests/support/skeletal_writer.h"
#include "tests/support/temp_disc.h"

#include <string>
#include <vector>

const char* const kHumanBoneNames[eHumanBoneCount] = {"root",  "pelvis", "spine",  "head",
                                                      "l_arm", "r_arm",  "l_foot", "r_foot"};

namespace {
// The skeleton's range names, in the order the animations index them.
enum {
    eRangeStandAni,
    eRangeTurnAni,
    eRangeGetupAni,
    eRangeWaiting,
    eRangeJumpAni,
    eRangeNoGravity,
    eRangeWeaponAni,
    eRangeNoLook
};

SAnimationDesc humanAnimation(const char* name, int frames, std::vector<SAnimRangeDesc> ranges = {}) {
    SAnimationDesc a;
    a.name = name;
    a.fileName = std::string(name) + ".ani";
    a.frames = frames;
    a.nextAnimation = -2; // loops
    a.tweenTime = 0.25f;  // the default tween, unlike any the navigation asks for
    a.ranges = std::move(ranges);
    return a;
}

} // namespace

void addHumanFiles(CTempDisc& disc) {
    SSkeletonDesc s;
    const int parents[eHumanBoneCount] = {-1, 0, 1, 2, 2, 2, 1, 1};
    for (int i = 0; i < eHumanBoneCount; ++i) {
        SBoneDesc b;
        b.name = kHumanBoneNames[i];
        b.parent = parents[i];
        s.bones.push_back(b);
    }
    s.ranges = {"standAni", "turnAni",   "getupAni",  "waitingToGetUp",
                "jumpAni",  "noGravity", "weaponAni", "noCodeLookAt"};
    s.animations = {
        humanAnimation("idle", 1),
        humanAnimation("stand_empty_blend", 31, {{eRangeStandAni, 0, 30}}),
        humanAnimation("move_empty_blend_forward", 41),
        humanAnimation("move_empty_blend_back", 21),
        humanAnimation("move_empty_blend_right", 21),
        humanAnimation("move_empty_blend_left", 21),
        humanAnimation("turn_empty_blend_right", 11, {{eRangeTurnAni, 0, 10}}),
        humanAnimation("turn_empty_blend_left", 11, {{eRangeTurnAni, 0, 10}}),
        humanAnimation("lying", 31, {{eRangeGetupAni, 0, 30}, {eRangeWaiting, 10, 30}}),
        humanAnimation("jump", 11, {{eRangeJumpAni, 0, 10}, {eRangeNoGravity, 0, 10}}),
        humanAnimation("weapon_move", 21, {{eRangeWeaponAni, 0, 20}}),
        humanAnimation("no_look", 11, {{eRangeNoLook, 0, 10}}),
        humanAnimation("hurt_big_empty_front", 11),
    };
    disc.add("skeletal/human.skb", writeSkeletonFile(s));
    for (const SAnimationDesc& a : s.animations) {
        SAnimFileDesc file;
        file.frames = a.frames;
        disc.add("animations/" + a.fileName, writeAnimationFile(file));
    }

    SSkinnedModelDesc model;
    model.skeleton = "human.skl";
    model.boneCount = eHumanBoneCount;
    model.boneHome = {{0, 0, 0},     {0, 3, 0},    {0, 1, 0},      {0, 2, 0},
                      {-1, 1.5f, 0}, {1, 1.5f, 0}, {-0.5f, -3, 0}, {0.5f, -3, 0}};
    model.parts = {{"body", eHumanRoot, {-1, -1, -1, 1, 1, 1}}};
    disc.add("skeletal/props/human.bfm", writeSkinnedModelFile(model));
    disc.add("skeletal/main_character.bfm", writeSkinnedModelFile(model));

    const std::string doll = writeRagdollFile(ragdollDescOf({"root", "spine"}));
    disc.add("skeletal/props/human.sbs", doll);
    disc.add("skeletal/main_character.sbs", doll);
}
