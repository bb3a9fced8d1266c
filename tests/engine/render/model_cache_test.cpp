// The model cache: shared loads, the compacting release, the full cache, package chunks (header
// first, then the whole model), the purge and the memory report.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/material.h"
#include "engine/render/model.h"
#include "engine/render/model_cache.h"
#include "engine/render/render_packet.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// The one description behind the disc files and the package chunks, with a single quad and a
// single material. The named model differs from it only in its material's name.
SModelDesc modelWithMaterial() {
    SModelDesc desc;
    desc.materials = {SMaterialDesc{"", "", 0, 0}};
    desc.parts = {quadPart("body", 0, 0, 0, 1, 1, 2)};
    return desc;
}

// Each test gets a temporary disc of small models and a newly started cache. The cache is static,
// so TearDown has to empty it whatever state the test left.
class ModelCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mDisc = std::make_unique<CTempDisc>();
        for (const char* name : {"a", "b", "c"}) {
            // The files on disc end in .smb while the tests ask for .smf: the cache turns the name
            // into a path under models and changes the extension.
            mDisc->add(std::string("models/") + name + ".smb", writeModelFile(modelWithMaterial()));
        }
        SModelDesc named = modelWithMaterial();
        named.materials[0].name = "walls\\brick";
        mDisc->add("models/named.smb", writeModelFile(named));
        mDisc->mount();
        // The purge test looks for lines of this channel in the captured output.
        setChannelStatus(DEBUG_CHANNEL_MODEL, CHANNEL_STATUS_PRINT);
        CModelCache::init();
    }
    void TearDown() override {
        // kill is fatal while a model still has references, so the counts are cleared first. They
        // are written directly because removeReference would move entries around while the loop
        // walks the list.
        for (int i = CModelCache::cacheUsedCount - 1; i >= 0; --i) {
            CModelCache::cacheList[i]->referenceCount = 0;
        }
        CModelCache::kill();
        mDisc.reset();
        resetDebugChannels();
    }
    // The error text stays in mError for the test to check, and the warnings are dropped.
    CModel* load(const char* name) {
        CStrList warnings;
        return CModelCache::load(name, mError, warnings);
    }
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
    String mError;
};

// Loads of one name share an entry, whatever the case of its letters. When the last reference
// goes, the last entry moves into the freed slot, so a, b, c becomes c, b. Slot order is therefore
// not load order, and the moved model's cacheSlot has to be updated with it.
TEST_F(ModelCacheTest, LoadsShareAndTheLastReleaseCompacts) {
    CModel* a = load("a.smf");
    ASSERT_NE(a, nullptr) << static_cast<const char*>(mError);
    EXPECT_EQ(load("A.SMF"), a);
    EXPECT_EQ(a->referenceCount, 2);
    CModel* b = load("b.smf");
    CModel* c = load("c.smf");
    ASSERT_EQ(CModelCache::cacheUsedCount, 3);
    CModelCache::removeReference(a);
    EXPECT_EQ(CModelCache::cacheUsedCount, 3);
    CModelCache::removeReference(a);
    EXPECT_EQ(CModelCache::cacheUsedCount, 2);
    EXPECT_EQ(CModelCache::cacheList[0], c);
    EXPECT_EQ(c->cacheSlot, 0);
    EXPECT_EQ(CModelCache::cacheList[1], b);
    EXPECT_EQ(CModelCache::cacheList[2], nullptr);
    // A null model is accepted and ignored.
    CModelCache::removeReference(nullptr);
}

TEST_F(ModelCacheTest, FailedLoadsLeaveNoEntry) {
    EXPECT_EQ(load("missing.smf"), nullptr);
    EXPECT_STREQ(mError, "Can't open file models\\missing.smb");
    // A named material that cannot be loaded is the material cache's fatal stop. The disc's
    // reader thread is running: the child must start afresh rather than fork mid-thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dot in the pattern stands for the backslash in the name, since the message is matched as
    // a regular expression.
    EXPECT_DEATH(load("named.smf"), "Can't cache material 'walls.brick'");
    // The fatal load ran in the child process, so this count speaks only for the missing file.
    EXPECT_EQ(CModelCache::cacheUsedCount, 0);
}

// A full cache first throws out the models nobody references, and refuses only when that frees
// nothing.
TEST_F(ModelCacheTest, FullCachePurgesFirstAndThenRefuses) {
    String error;
    for (int i = 0; i < CModelCache::kCapacity; ++i) {
        CModel* m = CModelCache::allocFromCache(error);
        ASSERT_NE(m, nullptr);
        // Indices 0, 25 and so on up to 225 stay unreferenced, which makes ten.
        m->referenceCount = i % 25 == 0 && i < 250 ? 0 : 1; // ten unreferenced
    }
    CModel* next = CModelCache::allocFromCache(error);
    ASSERT_NE(next, nullptr);
    // The purge leaves 256 - 10 = 246 models in slots 0 to 245, so the new one takes slot 246.
    EXPECT_EQ(next->cacheSlot, 246);
    next->referenceCount = 1;
    // Fills the cache again with referenced models only, so that the next purge finds nothing to
    // free.
    for (int i = 247; i < CModelCache::kCapacity; ++i) {
        CModelCache::allocFromCache(error)->referenceCount = 1;
    }
    EXPECT_EQ(load("a.smf"), nullptr);
    EXPECT_STREQ(mError, "Model cache full. The cache can store a maximum of 256 files.");
}

