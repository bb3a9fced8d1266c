// The human test files (see human_writer.h).
#include "tests/support/human_writer.h"

#include "engine/characters/human.h"
#include "engine/ground/math/vector.h"
#include "engine/media/anim/skeleton.h"
#include "tests/support/temp_disc.h"
#include "tools/content/character_info_writer.h"
#include "tools/content/skeletal_sim_writer.h"
#include "tools/content/skeletal_writer.h"
#include "tools/content/skinned_packet_writer.h"

#include <cstdio>
#include <string>
#include <vector>

// Describes a small humanoid in memory and has the content writers turn it into files on a test
// disc. The pieces are tied together by index: bone names, parents, home positions and bone slots
// follow the bone enum, the animation list follows EHumanAnim, and ranges are named by their place
// in the skeleton's list. A new entry must therefore go in at the same place in each matching
// table. addHumanFiles writes the files, and findHumanBones later looks the same bone names up in
// the loaded skeleton.
const char* const kHumanBoneNames[eHumanBoneCount] = {
    "root",        "bone_Pelvis", "bone_Spine1",     "bone_Spine2",     "bone_Spine3",
    "bone_Neck",   "bone_Head",   "bone_L_upperarm", "bone_R_upperarm", "bone_R_ankle",
    "bone_R_Foot", "bone_R_Toe",  "bone_L_ankle",    "bone_L_Foot",     "bone_L_Toe"};

namespace {
// The skeleton's range names, in the order the animations index them.
enum {
    // Each value is an index into s.ranges in addHumanFiles: eRangeWaiting is 3, and s.ranges[3]
    // is "waitingToGetUp". An entry added to one list alone would shift the later ranges onto
    // wrong names.
    eRangeStandAni,
    eRangeTurnAni,
    eRangeGetupAni,
    eRangeWaiting,
    eRangeJumpAni,
    eRangeNoGravity,
    eRangeWeaponAni,
    eRangeNoLook,
    eRangeBigHurtAni,
    eRangeCheckHitWall,
    eRangeJumpHangTime,
    eRangeJumpLanding,
    eRangeDodgeAni
};

SVarDefDesc variable(const char* name, float lo, float hi) {
    SVarDefDesc v;
    v.name = name;
    v.min = lo;
    v.max = hi;
    return v;
}
// The file name is derived from the animation's name, and addHumanFiles uses it again as the path
// on the disc, so the skeleton and the disc agree. Looping is only the starting value; the
// jumpRise option replaces it for two animations.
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

SKeyDesc motionKey(int frame, float x, float y, float z) {
    SKeyDesc k;
    k.frame = frame;
    k.v[0] = x;
    k.v[1] = y;
    k.v[2] = z;
    return k;
}

// Root motion from nothing at frame 0 to `to` at the last frame.
SKeyListDesc straightMotion(int frames, const CVector& to) {
    // Frames count from 0, so the last key of an 11-frame animation is at frame 10. A single frame
    // would put both keys on frame 0; the callers pass 11 frames or more.
    SKeyListDesc list;
    list.keys = {motionKey(0, 0, 0, 0), motionKey(frames - 1, to.x, to.y, to.z)};
    return list;
}

// A box standing on the root bone, each face wound both ways so that no cull mode hides it.
SBonePacketDesc drawnBodyPacket() {
    SSkinnedPacket box;
    box.positionFraction = 6;
    box.vertexFlags = 0x8 | (1u << 18); // normals and a vertex colour
    // The bits of i choose the corner: bit 0 the side in x, bit 1 the height, bit 2 the depth.
    // Corner 3 is (1, 6, -0.5). The lowest y is 0, which puts the base level with the root.
    for (int i = 0; i < 8; ++i) {
        SSkinnedVertex v;
        v.position[0] = (i & 1) ? 1.0f : -1.0f;
        v.position[1] = (i & 2) ? 6.0f : 0.0f;
        v.position[2] = (i & 4) ? 0.5f : -0.5f;
        // The corners are shared between faces, so they carry one common normal along -z and not
        // one for each face.
        v.normal[0] = v.normal[1] = 0.0f;
        v.normal[2] = -1.0f;
        // The whole weight is on entry 0, which is the root: the palette set in addHumanFiles
        // holds that bone alone.
        v.influences = {{0, 1.0f}};
        v.s = v.t = 0;
        v.color0 = 0xFFFF;
        box.vertices.push_back(v);
    }
    // Corners are listed around the rim of each face, so that the diagonal from the first to the
    // third splits it into two triangles. Listed in plain numeric order, 0, 1, 2, 3 would cross
    // over itself.
    const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}};
    for (const auto& f : faces) {
        // Two triangles, then the same two with their last corners swapped to reverse the winding.
        // That is 12 indices a face, 72 for the box, and so a triangleCount of 24.
        for (const uint16_t t : {f[0], f[1], f[2], f[0], f[2], f[3], f[0], f[2], f[1], f[0], f[3], f[2]}) {
            box.triangles.push_back(t);
        }
    }
    const std::vector<uint8_t> bytes = writeSkinnedPacket(box);
    SBonePacketDesc p;
    p.palette = 0;
    p.show = {int16_t(eHumanPartTorso)};
    p.packet.vertexType = 4;
    p.packet.vertexCount = int32_t(box.vertices.size());
    p.packet.triangleCount = int32_t(box.triangles.size() / 3);
    p.packet.data.assign(bytes.begin(), bytes.end());
    return p;
}

} // namespace

