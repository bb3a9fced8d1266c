// The disc tool's key-frame sources: an animation's JSON becomes the ".ani" the engine samples
// (rotations from degrees, wrapping at a half turn), a skeleton's becomes its ".skb" with the
// frame counts of the animation files it plays; faults fail with one line and leave no disc.
#include "engine/ground/math/quat.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/skeletal_writer.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// 21 frames are numbered 0 to 20, so the keys at 20 sit on the last one. A key is its frame
// followed by three values; for rotations the first of these is the heading, in degrees. The bone
// Hand has one key and the tag "Floor" has neither bone nor keys, which covers the shortest lists
// the test reads back.
const char* const kKeyFramesWave = R"({
    "frames": 21,
    "tracks": [
      {"bone": "Arm", "position": [[0, 0, 0, 0], [10, 2, 4, -6]], "rotation": [[0, 0, 0, 0], [10, 90, 0, 0],
                                                                              [20, 180, 0, 0]]},
      {"bone": "Hand", "scale": [[0, 1, 2, 3]]}],
    "rootMotion": [[0, 0, 0, 0], [20, 0, 0, 10]],
    "rootRotation": [[5, -90, 45, 30]],
    "tags": [{"name": "Grip", "bone": "Hand", "position": [[0, 0.5, 0, 0]]}, {"name": "Floor"}]
})";

// Bones are in depth-first order, and a parent has to come earlier, but a mirror may come later:
// Arm names ArmR two entries before it appears. The three animations cover the three forms of
// "next": a name, "loop", and left out. Rest and Hold share one file, and the two effects differ
// in being attached to a bone or to a tag.
const char* const kKeyFramesWaver = R"({
    "bones": [{"name": "Root"}, {"name": "Arm", "parent": "Root", "mirror": "ArmR"},
              {"name": "Hand", "parent": "Arm", "axes": [0, 1, 0, -1, 0, 0, 0, 0, 1]},
              {"name": "ArmR", "parent": "Root", "mirror": "Arm"}],
    "ranges": ["Upper"],
    "variables": [{"name": "Speed", "default": 0.5, "max": 2}],
    "animations": [{"name": "Wave", "file": "Wave.ani", "fps": 15, "next": "Rest", "nextTweenTime": 0.5,
                    "effects": [{"frame": 2, "effect": "Sparkle", "bone": "Hand"},
                                {"frame": 9, "effect": "Dust", "tag": "Heel", "chance": 0.25}]},
                   {"name": "Rest", "file": "Still.ani", "tweenTime": 0, "next": "loop"},
                   {"name": "Hold", "file": "Still.ani"}],
    "head": "Root", "eyes": ["Hand", "Arm"]
})";

