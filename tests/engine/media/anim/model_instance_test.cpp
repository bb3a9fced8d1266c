// The asset caches, skinned models and their instances: binding, parts, channels and the poser,
// posing animations, tweening, lazy matrices, bounds, approximate queries and look-at.
#include "engine/files/stream/stream_file.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "engine/media/anim/skeletal_system.h"
#include "tests/engine/media/anim/anim_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/xorshift.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Builds small skeleton, animation and model files from descriptions, puts them on the fixture's
// disc and exercises the caches, instances and queries on what loads back. Most tests add the
// files first, mount the disc, then bind an instance, which pulls in the model, its skeleton and
// the skeleton's animations in turn. The shared body has round numbers so that expected positions
// can be worked out by hand. Tests that want a damaged or oversized input change a copy of a
// description instead.
class ModelTest : public SkeletalTest {
  protected:
    // A five-bone body: root, spine, neck, head, and an arm off the root, with "walk" (a
    // position track on the spine over 11 frames) as animation 1 after the idle animation 0.
    SSkeletonDesc body() {
        SSkeletonDesc s;
        const char* names[5] = {"root", "spine", "neck", "head", "arm"};
        // Each parent stands before its children, and a bone's descendants follow it without a
        // gap: spine, neck and head are 1 to 3. A set rooted at bone 1 is therefore the single
        // block 1..3.
        const int parents[5] = {-1, 0, 1, 2, 0};
        for (int i = 0; i < 5; ++i) {
            SBoneDesc b;
            b.name = names[i];
            b.parent = parents[i];
            s.bones.push_back(b);
        }
        // Arm and spine name each other as mirror bones. They have different parents and homes, so
        // a mirrored pose that forgot to swap their tracks would give visibly different numbers.
        s.bones[4].mirror = 1;
        s.bones[1].mirror = 4;
        s.ranges = {"all"};
        // The head-look tests take the first three variables by index as the x, y and z of the
        // target, so their order matters as much as their names.
        s.vars = {{"lookAtPosX", 0, false, false, -100, 100},
                  {"lookAtPosY", 0, false, false, -100, 100},
                  {"lookAtPosZ", 0, false, false, -100, 100},
                  {"blend", 0, false, false, 0, 1}};
        SAnimationDesc idle;
        idle.name = "idle";
        idle.fileName = "idle.ani";
        SAnimationDesc walk;
        walk.name = "walk";
        walk.fileName = "walk.ani";
        s.animations = {idle, walk};
        // The head has the neck and the spine above it, which gives head look the two ancestors it
        // needs.
        s.headBone = 3;
        return s;
    }

    SAnimFileDesc walkFile() {
        SAnimFileDesc f;
        f.frames = 11;
        // The x of the spine runs from 0 at frame 0 to 10 at frame 10, so the x offset read back
        // equals the frame sampled.
        f.tracks.push_back({"spine", {0, {key(0, 0, 0, 0), key(10, 10, 0, 0)}, -1}});
        // The leading 1 makes this a scale track, where 0 marks a position track. With a single
        // key the value 2 holds over all 11 frames.
        f.tracks.push_back({"spine", {1, {key(0, 2, 2, 2)}, -1}});
        f.tracks.push_back({"arm", {0, {key(0, 0, 5, 0)}, -1}});
        f.tags.push_back({"hand", "arm", {0, {key(0, 1, 0, 0)}, -1}, {8, {}, -1}, {1, {}, -1}});
        return f;
    }

    SSkinnedModelDesc bodyModel(int parts = 2) {
        SSkinnedModelDesc m;
        // Models name their skeleton with the ending .skl, while the file looked for on the disc
        // ends in .skb.
        m.skeleton = "hero.skl";
        m.boneCount = 5;
        // The home origins are relative to the parent. Summed down the chain, the head rests at
        // (0, 2, 0.5) in body space, and the arm at (1, 0, 0).
        m.boneHome = {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0.5f}, {1, 0, 0}};
        for (int i = 0; i < parts; ++i) {
            SSkinnedPartDesc p;
            p.name = "part" + std::to_string(i);
            // Part 0 hangs on the root and every further part on the head, so the bounds of the
            // default two parts depend on two different bones.
            p.bone = i == 0 ? 0 : 3;
            m.parts.push_back(p);
        }
        // The last four of the sixteen numbers hold the tag's origin, here one unit along z from
        // the head, which puts the tag at (0, 2, 1.5) in the home pose.
        m.tags.push_back({"Grip", 3, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}});
        return m;
    }

    void addBody() {
        mDisc.add("skeletal/hero.skb", writeSkeletonFile(body()));
        mDisc.add("animations/walk.ani", writeAnimationFile(walkFile()));
        SAnimFileDesc idle;
        // The idle animation has one frame and no tracks, so playing it leaves every bone at its
        // home offset. Tests rely on that as their neutral pose.
        idle.frames = 1;
        mDisc.add("animations/idle.ani", writeAnimationFile(idle));
        mDisc.add("skeletal/hero.bfm", writeSkinnedModelFile(bodyModel()));
        mDisc.mount();
    }

    // A skeleton "<name>.skb" and a model "<name>.bfm" of its bones without parts.
    void addBare(const std::string& name, const SSkeletonDesc& skeleton) {
        mDisc.add("skeletal/" + name + ".skb", writeSkeletonFile(skeleton));
        SSkinnedModelDesc m;
        m.skeleton = name + ".skl";
        m.boneCount = int32_t(skeleton.bones.size());
        mDisc.add("skeletal/" + name + ".bfm", writeSkinnedModelFile(m));
        mDisc.mount();
    }

    // The name has to be set before cache(), which does the loading. A failed assertion here
    // returns from this helper only, so the calling test goes on with an instance that has no
    // model.
    void bind(CDeformableModelInstance& instance, const char* name = "hero.bfm") {
        instance.setModelName(name);
        String error;
        CStrList messages;
        ASSERT_TRUE(instance.cache(error, messages)) << (const char*)error;
    }
};
using ModelDeathTest = ModelTest;

// Bone matrices computed from scratch from the instance's pose.
std::vector<CXForm> fromScratch(const CDeformableModelInstance& instance) {
    std::vector<CXForm> out(size_t(instance.getBoneCount()));
    // This works from the stored pose alone and passes by the matrices the instance keeps, which
    // makes it an independent reference for the lazy ones.
    instance.getSkeletonPtr()->computeMatricesForPose(out.data(), instance.mPose);
    return out;
}

void expectNear(const CXForm& a, const CXForm& b) {
    // The loop skips elements 3, 7 and 11 and stops before 15, so it compares the three axes and
    // the origin but not the fourth number of each row.
    for (int i = 0; i < 15; ++i) {
        if (i % 4 != 3) {
            ASSERT_NEAR(a.X[i], b.X[i], 1e-4f) << i;
        }
    }
}