// Builds the skeleton and one file description per animation side by side, lets the options alter
// both, and only then writes them. One model description serves twice: it is written as the plain
// prop, then given new parts and tags and written as the main character.
void addHumanFiles(CTempDisc& disc, const SHumanFileOptions& options) {
    SSkeletonDesc s;
    // Every parent comes before its children, and -1 marks the root. Both arms (7 and 8) and the
    // neck (5) hang from bone 4, the upper spine; the ankles (9 and 12) hang from the pelvis.
    const int parents[eHumanBoneCount] = {-1, 0, 1, 2, 3, 4, 5, 4, 4, 1, 9, 10, 1, 12, 13};
    for (int i = 0; i < eHumanBoneCount; ++i) {
        SBoneDesc b;
        b.name = kHumanBoneNames[i];
        b.parent = parents[i];
        s.bones.push_back(b);
    }
    s.ranges = {"standAni",     "turnAni",    "getupAni",     "waitingToGetUp", "jumpAni",     "noGravity", "weaponAni",
                "noCodeLookAt", "bigHurtAni", "checkHitWall", "jumpHangTime",   "jumpLanding", "dodgeAni"};
    s.vars = {variable("AimPitch", -90, 90),   variable("AimHeading", -180, 180),
              variable("MovementSpeed", 0, 1), variable("MovementHeading", -180, 180),
              variable("HurtHeading", 0, 360), variable("GunPoiseAimedPct", 0, 1),
              variable("StandPct", 0, 1)};
    // The order must match EHumanAnim, because the code below picks entries by those values. A
    // range is given as its index, first frame and last frame, the last included: 0 to 30 covers
    // all of a 31-frame animation.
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
        humanAnimation("FLAIL", 11),
        humanAnimation("JUMP_AIMED_GADGET_UP_START", 11, {{eRangeJumpAni, 0, 10}, {eRangeNoGravity, 0, 10}}),
        humanAnimation("JUMP_AIMED_GADGET_UP_END", 11,
                       {{eRangeJumpAni, 0, 10}, {eRangeJumpHangTime, 0, 4}, {eRangeJumpLanding, 5, 10}}),
        humanAnimation("JUMP_AIMED_GADGET_RIGHT_START", 11, {{eRangeJumpAni, 0, 10}, {eRangeNoGravity, 0, 10}}),
        humanAnimation("JUMP_AIMED_GADGET_RIGHT_END", 11,
                       {{eRangeJumpAni, 0, 10}, {eRangeJumpHangTime, 0, 4}, {eRangeJumpLanding, 5, 10}}),
        humanAnimation("HURT_BIG_GADGET_FRONT", 21, {{eRangeBigHurtAni, 0, 20}, {eRangeCheckHitWall, 0, 20}}),
        humanAnimation("HIT_WALL_GADGET_BACK", 11),
        humanAnimation("HIT_WALL_GADGET_FRONT", 11),
        humanAnimation("dodge", 11, {{eRangeDodgeAni, 0, 10}}),
        humanAnimation("hurt_medium_empty_mid_blend", 11),
        humanAnimation("amb_idle_10", 11),
    };
    // Appended behind the fixed list, so the enum's indices stay valid and the first extra
    // animation has index eHumanAnimCount.
    for (const std::string& name : options.nodeAnimations) {
        s.animations.push_back(humanAnimation(name.c_str(), 11));
        s.animations.back().events = {{8, 0, 400}};
    }
    // Sized after the extra animations are in, so that each one gets a file whose frame count
    // equals the one in the skeleton.
    std::vector<SAnimFileDesc> files(s.animations.size());
    for (size_t i = 0; i < files.size(); ++i) {
        files[i].frames = s.animations[i].frames;
    }
    if (options.walkSpeed != 0.0f) {
        const struct {
            int anim;
            CVector direction;
        } moves[] = {{eHumanForward, CVector(0, 0, 1)},
                     {eHumanBack, CVector(0, 0, -1)},
                     {eHumanRight, CVector(1, 0, 0)},
                     {eHumanLeft, CVector(-1, 0, 0)}};
        for (const auto& m : moves) {
            const int frames = files[m.anim].frames;
            // Speed times playing time, where n frames span n - 1 intervals. At 6 ft/s and, say,
            // 30 frames a second, the 41 frames forward cover 6 * 40 / 30 = 8 ft and the 21 frames
            // back cover 4 ft, which is the same speed.
            const float feet = options.walkSpeed * float(frames - 1) / s.animations[m.anim].fps;
            files[m.anim].rootMotion = straightMotion(frames, m.direction * feet);
        }
    }
    if (options.jumpRise != 0.0f) {
        // The 11 repeats the frame count these two animations have in the list above; it must
        // change with them, or the last key would miss their last frame. The two motions cancel
        // out, so a full jump ends at the height it began.
        files[eHumanJumpUpStart].rootMotion = straightMotion(11, CVector(0, options.jumpRise, 0));
        files[eHumanJumpUpEnd].rootMotion = straightMotion(11, CVector(0, -options.jumpRise, 0));
        s.animations[eHumanJumpUpStart].nextAnimation = eHumanJumpUpEnd;
        s.animations[eHumanJumpUpEnd].nextAnimation = eHumanStand;
    }
    // Written only now because the jump option may just have changed nextAnimation, which belongs
    // to the skeleton's description.
    disc.add("skeletal/human.skb", writeSkeletonFile(s));
    for (size_t i = 0; i < files.size(); ++i) {
        disc.add("animations/" + s.animations[i].fileName, writeAnimationFile(files[i]));
    }

    SSkinnedModelDesc model;
    model.skeleton = "human.skl";
    model.boneCount = eHumanBoneCount;
    // Offsets from the parent bone, in bone order. Added up, the head is at 3 + 5 * 0.5 = 5.5 ft
    // and each foot at 3 - 2.5 - 0.3 = 0.2 ft above the root.
    model.boneHome = {{0, 0, 0},        {0, 3, 0},    {0, 0.5f, 0},      {0, 0.5f, 0},     {0, 0.5f, 0},
                      {0, 0.5f, 0},     {0, 0.5f, 0}, {-1, 0.3f, 0},     {1, 0.3f, 0},     {0.5f, -2.5f, 0},
                      {0, -0.3f, 0.2f}, {0, 0, 0.3f}, {-0.5f, -2.5f, 0}, {0, -0.3f, 0.2f}, {0, 0, 0.3f}};
    model.parts = {{"body", eHumanRoot, {-1, -1, -1, 1, 1, 1}}};
    disc.add("skeletal/props/human.bfm", writeSkinnedModelFile(model));
    const char* const partNames[eHumanPartCount] = {"hands", "legs", "torso", "head"};
    const int partBones[eHumanPartCount] = {eHumanRightArm, eHumanPelvis, eHumanSpine2, eHumanHead};
    // The prop model is already on the disc, so from here on changes reach the main model alone.
    // The skeleton, bone count and home positions carry over; the single "body" part must go
    // before the four named ones are added.
    model.parts.clear();
    for (int i = 0; i < eHumanPartCount; ++i) {
        model.parts.push_back({partNames[i], partBones[i], {-1, -1, -1, 1, 1, 1}});
    }
    SSkinnedTagDesc left;
    left.name = "L_Hand";
    left.bone = eHumanLeftArm;
    SSkinnedTagDesc right;
    right.name = "R_Hand";
    right.bone = eHumanRightArm;
    model.tags = {left, right};
    if (options.drawnBody) {
        // These settings belong together: the packet refers to palette 0, which exists only
        // because one palette is added here.
        model.lodCount = 1;
        model.materials = {SMaterialDesc{"", "", 0, 0}};
        model.palettes = {{eHumanRoot}};
        model.packets = {drawnBodyPacket()};
    }
    disc.add("skeletal/main_character.bfm", writeSkinnedModelFile(model));

    // One two-bone rag-doll serves both models, since they share the skeleton that has these
    // bones.
    const std::string doll = writeRagdollFile(ragdollDescOf({"root", "bone_Spine1"}));
    disc.add("skeletal/props/human.sbs", doll);
    disc.add("skeletal/main_character.sbs", doll);

    SCharacterInfoDesc info;
    info.name = "main_character";
    SCibVariantDesc variant;
    variant.modelName = kMainModel;
    variant.variantName = "standard";
    // Taken from the same array as the model's parts, so the variant cannot name a part the model
    // lacks.
    for (const char* part : partNames) {
        variant.parts.push_back({part, 3});
    }
    info.variants.push_back(variant);
    disc.add("data/main_character.cib", writeCharacterInfoFile(info));
}

