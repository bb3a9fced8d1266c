// Skeletons, bone sets, variable contexts, key frames, animation files and blend nodes.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/anim/anim_var_context.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "engine/media/anim/skeleton.h"
#include "tests/engine/media/anim/anim_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/xorshift.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <set>
#include <string>

namespace {

using SkeletonTest = SkeletalTest;
using SkeletonDeathTest = SkeletalTest;

// EXPECT_DEATH runs its block in a child process, so each skeleton is made inside the block and
// nothing a stopped load leaves behind reaches the next case. The last argument is a regular
// expression matched against the child's error output.
TEST_F(SkeletonDeathTest, WrongVersionAndOverfullTablesStop) {
    SSkeletonDesc s = chainSkeleton(2);
    s.version = 28;
    EXPECT_DEATH(
        {
            CSkeleton k;
            loadSkeleton(k, writeSkeletonFile(s));
        },
        "CSkeleton::loadStreamBinary - Bad version 28 must be 29");
    // A skeleton of exactly 150 bones loads in the bone set test below, so 151 is the first count
    // that has to stop.
    SSkeletonDesc big = chainSkeleton(151);
    EXPECT_DEATH(
        {
            CSkeleton k;
            loadSkeleton(k, writeSkeletonFile(big));
        },
        "CSkeleton::loadStreamBinary - .*: Bad bone count 151 \\(limit 150\\)");
    // Bone 1 names bone 2, which comes later in the table, as its parent. The load has to stop on
    // a parent that does not come before its child, and the message gives both indices.
    SSkeletonDesc badParent = chainSkeleton(3);
    badParent.bones[1].parent = 2;
    badParent.bones[1].lastDescendant = 2;
    EXPECT_DEATH(
        {
            CSkeleton k;
            loadSkeleton(k, writeSkeletonFile(badParent));
        },
        "bone 1 has parent 2");
}

// A file may end early, here after field 6 or 8: what was written is kept, and what comes after
// the cut must hold its empty value.
TEST_F(SkeletonTest, FileEndingAfterRangesAndLongVariableNames) {
    SSkeletonDesc s = chainSkeleton(3);
    s.ranges = {"upper", "lower"};
    s.endAfterField = 6;
    CSkeleton k;
    loadSkeleton(k, writeSkeletonFile(s), "chars\\hero.skb");
    EXPECT_EQ(k.mNumBones, 3);
    EXPECT_EQ(k.mNumRanges, 2);
    EXPECT_EQ(k.mNumVarDefs, 0);
    EXPECT_EQ(k.mNumAnimations, 0);
    // No file data stands behind the head and eye bones here, so they must be -1, which cannot be
    // mistaken for bone 0.
    EXPECT_EQ(k.mHeadBone, -1);
    EXPECT_EQ(k.mEyeBones[0], -1);
    EXPECT_EQ(k.mEyeBones[1], -1);
    // The stored name ends in .skl although the file was opened as .skb; the folder part is kept
    // as given.
    EXPECT_STREQ(k.mName, "chars\\hero.skl");
    // "lower" is the second range written, hence index 1, and the lookup ignores case.
    EXPECT_EQ(k.findRangeByName("LOWER"), 1);

    SSkeletonDesc v = chainSkeleton(1);
    // A name of 24 letters is cut to 23 on loading, so a lookup has to use the cut name. The two
    // flags differ, so that reading them in the wrong order would fail the checks.
    v.vars.push_back({std::string(24, 'v'), 0.5f, true, false, 0.0f, 2.0f});
    v.endAfterField = 8;
    CSkeleton kv;
    loadSkeleton(kv, writeSkeletonFile(v));
    EXPECT_EQ(std::string(kv.mVarDefs[0].mName), std::string(23, 'v'));
    EXPECT_TRUE(kv.mVarDefs[0].mFlagA);
    EXPECT_FALSE(kv.mVarDefs[0].mFlagB);
    // An empty name must give null, not the first definition in the table.
    EXPECT_EQ(kv.getVariableDefByName(""), nullptr);
    EXPECT_EQ(kv.getVariableDefByName(std::string(23, 'V').c_str()), &kv.mVarDefs[0]);
}

TEST_F(SkeletonTest, LookupsBranchLevelsAndMatchups) {
    SSkeletonDesc s = chainSkeleton(4);
    SBoneDesc other;
    other.name = "Other";
    s.bones.push_back(other);
    // Bone 2 lies in the chain of bones 0 to 3 and its mirror is "Other", bone 4, which hangs
    // outside that chain.
    s.bones[2].mirror = 4;
    CSkeleton k;
    loadSkeleton(k, writeSkeletonFile(s));
    // The level counts the steps up from the first bone to the second: 0 for the bone itself, and
    // 3 to 2 to 1 makes 2. A bone that is not above the first one, such as 4, gives -1.
    EXPECT_EQ(k.boneBranchLevel(2, 2), 0);
    EXPECT_EQ(k.boneBranchLevel(3, -1), 4); // three below the root, plus the step past it
    EXPECT_EQ(k.boneBranchLevel(3, 1), 2);
    EXPECT_EQ(k.boneBranchLevel(3, 4), -1);
    char text[64];
    EXPECT_EQ(k.findBoneByName("OTHER", text, sizeof(text)), 4);
    EXPECT_EQ(k.findBoneByName("missing", text, sizeof(text)), -1);
    EXPECT_STREQ(text, "Can't find bone missing in skeleton test.skl!");
    // A bounded message buffer is never overrun.
    char small[8];
    // Eight bytes hold seven characters and the terminator, so the message is cut after "Can't f"
    // and is still a proper string.
    EXPECT_EQ(k.findAnimationByName("a-long-animation-name", small, sizeof(small)), -1);
    EXPECT_EQ(std::string(small), "Can't f");
    // Bone 0 mirrors onto itself: the same entry in both tables; bone 2 takes bone 4's hash.
    for (int i = 0; i < k.mNumBones; ++i) {
        // The entry is recognised by its mBone and not by i, because a place in this table is not
        // a bone index.
        const SBoneMatchup& m = k.mMirrorMatchup[i];
        if (m.mBone == 0 || m.mBone == 2) {
            EXPECT_EQ(m.mHash, k.mBones[m.mBone == 0 ? 0 : 4].mNameHash);
        }
        if (i > 0) {
            // The table rises by hash. Equal neighbours are allowed, since two names may share a
            // hash.
            EXPECT_LE(k.mMatchup[i - 1].mHash, k.mMatchup[i].mHash);
        }
    }
}

// The fixed cases pin single merges. The random part then compares the blocks, and contains() for
// each bone, with a std::set that was given the same ranges.
TEST_F(SkeletonTest, BoneSetRangesMatchAReferenceSet) {
    CSkeleton k;
    // The random ranges below reach at most 139 + 9 = 148, so they stay inside these 150 bones.
    loadSkeleton(k, writeSkeletonFile(chainSkeleton(150)));
    struct SCase {
        std::vector<std::pair<int, int>> start;
        std::pair<int, int> add;
        std::vector<std::pair<int, int>> expected;
    };
    // Ranges that overlap or touch become one block. Adding 1-8 joins 0-2 and 5-6 into 0-8, while
    // 10-12 stays apart because bone 9 lies between. Adding 3-4 touches both neighbours and gives
    // 0-6. Adding 0-3 in front of 5-6 leaves bone 4 out, so two blocks remain.
    const SCase cases[] = {
        {{{0, 2}, {5, 6}, {10, 12}}, {1, 8}, {{0, 8}, {10, 12}}},
        {{{0, 2}, {5, 6}, {10, 12}}, {3, 4}, {{0, 6}, {10, 12}}},
        {{{0, 2}}, {8, 8}, {{0, 2}, {8, 8}}},
        {{{5, 6}}, {0, 3}, {{0, 3}, {5, 6}}},
        {{{0, 2}, {5, 6}, {10, 12}}, {0, 20}, {{0, 20}}},
    };
    for (const SCase& c : cases) {
        CBoneSet set;
        set.mSkeleton = &k;
        for (auto [f, l] : c.start) {
            set.addRange(f, l);
        }
        set.addRange(c.add.first, c.add.second);
        // A wrong count ends the test here, because the loop below indexes mBlocks by the expected
        // count.
        ASSERT_EQ(set.mNumBlocks, int(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(set.mBlocks[i].first, c.expected[i].first);
            EXPECT_EQ(set.mBlocks[i].last, c.expected[i].second);
        }
    }
    // Random sequences against a plain set of numbers, as long as eight blocks suffice.
    SXorShift32 rng{7};
    // The seed is fixed, so each run tries the same 200 sequences and a failure can be repeated.
    for (int round = 0; round < 200; ++round) {
        CBoneSet set;
        set.mSkeleton = &k;
        std::set<int> reference;
        for (int step = 0; step < 12; ++step) {
            const int first = int(rng.next() % 140), last = first + int(rng.next() % 10);
            // The step is worked out on a copy, so that one that has to be skipped leaves the
            // reference as it was.
            std::set<int> next = reference;
            for (int b = first; b <= last; ++b) {
                next.insert(b);
            }
            int runs = 0;
            // A number starts a run when the one before it is absent: 0, 1, 2, 5 has starts at 0
            // and 5, so two runs. That is the number of blocks the set will need.
            for (int b : next) {
                runs += !next.count(b - 1);
            }
            // A ninth block would stop the program, so such a step is kept from both the set and
            // the reference.
            if (runs > kMaxBoneSetBlocks) {
                continue;
            }
            set.addRange(first, last);
            reference = next;
            std::set<int> got;
            for (int i = 0; i < set.mNumBlocks; ++i) {
                if (i > 0) {
                    // Blocks must rise with at least one free bone between them: after a block
                    // ending at 6 the next may start at 8, but not at 7, which belongs in the same
                    // block.
                    ASSERT_GT(set.mBlocks[i].first, set.mBlocks[i - 1].last + 1);
                }
                for (int b = set.mBlocks[i].first; b <= set.mBlocks[i].last; ++b) {
                    got.insert(b);
                }
            }
            ASSERT_EQ(got, reference);
            for (int b = 0; b < 150; ++b) {
                ASSERT_EQ(set.contains(b), reference.count(b) == 1) << b;
            }
        }
    }
    CBoneSet two;
    two.mSkeleton = &k;
    // Bone 71 is the only hole. Filling it joins both neighbours into the single block 0-149,
    // which is the whole skeleton.
    two.addRange(0, 70);
    two.addRange(72, 149);
    two.addRange(71, 71);
    EXPECT_TRUE(two.isAllBones());
    CBoneSet split;
    split.mSkeleton = &k;
    // The same two ranges without bone 71 cover 149 of 150 bones, which must not count as all.
    split.addRange(0, 70);
    split.addRange(72, 149);
    EXPECT_FALSE(split.isAllBones());
}

// The bones 0, 3, 6 up to 24 have two free bones between them, so none merge and the ninth needs a
// block of its own. They all exist in the 40-bone skeleton, which leaves the block count as the
// reason to stop.
TEST_F(SkeletonDeathTest, NinthSeparateBlockStops) {
    CSkeleton k;
    loadSkeleton(k, writeSkeletonFile(chainSkeleton(40)));
    EXPECT_DEATH(
        {
            CBoneSet set;
            set.mSkeleton = &k;
            for (int i = 0; i < 9; ++i) {
                set.addRange(i * 3, i * 3);
            }
        },
        "CBoneSet::addRange - too many blocks");
}

// A value is looked up in the context itself, then in the context handed to clear(), then in the
// definition's mDefault. All 33 definitions hold the same numbers, so only their addresses tell
// them apart.
TEST_F(SkeletonTest, VariableContextsClampInheritAndRefuseAThirtyThird) {
    SAnimationVarDef defs[33] = {};
    for (SAnimationVarDef& d : defs) {
        d.mDefault = 0.25f;
        d.mMin = 0.0f;
        d.mMax = 2.0f;
    }
    CAnimationVarContext instance, channel;
    instance.clear();
    channel.clear(&instance);
    EXPECT_EQ(channel.getValue(&defs[0]), 0.25f);
    instance.set(&defs[0], 1.0f);
    EXPECT_EQ(channel.getValue(&defs[0]), 1.0f);
    // Setting a definition a second time overwrites its entry, so the count stays 1. The value
    // stays in the channel: the instance still reads 1.0 afterwards.
    channel.set(&defs[0], 1.5f);
    channel.set(&defs[0], 1.75f);
    EXPECT_EQ(channel.mCount, 1);
    EXPECT_EQ(channel.getValue(&defs[0]), 1.75f);
    EXPECT_EQ(instance.getValue(&defs[0]), 1.0f);
    {
        // This capture lives in its own scope, so it is gone before the second one further down is
        // made.
        CReportCapture capture;
        instance.set(&defs[1], -3.0f);
        EXPECT_NE(
            capture.text().find("WARNING! set animation variable out of range - Value -3.000 less than min 0.000\n"),
            std::string::npos);
    }
    // -3 was clamped to the minimum 0. The normalized value is the place between minimum and
    // maximum, (0 - 0) / (2 - 0) = 0.
    EXPECT_EQ(instance.getValue(&defs[1]), 0.0f);
    EXPECT_EQ(instance.getNormalizedValue(&defs[1]), 0.0f);
    // 5 is clamped to the maximum 2, and (2 - 0) / (2 - 0) = 1.
    instance.set(&defs[2], 5.0f);
    EXPECT_EQ(instance.getNormalizedValue(&defs[2]), 1.0f);
    // Definitions 0 to 2 already hold three entries, so 3 to 31 add 29 and fill the 32 there are.
    for (int i = 3; i < 32; ++i) {
        instance.set(&defs[i], 0.5f);
    }
    CReportCapture capture;
    instance.set(&defs[32], 0.5f);
    EXPECT_EQ(instance.mCount, 32);
    EXPECT_NE(capture.text().find("WARNING!"), std::string::npos);
    // The refused value was not stored, so the read falls through to the default 0.25 instead of
    // 0.5.
    EXPECT_EQ(instance.getValue(&defs[32]), 0.25f);
}

// ---- Key frames and animation files ------------------------------------------------------------

std::unique_ptr<CSkeletalAnimationFile> loadFile(const SAnimFileDesc& desc, String& error, bool* ok) {
    // The file object is returned after a failed load too, so a test can check what the load left
    // in it.
    auto file = std::make_unique<CSkeletalAnimationFile>();
    const std::string bytes = writeAnimationFile(desc);
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    *ok = file->loadStreamBinary(stream, error);
    return file;
}

TEST_F(SkeletonTest, AnimationFileVersionsAndDamage) {
    struct SCase {
        int version;
        bool ok;
        const char* error;
    };
    const SCase cases[] = {
        {2, false, "Legacy version 2 not supported.  Current version is 7."},
        {8, false, "Incorrect version 8.  Current version is 7."},
        {3, true, ""},
        {4, true, ""},
        {5, true, ""},
        {6, true, ""},
        {7, true, ""},
    };
    for (const SCase& c : cases) {
        SAnimFileDesc d;
        d.version = c.version;
        d.frames = 10;
        d.tracks.push_back({"bone1", {0, {key(0, 1, 2, 3), key(9, 4, 5, 6)}, -1}});
        d.tags.push_back({"grip", "", {0, {key(0, 7, 8, 9)}, -1}, {8, {}, -1}, {1, {}, -1}});
        String error;
        bool ok = false;
        auto file = loadFile(d, error, &ok);
        EXPECT_EQ(ok, c.ok) << c.version;
        EXPECT_STREQ(error, c.error) << c.version;
        if (ok) {
            // The extra words were consumed: the track and the tag read right.
            EXPECT_EQ(file->mNumFrames, 10);
            // Frame 9 is the second key's own frame, so y is that key's 5 without blending. The
            // tag has a single position key, and its z is 9.
            EXPECT_EQ(file->mTracks[0].mKeys.vector(9.0f).y, 5.0f);
            EXPECT_EQ(file->mTags[0].mPosition.vector(0.0f).z, 9.0f);
        } else {
            EXPECT_EQ(file->mNumTracks, 0);
        }
    }
    // Counts that the key data cannot hold, kinds without a size and negative counts.
    SAnimFileDesc shortKeys;
    // Two keys are written while the count claims five.
    shortKeys.tracks.push_back({"b", {0, {key(0), key(1)}, 5}});
    SAnimFileDesc badKind;
    badKind.tracks.push_back({"b", {11, {}, -1}});
    SAnimFileDesc negative;
    // At two or more bytes a key, this count gives a size beyond the signed 32-bit range, and the
    // load has to refuse it.
    negative.rootMotion.countOverride = 0x7FFFFFFF;
    for (const SAnimFileDesc* d : {&shortKeys, &badKind, &negative}) {
        String error;
        // The flag starts at the opposite of the expected result, so the false has to come from
        // the load.
        bool ok = true;
        auto file = loadFile(*d, error, &ok);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(file->mKeyData, nullptr);
    }
}

TEST_F(SkeletonTest, KeySearchAndDecoding) {
    SAnimFileDesc d;
    d.frames = 20;
    // A half turn is 32768 units, so 170 degrees becomes 30948.
    const int deg170 = int(std::lround(170.0 / 180.0 * 32768.0));
    d.tracks.push_back({"pos", {0, {key(0, 0, 0, 0), key(10, 10, 20, 30), key(20, 20, 40, 60)}, -1}});
    d.tracks.push_back({"yaw", {2, {key(0, float(deg170)), key(10, float(-deg170))}, -1}});
    // The top two bits of the first word name the component left out, here 1 for x. The three
    // stored ones are 0, so x is rebuilt as the square root of 1 - 0, which is 1.
    d.tracks.push_back({"packed", {10, {key(1 << 14, 0, 0, 0)}, -1}});
    // Quaternion components are stored times 10000: the first key is w = 1, the second x = 1.
    d.tracks.push_back({"quat", {9, {key(0, 10000, 0, 0, 0), key(4, 0, 10000, 0, 0)}, -1}});
    String error;
    bool ok = false;
    auto file = loadFile(d, error, &ok);
    ASSERT_TRUE(ok) << (const char*)error;
    // The loader sorts the tracks by hash, so the order written above is lost and a track has to
    // be found by its bone's hash. The first track is returned on a miss because the lambda must
    // return a reference.
    auto track = [&](const char* bone) -> const SKeyFrameList& {
        const int hash = int(computeStringHashIgnoreCase(bone, 0));
        for (int i = 0; i < file->mNumTracks; ++i) {
            if (file->mTracks[i].mBoneHash == hash) {
                return file->mTracks[i].mKeys;
            }
        }
        ADD_FAILURE() << bone;
        return file->mTracks[0].mKeys;
    };
    const SKeyFrameList& pos = track("pos");
    // Frames before the first key hold the first key, and frames after the last hold the last;
    // nothing is extrapolated.
    EXPECT_EQ(pos.vector(-3.0f).x, 0.0f);
    EXPECT_EQ(pos.vector(10.0f).y, 20.0f);
    EXPECT_EQ(pos.vector(99.0f).z, 60.0f);
    // Frames past the 32-bit range (a file of 2^31 - 2 frames played to its end) and frames
    // that are no number fall on the last and the first key.
    EXPECT_EQ(pos.vector(2147483648.0f + 7.0f).z, 60.0f);
    EXPECT_EQ(pos.vector(std::numeric_limits<float>::infinity()).z, 60.0f);
    EXPECT_EQ(pos.vector(std::numeric_limits<float>::quiet_NaN()).z, 0.0f);
    EXPECT_FLOAT_EQ(pos.vector(15.0f).x, 15.0f);
    // A list of vector keys holds no rotation, so asking it for one gives the identity.
    const CQuat identity = pos.quat(3.0f);
    EXPECT_EQ(identity.w, 1.0f);
    EXPECT_EQ(identity.x + identity.y + identity.z, 0.0f);
    // Halfway between 170 and -170 degrees is 180, not 0: cos(90°) about Y.
    const CQuat half = track("yaw").quat(5.0f);
    EXPECT_NEAR(half.w, 0.0f, 1e-3f);
    // A quaternion and its negative are the same rotation, so y may come out as 1 or -1.
    EXPECT_NEAR(std::fabs(half.y), 1.0f, 1e-3f);
    const CQuat packed = track("packed").quat(0.0f);
    EXPECT_EQ(packed.w, 0.0f);
    EXPECT_EQ(packed.x, 1.0f);
    // Frame 2 is halfway between w = 1 and x = 1. Those are at right angles as four-component
    // vectors, so both components become the square root of 0.5.
    const CQuat q = track("quat").quat(2.0f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(q.x, std::sqrt(0.5f), 1e-4f);
    // Tracks are sorted by their signed hash.
    for (int i = 1; i < file->mNumTracks; ++i) {
        EXPECT_LE(file->mTracks[i - 1].mBoneHash, file->mTracks[i].mBoneHash);
    }
}

// Each kind's keys lie in the key block as its record, field for field: a key copied out of
// the list reads back what the file wrote.
TEST_F(SkeletonTest, KeysReadBackThroughTheirKindsRecords) {
    SAnimFileDesc d;
    d.tracks = {{"vector", {0, {key(3, 1.5f, -2, 4)}, -1}},
                {"one", {4, {key(5, -123)}, -1}},
                {"two", {6, {key(7, 321, -5)}, -1}},
                {"hpb", {8, {key(9, 11, 22, -33)}, -1}},
                {"quat", {9, {key(12, 10000, -1, 2, -3)}, -1}},
                {"packed", {10, {key(13 | 2 << 14, 7, -8, 9)}, -1}}};
    String error;
    bool ok = false;
    auto file = loadFile(d, error, &ok);
    ASSERT_TRUE(ok) << (const char*)error;
    auto keys = [&](const char* bone) -> const uint8_t* {
        const int hash = int(computeStringHashIgnoreCase(bone, 0));
        for (int i = 0; i < file->mNumTracks; ++i) {
            if (file->mTracks[i].mBoneHash == hash) {
                return file->mTracks[i].mKeys.mKeys;
            }
        }
        ADD_FAILURE() << bone;
        return nullptr;
    };
    // The bytes are copied instead of cast, since a key inside the block need not be aligned for
    // its record type. The lambda returns nothing because the ASSERT macros need a void function.
    auto copy = [](const uint8_t* from, auto& record) {
        ASSERT_NE(from, nullptr);
        std::memcpy(&record, from, sizeof(record));
    };
    SVectorKeyFrame v;
    copy(keys("vector"), v);
    EXPECT_EQ(v.frame, 3);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 4.0f);
    SAngle1KeyFrame one;
    copy(keys("one"), one);
    EXPECT_EQ(one.frame, 5);
    EXPECT_EQ(one.angle, -123);
    SAngle2KeyFrame two;
    copy(keys("two"), two);
    EXPECT_EQ(two.frame, 7);
    EXPECT_EQ(two.a, 321);
    EXPECT_EQ(two.b, -5);
    SHPBKeyFrame hpb;
    copy(keys("hpb"), hpb);
    EXPECT_EQ(hpb.frame, 9);
    EXPECT_EQ(hpb.heading, 11);
    EXPECT_EQ(hpb.pitch, 22);
    EXPECT_EQ(hpb.bank, -33);
    SQuatKeyFrame q;
    copy(keys("quat"), q);
    EXPECT_EQ(q.frame, 12);
    EXPECT_EQ(q.w, 10000);
    EXPECT_EQ(q.x, -1);
    EXPECT_EQ(q.y, 2);
    EXPECT_EQ(q.z, -3);
    SQuat3KeyFrame packed;
    copy(keys("packed"), packed);
    // The word written is 13 + 2 * 16384 = 32781: the frame takes the low 14 bits and the
    // component index the top two. It exceeds 32767, so the shift gives 2 only if the field is
    // unsigned.
    EXPECT_EQ(packed.frameAndIndex & 0x3FFF, 13);
    EXPECT_EQ(packed.frameAndIndex >> 14, 2) << "y is the left-out component";
    EXPECT_EQ(packed.a, 7);
    EXPECT_EQ(packed.b, -8);
    EXPECT_EQ(packed.c, 9);
}

TEST_F(SkeletonTest, AngleKindsFollowTheirComponentFormulas) {
    const float a = 0.6f, b = -0.4f, c = 0.3f;
    // One unit is about pi / 32768 radians, so 0.6 becomes 6258. Rounding costs at most half a
    // unit an angle, which stays below the tolerance of 1e-4 even with three angles.
    auto units = [](float r) { return float(std::lround(r / 9.58738e-05f)); };
    const float cA = std::cos(a / 2), sA = std::sin(a / 2), cB = std::cos(b / 2), sB = std::sin(b / 2);
    const float cC = std::cos(c / 2), sC = std::sin(c / 2);
    struct SCase {
        int16_t kind;
        CQuat expected;
    };
    // Components are in the order w, x, y, z. Setting the other angles to zero shows the axes:
    // kind 5 turns a about Y and b about X, kind 6 a about X and b about Z, kind 7 a about Y and b
    // about Z, and kind 8 a, b, c about Y, X, Z. The signs of the mixed products fix the order of
    // the turns.
    const SCase cases[] = {
        {5, CQuat(cA * cB, cA * sB, sA * cB, -sA * sB)},
        {6, CQuat(cA * cB, sA * cB, -sA * sB, cA * sB)},
        {7, CQuat(cA * cB, sA * sB, sA * cB, cA * sB)},
        {8, CQuat(cA * cB * cC + sA * sB * sC, cA * sB * cC + sA * cB * sC, sA * cB * cC - cA * sB * sC,
                  cA * cB * sC - sA * sB * cC)},
    };
    for (const SCase& t : cases) {
        SAnimFileDesc d;
        d.tracks.push_back({"b", {t.kind, {key(0, units(a), units(b), units(c))}, -1}});
        String error;
        bool ok = false;
        auto file = loadFile(d, error, &ok);
        ASSERT_TRUE(ok);
        const CQuat q = file->mTracks[0].mKeys.quat(0.0f);
        // The comparison includes the sign: the negated quaternion would be the same turn but
        // would fail here.
        EXPECT_NEAR(q.w, t.expected.w, 1e-4f) << t.kind;
        EXPECT_NEAR(q.x, t.expected.x, 1e-4f) << t.kind;
        EXPECT_NEAR(q.y, t.expected.y, 1e-4f) << t.kind;
        EXPECT_NEAR(q.z, t.expected.z, 1e-4f) << t.kind;
    }
}

TEST_F(SkeletonTest, RootMotionAndMirroredTags) {
    SAnimFileDesc d;
    d.frames = 11;
    // The root moves 10 along z in 10 frames, which is 1 a frame.
    d.rootMotion.keys = {key(0, 0, 0, 0), key(10, 0, 0, 10)};
    d.tags.push_back({"t", "", {0, {key(0, 1, 2, 3)}, -1}, {8, {key(0, 0, 0, 0)}, -1}, {1, {}, -1}});
    String error;
    bool ok = false;
    auto file = loadFile(d, error, &ok);
    ASSERT_TRUE(ok);
    CVector move;
    CQuat rot;
    // An empty span returns 0, and the movement must still be written, as zero.
    EXPECT_EQ(file->sumCanceledMovement(4.0f, 4.0f, &move, &rot), 0);
    EXPECT_EQ(move, CVector(0, 0, 0));
    EXPECT_EQ(file->sumCanceledMovement(0.0f, 5.0f, &move, &rot), 1);
    EXPECT_FLOAT_EQ(move.z, 5.0f);
    // Mirroring a tag flips the sign of its x and leaves y and z.
    const CXForm plain = file->mTags[0].getTagToBoneMatrixForFrame(0.0f, false);
    const CXForm mirrored = file->mTags[0].getTagToBoneMatrixForFrame(0.0f, true);
    EXPECT_EQ(plain.extractTrans(), CVector(1, 2, 3));
    EXPECT_EQ(mirrored.extractTrans(), CVector(-1, 2, 3));
    SSkeletalAnimationFileStats stats;
    file->getStats(&stats);
    // Two root keys, one tag position and one tag rotation make 4. The three vector keys take 16
    // bytes each and the rotation key 8.
    EXPECT_EQ(stats.mNumKeys, 4);
    EXPECT_EQ(stats.mDataBytes, 16 * 2 + 16 + 8);
}

// ---- Blend nodes and pose arithmetic -----------------------------------------------------------

TEST_F(SkeletonTest, TweenComponentsPickNeighbours) {
    CBlendNode node;
    node.mAnims[0] = 3;
    node.mAnims[1] = 4;
    node.mAnims[2] = 5;
    struct SCase {
        float value;
        int a, b;
        float t;
    };
    // Three animations sit at 0, 0.5 and 1. A value of 0.25 is half of the way from the first to
    // the second, so t is 0.5. Exactly 0.5 belongs to the lower pair with t = 1, and values
    // outside 0 to 1 are clamped to the ends.
    const SCase cases[] = {
        {0.5f, 3, 4, 1.0f}, {0.25f, 3, 4, 0.5f}, {0.75f, 4, 5, 0.5f}, {-1.0f, 3, 4, 0.0f}, {2.0f, 4, 5, 1.0f}};
    for (const SCase& c : cases) {
        int a, b;
        float t;
        ASSERT_TRUE(node.getTweenComponents(a, b, t, c.value));
        EXPECT_EQ(a, c.a) << c.value;
        EXPECT_EQ(b, c.b) << c.value;
        EXPECT_FLOAT_EQ(t, c.t) << c.value;
    }
    // Slot 1 is not filled, so the pair needed for 0.5 is incomplete and the call must return
    // false.
    CBlendNode gap;
    gap.mAnims[0] = 5;
    gap.mAnims[2] = 7;
    int a, b;
    float t;
    EXPECT_FALSE(gap.getTweenComponents(a, b, t, 0.5f));
}

TEST_F(SkeletonTest, PoseDifferencesRoundTripAndExactPath) {
    CSkeleton k;
    loadSkeleton(k, writeSkeletonFile(chainSkeleton(2)));
    SPoseBone a[2], b[2], diff[2], out[2];
    for (int i = 0; i < 2; ++i) {
        a[i].mRot = quatRotAxis(0.3f * float(i + 1), CVector(0, 1, 0));
        a[i].mScale = CVector(1, 2, 1);
        a[i].mPos = CVector(1, 0, 0);
        b[i].mRot = quatRotAxis(0.7f, CVector(1, 0, 0));
        b[i].mScale = CVector(2, 2, 4);
        b[i].mPos = CVector(0, 3, 0);
    }
    // The difference leads from a to b: the scale is a ratio, here 2 / 1 = 2, 2 / 2 = 1 and 4 / 1
    // = 4, and the position is what has to be added to a.
    computePoseDifference(diff, a, b, &k.mAllBones);
    for (float weight : {1.0f, 1.0005f}) {
        applyDifferenceToPose(out, a, diff, weight, &k.mAllBones);
        for (int i = 0; i < 2; ++i) {
            // Within 0.001 of 1 the exact path: the scale is the plain product, bit for bit.
            EXPECT_EQ(out[i].mScale.x, a[i].mScale.x * diff[i].mScale.x);
            EXPECT_EQ(out[i].mPos, a[i].mPos + diff[i].mPos);
            const CQuat r = a[i].mRot * diff[i].mRot;
            EXPECT_EQ(out[i].mRot.w, r.w);
        }
    }
    // At a partial weight the scale ratio is raised to the weight, so x becomes 1 * 2^0.5.
    applyDifferenceToPose(out, a, diff, 0.5f, &k.mAllBones);
    EXPECT_FLOAT_EQ(out[0].mScale.x, std::sqrt(2.0f));
    EXPECT_EQ(out[0].mScale.y, 2.0f); // a difference of exactly 1 keeps the base
    const CVector u(1, 0, 0);
    // The angle between equal vectors is 0, and so is its sine, by which a plain slerp divides.
    // The input must come back exactly.
    EXPECT_EQ(slerpVector(u, u, 0.37f), u);
}

} // namespace