// Loading a skeleton twice must give one entry with two references. The animation files live as
// long as the skeleton that names them, so the last release has to empty both caches.
TEST_F(ModelTest, CachesShareEntriesAndFreeOnTheLastReference) {
    addBody();
    String error;
    CStrList messages;
    CSkeleton* a = CSkeletonCache::load("hero.skl", error, messages);
    ASSERT_NE(a, nullptr) << (const char*)error;
    // The name differs in case only and must find the entry already loaded.
    CSkeleton* b = CSkeletonCache::load("HERO.SKL", error, messages);
    EXPECT_EQ(a, b);
    EXPECT_EQ(static_cast<CSkeletonCacheEntry*>(a)->mRefCount, 2);
    // Both files were bound while the skeleton loaded, each by the one animation naming it.
    ASSERT_NE(a->mAnimations[1].mFile, nullptr);
    EXPECT_EQ(a->mAnimations[1].mNumFrames, 11);
    EXPECT_EQ(CSkeletalAnimationFileCache::cacheUsedCount, 2);
    // Both pointers are the same entry, so this gives back one of its two references and the
    // skeleton stays cached. After the second release neither pointer may be used.
    a->removeRef();
    EXPECT_EQ(CSkeletonCache::cacheUsedCount, 1);
    b->removeRef();
    EXPECT_EQ(CSkeletonCache::cacheUsedCount, 0);
    EXPECT_EQ(CSkeletalAnimationFileCache::cacheUsedCount, 0);

    EXPECT_EQ(CSkeletonCache::load("missing.skl", error, messages), nullptr);
    EXPECT_STREQ(error, "Can't open 'skeletal\\missing.skb'");
    // A load that fails must give its cache slot back, or repeated misses would fill the cache.
    EXPECT_EQ(CSkeletonCache::cacheUsedCount, 0);
    // With 128 characters the name is one longer than the limit and must be refused with a message
    // rather than cut short.
    const std::string longName(128, 'n');
    EXPECT_EQ(CSkeletonCache::load(longName.c_str(), error, messages), nullptr);
    EXPECT_NE(std::string(error).find("Max is 127"), std::string::npos);
}

// Each cache is filled to its fixed size by direct allocation, without any files, and the next
// load must then return null with an error text instead of writing past the list.
TEST_F(ModelTest, FullCachesRefuseWithTheirMessages) {
    String error;
    CStrList messages;
    for (int i = 0; i < kAnimationFileCacheSize; ++i) {
        CSkeletalAnimationFile* f = CSkeletalAnimationFileCache::allocFromCache(error);
        ASSERT_NE(f, nullptr);
        // None of these names equals "one-more", so the load below cannot be answered from the
        // cache and needs a free slot.
        std::snprintf(f->mName, sizeof(f->mName), "f%d", i);
    }
    EXPECT_EQ(CSkeletalAnimationFileCache::load("one-more", error, messages), nullptr);
    EXPECT_STREQ(error, "Animation file cache full. The cache can store a maximum of 1400 files.\n");
    for (int i = 0; i < kDeformableModelCacheSize; ++i) {
        ASSERT_NE(CDeformableModelCache::allocFromCache(error), nullptr);
    }
    EXPECT_EQ(CDeformableModelCache::load("one-more", true, error, messages), nullptr);
    EXPECT_STREQ(error, "Deformable Model cache full. The cache can store a maximum of 40 files.");
    for (int i = 0; i < kSkeletonCacheSize; ++i) {
        ASSERT_NE(CSkeletonCache::allocFromCache(error), nullptr);
    }
    EXPECT_EQ(CSkeletonCache::load("one-more", error, messages), nullptr);
    EXPECT_NE(std::string(error).find("maximum of 48"), std::string::npos);
}

// Entries keep their own slot number, so every move within the list has to update both the list
// and the entry. The test follows that through a sweep and through single releases.
TEST_F(ModelTest, RemoveUnusedPacksTheReferencedEntries) {
    String error;
    CSkeletalAnimationFile* files[3];
    for (CSkeletalAnimationFile*& f : files) {
        f = CSkeletalAnimationFileCache::allocFromCache(error);
    }
    // A fresh allocation carries no reference. Files 0 and 2 get one each, and file 1 stays at
    // zero, which makes it the one the sweep removes.
    CSkeletalAnimationFileCache::addReference(files[0]);
    CSkeletalAnimationFileCache::addReference(files[2]);
    CReportCapture capture;
    // The sweep closes the gap left by file 1: file 2 moves from slot 2 to slot 1, and slot 2
    // becomes null. The capture is created beforehand because the report is written during this
    // call.
    CSkeletalAnimationFileCache::removeUnused(true);
    EXPECT_EQ(CSkeletalAnimationFileCache::cacheUsedCount, 2);
    EXPECT_EQ(CSkeletalAnimationFileCache::cacheList[0], files[0]);
    EXPECT_EQ(CSkeletalAnimationFileCache::cacheList[1], files[2]);
    EXPECT_EQ(files[0]->mCacheIndex, 0);
    EXPECT_EQ(files[2]->mCacheIndex, 1);
    EXPECT_EQ(CSkeletalAnimationFileCache::cacheList[2], nullptr);
    EXPECT_NE(capture.text().find("Animation File Cache: 2 animation(s) still in use, left in cache\n"),
              std::string::npos);
    // Dropping the last reference removes the entry at once, with no sweep. The hole is filled
    // from the end of the list, so the order of entries is not kept in general.
    CSkeletalAnimationFileCache::removeReference(files[0]);
    // The last entry moved into the hole.
    EXPECT_EQ(CSkeletalAnimationFileCache::cacheList[0], files[2]);
    EXPECT_EQ(files[2]->mCacheIndex, 0);
    CSkeletalAnimationFileCache::removeReference(files[2]);
    EXPECT_EQ(CSkeletalAnimationFileCache::cacheUsedCount, 0);
}

TEST_F(ModelDeathTest, ShutDownStopsWhileAModelIsReferenced) {
    addBody();
    // The statement runs in a child process. The instance has to be still in scope when the system
    // shuts down, since its reference is what the message counts. The parentheses are escaped
    // because the expected text is a regular expression.
    EXPECT_DEATH(
        {
            CDeformableModelInstance instance;
            bind(instance);
            killSkeletalSystem();
        },
        "1 model\\(s\\) left in the dfm cache.  See debug output for more info.");
}

// A skeleton that arrives as a package chunk stays cached with no reference. An animation marked
// to bind late is left without its file until a chunk of that name turns up.
TEST_F(ModelTest, PackageChunksLoadUnreferencedAndBindLateAnimations) {
    SSkeletonDesc s = body();
    s.animations[1].flags = kAnimFlagBindLate;
    const std::string skeleton = writeSkeletonFile(s);
    CInStreamMemory sklStream(skeleton.data(), int(skeleton.size()));
    // Only the idle file is on the disc. The walk file is held back so that its binding can come
    // from nowhere but the chunk handed over below.
    mDisc.add("animations/idle.ani", writeAnimationFile(SAnimFileDesc()));
    mDisc.mount();
    String refusal;
    CSkeletonCache::packageHandler__skl(0, "hero.skl", sklStream, refusal);
    ASSERT_EQ(CSkeletonCache::cacheUsedCount, 1);
    CSkeleton* k = CSkeletonCache::cacheList[0];
    EXPECT_EQ(static_cast<CSkeletonCacheEntry*>(k)->mRefCount, 0);
    EXPECT_EQ(k->mAnimations[1].mFile, nullptr);
    const std::string walk = writeAnimationFile(walkFile());
    CInStreamMemory aniStream(walk.data(), int(walk.size()));
    // The chunk's name matches "walk.ani" whatever its case, and its arrival must reach skeletons
    // that are already in the cache.
    CSkeletalAnimationFileCache::packageHandler__ani(0, "WALK.ani", aniStream, refusal);
    ASSERT_NE(k->mAnimations[1].mFile, nullptr);
    EXPECT_EQ(k->mAnimations[1].mNumFrames, 11);
    EXPECT_EQ(k->mAnimations[1].mFile->mRefCount, 1); // the animation's; the chunk holds none
}