// Looks up every name in bone order and stops at the first one missing; slots filled before that
// keep their new values. The root and the two ankles have no slot but must still exist. Without a
// loaded model the first lookup already fails, giving "missing bone root".
bool findHumanBones(CHuman& h, char* error) {
    const CSkeleton* skeleton = h.modelInstance.isModelLoaded() ? h.modelInstance.mSkeleton : nullptr;
    int32_t* const slots[eHumanBoneCount] = {nullptr,           &h.mPelvisBone,       &h.mSpine1Bone,
                                             &h.mSpine2Bone,    &h.mSpine3Bone,       &h.mNeckBone,
                                             &h.mHumanHeadBone, &h.mLeftUpperArmBone, &h.mRightUpperArmBone,
                                             nullptr,           &h.mRightFootBone,    &h.mRightToeBone,
                                             nullptr,           &h.mLeftFootBone,     &h.mLeftToeBone};
    for (int i = 0; i < eHumanBoneCount; ++i) {
        const int bone = skeleton ? skeleton->findBoneByName(kHumanBoneNames[i]) : -1;
        if (bone < 0) {
            std::sprintf(error, "missing bone %s", kHumanBoneNames[i]);
            return false;
        }
        if (slots[i]) {
            *slots[i] = bone;
        }
    }
    return true;
}
