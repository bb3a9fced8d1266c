// Mirrors: the parts a mirror model must have.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/gizmos/mirror.h"
#include "engine/render/model.h"
#include "engine/render/model_cache.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
// Builds a temporary disc with three small models, one complete and two lacking a part. The disc
// is filled and mounted before the model cache starts, and the cache is stopped before the disc
// goes away.
class MirrorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mDisc = std::make_unique<CTempDisc>();
        add("full", {"Frame", "Intact_Mirror", "glass_reflection"});
        add("noglass", {"Frame", "glass_reflection"});
        add("noreflection", {"Frame", "intact_mirror"});
        mDisc->mount();
        CModelCache::init();
    }
    void TearDown() override {
        CModelCache::kill();
        mDisc.reset();
    }
    // Each part is the same flat quad, so the models differ only in part names and order. Files
    // are stored as .smb, while the cases ask for them as .smf.
    void add(const char* name, const std::vector<const char*>& parts) {
        SModelDesc model;
        for (const char* part : parts) {
            model.parts.push_back(quadPart(part, -1, -1, 0, 1, 1, 0));
        }
        mDisc->add(std::string("models/") + name + ".smb", writeModelFile(model));
    }
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
};
} // namespace

TEST_F(MirrorTest, AMirrorModelNeedsAMirrorPartAndAReflectionPart) {
    struct Case {
        const char* model;
        bool ok;
        const char* error;
        int mirrorPart, reflectionPart;
    };
    // Part numbers follow the order in which the parts were added. "Intact_Mirror" is found at 1
    // in spite of its capitals. Without it setup fails, yet the reflection part is still found, at
    // 1. The messages are compared exactly: the first ends in a line break, the second does not.
    const Case cases[] = {
        {"full.smf", true, "", 1, 2},
        {"noglass.smf", false, "No part named intact_mirror found in noglass.smf\n", -1, 1},
        {"noreflection.smf", false, "No reflection part in noreflection.smf", 1, -1},
    };
    for (const Case& c : cases) {
        auto mirror = std::make_unique<CMirror>();
        mirror->modelInstance.setModelName(c.model);
        String error;
        CStrList warnings;
        EXPECT_EQ(mirror->setup(error, warnings), c.ok) << c.model;
        EXPECT_STREQ(static_cast<const char*>(error), c.error) << c.model;
        EXPECT_EQ(mirror->mirrorPart, c.mirrorPart) << c.model;
        EXPECT_EQ(mirror->reflectionPart, c.reflectionPart) << c.model;
        // The flags are checked only after a successful setup, which makes the mirror collidable
        // and takes it out of the actors that are candidates for processing.
        if (c.ok) {
            EXPECT_TRUE(mirror->actorFlags & kActorFlag_Collidable);
            EXPECT_FALSE(mirror->actorFlags & kActorFlag_ProcessCandidate);
        }
    }
}