// Each case spoils one thing in an otherwise sound header, so the message shows which check
// stopped the load. The messages are regular expressions, hence the escaped parenthesis in the
// last one.
TEST_F(ModelDeathTest, DamagedModelsStopWithTheirMessages) {
    struct SCase {
        const char* name;
        SSkinnedModelDesc model;
        const char* message;
        size_t keep = std::string::npos; // the bytes of the header kept
    };
    std::vector<SCase> cases;
    SSkinnedModelDesc v19 = bodyModel();
    v19.versions[0] = 19;
    cases.push_back({"v19", v19, "Error loading 'v19'.  Incorrect .bfm version 19 - current version is 20"});
    // One part more than the limit of 200. The header test below loads exactly 200, so both sides
    // of the limit are covered.
    SSkinnedModelDesc parts = bodyModel(201);
    cases.push_back({"parts", parts, "Too many parts in CDeformableModel::allocMemory.  Max is 200, requested 201."});
    SSkinnedModelDesc lods = bodyModel();
    lods.lodCount = 2;
    // A material count of 1 keeps the missing-texture check of the next case from being what stops
    // this one.
    lods.materialCountOverride = 1;
    cases.push_back({"lods", lods, "Too many LODs in CDeformableModel::allocMemory.  Max is 1, requested 2."});
    SSkinnedModelDesc noMaterial = bodyModel();
    noMaterial.lodCount = 1;
    cases.push_back({"nomat", noMaterial, "CDeformableModel::allocMemory - must have one texture"});
    SSkinnedModelDesc badBone = bodyModel();
    // The body has bones 0 to 4, so 5 is the first index out of range.
    badBone.parts[1].bone = 5;
    cases.push_back({"bone", badBone, "part 1 of 'bone' hangs on bone 5 of 5"});
    // A file cut short and counts no file of its size could hold end in the reader's message.
    cases.push_back({"cut", bodyModel(), "CDeformableModel::loadHeader - 'cut': Unexpected end of file", 300});
    SSkinnedModelDesc manyParts = bodyModel();
    // Only the stored count is changed and the two real parts stay as they are. The count must be
    // refused before memory is asked for on its word.
    manyParts.partCountOverride = 0x7FFFFFFF;
    cases.push_back({"many", manyParts, "CDeformableModel::loadHeader - 'many': Bad part count 2147483647 \\(limit"});
    for (const SCase& c : cases) {
        // With the default keep of npos, substr returns the whole header. Only the "cut" case
        // shortens it, to its first 300 bytes.
        const std::string bytes = writeSkinnedModelHeader(c.model).substr(0, c.keep);
        EXPECT_DEATH(
            {
                CInStreamMemory stream(bytes.data(), int(bytes.size()));
                CDeformableModel model;
                model.loadHeader(stream, c.name);
            },
            c.message)
            << c.name;
    }
}

TEST_F(ModelTest, HeaderIsPaddedToSixteenAndPartsAreFound) {
    SSkinnedModelDesc m = bodyModel(200);
    // A second tag of the same name with another origin. The lookup must return the first of the
    // two, index 0.
    m.tags.push_back({"Grip", 3, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1}});
    // The four bytes stand for the data after the header. The reader has to stop exactly in front
    // of them, on a multiple of 16, so the padding must be consumed but nothing beyond it.
    const std::string bytes = writeSkinnedModelHeader(m) + "DATA";
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    CDeformableModel model;
    model.loadHeader(stream, "m");
    EXPECT_EQ(stream.tell() % 16, 0);
    EXPECT_EQ(stream.tell(), int(bytes.size()) - 4);
    EXPECT_EQ(model.mPartCount, 200);
    EXPECT_EQ(model.findPartByName("PART7"), 7);
    char text[64] = "untouched";
    EXPECT_EQ(model.findPartByName("nope"), -1);
    // With a buffer given, a failed lookup also writes a message naming the part and the model.
    // Without one, only the -1 tells of the failure.
    EXPECT_EQ(model.findPartByName("nope", text, sizeof(text)), -1);
    EXPECT_STREQ(text, "Can't find part nope in model m");
    EXPECT_EQ(model.findTagByName("grip"), 0);
    EXPECT_EQ(model.findTagByName("none"), -1);
}

// A skeleton of exactly 150 bones must bind, and one of 151 must stop the program, since an
// instance has room for no more.
TEST_F(ModelDeathTest, InstancesBindUpTo150Bones) {
    SSkeletonDesc s = chainSkeleton(150);
    s.bones[0].name = "root";
    addBare("big", s);
    CDeformableModelInstance instance;
    bind(instance, "big.bfm");
    EXPECT_EQ(instance.getBoneCount(), 150);
    EXPECT_DEATH(
        {
            CDeformableModel model;
            CSkeleton skeleton;
            skeleton.mNumBones = 151;
            model.mSkeleton = &skeleton;
            CDeformableModelInstance over;
            over.setModelPtr(&model);
        },
        "CDeformableModelInstance boneCount of 151 exceeds MAX_BONES limit of 150");
}

// Reading a switch out of range is harmless and gives false, while setting one past the limit of
// 200 is fatal. Setting a negative one is ignored.
TEST_F(ModelDeathTest, PartSwitchesAreRangeChecked) {
    addBody();
    CDeformableModelInstance fresh;
    EXPECT_FALSE(fresh.isModelLoaded());
    EXPECT_EQ(fresh.getBoneCount(), 0);
    // Without a model there is no part count to compare with, so even the last of the 200 switches
    // reads as on.
    EXPECT_TRUE(fresh.getPartStatus(199));
    CDeformableModelInstance instance;
    bind(instance);
    EXPECT_FALSE(instance.getPartStatus(200));
    EXPECT_FALSE(instance.getPartStatus(-1));
    EXPECT_FALSE(instance.getPartStatus(2)); // beyond the model's two parts
    instance.setPartStatus(-1, false);
    // Asking for the box brings the bounds up to date and clears the dirty flag. Without this call
    // the two checks of the flag below would prove nothing.
    instance.getGoodBoundingBox();
    instance.setPartStatus(1, true); // unchanged: the bounds stay clean
    EXPECT_FALSE(instance.mBoundsDirty);
    instance.setPartStatus(1, false);
    EXPECT_TRUE(instance.mBoundsDirty);
    EXPECT_DEATH(instance.setPartStatus(200, true), "CDeformableModel::setPartStatus - bogus part number 200");
    // Another name drops the bound model and turns all switches back on: part 1 was off until here
    // and reads true again.
    instance.setModelName("other.bfm");
    EXPECT_FALSE(instance.isModelLoaded());
    EXPECT_TRUE(instance.getPartStatus(1));
}

