// The module base: the module-base block with every shape (read back equal), frame and region
// resolution, short blocks, the tree walks, the per-instance data slot, ownership through the
// tree, and the effect's refusal of trees the file format cannot forbid.
#include "engine/ground/math/bbox.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/shape_modules.h"
#include "engine/media/effects/shapes.h"
#include "tests/engine/media/effects/effects_test_util.h"
#include "tools/content/effect_writer.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// What the test modules saw, in order, and how often each was destroyed.
struct SModuleLog {
    // Each override appends its entry before it calls the base, and the base call is what goes on
    // to the children. The list therefore reads in walk order, a parent ahead of what hangs below
    // it.
    std::vector<std::string> calls;
    std::map<std::string, int> destroyed;
};

// Records the walk calls and its own destruction under a tag, and otherwise behaves like the plain
// base. A module that a walk passes over shows up as a missing entry.
class CTestModule : public CFlarionModule {
  public:
    // The log is borrowed, and the destructor writes to it. It has to outlive the module, so the
    // tests declare or allocate it outside the scope that ends the module.
    CTestModule(std::string tag, SModuleLog* log) : mTag(std::move(tag)), mLog(log) {}
    ~CTestModule() override { ++mLog->destroyed[mTag]; }
    EFlarionModuleType getType() const override { return eFlarionModule_SoundEffect; } // a module of no particle system
    int getMemorySizeInBytes() const override { return int(sizeof(*this)); }
    void cache() override {
        // The entry must precede the base call. Logged afterwards, the children's entries would
        // come first and the expected orders below would no longer hold.
        mLog->calls.push_back("cache " + mTag);
        CFlarionModule::cache();
    }
    void process(float dt, CEffectInstance* instance) override {
        mLog->calls.push_back("process " + mTag);
        CFlarionModule::process(dt, instance);
    }
    void render(SDisplayListCallbackInfo* info, CEffectInstance* instance) override {
        mLog->calls.push_back("render " + mTag);
        CFlarionModule::render(info, instance);
    }

    std::string mTag;
    SModuleLog* mLog;
};

// A module that keeps a record per instance, as the particle systems do.
class CRecordModule : public CTestModule {
  public:
    using CTestModule::CTestModule;
    // The record goes into the slot numbered by the module's index, so the module must have been
    // added to a tree first: a fresh module has index -1. When the allocation fails the slot is
    // left untouched and the instance is refused.
    bool setupInstance(CEffectInstance* instance) override {
        void* record = instance->allocInstanceMemory(24);
        if (!record) {
            return false;
        }
        instance->mModuleData[mIndex] = record;
        return true;
    }
    int getInstanceMemoryUsed(CEffectInstance* instance) override { return instance->mModuleData[mIndex] ? 24 : 0; }
};

// An effect whose modules are listed before any body is read, as the loader makes them.
struct SModuleTree {
    // Declared before the effect on purpose. Members are destroyed in reverse order, so the effect
    // deletes its modules while the log their destructors count in still exists.
    SModuleLog log;
    CEffect effect;

    // Gives the effect a single reference frame, so frame index 0 resolves and 1 is the first
    // index past the end. EXPECT is used because the ASSERT macros return from the function and
    // cannot stand in a constructor.
    explicit SModuleTree(int testModules) {
        std::string frames;
        writeFramesBlock(frames, {SRefFrameDesc{}});
        EXPECT_TRUE(loadFromBytes(effect.mFrames, frames));
        for (int i = 0; i < testModules; ++i) {
            add(new CTestModule("m" + std::to_string(i), &log));
        }
    }
    // The index is the position in the effect's table, taken before the count goes up: the first
    // module added gets 0. From here on the effect owns the module, and the returned pointer is
    // for setting it up.
    CFlarionModule* add(CFlarionModule* module) {
        module->mEffect = &effect;
        module->mIndex = effect.mModuleCount;
        effect.mModules[effect.mModuleCount++] = module;
        return module;
    }
    // Reads a module's body (-1: the effect's own block); whether the whole block was taken.
    bool load(int index, const SModuleBaseDesc& desc, int* left = nullptr) {
        // Bodies refer to other modules by index, which become pointers while the body is read.
        // Modules a body names should therefore be added before it is loaded, though the bodies
        // themselves may come in any order.
        std::string bytes;
        writeModuleBase(bytes, desc);
        return index < 0 ? loadEffectBlock(effect, bytes, left) : loadFromBytes(*effect.mModules[index], bytes, left);
    }
    std::string check() {
        String message;
        // Filled beforehand so that a refusal which forgot to write its reason would come back as
        // "stale" and match no expected message.
        message = "stale";
        return effect.checkModuleTree(message) ? "ok" : static_cast<const char*>(message);
    }
};

