// The effects manager: handles and the pool, caching from the disc and from packages, the cache
// limit and missing or refused files, starts that do not fit, groups, uncaching (also nested in
// a module's destructor), the instance operations, the memory report and the overlay.
#include "engine/files/archive/package.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/color_variables.h"
#include "engine/media/effects/effects_classes.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/scene/display_list.h"
#include "engine/scene/display_list_prims.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/package_writer.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// An effect of nothing but its frame, with a colour code input "Tint" and a float one "Heat".
SEffectFileDesc plainFile(float duration = 0.0f) {
    // The order of the variables is relied on: the colour input is variable 0, and a test below
    // casts mVariables[0] to CColorCodeInput without a check. With the default duration of 0 an
    // instance has no set end, so tests that start one keep it until they kill it.
    SEffectFileDesc file;
    file.defaultDuration = duration;
    SEffectVariableDesc tint;
    tint.type = 31;
    tint.name = "Tint";
    tint.colour = 0xFF00FF00u;
    SEffectVariableDesc heat;
    heat.type = 8;
    heat.name = "Heat";
    heat.numbers = {0.5f, 0.0f, 1.0f};
    file.variables = {tint, heat};
    return file;
}

class FlarionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // In this style the child process of a death test runs the whole test again from its
        // start, this set-up included, instead of forking in the middle of it.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        mDisc.add(effectFilePath("plain"), writeEffectFile(plainFile()));
        // Stored in mixed case on purpose: a test below asks for it in other spellings.
        mDisc.add(effectFilePath("Spark"), writeEffectFile(SEffectFileDesc{}));
        SEffectFileDesc broken;
        broken.modules = {particleSystemModule(SModuleBaseDesc{})}; // listed nowhere
        mDisc.add(effectFilePath("broken"), writeEffectFile(broken));
        mDisc.mount();
    }
    // A non-null `error` is overwritten on success too, so it tells of the latest call alone.
    // Without `messages` the list is a local one and is dropped on return.
    bool cache(const char* name, std::string* error = nullptr, CStrList* messages = nullptr) {
        String e;
        CStrList local;
        const bool ok = gFlarion->cacheEffect(name, e, messages ? *messages : local);
        if (error) {
            *error = static_cast<const char*>(e);
        }
        return ok;
    }

    // The order of these members matters. The manager in mRun exists before SetUp mounts the disc,
    // and as members are destroyed in reverse, the log goes first, then the manager, and the disc
    // and file system last.
    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    CFlarionRun mRun;
    CReportCapture mLog;
};