// The pose is written to the caller's array, one element per bone. A track's value is added to the
// bone's home origin, and frames outside the file are clamped to its ends.
TEST_F(ModelTest, AnimationsPoseWithHomeOffsetsMirrorsAndSets) {
    addBody();
    CDeformableModelInstance instance;
    bind(instance);
    const CSkeleton* k = instance.getSkeletonPtr();
    std::vector<SPoseBone> pose(5);
    SGetPoseInfo info;
    info.mAnimation = 1;
    info.mPose = pose.data();
    struct SCase {
        float frame;
        bool mirror;
        float spineX;
    };
    // Frame -2 gives the value at frame 0, and frame 30 the one at frame 10. Mirroring negates x,
    // so the 5 of frame 5 becomes -5.
    const SCase cases[] = {{-2.0f, false, 0.0f}, {5.0f, false, 5.0f}, {30.0f, false, 10.0f}, {5.0f, true, -5.0f}};
    for (const SCase& c : cases) {
        info.mFrame = c.frame;
        info.mMirror = c.mirror;
        instance.getPoseFrameRaw(info);
        // Mirrored, the spine takes the arm's tracks and the arm the spine's.
        const int spine = 1, arm = 4;
        if (!c.mirror) {
            EXPECT_FLOAT_EQ(pose[spine].mPos.x, c.spineX) << c.frame;
            EXPECT_EQ(pose[spine].mPos.y, 1.0f); // plus the home origin
            EXPECT_EQ(pose[spine].mScale, CVector(2, 2, 2));
            EXPECT_EQ(pose[arm].mPos, CVector(1, 5, 0));
        } else {
            // The arm takes the mirrored value of the spine, -5, and adds its own home x of 1,
            // giving -4. The home offset itself is not mirrored.
            EXPECT_FLOAT_EQ(pose[arm].mPos.x, c.spineX + 1.0f);
            // The arm's track (0, 5, 0) lands on the spine, whose home adds 1 to y. The rotation's
            // w of -1 still means no turn, because a quaternion and its negative are the same
            // rotation.
            EXPECT_EQ(pose[spine].mPos, CVector(-0.0f, 6, 0));
            EXPECT_EQ(pose[spine].mRot.w, -1.0f);
        }
    }
    // A bone outside the set keeps what it had.
    CBoneSet armOnly;
    // A set is built from a bone and its descendants. The arm has none, so the set is the arm
    // alone, and the marker written to the spine must survive.
    armOnly.reset(k, 4);
    pose[1].mPos = CVector(7, 7, 7);
    info.mMirror = false;
    info.mBoneSet = &armOnly;
    instance.getPoseFrameRaw(info);
    EXPECT_EQ(pose[1].mPos, CVector(7, 7, 7));
    // Reversed: frame f is the file's frame 10 - f, to the last frame (the key clamp past the
    // ends would hide a reversal off by one at frame 0 alone).
    const_cast<CSkeleton*>(k)->mAnimations[1].mFlags |= kAnimFlagReversed;
    // The set has to go, or the spine would keep its marker value and none of the frames below
    // would reach it.
    info.mBoneSet = nullptr;
    // Frame 2.5 reads the file at 10 - 2.5 = 7.5. Frame 12 would give -2 and is clamped to 0.
    const float reversed[][2] = {{0.0f, 10.0f}, {2.5f, 7.5f}, {9.0f, 1.0f}, {9.5f, 0.5f}, {10.0f, 0.0f}, {12.0f, 0.0f}};
    for (const auto& r : reversed) {
        info.mFrame = r[0];
        instance.getPoseFrameRaw(info);
        EXPECT_FLOAT_EQ(pose[1].mPos.x, r[1]) << "reversed, frame " << r[0];
    }
    // The flag sits on the skeleton, which the instance shares through the cache, so it is taken
    // back once the test is done with it.
    const_cast<CSkeleton*>(k)->mAnimations[1].mFlags &= ~kAnimFlagReversed;
}

// Reversed, an animation's root movement and its tags run backwards too, through to the last
// frame: frame f of "back" is frame 10 - f of its file.
TEST_F(ModelTest, AReversedAnimationMovesAndPlacesItsTagsBackwards) {
    SSkeletonDesc skeleton = body();
    SAnimationDesc back;
    back.name = "back";
    back.fileName = "back.ani";
    // The new animation goes behind idle and walk and so has index 2, which the calls below use.
    skeleton.animations.push_back(back);
    SAnimFileDesc backFile;
    backFile.frames = 11;
    // The root moves one unit along z per frame, so a distance read back equals the number of
    // frames run.
    backFile.rootMotion.keys = {key(0, 0, 0, 0), key(10, 0, 0, 10)};
    backFile.tags.push_back({"palm", "arm", {0, {key(0, 0, 0, 0), key(10, 10, 0, 0)}, -1}, {8, {}, -1}, {1, {}, -1}});
    SAnimFileDesc idle;
    idle.frames = 1;
    mDisc.add("skeletal/hero.skb", writeSkeletonFile(skeleton));
    mDisc.add("animations/idle.ani", writeAnimationFile(idle));
    mDisc.add("animations/walk.ani", writeAnimationFile(walkFile()));
    mDisc.add("animations/back.ani", writeAnimationFile(backFile));
    mDisc.add("skeletal/hero.bfm", writeSkinnedModelFile(bodyModel()));
    mDisc.mount();
    CDeformableModelInstance instance;
    bind(instance);
    const CSkeleton* k = instance.getSkeletonPtr();
    CSkeletalAnimation& anim = const_cast<CSkeleton*>(k)->mAnimations[2];
    anim.mFlags |= kAnimFlagReversed;
    CAnimationVarContext vars;
    vars.clear();
    for (float frame : {0.0f, 2.5f, 9.0f, 10.0f}) {
        // The arm sits at x = 1 and the tag's file frame g puts it g further.
        CXForm tag;
        const bool found = instance.getTagToBodyMatrixForAnimation("palm", &tag, 2, frame, false);
        EXPECT_TRUE(found) << frame; // no early return: the flag is cleared below
        if (found) {
            EXPECT_FLOAT_EQ(tag.extractTrans().x, 1.0f + 10.0f - frame) << "tag, frame " << frame;
        }
    }
    // The root moves back by the frames run; spans start inside too, where the key clamp at
    // the file's end cannot hide an end off by one.
    const float spans[][3] = {{0.0f, 2.5f, -2.5f}, {2.5f, 10.0f, -7.5f}, {9.0f, 10.0f, -1.0f}, {10.0f, 4.0f, 6.0f}};
    for (const auto& span : spans) {
        CVector move;
        CQuat rot;
        // From frame 0 to 2.5 the file is read from 10 back to 7.5, a movement of -2.5. The last
        // span runs backwards itself, from 10 to 4, so the file goes from 0 to 6 and the result is
        // positive.
        anim.sumCanceledMovement(span[0], span[1], &move, &rot, false, vars, k);
        EXPECT_FLOAT_EQ(move.z, span[2]) << "movement from frame " << span[0] << " to " << span[1];
    }
    anim.mFlags &= ~kAnimFlagReversed;
}

