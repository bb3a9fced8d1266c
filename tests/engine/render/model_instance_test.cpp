// Model instances: names, caching and its reference, frames, part status by index and pattern,
// boxes, tags and the fatal stops of an uncached instance.
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/model.h"
#include "engine/render/model_cache.h"
#include "engine/render/model_instance.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// The name buffer has room for 63 characters and the terminator. A longer name is refused as a
// whole and the old one stays, while null clears the name.
TEST(ModelInstanceTest, NamesOfSixtyFourCharactersOrMoreAreRefused) {
    CModelInstance instance;
    EXPECT_STREQ(instance.getModelName(), "");
    EXPECT_TRUE(instance.setModelName("props\\crate.smf"));
    EXPECT_STREQ(instance.getModelName(), "props\\crate.smf");
    const std::string longest(63, 'a');
    EXPECT_TRUE(instance.setModelName(longest.c_str()));
    EXPECT_EQ(instance.getModelName(), longest);
    // Cut short it could name another model: refused, the name stays.
    EXPECT_FALSE(instance.setModelName(std::string(64, 'b').c_str()));
    EXPECT_FALSE(instance.setModelName((std::string(63, 'b') + std::string(200, 'c')).c_str()));
    EXPECT_EQ(instance.getModelName(), longest);
    EXPECT_TRUE(instance.setModelName(nullptr));
    EXPECT_STREQ(instance.getModelName(), "");
}

// Serves a model with one frame and a car with eleven. A test's instances are destroyed before
// TearDown runs and give up their references then, which kill needs because it is fatal for models
// still in use.
class ModelInstanceCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mDisc = std::make_unique<CTempDisc>();
        SModelDesc still;
        still.parts = {quadPart("Body", -1, 0, 0, 1, 1, 2)};
        mDisc->add("models/still.smb", writeModelFile(still));
        SModelDesc car;
        car.parts = {quadPart("WheelL", -1, -3, 0, -2, 1, 0), quadPart("WheelR", -1, 2, 0, 3, 1, 0),
                     quadPart("Body", -1, -1, 0, 1, 2, 0)};
        car.tags = {"seat"};
        car.frameCount = 11;
        for (int f = 0; f < 11; ++f) {
            // Four nodes, one for each of the three parts and then the tag as node 3.
            std::vector<SNodeTransform> nodes(4);
            // Frame f lifts the seat by f, so the height read from the tag tells which frame is in
            // use.
            nodes[3].translation[1] = float(f);
            car.frames.push_back(nodes);
        }
        mDisc->add("models/car.smb", writeModelFile(car));
        mDisc->mount();
        CModelCache::init();
    }
    void TearDown() override {
        CModelCache::kill();
        mDisc.reset();
    }
    bool cache(CModelInstance& instance, const char* name) {
        instance.setModelName(name);
        CStrList warnings;
        return instance.cache(mError, warnings, false);
    }
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
    String mError;
};

// Frames are held between 0 and the last one, so the still model stays at 0 whatever is asked. The
// car has 11 frames and ends at 10: percent 0.5 is frame 5, percent 2 stops at 10 and frame -1 at
// 0.
TEST_F(ModelInstanceCacheTest, FramesFollowTheFrameCount) {
    CModelInstance still;
    ASSERT_TRUE(cache(still, "still.smf")) << static_cast<const char*>(mError);
    still.setToFrame(3);
    EXPECT_EQ(still.getFrame(), 0.0f);
    EXPECT_EQ(still.getCurrentPercent(), 0.0f);
    EXPECT_EQ(still.getEndFrame(), 0.0f);
    EXPECT_EQ(still.getMemoryUsage(), 112 + 1);

    CModelInstance car;
    ASSERT_TRUE(cache(car, "car.smf")) << static_cast<const char*>(mError);
    // The car has four nodes, since its tag counts as well as its three parts; the still model has
    // one.
    EXPECT_EQ(car.getMemoryUsage(), 112 + 4 + 64 * 4);
    const struct {
        bool percent;
        float value, frame;
    } cases[] = {{true, 0.5f, 5.0f}, {true, 2.0f, 10.0f}, {false, -1.0f, 0.0f}, {false, 3.25f, 3.25f}};
    for (const auto& c : cases) {
        if (c.percent) {
            car.setToPercent(c.value);
        } else {
            car.setToFrame(c.value);
        }
        EXPECT_EQ(car.getFrame(), c.frame) << c.value;
    }
    EXPECT_NEAR(car.getCurrentPercent(), 0.325f, 1e-6f);
    CXForm seat;
    // Tag names match without regard to case. Frame 3.25 lies between two stored frames, so the
    // height 3.25 comes from blending them.
    ASSERT_TRUE(car.getTagToBodyMatrix("SEAT", &seat));
    EXPECT_NEAR(seat.extractTrans().y, 3.25f, 1e-5f);
    // Starts as a copy of the seat matrix, to show that a failed lookup leaves the caller's matrix
    // as it was.
    CXForm untouched = seat;
    EXPECT_FALSE(car.getTagToBodyMatrix("boot", &untouched));
    EXPECT_TRUE(untouched == seat);
}