// Everything but the child list stays at the description's defaults, so the block names no frame,
// shape or region.
SModuleBaseDesc withChildren(std::vector<int32_t> children) {
    SModuleBaseDesc d;
    d.children = std::move(children);
    return d;
}

// The reverse of loading: turns a live shape back into the description it could have been written
// from. Fields that do not belong to the shape's kind keep their defaults, as they do in the
// descriptions the tests start with.
SShapeDesc describeShape(const CFlarionShape& s) {
    SShapeDesc d;
    d.type = s.getType();
    d.surfaceOnly = s.mSurfaceOnly;
    d.thickness = s.mThickness;
    // The type decides which cast is valid. Kinds without a case, such as types 1 and 2, are fully
    // described by the type and the two common fields above.
    switch (d.type) {
    case eFlarionShape_Sphere: {
        const auto& sphere = static_cast<const CFlarionSphere&>(s);
        d.nonUniform = sphere.mNonUniform;
        d.radii[0] = sphere.mRadii.x;
        d.radii[1] = sphere.mRadii.y;
        d.radii[2] = sphere.mRadii.z;
        d.hemisphere = sphere.mHemisphere;
        break;
    }
    case eFlarionShape_Box: {
        const auto& box = static_cast<const CFlarionBox&>(s);
        d.size[0] = box.mSize.x;
        d.size[1] = box.mSize.y;
        d.size[2] = box.mSize.z;
        d.normalAlongZ = box.mNormalAlongZ;
        break;
    }
    case eFlarionShape_Cylinder: {
        const auto& c = static_cast<const CFlarionCylinder&>(s);
        d.elliptical = c.mElliptical;
        d.radiusX = c.mRadiusX;
        d.radiusY = c.mRadiusY;
        d.height = c.mHeight;
        break;
    }
    case eFlarionShape_Disk: {
        const auto& disk = static_cast<const CFlarionDisk&>(s);
        d.elliptical = disk.mElliptical;
        d.radiusX = disk.mRadiusX;
        d.radiusY = disk.mRadiusY;
        d.doubleSided = disk.mDoubleSided;
        d.scatterNormal = disk.mScatterNormal;
        break;
    }
    case eFlarionShape_Cone: {
        const auto& cone = static_cast<const CFlarionCone&>(s);
        d.radiusBottom = cone.mRadiusBottom;
        d.radiusTop = cone.mRadiusTop;
        d.height = cone.mHeight;
        break;
    }
    }
    return d;
}

// Rebuilds the description from the loaded pointers, so that writing it again can be compared with
// the bytes that were read. Pointers become indices again, with -3 for no frame and -1 for no
// region; a null shape leaves the default type.
SModuleBaseDesc describeBase(const CEffect& effect, const CFlarionModule& m) {
    SModuleBaseDesc d;
    d.frame = m.mFrame ? m.mFrame->getFrameIndex() : -3;
    if (m.mShape) {
        d.shape = describeShape(*m.mShape);
    }
    d.region = m.mRegion ? m.mRegion->mIndex : -1;
    d.enabled = m.mEnabled;
    d.renderKey = m.mRenderKey;
    // Children are listed in their stored order, so a load that reordered them would change the
    // rewritten bytes.
    for (int i = 0; i < m.mChildCount; ++i) {
        d.children.push_back(m.mChildren[i]->mIndex);
    }
    (void)effect;
    return d;
}