// Indices inside an animation record are checked while the skeleton loads, so that playing it
// later never follows one outside its table or round in a circle.
TEST_F(ModelDeathTest, BadAnimationRecordsStopAtLoad) {
    struct SCase {
        const char* what;
        SAnimationDesc animation;
        const char* message;
    };
    SAnimationDesc selfBlend;
    selfBlend.name = "loop";
    selfBlend.blendNode = true;
    selfBlend.nodeType = 1;
    // This is the only animation in its skeleton and has index 0, so both children point back to
    // the node itself.
    selfBlend.nodeAnims[0] = 0;
    selfBlend.nodeAnims[1] = 0;
    SAnimationDesc farBlend = selfBlend;
    // The first child is still the node itself, yet the range message is expected: indices have to
    // be checked before the search for loops follows them.
    farBlend.nodeAnims[1] = 9;
    SAnimationDesc badEvent;
    badEvent.name = "ev";
    badEvent.fileName = "none.ani";
    // The event names entry 0 of a table that is empty, so even the smallest index is too large.
    badEvent.events.push_back({0, 1, 0});
    SAnimationDesc badRange = badEvent;
    // The copied event has to be removed, or it would stop the load before the range is looked at.
    badRange.events.clear();
    badRange.ranges.push_back({3, 0, 1});
    const SCase cases[] = {
        {"self", selfBlend, "blend node of animation 0 reaches itself"},
        {"far", farBlend, "animation 0 blends animation 9 of 1"},
        {"event", badEvent, "event 0 of animation 'ev' names entry 0 of 0"},
        {"range", badRange, "range 0 of animation 'ev' names range 3 of 1"},
    };
    for (const SCase& c : cases) {
        SSkeletonDesc s = chainSkeleton(2);
        s.ranges = {"all"};
        s.animations = {c.animation};
        const std::string bytes = writeSkeletonFile(s);
        EXPECT_DEATH(
            {
                CSkeleton k;
                loadSkeleton(k, bytes);
            },
            c.message)
            << c.what;
    }
}

// A blend node has to relate the lengths of its two children. A child of one frame has a length of
// zero frames, which must not become a divisor.
TEST_F(ModelTest, BlendNodesMapFramesWithoutDividingByZero) {
    SSkeletonDesc s = chainSkeleton(2);
    s.vars = {{"mix", 0.5f, false, false, 0.0f, 1.0f}};
    SAnimationDesc one;
    one.name = "one";
    one.fileName = "one.ani";
    // The two rates differ so that the blended one tells the weight: at the variable's default of
    // 0.5, 20 and 40 give 30.
    one.fps = 20.0f;
    SAnimationDesc two = one;
    two.name = "two";
    two.fileName = "two.ani";
    two.fps = 40.0f;
    SAnimationDesc mix;
    mix.name = "mix";
    mix.blendNode = true;
    mix.nodeType = 1;
    mix.nodeAnims[0] = 0;
    mix.nodeAnims[1] = 1;
    mix.nodeVar = 0;
    s.animations = {one, two, mix};
    SAnimFileDesc f1;
    f1.frames = 1;
    f1.tracks.push_back({"bone1", {0, {key(0, 2, 0, 0)}, -1}});
    SAnimFileDesc f2;
    f2.frames = 5;
    f2.tracks.push_back({"bone1", {0, {key(0, 4, 0, 0), key(4, 8, 0, 0)}, -1}});
    mDisc.add("animations/one.ani", writeAnimationFile(f1));
    mDisc.add("animations/two.ani", writeAnimationFile(f2));
    mDisc.mount();
    CSkeleton k;
    loadSkeleton(k, writeSkeletonFile(s));
    CAnimationVarContext vars;
    // Nothing is set after clearing, so the blend variable reads its default of 0.5.
    vars.clear();
    const float fps = k.mAnimations[2].getFPS(vars, &k);
    EXPECT_TRUE(std::isfinite(fps));
    EXPECT_FLOAT_EQ(fps, 30.0f);
    std::vector<SPoseBone> pose(2);
    SGetPoseInfo info;
    info.mAnimation = 2;
    info.mFrame = 3.0f;
    info.mPose = pose.data();
    info.mVarContext = &vars;
    k.getPoseFrame(info);
    // The one-frame animation maps every frame of the other to frame 0: halfway of 2 and 4.
    EXPECT_FLOAT_EQ(pose[1].mPos.x, 3.0f);
    // Without a context the node poses its first animation.
    info.mVarContext = nullptr;
    k.getPoseFrame(info);
    EXPECT_FLOAT_EQ(pose[1].mPos.x, 2.0f);
    CVector move;
    CQuat rot;
    // Neither file moves its root, so the sum is zero frames of nothing. The call still maps
    // frames through the one-frame child, and the result must stay finite.
    EXPECT_EQ(k.mAnimations[2].sumCanceledMovement(0.0f, 2.0f, &move, &rot, false, vars, &k), 0);
    EXPECT_TRUE(std::isfinite(move.x));
}

TEST_F(ModelTest, TweensHonourTheirThresholds) {
    addBody();
    CDeformableModelInstance instance;
    bind(instance);
    // This sets the matrix state to 1, all valid. From there the test can tell a tween that did
    // nothing from one that marked the matrices stale with -1.
    instance.makeAllMatricesValid();
    std::vector<SPoseBone> target(5);
    instance.getPose(target.data());
    for (SPoseBone& b : target) {
        b.mPos += CVector(1, 0, 0);
        b.mRot = quatRotAxis(0.5f, CVector(0, 0, 1));
    }
    std::vector<SPoseBone> before(5);
    instance.getPose(before.data());
    // A weight of 0.001 is still too small to count: the pose and the matrices both stay
    // untouched. At 0.0011 the tween is applied.
    instance.tweenToPose(target.data(), 0.001f, nullptr);
    EXPECT_EQ(instance.mMatrixState, 1);
    EXPECT_EQ(instance.mPose[1].mPos, before[1].mPos);
    instance.tweenToPose(target.data(), 0.0011f, nullptr);
    EXPECT_EQ(instance.mMatrixState, -1);
    EXPECT_NE(instance.mPose[1].mPos, before[1].mPos);
    std::vector<SPoseBone> out(before);
    // At full weight the result must equal the target exactly, which is why the comparison allows
    // no tolerance.
    instance.tweenPoses(out.data(), target.data(), 1.0f, nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out[size_t(i)].mRot.z, target[size_t(i)].mRot.z);
        EXPECT_EQ(out[size_t(i)].mPos, target[size_t(i)].mPos);
    }
    // A set of bones 1..3 leaves the others alone.
    std::vector<SPoseBone> partial(before);
    CBoneSet spine;
    spine.reset(instance.getSkeletonPtr(), 1);
    instance.copyPose(partial.data(), target.data(), &spine);
    EXPECT_EQ(partial[0].mPos, before[0].mPos);
    EXPECT_EQ(partial[4].mPos, before[4].mPos);
    EXPECT_EQ(partial[3].mPos, target[3].mPos);
}