TEST_F(ModelInstanceCacheTest, PartsAreShownAndHiddenByIndexAndPattern) {
    CModelInstance car;
    ASSERT_TRUE(cache(car, "car.smf"));
    // The left wheel reaches out to x = -3 and sets this edge. Once hidden it no longer counts,
    // and the body's -1 takes over.
    EXPECT_EQ(car.getBoundingBox().min.x, -3.0f);
    EXPECT_EQ(car.findPartByName("body"), 2);
    EXPECT_EQ(car.findPartByName("seat"), -1); // tags are not parts
    // Returns how many parts matched, and the pattern ignores case.
    EXPECT_EQ(car.enablePartsByNamePattern("wheel*", false), 2);
    EXPECT_FALSE(car.getPartStatus(0));
    EXPECT_FALSE(car.getPartStatus(1));
    EXPECT_TRUE(car.getPartStatus(2));
    EXPECT_EQ(car.getBoundingBox().min.x, -1.0f);
    // A negative index does nothing, which suits the -1 that findPartByName returns for an unknown
    // name. An index past the end is fatal instead.
    car.setPartStatus(-5, false); // ignored
    car.setPartStatus(2, false);
    // Body and unit box both begin at x = -1, so this alone would not show a change. The top does:
    // it falls from the body's 2 to 1.
    EXPECT_EQ(car.getBoundingBox().min.x, -1.0f);
    EXPECT_EQ(car.getBoundingBox().max.y, 1.0f); // nothing shown: the unit box
}

// An instance holds at most one reference to its model, however often it is cached. It gives that
// up when it is destroyed or renamed.
TEST_F(ModelInstanceCacheTest, CachingAgainKeepsOneReference) {
    CModelInstance a;
    ASSERT_TRUE(cache(a, "car.smf"));
    CModel* model = a.getModelPtr();
    EXPECT_EQ(model->referenceCount, 1);
    CStrList warnings;
    ASSERT_TRUE(a.cache(mError, warnings, false));
    EXPECT_EQ(a.getModelPtr(), model);
    EXPECT_EQ(model->referenceCount, 1);
    {
        // The inner block ends b's life early, so that its release can be seen in the count.
        CModelInstance b;
        ASSERT_TRUE(cache(b, "CAR.smf"));
        EXPECT_EQ(model->referenceCount, 2);
    }
    EXPECT_EQ(model->referenceCount, 1);
    a.setModelName("still.smf"); // releases the car
    EXPECT_EQ(a.getModelPtr(), nullptr);
    // The car has lost its last reference and left the cache, and the new name alone loads nothing
    // until cache is called.
    EXPECT_EQ(CModelCache::cacheUsedCount, 0);
    CModelInstance unnamed;
    EXPECT_FALSE(unnamed.cache(mError, warnings, false));
    EXPECT_STREQ(mError, "No model name specified");
}

// Setting a name does not load the model. Calls that need it stop the program with the model's
// name in the message, so cache has to succeed first.
TEST(ModelInstanceDeathTest, UsingAnUncachedInstanceStops) {
    CModelInstance instance;
    instance.setModelName("crate.smf");
    EXPECT_DEATH(instance.getBoundingBox(),
                 "Tried to do something with model crate.smf, but modelPtr not set.  \\(CModelInstance::cache not "
                 "called.\\)");
    EXPECT_DEATH(instance.setToPercent(0.5f), "modelPtr not set");
}

TEST_F(ModelInstanceCacheTest, PartIndexOutsideTheNodesStops) {
    CModelInstance car;
    ASSERT_TRUE(cache(car, "car.smf"));
    // Index 4 is the first one past the car's four nodes. The message speaks of 3 parts because it
    // does not count the tag.
    EXPECT_DEATH(car.getPartStatus(4), "Invalid part index 4.\nModel car.smf only has 3 parts.");
    EXPECT_DEATH(car.setPartStatus(9, true), "Invalid part index 9.");
}

} // namespace