// Shapes of every kind with values unlike their defaults.
std::vector<SShapeDesc> everyShape() {
    // The position in the list is the shape's type, 1 to 7. Entry 0 keeps the default type -1,
    // which covers the block without a shape.
    std::vector<SShapeDesc> all(8);
    all[1].type = 1;
    all[1].surfaceOnly = 1;
    all[1].thickness = 0.5f;
    all[2].type = 2;
    all[3].type = 3;
    all[3].nonUniform = 1;
    // The middle radius keeps its default, so the three differ from one another in the file and a
    // mixed-up axis would show.
    all[3].radii[0] = 2.0f;
    all[3].radii[2] = 0.5f;
    all[3].hemisphere = 1;
    all[4].type = 4;
    all[4].size[1] = 4.0f;
    all[4].normalAlongZ = 1;
    all[4].thickness = 0.25f;
    all[5].type = 5;
    all[5].elliptical = 1;
    all[5].radiusY = 3.0f;
    all[5].height = 2.0f;
    all[6].type = 6;
    all[6].radiusX = 0.5f;
    all[6].doubleSided = 1;
    all[6].scatterNormal = 1;
    all[7].type = 7;
    all[7].radiusBottom = 0.0f;
    all[7].radiusTop = 3.0f;
    all[7].height = 5.0f;
    return all; // all[0] has no shape
}

// Comparing the rewritten bytes covers the whole block at once. The pointer checks after it are
// still needed, because equal indices alone do not show that the pointers lead into this effect.
TEST(ModuleBaseTest, TheBlockReadsBackEqualWithEveryShape) {
    for (const SShapeDesc& shape : everyShape()) {
        // Three test modules take indices 0 to 2, so the region added next is module 3, the index
        // the description names.
        SModuleTree tree(3);
        tree.add(new CFlarionRegion);
        SModuleBaseDesc desc;
        desc.frame = 0;
        desc.shape = shape;
        desc.region = 3;
        desc.enabled = 0;
        desc.renderKey = 5;
        // Out of index order, so that keeping the file's order can be told apart from sorting.
        desc.children = {2, 1};
        std::string bytes;
        writeModuleBase(bytes, desc);
        // Starts at a value that cannot pass, so the 0 expected below has to come from the load. A
        // shape that read too few or too many bytes would shift the region, the flag and the
        // children behind it.
        int left = -1;
        CFlarionModule& m = *tree.effect.mModules[0];
        ASSERT_TRUE(loadFromBytes(m, bytes, &left)) << shape.type;
        EXPECT_EQ(left, 0) << shape.type;
        std::string again;
        writeModuleBase(again, describeBase(tree.effect, m));
        EXPECT_EQ(again, bytes) << shape.type;
        EXPECT_EQ(m.mFrame, tree.effect.mFrames.getFrame(0));
        EXPECT_EQ(m.mRegion, tree.effect.mModules[3]);
        EXPECT_EQ(tree.effect.mModules[2]->mParent, &m);
        EXPECT_EQ(tree.effect.mModules[1]->mParent, &m);
        if (shape.type == -1) {
            EXPECT_EQ(m.mShape, nullptr);
        }
    }
}