// Channels keep their index for good, and a separate order list says in which sequence they apply.
// The order follows the first argument, and equal values stay in the order they were added.
TEST_F(ModelTest, ChannelsKeepOrderAndLimits) {
    addBody();
    CDeformableModelInstance instance;
    bind(instance);
    EXPECT_EQ(instance.mChannelCount, 1);
    EXPECT_STREQ(instance.mChannels[0].mName, "Full Model");
    EXPECT_EQ(instance.addChannel(2.0f, -1, "B", eChannelType_Pose), 1);
    EXPECT_EQ(instance.addChannel(1.0f, 1, "A", eChannelType_Pose), 2);
    EXPECT_EQ(instance.addChannel(2.0f, -1, "C", eChannelType_Difference), 3);
    EXPECT_EQ(instance.addChannel(70.0f, 2, "HeadLook", eChannelType_HeadLook), 4);
    // A second head-look channel of the same name is refused, while another name is accepted. Pose
    // channels may repeat a name, as the three called "more" below do.
    EXPECT_EQ(instance.addChannel(70.0f, 2, "HeadLook", eChannelType_HeadLook), -1);
    EXPECT_EQ(instance.addChannel(70.0f, 2, "OtherLook", eChannelType_HeadLook), 5);
    // A was added after B but has the lower value, so index 2 comes before index 1. B and C share
    // the value 2 and keep their order.
    const int order[] = {0, 2, 1, 3, 4, 5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(instance.mChannelOrder[i], order[i]) << i;
    }
    EXPECT_EQ(instance.mChannels[2].mBoneSet.mBlocks[0].first, 1);
    EXPECT_EQ(instance.mChannels[2].mBoneSet.mBlocks[0].last, 3);
    // The channel's variables are linked to those of the instance as their parent.
    EXPECT_EQ(instance.mChannels[2].mVars.mParent, &instance.mAnimVars);
    for (int i = 6; i < 9; ++i) {
        EXPECT_EQ(instance.addChannel(0.5f, -1, "more", eChannelType_Pose), i);
    }
    int8_t orderBefore[9];
    std::memcpy(orderBefore, instance.mChannelOrder, 9);
    // The list is full at nine channels. The low sort value would place this one ahead of later
    // channels, so the saved order shows whether a refused call had already begun to shift
    // entries.
    EXPECT_EQ(instance.addChannel(0.0f, -1, "tenth", eChannelType_Pose), -1);
    EXPECT_EQ(instance.mChannelCount, 9);
    EXPECT_EQ(std::memcmp(orderBefore, instance.mChannelOrder, 9), 0);
    EXPECT_STREQ(instance.mChannels[8].mName, "more");
}

TEST_F(ModelTest, PlayingChannelsPoseTheBody) {
    addBody();
    CDeformableModelInstance instance;
    bind(instance);
    // Animation 0 alone leaves the home pose.
    EXPECT_EQ(instance.mPose[1].mPos, CVector(0, 1, 0));
    instance.mChannels[0].mAnimation = 1;
    instance.mChannels[0].mFrame = 10.0f;
    instance.poseToAnimation();
    EXPECT_EQ(instance.mPose[1].mPos, CVector(10, 1, 0));
    // A later channel of half weight over the arm blends toward its own animation.
    const int c = instance.addChannel(1.0f, 4, "Arm", eChannelType_Pose);
    instance.mChannels[c].mAnimation = 1;
    instance.mChannels[c].mFrame = 0.0f;
    instance.mChannels[c].mMirror = true;
    instance.mChannels[c].mWeight = 0.5f;
    instance.poseToAnimation();
    // Mirrored, the arm takes the spine's x of 0 plus its own home of 1, and channel 0 had also
    // left it at 1. Halfway between the two is 1 again.
    EXPECT_FLOAT_EQ(instance.mPose[4].mPos.x, 1.0f + (-0.0f - 1.0f + 1.0f) * 0.5f);
    EXPECT_EQ(instance.mPose[1].mPos, CVector(10, 1, 0));
}

// Random edits of the pose are mixed with queries for single matrices. After each step a matrix
// must equal the one computed from the whole pose, whatever had been left stale before.
TEST_F(ModelTest, LazyMatricesMatchAFullComputation) {
    addBody();
    CDeformableModelInstance instance;
    bind(instance);
    // The seed is fixed, so a failing step can be run again.
    SXorShift32 rng{11};
    // The remainder lies in 0 to 2000, which gives values from -1 to 1 in steps of a thousandth.
    auto unit = [&] { return float(rng.next() % 2001) / 1000.0f - 1.0f; };
    for (int step = 0; step < 300; ++step) {
        const int bone = int(rng.next() % 5);
        switch (rng.next() % 5) {
        case 0:
            // One part of the axis is fixed at 1 so that it can never be the zero vector, which
            // has no direction to turn about.
            instance.setBoneOrientInParentBoneSpace(bone, quatRotAxis(unit() * 3, CVector(unit(), 1, unit())));
            break;
        case 1:
            instance.setBoneOrgInBodySpace(bone, CVector(unit(), unit(), unit()));
            break;
        case 2:
            instance.setBoneOrientInBodySpace(bone, quatRotAxis(unit(), CVector(1, unit(), 0)));
            break;
        case 3: {
            std::vector<SPoseBone> pose(5);
            instance.getPose(pose.data());
            // The scale in x stays between 0.5 and 1.5. It never reaches zero, where a matrix
            // could not be inverted.
            pose[size_t(bone)].mScale = CVector(1 + unit() * 0.5f, 1, 1);
            CBoneSet set;
            set.reset(instance.getSkeletonPtr(), bone);
            instance.setPose(pose.data(), &set);
            break;
        }
        default:
            // This poses from the channels again and throws away the edits made so far, so the
            // walk also covers the way back to the home pose.
            instance.poseToAnimation();
            break;
        }
        const std::vector<CXForm> expected = fromScratch(instance);
        const int query = int(rng.next() % 5);
        // Asking for one bone lets the others stay stale, so later edits start from a mixture of
        // valid and outdated matrices. About one step in four goes on to check all five.
        expectNear(instance.getOneMatrix(query), expected[size_t(query)]);
        if (rng.next() % 4 == 0) {
            for (int b = 0; b < 5; ++b) {
                expectNear(instance.getOneMatrix(b), expected[size_t(b)]);
            }
        }
    }
    // A body-space origin written is read back.
    instance.setBoneOrgInBodySpace(3, CVector(0.25f, 2, -1));
    const CVector back = instance.getBoneOrgInBodySpace(3);
    EXPECT_NEAR(back.x, 0.25f, 1e-4f);
    EXPECT_NEAR(back.y, 2.0f, 1e-4f);
    EXPECT_NEAR(back.z, -1.0f, 1e-4f);
}