// The header chunk makes a streaming model without mesh data, and the whole chunk later fills that
// same object. Pointers taken after the header must therefore stay valid, for the model and for
// its material.
TEST_F(ModelCacheTest, HeaderChunkThenWholeChunkMakeOneModel) {
    const SModelDesc desc = modelWithMaterial();
    const std::string header = writeModelHeader(desc), whole = writeModelFile(desc);
    CReportCapture capture;
    CInStreamMemory first(header.data(), int(header.size()));
    String refusal;
    CModelCache::packageHandler__ssmf(0, "pkg.smf", first, refusal);
    ASSERT_EQ(CModelCache::cacheUsedCount, 1);
    CModel* model = CModelCache::cacheList[0];
    EXPECT_TRUE(model->streaming);
    EXPECT_EQ(model->parts[0].mesh->data, nullptr);
    CMaterial* material = model->materialPal[0];
    CInStreamMemory again(header.data(), int(header.size()));
    CModelCache::packageHandler__ssmf(0, "PKG.smf", again, refusal);
    // Nothing was read: the name is already cached, in other letter case, so the repeated header
    // is skipped before its stream is touched.
    EXPECT_EQ(again.tell(), 0);

    CInStreamMemory second(whole.data(), int(whole.size()));
    CModelCache::packageHandler__smf(0, "pkg.smf", second, refusal);
    CInStreamMemory third(whole.data(), int(whole.size()));
    CModelCache::packageHandler__smf(0, "pkg.smf", third, refusal);
    // The model is complete by now, so a second whole chunk is left unread too.
    EXPECT_EQ(third.tell(), 0);
    EXPECT_EQ(CModelCache::cacheUsedCount, 1);
    EXPECT_FALSE(model->streaming);
    EXPECT_NE(model->parts[0].mesh->data, nullptr);
    EXPECT_EQ(model->materialPal[0], material);
    // Filling the model must not take the material a second time, or one reference would remain
    // when the model goes.
    EXPECT_EQ(static_cast<CMaterialCacheEntry*>(material)->referenceCount, 1);
    // A package puts a model in the cache without holding it, so a purge may remove it until
    // somebody loads it by name.
    EXPECT_EQ(model->referenceCount, 0);
    const std::string log = capture.text();
    const std::string line = "pkg.smf was streaming, but now cached as non-streaming!";
    EXPECT_NE(log.find(line), std::string::npos);
    // The first and the last match are the same, so the line was written once although the whole
    // chunk came twice.
    EXPECT_EQ(log.find(line), log.rfind(line));
    // A model of a package is found by name and then held.
    EXPECT_EQ(load("pkg.smf"), model);
}

TEST_F(ModelCacheTest, PurgeAndReportListOnlyReferencedModels) {
    const std::string whole = writeModelFile(modelWithMaterial());
    CInStreamMemory chunk(whole.data(), int(whole.size()));
    String refusal;
    CModelCache::packageHandler__smf(0, "unused.smf", chunk, refusal);
    // b is loaded before a on purpose: the report must still list a first, so it does not follow
    // slot order.
    CModel* b = load("b.smf");
    CModel* a = load("a.smf");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    COutStreamMemory out;
    CModelCache::memoryUsageReport(out, true);
    const std::string report(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
    EXPECT_EQ(report.find("unused.smf"), std::string::npos);
    EXPECT_LT(report.find("a.smf"), report.find("b.smf"));
    EXPECT_NE(report.find("TOTAL for 2 models"), std::string::npos);
    COutStreamMemory brief;
    CModelCache::memoryUsageReport(brief, false);
    // Only the first 18 characters are compared, the length of the expected text, because more may
    // follow.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(brief.getBuffer()), 18), "2 simple models: 0");

    // Capturing starts after the reports, so the text holds only what the purge prints.
    CReportCapture capture;
    CModelCache::removeUnused(true);
    EXPECT_EQ(CModelCache::cacheUsedCount, 2);
    // The purge keeps the survivors in order: unused.smf leaves slot 0 and b moves down from slot
    // 1, ahead of a. A release through removeReference would have put the last entry there
    // instead.
    EXPECT_EQ(CModelCache::cacheList[0], b);
    EXPECT_EQ(b->cacheSlot, 0);
    EXPECT_NE(capture.text().find("MODEL: 2 models still in use, left in cache"), std::string::npos);
    EXPECT_NE(capture.text().find("a.smf   (x 1)"), std::string::npos);
}

TEST(ModelCacheLifeTest, PurgeBeforeStartOnlySaysSo) {
    CReportCapture capture;
    CModelCache::removeUnused(false);
    // The whole output is compared, so the early call must print this line and nothing more.
    EXPECT_EQ(capture.text(), "CModelCache::removeUnused called, but we're not initialized.\n");
}

// A reference still held at kill means that somebody keeps a pointer to a model about to go, and
// that stops the program. The cache is started inside the child, so the parent's statics stay as
// they were.
TEST(ModelCacheLifeDeathTest, ModelsLeftAtStopAreFatal) {
    EXPECT_DEATH(
        {
            CModelCache::init();
            String error;
            CModelCache::allocFromCache(error)->referenceCount = 1;
            CModelCache::kill();
        },
        "1 model left in the smf cache.  See debug output for more info.");
}

} // namespace