TEST(ModuleBaseTest, FramesAndRegionsResolveByTheirIndices) {
    // Negative indices stand for the shared frames, with -3 meaning none. Index 1 is past the
    // effect's one frame and -9 is not one of the known negatives; both give no frame.
    struct {
        int32_t index;
        const CFlarionRefFrame* want; // null: no frame
    } frames[] = {
        {-3, nullptr}, {-2, gQfxWorldFrame}, {-1, gQfxScreenFrame}, {-4, gQfxVelocityFrame}, {-5, gQfxFaceCameraFrame},
        {1, nullptr},  {-9, nullptr}};
    for (const auto& f : frames) {
        SModuleTree tree(1);
        SModuleBaseDesc d;
        d.frame = f.index;
        d.region = 5; // beyond the modules: no region
        // The load still succeeds although the region index, and in some rows the frame index,
        // leads nowhere. An unresolved index becomes a null pointer and does not refuse the block.
        ASSERT_TRUE(tree.load(0, d));
        EXPECT_EQ(tree.effect.mModules[0]->mFrame, f.want) << f.index;
        EXPECT_EQ(tree.effect.mModules[0]->mRegion, nullptr);
    }

    // A module reads its transforms from its frame's instance: the shared camera instance for
    // the screen frame, none without a frame.
    SModuleTree tree(2);
    SModuleBaseDesc screen;
    screen.frame = -1;
    ASSERT_TRUE(tree.load(0, screen));
    ASSERT_TRUE(tree.load(1, SModuleBaseDesc{}));
    // Nothing has been set up in this instance, so the screen frame's transforms cannot come from
    // its own frame instances.
    CEffectInstance instance;
    EXPECT_EQ(instance.getFrameInstance(tree.effect.mModules[0]), gQfxScreenFrameInstance);
    EXPECT_EQ(instance.getFrameInstance(tree.effect.mModules[1]), nullptr);
}

// A block that ends early is taken as far as it goes: a missing frame index is no frame, and the
// members whose fields are missing keep what they hold. Only a shape body or a child list cut
// short refuses the block.
TEST(ModuleBaseTest, AShortBlockKeepsWhatItHad) {
    SModuleTree tree(2);
    CFlarionModule& m = *tree.effect.mModules[0];
    SModuleBaseDesc d;
    d.frame = -2;
    d.shape.type = 4;
    d.enabled = 0;
    d.renderKey = 9;
    d.children = {1};
    std::string full;
    writeModuleBase(full, d);
    // The tail is four values of four bytes each. With one child listed, cutting 16 bytes removes
    // exactly those, and each further 4 bytes in the table below brings one of them back.
    const size_t afterRegion = full.size() - 16; // before the flag, the key, the count, the child
    // Both differ from what reading should leave behind: the frame has to be cleared to null by
    // the cut index, while the key has to survive.
    m.mFrame = gQfxWorldFrame;
    m.mRenderKey = 3;

    // Cut inside the frame index: no frame, nothing else read.
    CInStreamMemory cutFrame(full.data(), 2);
    EXPECT_TRUE(m.loadBinary(cutFrame));
    EXPECT_EQ(m.mFrame, nullptr);
    EXPECT_EQ(m.mShape, nullptr);

    // Cut after the region, after the flag, after the key: what is missing stays.
    const struct {
        size_t end;
        bool enabled;
        int renderKey;
    } cuts[] = {
        {afterRegion, true, 3}, {afterRegion + 2, true, 3}, {afterRegion + 4, false, 3}, {afterRegion + 8, false, 9}};
    for (const auto& c : cuts) {
        // The same module is loaded in each round, so the flag and the key are put back first.
        // Otherwise a value read by an earlier round could pass for one kept by this round. For
        // example, at afterRegion + 2 the flag is only half there and the true set here must
        // remain.
        m.mEnabled = true;
        m.mRenderKey = 3;
        CInStreamMemory cut(full.data(), int(c.end));
        EXPECT_TRUE(m.loadBinary(cut)) << c.end;
        EXPECT_EQ(m.mFrame, gQfxWorldFrame) << c.end;
        ASSERT_NE(m.mShape, nullptr) << c.end;
        EXPECT_EQ(m.mShape->getType(), eFlarionShape_Box) << c.end;
        EXPECT_EQ(m.mEnabled, c.enabled) << c.end;
        EXPECT_EQ(m.mRenderKey, c.renderKey) << c.end;
        EXPECT_EQ(m.mChildCount, 0) << c.end;
        // The child list was not reached, so module 1 must not have been given a parent.
        EXPECT_EQ(tree.effect.mModules[1]->mParent, nullptr) << c.end;
    }

    // Cut inside the shape's body or the child indices: refused.
    CInStreamMemory cutShape(full.data(), 12);
    EXPECT_FALSE(m.loadBinary(cutShape));
    // Half of the single child index is missing. The count has promised one child, so unlike the
    // missing fields above this cannot be taken as nothing given.
    CInStreamMemory cutChildren(full.data(), int(full.size() - 2));
    EXPECT_FALSE(m.loadBinary(cutChildren));

    // The whole block.
    tree.effect.mModules[1]->mParent = nullptr;
    m.mChildCount = 0;
    EXPECT_TRUE(tree.load(0, d));
    EXPECT_FALSE(m.mEnabled);
    EXPECT_EQ(m.mRenderKey, 9);
    EXPECT_EQ(m.mChildCount, 1);
}