TEST_F(ModelTest, BoundsAndApproximateQueries) {
    addBody();
    CDeformableModelInstance instance;
    bind(instance);
    // Part 0 is the unit box about the root at the origin.
    const CBoundingBox3D& box = instance.getGoodBoundingBox();
    // Each part's box reaches one unit from its bone. Part 1 on the head at (0, 2, 0.5) extends
    // the bounds to 3 in y and 1.5 in z.
    EXPECT_EQ(box.min.x, -1.0f);
    EXPECT_FLOAT_EQ(box.max.y, 3.0f); // part 1 hangs on the head, 2 up
    EXPECT_FLOAT_EQ(box.max.z, 1.5f);
    // The ray starts at x = -3 and is 2 long, so it ends exactly on the face at -1, which is the
    // fraction 1.
    const CVector start(-3, 0, 0), toFace(2, 0, 0);
    EXPECT_FLOAT_EQ(instance.approxRayTrace(&start, &toFace), 1.0f); // ends on the face: a hit
    EXPECT_EQ(CDeformableModel::intersectedPart, 0);
    EXPECT_FLOAT_EQ(CDeformableModel::intersectionNormal.x, -1.0f);
    const CVector shortRay(1.9f, 0, 0);
    // This ray ends at x = -1.1, short of the face. A miss is reported as 1.01, just above any
    // fraction a hit can have.
    EXPECT_FLOAT_EQ(instance.approxRayTrace(&start, &shortRay), 1.01f);
    CVector nearest;
    EXPECT_EQ(instance.approxFindDistanceToPoint(CVector(0.5f, 0, 0), &nearest), 0.0f);
    // The part hit is kept in a static member of the model class that every query overwrites, so
    // it has to be read before the next one.
    EXPECT_EQ(CDeformableModel::intersectedPart, 0);
    // The nearest face lies at y = -1, two units from the point. The caller may pass null when the
    // nearest point is of no interest.
    EXPECT_FLOAT_EQ(instance.approxFindDistanceToPoint(CVector(0, -3, 0), nullptr), 2.0f);
    instance.setPartStatus(0, false);
    instance.setPartStatus(1, false);
    // With all parts off the bounds fall back to a unit box about the origin instead of an empty
    // one. The queries then find nothing and return 1e15 and part -1.
    const CBoundingBox3D& off = instance.getGoodBoundingBox();
    EXPECT_EQ(off.min, CVector(-1, -1, -1));
    EXPECT_EQ(off.max, CVector(1, 1, 1));
    EXPECT_FLOAT_EQ(instance.approxFindDistanceToPoint(CVector(5, 5, 5), nullptr), 1e15f);
    EXPECT_EQ(CDeformableModel::intersectedPart, -1);
}

TEST_F(ModelTest, HeadLookStaysInsideItsCone) {
    // The angle is 30 degrees in radians. A look straight back is first brought to the front by
    // raising z to 0.1.
    const CVector behind = constrainLookVector(0.5235988f, CVector(0, 0, -5), nullptr);
    EXPECT_FLOAT_EQ(behind.z, 0.1f);
    const CVector wide = constrainLookVector(0.5235988f, CVector(4, 0, -5), nullptr);
    EXPECT_FLOAT_EQ(wide.z, 0.1f);
    // After z is raised to 0.1 the sideways part is still far outside the cone and is pulled in
    // until the angle is exactly 30 degrees, an x of about 0.058.
    EXPECT_NEAR(std::atan2(wide.x, wide.z), 0.5235988f, 1e-5f);
    const CVector inside(0.1f, 0, 1);
    // A vector within the cone, here about 6 degrees off the axis, is returned unchanged to the
    // last bit.
    EXPECT_EQ(constrainLookVector(0.5235988f, inside, nullptr), inside);

    addBody();
    CDeformableModelInstance instance;
    bind(instance);
    const CSkeleton* k = instance.getSkeletonPtr();
    for (int i = 0; i < 3; ++i) {
        instance.mLookAtVars[i] = &k->mVarDefs[i];
    }
    std::vector<SPoseBone> pose(5);
    instance.getPose(pose.data());
    // Straight ahead of the neck and head (+z): nothing turns.
    CAnimationVarContext vars;
    vars.clear();
    // The head rests at a height of 2, so a target at (0, 2, 50) lies straight in front of it.
    vars.set(instance.mLookAtVars[1], 2.0f);
    vars.set(instance.mLookAtVars[2], 50.0f);
    std::vector<SPoseBone> ahead(pose);
    instance.applyHeadLookAt(ahead.data(), &vars);
    EXPECT_NEAR(ahead[2].mRot.w, 1.0f, 1e-5f);
    EXPECT_NEAR(ahead[3].mRot.w, 1.0f, 1e-5f);
    // Far to the side: the head ends within 30 degrees of the neck's forward axis.
    vars.set(instance.mLookAtVars[0], 100.0f);
    vars.set(instance.mLookAtVars[2], 0.0f);
    std::vector<SPoseBone> side(pose);
    instance.applyHeadLookAt(side.data(), &vars);
    const CXForm head = computeMatrixHelper(k, side.data(), 3);
    const CXForm neck = computeMatrixHelper(k, side.data(), 2);
    // Elements 8 to 10 are the third axis of a matrix, the direction a bone faces. They are
    // normalized so that the product below is the cosine of the angle between head and neck.
    CVector hz(head.X[8], head.X[9], head.X[10]), nz(neck.X[8], neck.X[9], neck.X[10]);
    hz.normalize();
    nz.normalize();
    // This makes sure the head did turn. The cone check alone would also pass for a head that
    // never moved.
    EXPECT_GT(hz.x, 0.1f);
    EXPECT_GE(hz * nz, std::cos(0.5235988f) - 1e-4f);
}

TEST_F(ModelTest, HeadLookNeedsTwoAncestors) {
    SSkeletonDesc s = chainSkeleton(2);
    // The head is the child of the root and has only that one ancestor, so head look must leave
    // the pose alone and not reach for a bone above the root.
    s.headBone = 1;
    s.vars = {{"x", 0, false, false, -9, 9}, {"y", 0, false, false, -9, 9}, {"z", 0, false, false, -9, 9}};
    addBare("short", s);
    CDeformableModelInstance instance;
    bind(instance, "short.bfm");
    for (int i = 0; i < 3; ++i) {
        instance.mLookAtVars[i] = &instance.getSkeletonPtr()->mVarDefs[i];
    }
    CAnimationVarContext vars;
    vars.clear();
    // The target lies off to the side, so a pose that stays the same cannot be put down to there
    // being nothing to turn towards.
    vars.set(instance.mLookAtVars[0], 9.0f);
    std::vector<SPoseBone> pose(2);
    instance.getPose(pose.data());
    std::vector<SPoseBone> after(pose);
    instance.applyHeadLookAt(after.data(), &vars);
    // The poses are compared byte for byte, so even a zero rewritten with the other sign would
    // show.
    EXPECT_EQ(std::memcmp(pose.data(), after.data(), sizeof(SPoseBone) * 2), 0);
}