// A handle is slot << 16 | serial. The second start gets slot 1 and serial 2, so 65538. Killing
// the first frees slot 0, which the third start takes with serial 3, and the two handles of that
// slot, 1 and 3, stay distinct.
TEST_F(FlarionTest, HandlesNameTheSlotAndASerialAndFreedSlotsComeBackFirst) {
    ASSERT_TRUE(cache("plain"));
    const int first = gFlarion->startEffect("plain", 0, true);
    EXPECT_EQ(first, 1) << "slot 0, serial 1";
    const int second = gFlarion->startEffect("plain", 0, true);
    EXPECT_EQ(second, 1 << 16 | 2);
    EXPECT_EQ(effectInstances.getFirst(), gFlarion->getEffectInstanceFromHandle(second)) << "newest first";
    ASSERT_TRUE(gFlarion->killEffect(first));
    const int third = gFlarion->startEffect("plain", 0, true);
    EXPECT_EQ(third, 3) << "the freed slot 0 again, a new serial";

    // This is the last serial given out, so the next start gets 0xFFFF and the one after it has to
    // wrap. Skipping 0 matters because slot 0 with serial 0 would be the handle 0, which stands
    // for a failed start.
    gFlarion->mHandleSerial = 0xFFFE;
    EXPECT_EQ(gFlarion->startEffect("plain", 0, true) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(gFlarion->startEffect("plain", 0, true) & 0xFFFF, 1) << "the serial wraps to 1, never 0";
    EXPECT_EQ(CFlarionRun::liveInstances(), 4);
}

TEST_F(FlarionTest, StaleAndMalformedHandlesAreRefusedByEveryOperation) {
    ASSERT_TRUE(cache("plain"));
    const int stale = gFlarion->startEffect("plain", 0, true);
    gFlarion->killEffect(stale);
    // Takes the slot just freed. The stale handle now points at a slot in use, and only the serial
    // tells the two apart.
    const int live = gFlarion->startEffect("plain", 0, true);
    ASSERT_EQ(live >> 16, stale >> 16) << "the slot was reused";
    CEffectInstance* instance = gFlarion->getEffectInstanceFromHandle(live);
    const CVector where(1, 2, 3);
    const CMatrix turn = kMatrixIdentity;
    CXForm placement;
    placement.setupLocalToParent(where, turn);
    // One row per operation that takes a handle, reduced to whether it accepted it. An operation
    // added to the manager needs a row here to be covered. The arguments differ from the
    // instance's defaults where the checks below look, so an operation that went through would
    // show.
    const std::vector<std::pair<const char*, std::function<bool(int)>>> operations = {
        {"kill", [](int h) { return gFlarion->killEffect(h); }},
        {"release", [](int h) { return gFlarion->releaseEffect(h); }},
        {"active", [](int h) { return gFlarion->isEffectActive(h); }},
        {"position", [&](int h) { return gFlarion->setEffectPosition(h, where); }},
        {"angles", [](int h) { return gFlarion->setEffectOrientation(h, CEulerAngles(1, 0, 0)); }},
        {"matrix", [&](int h) { return gFlarion->setEffectOrientation(h, turn); }},
        {"xform", [&](int h) { return gFlarion->setEffectPositionAndOrientation(h, placement); }},
        {"both", [&](int h) { return gFlarion->setEffectPositionAndOrientation(h, where, CEulerAngles(0, 1, 0)); }},
        {"both matrix", [&](int h) { return gFlarion->setEffectPositionAndOrientation(h, where, turn); }},
        {"duration", [](int h) { return gFlarion->setEffectDuration(h, 5.0f); }},
        {"attach", [&](int h) { return gFlarion->attachEffectPositionAndOrientation(h, &where, &turn); }},
        {"detach", [](int h) { return gFlarion->detachEffect(h); }},
        {"code input", [](int h) { return gFlarion->setEffectCodeInput(h, "Tint", 0xFF0000FFu); }},
        {"chain", [](int h) { return gFlarion->setEffectSetupDisplayListChainDataCallback(h, nullptr, nullptr); }},
        {"lookup", [](int h) { return gFlarion->getEffectInstanceFromHandle(h) != nullptr; }},
    };
    // Besides 0 and the stale handle: slot 256, one past the last of the 256 slots, with the live
    // serial; the live slot with its serial cleared; and the highest slot number 15 bits can hold.
    const int malformed[] = {0, stale, 256 << 16 | (live & 0xFFFF), live & 0x7FFF0000, 0x7FFF << 16 | 1};
    for (const auto& op : operations) {
        for (int h : malformed) {
            EXPECT_FALSE(op.second(h)) << op.first << " " << h;
        }
    }
    EXPECT_EQ(instance->mPosition, CVector(0, 0, 0)) << "the live instance in the slot is untouched";
    EXPECT_EQ(instance->mAttachType, eAttachNone);
    EXPECT_EQ(instance->mState, eEffectActive);
    EXPECT_EQ(CFlarionRun::liveInstances(), 1);
    EXPECT_EQ(gFlarion->getEffectInstanceFromHandle(int(unsigned(live) | 0x80000000u)), instance)
        << "bit 31 is not part of the slot";
}

TEST_F(FlarionTest, NamesAreTakenWithoutExtensionWhateverTheCase) {
    ASSERT_TRUE(cache("Spark.qfx"));
    EXPECT_NE(gFlarion->getEffect("spark"), nullptr);
    EXPECT_EQ(gFlarion->getEffect("SPARK.QFX"), gFlarion->getEffect("Spark"));
    EXPECT_STREQ(gFlarion->getEffect("spark")->mEffectName, "Spark");
    // Loading the effect may have written to the log, so it is emptied here; an empty log after
    // the next call then shows that nothing was loaded again.
    mLog.clear();
    EXPECT_TRUE(cache("SPARK"));
    EXPECT_EQ(mLog.text(), "") << "an effect cached already is taken at once";
    EXPECT_EQ(cachedEffects.mCount, 1);
    EXPECT_NE(gFlarion->startEffect("spark.qfx", 0, true), 0);
    // No name at all counts as success, so a caller can pass on an optional name unchecked.
    EXPECT_TRUE(cache(nullptr));
    EXPECT_TRUE(cache(""));
    EXPECT_EQ(gFlarion->startEffect("nothing", 0, true), 0) << "an effect not cached starts nothing, quietly";
    std::string error;
    EXPECT_FALSE(cache(std::string(256, 'a').c_str(), &error)) << "a name longer than 255 characters";
    EXPECT_EQ(gFlarion->startEffect(std::string(256, 'a').c_str(), 0, true), 0);
}

// The call reports success although nothing is cached, so a caller that caches a list of names is
// not stopped by such an entry. The notice goes both to the message list and to the log, and the
// extension is recognised in capitals.
TEST_F(FlarionTest, GlimmetEffectsCacheNothingAndSaySo) {
    CStrList messages;
    EXPECT_TRUE(cache("old/sparkle.GLM", nullptr, &messages));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_STREQ(messages.get(0),
                 "Glimmet no longer supported.  Please replace 'old/sparkle.GLM' with a Flarion effect.");
    EXPECT_NE(mLog.text().find("Please replace 'old/sparkle.GLM' with a Flarion effect.\n"), std::string::npos);
    EXPECT_EQ(cachedEffects.mCount, 0);
}

TEST_F(FlarionTest, MissingRefusedAndOneTooManyEffectsFailAndLeaveTheCacheAlone) {
    std::string error;
    EXPECT_FALSE(cache("nowhere", &error));
    // The name was given without an extension; the file looked for is the binary form, .qfb.
    EXPECT_EQ(error, "Can't open 'nowhere.qfb'");
    EXPECT_NE(mLog.text().find("**FAILED** Can't open 'nowhere.qfb'\n"), std::string::npos);
    EXPECT_FALSE(cache("broken", &error));
    // rfind with position 0 matches at the start or not at all, so this tests the beginning of the
    // message and leaves its end free.
    EXPECT_EQ(error.rfind("Can't load 'broken.qfb': Module 0 is not under the effect", 0), 0u) << error;
    EXPECT_EQ(cachedEffects.mCount, 0);

    // Fills the cache to its limit of 256 with empty effects that need no file. "plain" is on the
    // disc and loads in other tests, so its refusal can come from the limit alone.
    for (int i = 0; i < CFlarion::kMaxCachedEffects; ++i) {
        adoptEffect(std::make_unique<CEffect>(), ("e" + std::to_string(i)).c_str());
    }
    mLog.clear();
    EXPECT_FALSE(cache("plain", &error));
    EXPECT_EQ(error, "Too many effects already cached (256)");
    EXPECT_EQ(cachedEffects.mCount, 256);
    // The same limit met on the other way in, the package handler. It returns true even though it
    // keeps nothing, so a full cache does not count as a failed chunk; the log and the lookup show
    // that the effect was left out.
    std::string chunk = writeEffectFile(plainFile());
    CInStreamMemory stream(chunk.data(), int(chunk.size()));
    String refusal;
    EXPECT_TRUE(packageHandler__qfx(0, "more", stream, refusal)) << "a full cache passes the chunk over";
    debugPrintf("\n"); // the message has no line end of its own
    EXPECT_NE(mLog.text().find("FLARION: Too many effects already cached (256)"), std::string::npos);
    EXPECT_EQ(gFlarion->getEffect("more"), nullptr);
}

TEST_F(FlarionTest, PackagedEffectsAreLoadedThenPreparedByTheirFirstCaching) {
    // The handler has to be registered before loadPackage, which finds it by the chunk's tag.
    CParticleFx::addPackageLoadHandlers();
    ASSERT_EQ(getPackageLoadHandlerCount(), 1);
    EXPECT_STREQ(getPackageLoadHandlerTag(0), "_qfx");
    CPackageWriter package;
    // Two chunks share a name and differ in duration, 3 and 4, so the duration tells which of them
    // was kept.
    addEffectChunk(package, "smoke", plainFile(3.0f));
    addEffectChunk(package, "smoke", plainFile(4.0f));
    package.addEnd();
    CInStreamMemory stream(package.bytes().data(), int(package.bytes().size()));
    char error[kPackageErrorSize];
    ASSERT_TRUE(loadPackage(stream, error)) << error;
    CEffect* smoke = gFlarion->getEffect("smoke");
    ASSERT_NE(smoke, nullptr);
    // Loading from a package puts the effect in the cache without preparing it. Until cacheEffect
    // has been called for it, starting it ends the program, which the death test tries in a child
    // process; this process carries on with the effect untouched.
    EXPECT_FALSE(smoke->mIsCached);
    EXPECT_EQ(smoke->mDefaultDuration, 3.0f) << "the second chunk of the name is skipped";
    EXPECT_NE(mLog.text().find("Effect smoke in package was already loaded in cache\n"), std::string::npos);
    EXPECT_DEATH(gFlarion->startEffect("smoke", 0, true),
                 "FLARION: Trying to start effect smoke but it hasn't been cached.");
    // The disc holds no "smoke" file, so success means that the effect from the package was used.
    EXPECT_TRUE(cache("smoke")) << "found in the cache: no file needed";
    EXPECT_TRUE(smoke->mIsCached);
    EXPECT_NE(gFlarion->startEffect("smoke", 0, true), 0);
}

// A module whose instance record is larger than the effect heap can give.
class CHungryModule : public CFlarionModule {
  public:
    explicit CHungryModule(int bytes) : mBytes(bytes) {}
    EFlarionModuleType getType() const override { return eFlarionModule_SoundEffect; }
    int getMemorySizeInBytes() const override { return int(sizeof(*this)); }
    // Returning false makes the start fail. The entry is written before it is tested, so after a
    // failed allocation the instance holds null for this module.
    bool setupInstance(CEffectInstance* instance) override {
        instance->mModuleData[mIndex] = instance->allocInstanceMemory(mBytes);
        return instance->mModuleData[mIndex] != nullptr;
    }
    int mBytes;
};

// The first module's 1000 bytes fit. The second asks for as much as the whole heap and can't, so
// the start fails halfway and has to undo the first allocation and the instance itself.
TEST_F(FlarionTest, AStartThatDoesNotFitTheEffectHeapLeavesNothingBehind) {
    auto effect = std::make_unique<CEffect>();
    giveEffectFrame(*effect);
    addModule(*effect, new CHungryModule(1000));
    addModule(*effect, new CHungryModule(CFlarion::kHeapSize));
    adoptEffect(std::move(effect), "big");
    mLog.clear();
    EXPECT_EQ(gFlarion->startEffect("big", 0, true), 0);
    EXPECT_NE(mLog.text().find("FLARION: Effect heap full.  Unable to start effect big.\n"), std::string::npos);
    EXPECT_EQ(CFlarionRun::liveInstances(), 0);
    EXPECT_EQ(gFlarionHeap.totalFreeBytes(), CFlarion::kHeapSize) << "the first module's record freed again";
    EXPECT_TRUE(CFlarionRun::heapValid());
    // The last argument picks the heap. With false the same effect starts, and the effect heap
    // stays entirely free while the instance lives.
    const int onMainHeap = gFlarion->startEffect("big", 0, false);
    EXPECT_NE(onMainHeap, 0) << "the main heap has room";
    EXPECT_EQ(gFlarionHeap.totalFreeBytes(), CFlarion::kHeapSize);
    EXPECT_TRUE(gFlarion->killEffect(onMainHeap));
}

TEST_F(FlarionTest, The257thStartFindsNoSlot) {
    ASSERT_TRUE(cache("plain"));
    for (int i = 0; i < CFlarion::kMaxEffectInstances; ++i) {
        ASSERT_NE(gFlarion->startEffect("plain", 0, true), 0) << i;
    }
    // Emptied so that the next check can compare the whole log and show that the warning is the
    // one thing written.
    mLog.clear();
    EXPECT_EQ(gFlarion->startEffect("plain", 0, true), 0);
    EXPECT_EQ(mLog.text(), "FLARION: **WARNING** No free effect slots\n");
    const char* problem = nullptr;
    EXPECT_TRUE(CFlarionRun::heapValid(&problem)) << problem;
}

TEST_F(FlarionTest, AGroupsPassProcessesOnlyItsOwnButFreesTheDeadOfEvery) {
    ASSERT_TRUE(cache("plain"));
    const int zero = gFlarion->startEffect("plain", 0, true);
    const int dead = gFlarion->startEffect("plain", 0, true);
    const int one = gFlarion->startEffect("plain", 1, true);
    // Marked dead by hand, which leaves the instance in its slot the way it is between dying and
    // being freed by a pass.
    gFlarion->getEffectInstanceFromHandle(dead)->mState = eEffectInactive;
    // A pass for group 1. The dead instance is of group 0 and is freed all the same, while the
    // live one of group 0 does not age.
    gFlarion->process(0.5f, 1);
    EXPECT_EQ(gFlarion->getEffectInstanceFromHandle(dead), nullptr);
    EXPECT_EQ(gFlarion->getEffectInstanceFromHandle(zero)->mAge, 0.0f);
    EXPECT_EQ(gFlarion->getEffectInstanceFromHandle(one)->mAge, 0.5f);
    // Still -1, its value from before any timing; the pass for group 0 below is the first to
    // replace it with a measured time.
    EXPECT_EQ(gFlarion->mProcessTime, -1.0f) << "only group 0 is timed";
    gFlarion->process(0.5f, 0);
    EXPECT_EQ(gFlarion->getEffectInstanceFromHandle(zero)->mAge, 0.5f);
    EXPECT_GE(gFlarion->mProcessTime, 0.0f);
}

TEST_F(FlarionTest, UncachingKillsEveryInstanceAndKeepsTheOrderOfTheRest) {
    for (const char* name : {"a", "b", "c"}) {
        adoptEffect(std::make_unique<CEffect>(), name);
    }
    const int a = gFlarion->startEffect("a", 0, true);
    const int b1 = gFlarion->startEffect("b", 0, true);
    // Differs from b1 in both group and heap, so the uncaching has to find instances whatever
    // these are.
    const int b2 = gFlarion->startEffect("b", 1, false);
    EXPECT_FALSE(gFlarion->uncacheEffect("nothing"));
    // The 0.8 build compares the name with its extension: "B.qfx" misses "b" there.
    if (isEarlyRevision()) {
        EXPECT_FALSE(gFlarion->uncacheEffect("B.qfx"));
        EXPECT_TRUE(gFlarion->isEffectActive(b1));
        EXPECT_TRUE(gFlarion->uncacheEffect("B"));
    } else {
        EXPECT_TRUE(gFlarion->uncacheEffect("B.qfx"));
    }
    EXPECT_FALSE(gFlarion->isEffectActive(b1));
    EXPECT_FALSE(gFlarion->isEffectActive(b2));
    EXPECT_TRUE(gFlarion->isEffectActive(a));
    // "b" was in the middle, so this shows that the entries after it move up and that the last one
    // is not put into the gap.
    ASSERT_EQ(cachedEffects.mCount, 2);
    EXPECT_STREQ(cachedEffects[0]->mEffectName, "a");
    EXPECT_STREQ(cachedEffects[1]->mEffectName, "c");
    EXPECT_FALSE(gFlarion->uncacheEffect("b"));
}

// A module whose destructor uncaches another effect, as a meta effect's does with its child.
class CNestingModule : public CFlarionModule {
  public:
    // `gone` is kept as a pointer and written to by the destructor, so the vector has to outlive
    // the effect that owns the module.
    CNestingModule(const char* child, std::vector<std::string>* gone, const char* tag)
        : mChild(child), mGone(gone), mTag(tag) {}
    ~CNestingModule() override {
        // Changes the cache while an outer uncache or reset is still at work on it. The child is
        // dealt with before this module's own tag is added.
        gFlarion->uncacheEffect(mChild.c_str());
        mGone->push_back(mTag);
    }
    EFlarionModuleType getType() const override { return eFlarionModule_SoundEffect; }
    int getMemorySizeInBytes() const override { return int(sizeof(*this)); }
    std::string mChild;
    std::vector<std::string>* mGone;
    std::string mTag;
};

TEST_F(FlarionTest, DeletingAnEffectMayUncacheAnotherWithoutSkippingOrDeletingTwice) {
    struct SCase {
        const char* name;
        std::vector<std::string> order; // "p" uncaches "c" when deleted; "q" uncaches "p"
        std::function<void()> action;
        std::vector<std::string> left;
    } cases[] = {
        {"reset, parent first", {"p", "c", "d"}, [] { gFlarion->resetEffectCache(); }, {}},
        {"reset, child first", {"c", "p", "d"}, [] { gFlarion->resetEffectCache(); }, {}},
        {"reset, a chain", {"q", "p", "c", "d"}, [] { gFlarion->resetEffectCache(); }, {}},
        {"uncache the parent", {"d", "p", "c"}, [] { gFlarion->uncacheEffect("p"); }, {"d"}},
        {"uncache a chain", {"c", "q", "d", "p"}, [] { gFlarion->uncacheEffect("q"); }, {"d"}},
        {"kill", {"p", "c", "d"}, [] { gFlarion->kill(); }, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> gone;
        for (const std::string& name : c.order) {
            auto effect = std::make_unique<CEffect>();
            // For "c" and "d" the child is "none", which is not in the cache, so their destructors
            // uncache nothing.
            const char* child = name == "p" ? "c" : name == "q" ? "p" : "none";
            addModule(*effect, new CNestingModule(child, &gone, name.c_str()));
            adoptEffect(std::move(effect), name.c_str());
            // One instance per effect, so that afterwards the count of live instances must equal
            // the count of effects left.
            ASSERT_NE(gFlarion->startEffect(name.c_str(), 0, true), 0);
        }
        c.action();
        std::vector<std::string> left;
        for (int i = 0; i < cachedEffects.mCount; ++i) {
            left.push_back(static_cast<const char*>(cachedEffects[i]->mEffectName));
        }
        EXPECT_EQ(left, c.left);
        // Sorted so that a tag noted twice would stand side by side, where adjacent_find sees it.
        // Together with the sum below, this shows that no effect was deleted twice and none was
        // lost.
        std::sort(gone.begin(), gone.end());
        EXPECT_EQ(std::adjacent_find(gone.begin(), gone.end()), gone.end()) << "each deleted once";
        EXPECT_EQ(gone.size() + left.size(), c.order.size());
        EXPECT_EQ(CFlarionRun::liveInstances(), int(left.size()));
        // Effects still cached, such as "d", note their tag in `gone` when deleted, so they have
        // to go before this pass ends and the vector with it. The init readies the manager for the
        // next pass, which is needed after the case that calls kill.
        gFlarion->resetEffectCache();
        gFlarion->init();
    }
}

TEST_F(FlarionTest, StatesActivityAndWhichOperationsWake) {
    ASSERT_TRUE(cache("plain"));
    const int h = gFlarion->startEffect("plain", 0, true);
    CEffectInstance* i = gFlarion->getEffectInstanceFromHandle(h);
    const CVector where(4, 5, 6);
    const CMatrix turn = kMatrixIdentity;
    // Operations that place, turn or attach the instance wake it from hibernation; the others work
    // but leave its state alone. The attach row also shows that the orientation pointer may be
    // null here.
    struct SCase {
        const char* name;
        std::function<bool()> op;
        bool wakes;
    } cases[] = {
        {"position", [&] { return gFlarion->setEffectPosition(h, where); }, true},
        {"angles", [&] { return gFlarion->setEffectOrientation(h, CEulerAngles(0, 1, 0)); }, true},
        {"matrix", [&] { return gFlarion->setEffectOrientation(h, turn); }, true},
        {"both", [&] { return gFlarion->setEffectPositionAndOrientation(h, where, turn); }, true},
        {"attach", [&] { return gFlarion->attachEffectPositionAndOrientation(h, &where, nullptr); }, true},
        {"duration", [&] { return gFlarion->setEffectDuration(h, 1.0f); }, false},
        {"code input", [&] { return gFlarion->setEffectCodeInput(h, "tint", 0xFF000000u); }, false},
        {"detach", [&] { return gFlarion->detachEffect(h); }, false},
        {"chain", [&] { return gFlarion->setEffectSetupDisplayListChainDataCallback(h, nullptr, nullptr); }, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for every row, because a row that wakes the instance would otherwise hide what
        // the next one does.
        i->mState = eEffectHibernating;
        EXPECT_TRUE(gFlarion->isEffectActive(h));
        EXPECT_TRUE(c.op());
        EXPECT_EQ(i->mState, c.wakes ? eEffectActive : eEffectHibernating);
    }
    // Operations take effect on a sleeping instance too: the position and the duration set in the
    // table are there.
    EXPECT_EQ(i->mPosition, where);
    EXPECT_EQ(i->mDuration, 1.0f);
    i->mState = eEffectActive;
    EXPECT_TRUE(gFlarion->releaseEffect(h));
    EXPECT_EQ(i->mState, eEffectReleased);
    EXPECT_TRUE(gFlarion->isEffectActive(h));
    i->mState = eEffectInactive;
    EXPECT_FALSE(gFlarion->isEffectActive(h)) << "dead, waiting to be freed";
    // Put back to active so that the kill below is tried on a live instance and not on one already
    // dead.
    i->mState = eEffectActive;
    EXPECT_TRUE(gFlarion->killEffect(h));
    EXPECT_FALSE(gFlarion->isEffectActive(h));
}

TEST_F(FlarionTest, OnlyAColourCodeInputOfTheEffectCanBeSet) {
    ASSERT_TRUE(cache("plain"));
    const int h = gFlarion->startEffect("plain", 0, true);
    CEffectInstance* i = gFlarion->getEffectInstanceFromHandle(h);
    // Right because plainFile lists "Tint" first; the cast itself checks nothing.
    const auto* tint = static_cast<const CColorCodeInput*>(gFlarion->getEffect("plain")->mVariables[0]);
    EXPECT_EQ(i->getCodeInputValue(tint), 0xFF00FF00u) << "the default until set";
    // The name matches whatever its case. The value belongs to the instance, and until it is set a
    // read gives the variable's default from the file.
    EXPECT_TRUE(gFlarion->setEffectCodeInput(h, "TINT", 0x80112233u));
    EXPECT_EQ(i->getCodeInputValue(tint), 0x80112233u);
    EXPECT_FALSE(gFlarion->setEffectCodeInput(h, "Heat", 0x80112233u)) << "a float input";
    EXPECT_FALSE(gFlarion->setEffectCodeInput(h, "Colour", 0x80112233u));
}

// The file's default duration is 0, so 2.5 and 0.4 can have come only from the arguments. The
// angles are expected to be turned into a matrix just as genMatrix does it, which is why the
// orientations can be compared exactly.
TEST_F(FlarionTest, TheStartFormsPlaceTurnAndTimeTheInstance) {
    ASSERT_TRUE(cache("plain"));
    const CVector at(1, 2, 3);
    const CEulerAngles angles(0.25f, 0.5f, 0.75f);
    CMatrix turned;
    turned.genMatrix(angles);
    const CEffectInstance* i = gFlarion->getEffectInstanceFromHandle(gFlarion->startEffect("plain", at, angles, 2.5f));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->mPosition, at);
    EXPECT_EQ(i->mOrientation, turned);
    EXPECT_EQ(i->mDuration, 2.5f);
    EXPECT_EQ(i->mGroup, 0);
    EXPECT_TRUE(i->mUseEffectHeap);
    i = gFlarion->getEffectInstanceFromHandle(gFlarion->startEffect("plain", at));
    EXPECT_EQ(i->mOrientation, kMatrixIdentity);
    i = gFlarion->getEffectInstanceFromHandle(gFlarion->startEffect("plain", at, turned));
    EXPECT_EQ(i->mOrientation, turned);
    i = gFlarion->getEffectInstanceFromHandle(gFlarion->startEffect("plain", at, turned, 0.4f));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->mPosition, at);
    EXPECT_EQ(i->mOrientation, turned);
    EXPECT_EQ(i->mDuration, 0.4f);
    EXPECT_EQ(gFlarion->startEffect("absent", at, turned, 1.0f), 0);
    // Running for ever is stored as a duration of 0.
    i = gFlarion->getEffectInstanceFromHandle(gFlarion->startEffectForEver("plain", at, angles));
    EXPECT_EQ(i->mDuration, 0.0f);
    EXPECT_EQ(gFlarion->startEffect("absent", at, angles, 1.0f), 0) << "0 names no instance";
}

TEST_F(FlarionTest, AttachingToAModelNeedsTheModelBothPlacesAndAShortTag) {
    ASSERT_TRUE(cache("plain"));
    const int h = gFlarion->startEffect("plain", 0, true);
    CDeformableModelInstance model;
    const CVector at(1, 2, 3);
    const CMatrix turn = kMatrixIdentity;
    EXPECT_FALSE(gFlarion->attachEffectToDeformableModelTag(h, nullptr, &at, &turn, "hand"));
    EXPECT_FALSE(gFlarion->attachEffectToDeformableModelTag(h, &model, nullptr, &turn, "hand"));
    EXPECT_FALSE(gFlarion->attachEffectToDeformableModelTag(h, &model, &at, nullptr, "hand"));
    // The tag is limited to 23 characters, so 24 is the shortest that is refused and the 23 tried
    // below the longest that is taken.
    EXPECT_FALSE(gFlarion->attachEffectToDeformableModelTag(h, &model, &at, &turn, std::string(24, 't').c_str()));
    // Bone -1 is refused because in mAttachBone that value marks an attachment by tag, as the
    // check after the tag attachment shows.
    EXPECT_FALSE(gFlarion->attachEffectToDeformableModelBone(h, &model, &at, &turn, -1));
    const CEffectInstance* i = gFlarion->getEffectInstanceFromHandle(h);
    // Five refusals in a row have changed nothing: each is decided before the instance is touched.
    EXPECT_EQ(i->mAttachType, eAttachNone);
    ASSERT_TRUE(gFlarion->attachEffectToDeformableModelTag(h, &model, &at, &turn, std::string(23, 't').c_str()));
    EXPECT_EQ(i->mAttachType, eAttachModel);
    EXPECT_EQ(i->mAttachBone, -1);
    EXPECT_EQ(std::string(i->mAttachTag), std::string(23, 't'));
    // Attaching again needs no detach first; the bone replaces the tag.
    ASSERT_TRUE(gFlarion->attachEffectToDeformableModelBone(h, &model, &at, &turn, 2));
    EXPECT_EQ(i->mAttachBone, 2);
    EXPECT_EQ(i->mAttachModel, &model);
    // The instance keeps the caller's address and not a copy, so the position has to live for as
    // long as the attachment.
    EXPECT_EQ(i->mAttachPosition, &at);
}

TEST_F(FlarionTest, TheReportListsEachEffectAndTheTotal) {
    ASSERT_TRUE(cache("plain"));
    ASSERT_TRUE(cache("Spark"));
    const int plain = gFlarion->getEffect("plain")->getMemorySizeInBytes();
    const int spark = gFlarion->getEffect("Spark")->getMemorySizeInBytes();
    char expected[512];
    // Builds the text with the column widths the report has to keep. Effects come in the order
    // they were cached, each in K, and the total is the sum in KB.
    std::snprintf(expected, sizeof(expected),
                  "-- Flarion ---------------------------------------\n"
                  "%-40s  %10s\n%-40s  %8.2fK\n%-40s  %8.2fK\n--------------\n%-40s  %8.2fKB\n",
                  "Name", "Bytes", "plain", plain / 1024.0, "Spark", spark / 1024.0,
                  "Total for 2 Flarion (.QFX) particle effects", (plain + spark) / 1024.0);
    COutStreamMemory detailed;
    gFlarion->getMemoryUsageReport(detailed, true);
    // The length is passed explicitly because the buffer is bytes and need not end in a zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(detailed.getBuffer()), size_t(detailed.getLength())), expected);
    COutStreamMemory summary;
    // Without detail just the total line remains. This one goes through CParticleFx, which has to
    // give the same total as the manager.
    CParticleFx::getMemoryUsageReport(summary, false);
    std::snprintf(expected, sizeof(expected), "%-40s  %8.2fKB\n", "Total for 2 Flarion (.QFX) particle effects",
                  (plain + spark) / 1024.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(summary.getBuffer()), size_t(summary.getLength())), expected);
}