TEST(ModuleBaseDeathTest, AnUnknownShapeStops) {
    // The values lie around the valid ones: 0 and -2 on either side of -1, which means no shape, 8
    // just past the last kind, and 100 far beyond.
    for (int32_t type : {0, 8, -2, 100}) {
        SModuleBaseDesc d;
        d.shape.type = type;
        std::string bytes;
        writeModuleBase(bytes, d);
        // The bytes are written outside the statement, so the death has to come from building the
        // tree or loading, and the expected message narrows it to the shape type.
        EXPECT_DEATH(
            {
                SModuleTree tree(1);
                loadFromBytes(*tree.effect.mModules[0], bytes);
            },
            "Unknown Flarion shape type")
            << type;
    }
}

TEST(ModuleBaseTest, AFreshModule) {
    SModuleLog log;
    CTestModule m("m", &log);
    EXPECT_EQ(m.mModuleFlags, 0u);
    EXPECT_EQ(m.mIndex, -1);
    EXPECT_TRUE(m.mEnabled);
    EXPECT_EQ(m.mRenderKey, 1);
    EXPECT_EQ(m.mChildCount, 0);
    EXPECT_EQ(m.mFrame, nullptr);
    // The qualified call goes past the override in the test class, which would answer with a sound
    // effect's type.
    EXPECT_EQ(m.CFlarionModule::getType(), eFlarionModule_None);
    EXPECT_EQ(m.getDisplayListFlags(), 0u);
    // Starts as a real box, so the check shows that the base replaces what it is given. The result
    // is inside out, with its minimum far above its maximum, so that the first point merged into
    // it sets both corners.
    CBoundingBox3D box(CVector(0, 0, 0), CVector(1, 1, 1));
    m.calculateBoundingBox(box, nullptr);
    EXPECT_EQ(box.min, CVector(1e37f, 1e37f, 1e37f));
    EXPECT_EQ(box.max, CVector(-1e37f, -1e37f, -1e37f));

    CEffect effect;
    EXPECT_EQ(effect.getType(), eFlarionModule_Effect);
    EXPECT_EQ(effect.mModuleFlags, kFlarionModuleFlag_Container);
    // An effect is the root of its own tree and therefore names itself as its effect.
    EXPECT_EQ(effect.mEffect, &effect);
    EXPECT_EQ(effect.mCodeInputCount, -1);
    EXPECT_EQ(effect.getModuleFromIndex(0), nullptr);
}