TEST_F(ModelTest, TagsComeFromAnimationsThenTheModel) {
    addBody();
    CDeformableModelInstance instance;
    bind(instance);
    CXForm out;
    // No valid weight is negative, so the value shows whether the call wrote its result.
    float weight = -1.0f;
    // Nothing plays: the model's fixed tag on the head (home origin 0, 2, 0.5) fills it all.
    ASSERT_TRUE(instance.getTagToBodyMatrix("grip", &out, &weight, 0));
    EXPECT_EQ(weight, 1.0f);
    EXPECT_EQ(out.extractTrans(), CVector(0, 2, 1.5f));
    // A bone-relative animation tag, and mirrored on the mirror bone (the spine).
    ASSERT_TRUE(instance.getTagToBodyMatrixForAnimation("hand", &out, 1, 0.0f, false));
    // The tag adds 1 in x to the arm's home x of 1. The walk's arm offset of 5 in y does not
    // appear, because the tag hangs on the instance's present pose and not on that of the
    // animation asked for.
    EXPECT_EQ(out.extractTrans(), CVector(2, 0, 0));
    ASSERT_TRUE(instance.getTagToBodyMatrixForAnimation("hand", &out, 1, 0.0f, true));
    // Mirrored, the tag's x becomes -1 and is added to the spine at (0, 1, 0).
    EXPECT_EQ(out.extractTrans(), CVector(-1, 1, 0));
    EXPECT_FALSE(instance.getTagToBodyMatrixForAnimation("none", &out, 1, 0.0f, false));
    {
        CReportCapture capture;
        // The skeleton has two animations, so 7 is out of range. That is reported and returns
        // false but does not stop the program.
        EXPECT_FALSE(instance.getTagToBodyMatrixForAnimation("hand", &out, 7, 0.0f, false));
        EXPECT_NE(capture.text().find("**ERROR** Tried to access tag 'hand' through invalid animation index 7\n"),
                  std::string::npos);
    }
    // Tweening out of the animation with the tag: it fades toward the model's tag.
    CBlendChannel& ch = instance.mChannels[0];
    // The channel still plays idle, which has no such tag. Only the animation being left supplies
    // it, with the quarter of the weight that remains of the tween.
    ch.mPrevAnimation = 1;
    ch.mPrevFrame = 0.0f;
    ch.mTweenWeight = 0.25f;
    CVector pos;
    ASSERT_TRUE(instance.getTagToBodyPos("hand", &pos, &weight, 0));
    EXPECT_EQ(weight, 0.25f); // no model tag of that name: only the fading share is known
    // The position is the full one and is not scaled by the weight. Combining the two is left to
    // the caller.
    EXPECT_EQ(pos, CVector(2, 0, 0));
    weight = 0.0f;
    EXPECT_FALSE(instance.getTagToBodyPos("nothing", &pos, &weight, 0));
    EXPECT_EQ(weight, 0.0f);
    // When no tag is found the position keeps the value of the last successful call.
    EXPECT_EQ(pos, CVector(2, 0, 0));
}

TEST_F(ModelTest, DifferenceChannelsAndFrameTweens) {
    addBody();
    CDeformableModelInstance instance;
    bind(instance);
    const int c = instance.addChannel(2.0f, -1, "Reaction", eChannelType_Difference);
    CBlendChannel& ch = instance.mChannels[c];
    ch.mAnimation = 1;
    ch.mFrame = 10.0f;
    // A difference channel adds what its animation changes between the reference frame and the
    // current one. The spine moves from 0 to 10, so 10 is added to the home pose.
    ch.mRefFrame = 0.0f;
    instance.poseToAnimation();
    EXPECT_FLOAT_EQ(instance.mPose[1].mPos.x, 10.0f);
    EXPECT_FLOAT_EQ(instance.mPose[1].mScale.x, 1.0f); // equal scales: a ratio of 1
    // Half the weight adds half the difference, 5.
    ch.mWeight = 0.5f;
    instance.poseToAnimation();
    EXPECT_FLOAT_EQ(instance.mPose[1].mPos.x, 5.0f);
    // A weight this small counts as nothing, so the pose comes out as if the channel were not
    // there.
    ch.mWeight = 0.0005f;
    instance.makeAllMatricesValid();
    instance.poseToAnimation();
    EXPECT_EQ(instance.mPose[1].mPos.x, 0.0f);

    // No set and no variables in the request: all bones with the instance's own variables.
    std::vector<SPoseBone> pose(5);
    instance.getPose(pose.data());
    SGetPoseInfo info;
    info.mAnimation = 1;
    info.mFrame = 10.0f;
    info.mPose = pose.data();
    // The pose starts at x = 0 with a scale of 1, and the frame holds 10 and 2. Halfway gives 5
    // and 1.5.
    instance.tweenPoseToFrame(info, 0.5f);
    EXPECT_FLOAT_EQ(pose[1].mPos.x, 5.0f);
    EXPECT_FLOAT_EQ(pose[1].mScale.x, 1.5f);
    // The weight lies below the threshold of 0.001, so the pose must keep the values of the call
    // before.
    instance.tweenPoseToFrame(info, 0.0009f);
    EXPECT_FLOAT_EQ(pose[1].mPos.x, 5.0f);
    instance.tweenPoseToFrame(info, 1.0f);
    EXPECT_EQ(pose[1].mPos.x, 10.0f);
}

TEST_F(ModelTest, StreamedModelsCompleteOnceAndReportTheirMemory) {
    addBody();
    const std::string header = writeSkinnedModelHeader(bodyModel());
    const std::string whole = writeSkinnedModelFile(bodyModel());
    CInStreamMemory headerStream(header.data(), int(header.size()));
    String refusal;
    // The header alone makes a cache entry whose data is still pending. The complete chunk that
    // follows must finish this same entry and not add a second.
    CDeformableModelCache::packageHandler__sdfm(0, "streamed", headerStream, refusal);
    ASSERT_EQ(CDeformableModelCache::cacheUsedCount, 1);
    CDeformableModel* model = CDeformableModelCache::find("STREAMED");
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->mDataPending);
    {
        CReportCapture capture;
        CInStreamMemory wholeStream(whole.data(), int(whole.size()));
        CDeformableModelCache::packageHandler__dfm(0, "streamed", wholeStream, refusal);
        EXPECT_NE(capture.text().find("streamed was streaming, but now cached as non-streaming!\n"), std::string::npos);
    }
    EXPECT_FALSE(model->mDataPending);
    EXPECT_NE(model->mSkeleton, nullptr);
    // A second chunk changes nothing.
    CInStreamMemory again(whole.data(), int(whole.size()));
    CDeformableModelCache::packageHandler__dfm(0, "streamed", again, refusal);
    // The stream is still at its start: a model that is already complete is recognised before any
    // of the chunk is read.
    EXPECT_EQ(again.tell(), 0);
    EXPECT_EQ(CDeformableModelCache::cacheUsedCount, 1);

    CDeformableModelInstance instance;
    // No file of this name was put on the disc, so binding has to find the entry in the cache.
    bind(instance, "streamed");
    COutStreamMemory out;
    skeletalModelMemoryUsageReport(out, false);
    // The length is passed on because the text in the buffer need not end in a zero.
    const std::string text(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
    // Both animation files are referenced by the skeleton, the skeleton by the model.
    EXPECT_NE(text.find("2 animations: "), std::string::npos) << text;
    // The sizes are compared as exact text, so a change in what a skeleton or a model counts as
    // its memory shows up here.
    EXPECT_NE(text.find("1 skeletons: 26.2K\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1 skeletal models: 20.3K\n"), std::string::npos) << text;
}

} // namespace