// Returns the texts in list order, which the indices in the test below rely on. The cast is
// unchecked, so the list may hold nothing but 2D text; all of it is expected on layer 10000.
std::vector<std::string> overlayTexts(const CDisplayList& list) {
    std::vector<std::string> texts;
    for (int n = 0; n < list.numNodes2D; ++n) {
        EXPECT_EQ(list.nodes2D[n].layer, 10000);
        texts.push_back(static_cast<const CDisplayListPrim_Text2D*>(list.nodes2D[n].userData)->mText);
    }
    return texts;
}

TEST_F(FlarionTest, TheOverlayListsTheCacheAndTheLiveGroupZeroInstances) {
    ASSERT_TRUE(cache("plain"));
    const int h = gFlarion->startEffect("plain", CVector(1, 2.25f, -3));
    // Of group 1, so it must appear neither in the count nor as a line of its own.
    gFlarion->startEffect("plain", 1, true);
    // Released so that the state column has something other than the usual state to show, which is
    // also drawn in its own colour.
    gFlarion->releaseEffect(h);
    CDisplayList list;
    gFlarion->addDebugToDisplayList(list);
    EXPECT_EQ(list.numNodes2D, 0) << "off by default";
    gFlarion->mShowDebug = true;
    gFlarion->addDebugToDisplayList(list);
    const std::vector<std::string> texts = overlayTexts(list);
    // That makes 18 texts: 0 to 3 for the cache, 4 to 7 for the instances, 8 to 12 for the column
    // heads and 13 to 17 for the one instance. The indices below follow from this.
    ASSERT_EQ(texts.size(), 8u + 5u + 5u) << "two lines of four, the header, one instance of group 0";
    EXPECT_EQ(texts[0], "Cached effects");
    EXPECT_EQ(texts[1].rfind("1 (", 0), 0u);
    EXPECT_EQ(texts[5].rfind("1 (", 0), 0u) << "one live instance of group 0";
    EXPECT_NE(texts[5].find("KB of 200.00KB)"), std::string::npos);
    EXPECT_EQ(texts[8], "Handle");
    char handle[16];
    std::snprintf(handle, sizeof(handle), "%08X", unsigned(h));
    EXPECT_EQ(texts[13], handle);
    EXPECT_EQ(texts[14], "plain");
    EXPECT_EQ(texts[15], "Released");
    EXPECT_EQ(texts[16], "0.0");
    // One decimal each. 2.25 lies exactly between 2.2 and 2.3 and is a binary fraction, so the tie
    // goes to the even digit, 2.2.
    EXPECT_EQ(texts[17], "1.0, 2.2, -3.0");
    // Node 15 is the state column, the text "Released" checked above.
    EXPECT_EQ(static_cast<const CDisplayListPrim_Text2D*>(list.nodes2D[15].userData)->mColor, 0xFFF02020u);
}

} // namespace