TEST(ModuleTreeTest, WalksSkipDisabledSubtreesButCachingReachesThem) {
    // effect -> m0 -> (m1 disabled -> m2), m3
    SModuleTree tree(4);
    ASSERT_TRUE(tree.load(0, withChildren({1, 3})));
    SModuleBaseDesc disabled = withChildren({2});
    disabled.enabled = 0;
    ASSERT_TRUE(tree.load(1, disabled));
    ASSERT_TRUE(tree.load(2, SModuleBaseDesc{}));
    ASSERT_TRUE(tree.load(3, SModuleBaseDesc{}));
    ASSERT_TRUE(tree.load(-1, withChildren({0})));
    ASSERT_EQ(tree.check(), "ok");

    tree.effect.cache();
    // Module 2 is cached even though its parent is disabled, so a module that is enabled later
    // does not come up uncached.
    EXPECT_EQ(tree.log.calls, (std::vector<std::string>{"cache m0", "cache m1", "cache m2", "cache m3"}));
    tree.log.calls.clear();
    tree.effect.CFlarionModule::process(0.1f, nullptr); // the base walk (the effect's own runs an instance)
    // The disabled m1 still appears, because its parent calls it and the override logs first. The
    // enabled flag is looked at in the base call after that, which stops there, so m2 is missing.
    EXPECT_EQ(tree.log.calls, (std::vector<std::string>{"process m0", "process m1", "process m3"}));
    tree.log.calls.clear();
    tree.effect.render(nullptr, nullptr);
    EXPECT_EQ(tree.log.calls, (std::vector<std::string>{"render m0", "render m1", "render m3"}));

    tree.log.calls.clear();
    // The same rule at the root: with the effect itself disabled, not even the first child is
    // called.
    tree.effect.mEnabled = false;
    tree.effect.CFlarionModule::process(0.1f, nullptr); // the base walk (the effect's own runs an instance)
    tree.effect.render(nullptr, nullptr);
    EXPECT_TRUE(tree.log.calls.empty());
}

TEST(ModuleTreeTest, TheTreeOwnsEachModuleOnce) {
    SModuleLog* log = nullptr;
    {
        SModuleTree tree(4);
        // The tree's own log goes away with the tree, so the modules are pointed at one that
        // outlives the inner block, where their destruction can still be counted.
        log = new SModuleLog;
        for (int i = 0; i < 4; ++i) {
            static_cast<CTestModule*>(tree.effect.mModules[i])->mLog = log;
        }
        ASSERT_TRUE(tree.load(0, withChildren({3})));
        ASSERT_TRUE(tree.load(1, SModuleBaseDesc{}));
        ASSERT_TRUE(tree.load(2, withChildren({1})));
        ASSERT_TRUE(tree.load(3, SModuleBaseDesc{}));
        // Names modules 2 and 0, which in turn hold 1 and 3. Every module is thus reached by
        // exactly one list, which is what the check asks for.
        ASSERT_TRUE(tree.load(-1, withChildren({2, 0})));
        EXPECT_EQ(tree.check(), "ok");
        EXPECT_EQ(tree.effect.mModules[3]->mParent, tree.effect.mModules[0]);
        EXPECT_EQ(tree.effect.mModules[0]->mParent, &tree.effect);
        // The first child is module 2, as in the file's list, and not the one with the lowest
        // index.
        EXPECT_EQ(tree.effect.mChildren[0], tree.effect.mModules[2]);
        // Each module counts once in the sum, whatever its depth in the tree: the effect, four
        // test modules and the frames.
        EXPECT_EQ(tree.effect.getMemorySizeInBytes(),
                  int(sizeof(CEffect)) + 4 * int(sizeof(CTestModule)) + tree.effect.mFrames.getMemorySizeInBytes());
    }
    // Comparing the whole map catches a module that was left alive, by its missing tag, as well as
    // one deleted twice.
    EXPECT_EQ(log->destroyed, (std::map<std::string, int>{{"m0", 1}, {"m1", 1}, {"m2", 1}, {"m3", 1}}));
    delete log;
}