// Every kind of key list comes back from the engine's reader at its keys and between them; a
// rotation of 180 degrees is the same turn as -180, the one a 16-bit angle holds.
TEST(MkdiscKeyFramesTest, AnAnimationSourceBecomesTheKeysTheEngineSamples) {
    const fs::path scratch = makeScratchDirectory("mkdisc_animation_");
    writeSourceFile(scratch / "src" / "animations" / "Wave.ani.json", kKeyFramesWave);
    // The program reads a disc with this marker from its folders, as the check does.
    writeSourceFile(scratch / "src" / "staging.yes", "");
    // The source folder comes first, the disc to write second. The tool is run directly here, with
    // no stock materials beside the sources, and the engine's own reader then judges the result.
    const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;

    // Declared before the disc and so destroyed after it: the mounted files go first, the file
    // system's reset last.
    CFileSystemReset fileSystem;
    CTempDisc disc;
    disc.add("animations/Wave.ani", readDiscFile(scratch / "disc" / "animations" / "Wave.ani"));
    disc.mount();
    CSkeletalAnimationFile file;
    String error;
    // The reader is given the bare name although the file was added under animations/; finding the
    // folder is the engine's part.
    ASSERT_TRUE(file.loadBinary("Wave.ani", error)) << static_cast<const char*>(error);
    EXPECT_EQ(file.mNumFrames, 21);
    ASSERT_EQ(file.mNumTracks, 3); // the arm's position and rotation, the hand's scale
    const SKeyFrameList* position = nullptr;
    const SKeyFrameList* rotation = nullptr;
    const SKeyFrameList* scale = nullptr;
    // A track holds one kind of key, so the source's two bones give three tracks. They are sorted
    // by kind rather than taken by position, which leaves their order in the file open. Whatever
    // is neither position nor rotation lands in scale, so its type is checked after the loop. With
    // three tracks, three filled pointers mean that no kind came twice.
    for (int i = 0; i < file.mNumTracks; ++i) {
        const SKeyFrameList& keys = file.mTracks[i].mKeys;
        (keys.mType == eKeyPosition ? position : keys.mType == eKeyHPB ? rotation : scale) = &keys;
    }
    ASSERT_TRUE(position && rotation && scale);
    ASSERT_EQ(scale->mType, eKeyScale);
    // The cosine and the sine of 45 degrees, half of the quarter turn at frame 10: a quaternion
    // holds half the angle.
    const float h = std::sqrt(0.5f);
    struct SVectorCase {
        const SKeyFrameList* list;
        float frame;
        CVector expected;
    };
    // Frame 5 lies halfway between the position's keys at 0 and 10, giving half of (2, 4, -6). The
    // scale has a single key at frame 0, and it holds at frame 7 too. The root motion at frame 15
    // is three quarters of the way to 10, which is 7.5.
    const SVectorCase vectors[] = {
        {position, 0.0f, CVector(0, 0, 0)},
        {position, 5.0f, CVector(1, 2, -3)},
        {position, 10.0f, CVector(2, 4, -6)},
        {scale, 7.0f, CVector(1, 2, 3)},
        {&file.mRootMotion, 15.0f, CVector(0, 0, 7.5f)},
    };
    // The trace adds the frame to a failure's message, since the line number is the same for all
    // the cases.
    for (const SVectorCase& c : vectors) {
        SCOPED_TRACE(c.frame);
        const CVector v = c.list->vector(c.frame);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
    }
    struct SQuatCase {
        float frame;
        CQuat expected; // w, x, y, z: heading turns about y
    };
    // Frame 5 is halfway to 90 degrees, so the turn is 45 and its half 22.5 degrees, or 0.3926991
    // radians. The last case is written as a turn of -180 degrees: the cosine of -90 is 0 and the
    // sine is -1.
    const SQuatCase quats[] = {
        {0.0f, CQuat(1, 0, 0, 0)},
        {5.0f, CQuat(std::cos(0.3926991f), 0, std::sin(0.3926991f), 0)},
        {10.0f, CQuat(h, 0, h, 0)},
        {20.0f, CQuat(0, 0, -1, 0)},
    };
    // The sign comes from the dot product of all four parts and not from w alone, because w is
    // about 0 at the half turn and its sign there says nothing.
    for (const SQuatCase& c : quats) {
        SCOPED_TRACE(c.frame);
        const CQuat q = rotation->quat(c.frame);
        // q and -q are the same turn.
        const float sign =
            q.w * c.expected.w + q.x * c.expected.x + q.y * c.expected.y + q.z * c.expected.z < 0 ? -1 : 1;
        // A 16-bit angle moves in steps of 360/65536, about 0.0055 degrees, which shifts a part of
        // the quaternion by less than 5e-5. That stays inside this tolerance but would not fit the
        // 1e-5 used for the vectors.
        EXPECT_NEAR(sign * q.w, c.expected.w, 1e-4f);
        EXPECT_NEAR(sign * q.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(sign * q.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(sign * q.z, c.expected.z, 1e-4f);
    }
    ASSERT_EQ(file.mRootRotation.mCount, 1);
    ASSERT_EQ(file.mNumTags, 2);
    const int grip = file.findTagByName("Grip");
    // An ASSERT, as the result is used as an index right after; a name that is not found must not
    // reach mTags.
    ASSERT_GE(grip, 0);
    EXPECT_EQ(file.mTags[grip].mPosition.mCount, 1);
    EXPECT_NEAR(file.mTags[grip].mPosition.vector(0).x, 0.5f, 1e-6f);
    EXPECT_EQ(file.mTags[file.findTagByName("Floor")].mBoneHash, 0); // in the animation's own space
    fs::remove_all(scratch);
}

// The skeleton's records as the writer lays them out from the description the source gives: the
// frame counts come from the animation files, "next" and mirrors resolve to positions, and the
// written disc passes the program's check (which caches each animation's file).
TEST(MkdiscKeyFramesTest, ASkeletonSourcePlaysTheAnimationFilesOtherSourcesMake) {
    const fs::path scratch = makeScratchDirectory("mkdisc_skeleton_");
    writeSourceFile(scratch / "src" / "animations" / "Wave.ani.json", kKeyFramesWave);
    // A frame count alone makes a valid animation. The count differs from Wave's 21, so a skeleton
    // that took the wrong file's count would show it.
    writeSourceFile(scratch / "src" / "animations" / "Still.ani.json", R"({"frames": 4})");
    writeSourceFile(scratch / "src" / "skeletal" / "Waver.skb.json", kKeyFramesWaver);
    // The program reads a disc with this marker from its folders, as the check does.
    writeSourceFile(scratch / "src" / "staging.yes", "");
    const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;

    SSkeletonDesc skeleton;
    // Each bone is its name, its parent's position and its mirror's position, with -1 for none.
    // Arm (1) and ArmR (3) point at each other, and Hand alone gives its own axes, in the order of
    // the source's nine numbers.
    skeleton.bones = {{"Root", -1, -1}, {"Arm", 0, 3}, {"Hand", 1, -1, {0, 1, 0, -1, 0, 0, 0, 0, 1}}, {"ArmR", 0, 1}};
    skeleton.ranges = {"Upper"};
    // The source leaves out "min", which comes out as 0; the last number is its "max" of 2.
    skeleton.vars = {{"Speed", 0.5f, false, false, 0.0f, 2.0f}};
    // What is not set on wave, its tween time for one, stays at the description's default, as it
    // is left out of the source.
    SAnimationDesc wave;
    wave.name = "Wave";
    wave.fileName = "Wave.ani";
    wave.fps = 15.0f;
    // The skeleton's source does not give this number: it is read from Wave.ani's own source.
    wave.frames = 21;
    wave.nextAnimation = 1;
    wave.nextTweenTime = 0.5f;
    // Each effect is an effect record and an event at its frame that names the record.
    SAnimEffectDesc sparkle("Sparkle"), dust("Dust");
    // The bone is stored as its position, Hand being 2, while a tag stays a name.
    sparkle.bone = 2;
    dust.tag = "Heel";
    dust.probability = 0.25f;
    wave.effects = {sparkle, dust};
    // An event's first number is its frame and its last the effect's position in wave.effects:
    // Sparkle (0) at frame 2, Dust (1) at frame 9.
    wave.events = {{2, 2, 0}, {9, 2, 1}};
    SAnimationDesc rest;
    rest.name = "Rest";
    rest.fileName = "Still.ani";
    rest.frames = 4;
    rest.tweenTime = 0.0f;
    // Negative values are not positions: -2 stands for "loop", and the -1 below for an animation
    // that names no next one.
    rest.nextAnimation = -2;
    // Copied from rest because both play Still.ani with its 4 frames. The tween time must then be
    // set back to the default of 0.2, since the 0 was Rest's own.
    SAnimationDesc hold = rest;
    hold.name = "Hold";
    hold.tweenTime = 0.2f;
    hold.nextAnimation = -1;
    skeleton.animations = {wave, rest, hold};
    skeleton.headBone = 0;
    // The eyes keep the source's order, left then right: Hand is 2 and Arm is 1.
    skeleton.eyeBones[0] = 2;
    skeleton.eyeBones[1] = 1;
    EXPECT_EQ(readDiscFile(scratch / "disc" / "skeletal" / "Waver.skb"), writeSkeletonFile(skeleton));

    // With --check the tool writes nothing new but loads a disc that is already there.
    const SCommandRun check = runMkdisc("--check " + (scratch / "disc").string());
    EXPECT_EQ(check.status, 0) << check.output;
    // The same skeleton without its animation files fails the check by the one it cannot cache.
    fs::remove(scratch / "disc" / "animations" / "Still.ani");
    // Waver.skb itself is untouched and still names Still.ani. Status 1 is a disc that does not
    // load, as against 2 for a faulty source. The message names Rest, the first animation to need
    // the missing file; Wave comes earlier but still has its own.
    const SCommandRun missing = runMkdisc("--check " + (scratch / "disc").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("does not load: skeletal/Waver.skb: its animation Rest does not load"),
              std::string::npos)
        << missing.output;
    fs::remove_all(scratch);
}

TEST(MkdiscKeyFramesTest, AFaultyAnimationOrSkeletonFailsWithOneLineAndLeavesNoDisc) {
    // The limits follow from the numbers given. With 2 frames the last one is 1, so a key at 2 is
    // outside; a second key at frame 4 does not come after the first. The long bone name has 24
    // characters, one too many. In the bones a, b, c, d the parent b is refused for d, because the
    // bone before d is c and c's ancestors hold only a: the branch of b was already closed.
    const std::vector<SMkdiscFault> faults = {
        {"animations/a.ani.json", "{}",
         "animations/a.ani.json: key frames: expected the animation's frame count, "
         "but the key is missing"},
        {"animations/a.ani.json", R"({"frames": 40000})",
         "animations/a.ani.json: key frames: expected a whole number from 1 to 32767"},
        {"animations/a.ani.json", R"({"frames": 2, "tracks": [{"bone": "a"}]})",
         "animations/a.ani.json: key tracks[0]: expected one of the keys position, rotation, scale"},
        {"animations/a.ani.json", R"({"frames": 2, "tracks": [{"bone": "a", "position": [[0, 1, 2]]}]})",
         "animations/a.ani.json: key tracks[0].position[0]: expected a key [frame, x, y, z]"},
        {"animations/a.ani.json", R"({"frames": 2, "tracks": [{"bone": "a", "position": [[2, 1, 2, 3]]}]})",
         "animations/a.ani.json: key tracks[0].position[0][0]: expected a whole number from 0 to 1"},
        {"animations/a.ani.json",
         R"({"frames": 9, "tracks": [{"bone": "a", "rotation": [[4, 0, 0, 0], [4, 0, 0, 0]]}]})",
         "animations/a.ani.json: key tracks[0].rotation[1][0]: expected a frame after the key before's, 4"},
        {"animations/a.ani.json", R"({"frames": 9, "rootRotation": [[0, 0, 400, 0]]})",
         "animations/a.ani.json: key rootRotation[0][2]: expected an angle in degrees from -360 to 360"},
        {"animations/a.ani.json", R"({"frames": 9, "rootMotion": []})",
         "animations/a.ani.json: key rootMotion: expected at least one key"},
        {"animations/a.ani.json",
         R"({"frames": 2, "tracks": [{"bone": "a_bone_name_of_24_chars_", "scale": [[0, 1, 1, 1]]}]})",
         "animations/a.ani.json: key tracks[0].bone: expected a text of at most 23 printable ASCII characters"},
        {"animations/a.ani.json", R"({"frames": 2, "tags": [{"name": "t", "spin": []}]})",
         "animations/a.ani.json: key tags[0].spin: expected one of the keys name, bone, position, rotation, scale"},
        {"anims/a.ani.json", R"({"frames": 2})",
         "anims/a.ani.json: expected an animation in animations/, where the game reads them"},
        {"skeletal/a.skb.json", R"({"bones": []})", "skeletal/a.skb.json: key bones: expected at least one bone"},
        {"skeletal/a.skb.json", R"({"bones": [{"name": "a"}, {"name": "b"}]})",
         "skeletal/a.skb.json: key bones[1]: expected a parent: only the first bone is the root"},
        {"skeletal/a.skb.json", R"({"bones": [{"name": "a"}, {"name": "b", "parent": "c"}, {"name": "c"}]})",
         "skeletal/a.skb.json: key bones[1].parent: expected the name of a bone before this one"},
        {"skeletal/a.skb.json",
         R"({"bones": [{"name": "a"}, {"name": "b", "parent": "a"}, {"name": "c", "parent": "a"},
                       {"name": "d", "parent": "b"}]})",
         "skeletal/a.skb.json: key bones[3].parent: expected the bone before this one or one of its ancestors "
         "(bones in depth-first order)"},
        {"skeletal/a.skb.json", R"({"bones": [{"name": "a"}, {"name": "A", "parent": "a"}]})",
         "skeletal/a.skb.json: key bones[1].name: expected a name no other bone has (without regard to case), but "
         "bones[0] has it"},
        {"skeletal/a.skb.json", R"({"bones": [{"name": "a", "mirror": "z"}]})",
         "skeletal/a.skb.json: key bones[0].mirror: expected the name of one of the skeleton's bones"},
        {"skeletal/a.skb.json", R"({"bones": [{"name": "a", "axes": [1, 0, 0]}]})",
         "skeletal/a.skb.json: key bones[0].axes: expected the animation axes as nine numbers, row by row"},
        {"skeletal/a.skb.json", R"({"bones": [{"name": "a"}], "animations": [{"name": "w", "file": "none.ani"}]})",
         "skeletal/a.skb.json: key animations[0].file: expected the name of an .ani another source makes in "
         "animations/"},
        {"skeletal/a.skb.json",
         R"({"bones": [{"name": "a"}], "animations": [{"name": "w", "file": "w.ani", "next": "run"}]})",
         "skeletal/a.skb.json: key animations[0].next: expected \"hold\", \"loop\" or the name of one of the "
         "skeleton's animations"},
        {"skeletal/a.skb.json",
         R"({"bones": [{"name": "a"}], "animations": [{"name": "w", "file": "w.ani"}, {"name": "W", "file": "w.ani"}]})",
         "skeletal/a.skb.json: key animations[1].name: expected a name no other animation has (without regard to "
         "case), but animations[0] has it"},
        {"skeletal/a.skb.json",
         R"({"bones": [{"name": "a"}], "animations": [{"name": "w", "file": "w.ani", "fps": 0}]})",
         "skeletal/a.skb.json: key animations[0].fps: expected frames a second, more than 0 and at most 1000"},
        {"skeletal/a.skb.json",
         R"({"bones": [{"name": "a"}], "animations": [{"name": "w", "file": "w.ani", "effects": [
             {"frame": 0, "effect": "e"}]}]})",
         "skeletal/a.skb.json: key animations[0].effects[0]: expected one of \"bone\" and \"tag\", where the "
         "effect is attached"},
        {"skeletal/a.skb.json",
         R"({"bones": [{"name": "a"}], "animations": [{"name": "w", "file": "w.ani", "effects": [
             {"frame": 3, "effect": "e", "bone": "a"}]}]})",
         "skeletal/a.skb.json: key animations[0].effects[0].frame: expected a whole number from 0 to 2"},
        {"skeletal/a.skb.json",
         R"({"bones": [{"name": "a"}], "animations": [{"name": "w", "file": "w.ani", "effects": [
             {"frame": 2, "effect": "e", "bone": "a"}, {"frame": 1, "effect": "e", "bone": "a"}]}]})",
         "skeletal/a.skb.json: key animations[0].effects[1].frame: expected effects in the order of their frames"},
        {"skeletal/a.skb.json", R"({"bones": [{"name": "a"}], "variables": [{"name": "v", "default": 3}]})",
         "skeletal/a.skb.json: key variables[0]: expected min <= default <= max"},
        {"skeletal/a.skb.json", R"({"bones": [{"name": "a"}], "eyes": ["a"]})",
         "skeletal/a.skb.json: key eyes: expected two bones [left, right]"},
        {"skeletal/sub/a.skb.json", R"({"bones": [{"name": "a"}]})",
         "skeletal/sub/a.skb.json: expected a skeleton in skeletal/, where the game reads them"},
    };
    // The skeletons' faults need an animation that exists: w.ani gets them past the check on
    // "file" so that the later key is the one blamed. Its 3 frames also explain the range "0 to 2"
    // in the message about an effect at frame 3. The name none.ani is left without a source on
    // purpose of its own case.
    expectEachFaultFails(faults, {{"animations/w.ani.json", R"({"frames": 3})"}});
}

} // namespace