// Bodies are loaded in index order and the effect's last, so the later of two conflicting lists is
// the one blamed. In the loop, module 1 takes 2 and 2 takes 3; when 3 then names 1, it closes the
// circle and the message speaks of module 3. A list that is too long is reported for its length,
// ahead of the repeated children in it.
TEST(ModuleTreeTest, TreesTheFormatCannotForbidAreRefused) {
    struct SCase {
        const char* what;
        std::vector<std::vector<int32_t>> lists; // modules 0 to 3, then the effect's
        int regionOf0;                           // -1: none
        bool module1IsRegion;
        const char* message;
    } cases[] = {
        {"a whole tree", {{1}, {}, {}, {}, {0, 2, 3}}, -1, false, "ok"},
        {"33 children",
         {std::vector<int32_t>(33, 1), {}, {}, {}, {0, 2, 3}},
         -1,
         false,
         "Module 0 lists 33 child modules; at most 32 are allowed"},
        {"the effect's list too long",
         {{}, {}, {}, {}, std::vector<int32_t>(40, 0)},
         -1,
         false,
         "The effect lists 40 child modules; at most 32 are allowed"},
        {"a child that is no module",
         {{1, 7}, {}, {}, {}, {0, 2, 3}},
         -1,
         false,
         "Module 0 names child module 7, which the effect does not have"},
        {"a negative child",
         {{1}, {-1}, {}, {}, {0, 2, 3}},
         -1,
         false,
         "Module 1 names child module -1, which the effect does not have"},
        {"two lists",
         {{2}, {2}, {}, {}, {0, 1, 3}},
         -1,
         false,
         "Module 1 names child module 2, which another child list already names"},
        {"the same child twice",
         {{2, 2}, {}, {}, {}, {0, 1, 3}},
         -1,
         false,
         "Module 0 names child module 2, which another child list already names"},
        {"itself",
         {{}, {1}, {}, {}, {0, 1, 2, 3}},
         -1,
         false,
         "Module 1 names child module 1, which is itself or holds it"},
        {"a loop of lists",
         {{}, {2}, {3}, {1}, {0}},
         -1,
         false,
         "Module 3 names child module 1, which is itself or holds it"},
        {"no list",
         {{1}, {}, {}, {}, {0, 3}},
         -1,
         false,
         "Module 2 is not under the effect: no child list names it, or its lists form a loop"},
        {"a region child that is no shape module",
         {{}, {2}, {}, {}, {0, 1, 3}},
         -1,
         true,
         "Module 1 is a region with child module 2, which is not a shape module"},
        {"a region that is no region",
         {{}, {}, {}, {}, {0, 1, 2, 3}},
         2,
         false,
         "Module 0 names module 2 as its region, which is not a region"},
        {"a region that is one", {{}, {}, {}, {}, {0, 1, 2, 3}}, 1, true, "ok"},
    };
    for (const SCase& c : cases) {
        SModuleLog log;
        {
            // Begins empty because the kind of module 1 varies by case. The log sits outside this
            // block so it can be read after the tree is gone.
            SModuleTree tree(0);
            for (int i = 0; i < 4; ++i) {
                // The cast gives both branches of the conditional a common type.
                tree.add(i == 1 && c.module1IsRegion ? static_cast<CFlarionModule*>(new CFlarionRegion)
                                                     : new CTestModule("m" + std::to_string(i), &log));
            }
            for (int i = 0; i < 4; ++i) {
                SModuleBaseDesc d = withChildren(c.lists[i]);
                if (i == 0) {
                    d.region = c.regionOf0;
                }
                // Every block is read whole, refused lists included: the file stays in step.
                int left = -1;
                // A bad list does not fail the load; the refusal appears later, in the tree check.
                EXPECT_TRUE(tree.load(i, d, &left)) << c.what;
                EXPECT_EQ(left, 0) << c.what;
            }
            EXPECT_TRUE(tree.load(-1, withChildren(c.lists[4])));
            EXPECT_EQ(tree.check(), c.message) << c.what;
        }
        // Refused or not, destroying the effect deletes every module exactly once.
        for (const auto& [tag, count] : log.destroyed) {
            EXPECT_EQ(count, 1) << c.what << ": " << tag;
        }
        // The region is a plain engine module that logs nothing, so in those cases three tags are
        // expected instead of four.
        EXPECT_EQ(int(log.destroyed.size()), c.module1IsRegion ? 3 : 4) << c.what;
    }
}

TEST(ModuleTreeTest, ANegativeChildCountIsRefused) {
    SModuleTree tree(1);
    std::string bytes;
    writeModuleBase(bytes, SModuleBaseDesc{});
    // A block without children ends in its four-byte child count, so dropping the last four bytes
    // and appending -5 replaces just that count.
    bytes.resize(bytes.size() - 4);
    appendEffectInt(bytes, -5);
    ASSERT_TRUE(loadFromBytes(*tree.effect.mModules[0], bytes));
    EXPECT_EQ(tree.effect.mModules[0]->mChildCount, 0);
    ASSERT_TRUE(tree.load(-1, withChildren({0})));
    // The message carries the count as it stood in the file, -5, although the module itself ends
    // up with 0 children and the load succeeded.
    EXPECT_EQ(tree.check(), "Module 0 lists -5 child modules; at most 32 are allowed");
}

TEST(ModuleInstanceTest, DataSlotsComeFromTheInstanceAndGoBack) {
    SModuleLog log; // outlives the tree, whose modules note their end in it
    SModuleTree tree(0);
    tree.add(new CRecordModule("record", &log));
    tree.add(new CTestModule("plain", &log));
    ASSERT_TRUE(tree.load(0, SModuleBaseDesc{}));
    ASSERT_TRUE(tree.load(1, SModuleBaseDesc{}));
    ASSERT_TRUE(tree.load(-1, withChildren({0, 1})));
    ASSERT_EQ(tree.check(), "ok");
    {
        // The inner scope ends the instance before the tree. Its end calls on the effect's
        // modules, so the effect has to be alive then.
        CEffectInstance instance;
        instance.mEffect = &tree.effect;
        // Lets the allocations below succeed. The crowded instance at the end keeps the default
        // and gets no memory.
        instance.mUseEffectHeap = false;
        instance.mModuleData[1] = &instance; // the base empties its slot
        ASSERT_TRUE(instance.mFrameInstances.setFrameInstanceCount(1, &instance));
        for (int i = 0; i < tree.effect.mModuleCount; ++i) {
            ASSERT_TRUE(tree.effect.mModules[i]->setupInstance(&instance));
        }
        ASSERT_NE(instance.mModuleData[0], nullptr);
        EXPECT_EQ(instance.mModuleData[1], nullptr);
        // The record's 24 bytes plus the one frame instance set up above; the plain module adds
        // nothing.
        EXPECT_EQ(instance.getInstanceMemoryUsed(), 24 + int(sizeof(SQfxFrameInstance)));

        // A grown record keeps its bytes.
        std::memcpy(instance.mModuleData[0], "twenty-three characters", 24);
        // The block may move when it grows, so the slot must take the returned pointer.
        instance.mModuleData[0] = instance.reallocInstanceMemory(instance.mModuleData[0], 24, 64);
        EXPECT_STREQ(static_cast<const char*>(instance.mModuleData[0]), "twenty-three characters");

        tree.effect.mModules[0]->killInstance(&instance);
        EXPECT_EQ(instance.mModuleData[0], nullptr);
        tree.effect.mModules[0]->killInstance(&instance); // an empty slot is left alone
        // Set up again so that the instance ends with a live record in the slot, and not with the
        // one already given back.
        ASSERT_TRUE(tree.effect.mModules[0]->setupInstance(&instance));
        // The instance's end lets every module free its record.
    }

    // Without room in the instance's memory the record module refuses the instance.
    CEffectInstance crowded;
    crowded.mEffect = &tree.effect;
    // The refusal happens before the slot is written, so it must still be null below.
    EXPECT_FALSE(tree.effect.mModules[0]->setupInstance(&crowded));
    EXPECT_EQ(crowded.mModuleData[0], nullptr);
}

} // namespace
