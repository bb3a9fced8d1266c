// The texture cache: handles bound by name, reference counts, reuse of the slot selected
// longest ago, removal, load failures with and without the failure hook, streaming slots made
// static, the package path and the memory report.
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/package.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/named_textures.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/texture_asset_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Builds the bytes of a one-level, square, type 3 file in which each texel has the same colour. At
// four bytes a texel, a width of 8 gives 256 bytes of texels, the figure the memory report test
// counts on.
std::string texOf(int width, uint32_t colour) {
    return makeTexFile(3, {makeTestImage(width, width, [&](int, int) { return colour; })});
}

class TextureCacheTest : public ::testing::Test {
  protected:
    // The back end is loaded and APImode is 1 before the table is made, so textures cached by
    // these tests are uploaded. A table of 8 leaves seven slots for textures, 1 to 7, because a
    // handle with slot 0 is unbound.
    void SetUp() override {
        String error;
        loadDLL(error);
        APImode = 1;
        initTexture(8);
        mDisc = std::make_unique<CTempDisc>();
        // Nine names are more than the seven usable slots, so a test can fill the table and still
        // have files left to load. The letter becomes the red byte: "a" is 0x61, giving the colour
        // 0x610000FF.
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i"}) {
            mDisc->add(std::string("art/") + name + ".tex", texOf(8, uint32_t(name[0]) << 24 | 0xFF));
        }
        // The one file with a second level. Its 64 x 64 first level can be dropped when
        // gForceSkipFirstMIP is set, which the memory report test needs.
        mDisc->add("art/big.tex", makeTexFile(3, {makeTestImage(64, 64, [](int, int) { return 0xFFu; }),
                                                  makeTestImage(32, 32, [](int, int) { return 0xFFu; })}));
        mDisc->mount();
        // Warnings have to be printed to be seen by CReportCapture. TearDown puts the channels
        // back.
        setChannelStatus(DEBUG_CHANNEL_TEXTURE, CHANNEL_STATUS_PRINT);
        gTextureFailHook = nullptr;
    }
    // The table goes first, while the back end that holds its textures is still loaded. The hook,
    // the level-drop flag and APImode are globals, so a value left behind would change the tests
    // that run next.
    void TearDown() override {
        killTexture();
        mDisc.reset();
        unloadDLL();
        APIDLLresetTextureCache();
        APImode = 0;
        gTextureFailHook = nullptr;
        gForceSkipFirstMIP = false;
        resetDebugChannels();
    }
    // Caches through the call that returns its errors. The messages are dropped, so a test that
    // checks them calls cacheTexture itself. The error is copied out on success too, and is then
    // whatever the call left in it.
    static bool cache(textureStruct& h, String* errorOut = nullptr) {
        String error;
        CStrList messages;
        bool ok = CMini3D::cacheTexture(&h, error, messages);
        if (errorOut) {
            *errorOut = error;
        }
        return ok;
    }
    // Lives until the fixture is destroyed, so it outlasts the disc, which TearDown resets.
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
};

// Names match without regard to case, so "a" and "A" end up in one slot with a count of 2.
TEST_F(TextureCacheTest, HandlesOfOneNameShareASlotAndItsCount) {
    textureStruct first = handleOf("a"), second = handleOf("A");
    ASSERT_TRUE(cache(first));
    ASSERT_TRUE(cache(second));
    EXPECT_EQ(first.slot, 1);
    EXPECT_EQ(second.slot, 1);
    EXPECT_EQ(slotList[1].referenceCount, 2);
    EXPECT_TRUE(cache(first)) << "a bound handle adds nothing";
    EXPECT_EQ(slotList[1].referenceCount, 2);
    EXPECT_NE(slotList[1].backEndTexture, 0);
    EXPECT_EQ(slotList[1].texture.pixels, nullptr) << "software copy freed after upload";
    // Releasing unbinds the handle and lowers the count, but a count of 0 does not evict the
    // texture.
    CMini3D::releaseTexture(&first);
    CMini3D::releaseTexture(&second);
    EXPECT_EQ(first.slot, 0);
    EXPECT_EQ(slotList[1].referenceCount, 0);
    EXPECT_TRUE(CMini3D::isTextureInCache(&first)) << "still resident";
    // isTextureInCache bound the handle by scan (one reference); releasing gives it back.
    CMini3D::releaseTexture(&first);
    textureStruct unbound = handleOf("a");
    // This handle was never bound, so its release must not touch the slot that holds its name;
    // otherwise the count would fall to -1.
    CMini3D::releaseTexture(&unbound);
    EXPECT_EQ(slotList[1].referenceCount, 0);
    EXPECT_EQ(unbound.slot, 0);
    // Starting from -1 shows that the width is really written. The query takes a handle that is
    // not bound yet and finds the texture by its name.
    int w = -1, h = -1;
    EXPECT_TRUE(CMini3D::getTextureWH(&unbound, w, h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(CMini3D::getTextureTransparency(&unbound), 0);
}

TEST_F(TextureCacheTest, FullTableReusesTheSlotSelectedLongestAgo) {
    textureStruct h[7];
    for (int i = 0; i < 7; ++i) {
        h[i] = handleOf(std::string(1, char('a' + i)).c_str());
        ASSERT_TRUE(cache(h[i]));
        EXPECT_EQ(h[i].slot, i + 1);
    }
    // The ages are set by hand: five slots were used at frame 90 and two at frame 10, with the
    // current frame at 100. Each slot still has a reference of 1, which does not protect it from
    // reuse; only the age decides.
    gTextureFrame = 100;
    for (int i = 1; i <= 7; ++i) {
        slotList[i].lastUsedFrame = 90;
    }
    slotList[5].lastUsedFrame = 10; // "e"
    slotList[2].lastUsedFrame = 10; // "b": equally old, lower index
    textureStruct next = handleOf("h");
    ASSERT_TRUE(cache(next));
    EXPECT_EQ(next.slot, 2);
    // The count starts again for the new texture. The reference that "b" held is not carried over,
    // or this would be 2.
    EXPECT_EQ(slotList[2].referenceCount, 1);
    EXPECT_STREQ(slotList[2].name, "h");
    // The handle of "b" still points at slot 2: every cache operation sees the other name.
    EXPECT_FALSE(CMini3D::isTextureInCache(&h[1]));
    // Marking slot 2 as just used leaves slot 5, at frame 10, as the single oldest one, so "b"
    // cannot push "h" out again.
    slotList[2].lastUsedFrame = 100;
    ASSERT_TRUE(cache(h[1]));
    EXPECT_EQ(h[1].slot, 5) << "cached again in the next oldest slot";
    EXPECT_STREQ(slotList[5].name, "b");
    EXPECT_STREQ(slotList[2].name, "h");
}

TEST_F(TextureCacheTest, RemovalEmptiesAndLowersTheHighWaterMark) {
    textureStruct a = handleOf("a"), b = handleOf("b");
    ASSERT_TRUE(cache(a));
    ASSERT_TRUE(cache(b));
    // The mark is one past the highest slot in use: slots 1 and 2 are taken, so it is 3.
    EXPECT_EQ(slotCountUsed, 3);
    // Read before the removal, because emptying the slot clears the index.
    const int backEnd = slotList[1].backEndTexture;
    CMini3D::removeTextureFromCache(&a);
    EXPECT_EQ(a.slot, -1);
    EXPECT_EQ(slotList[1].name[0], 0);
    EXPECT_EQ(textureList[backEnd].mDataSize, 0) << "its back-end texture is freed";
    // Slot 2 is still in use above the emptied slot 1, so the mark cannot move.
    EXPECT_EQ(slotCountUsed, 3);
    CMini3D::removeTextureFromCache(&b);
    // The mark drops by one for the slot just emptied. It does not go on down past slot 1,
    // although that slot is empty as well.
    EXPECT_EQ(slotCountUsed, 2);
    textureStruct missing = handleOf("zz");
    // A name that is not cached is no error: the handle gets the same -1 as after a real removal.
    CMini3D::removeTextureFromCache(&missing);
    EXPECT_EQ(missing.slot, -1);
}

TEST_F(TextureCacheTest, LoadFailures) {
    textureStruct empty;
    String error;
    CStrList messages;
    // A handle without a name counts as success with a message, and stays unbound, so a caller
    // that looks only at the result carries on.
    EXPECT_TRUE(CMini3D::cacheTexture(&empty, error, messages));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_STREQ(messages.get(0), "Tried to use a texture with no name");
    EXPECT_EQ(empty.slot, 0);

    textureStruct missing = handleOf("nope");
    EXPECT_FALSE(cache(missing, &error));
    EXPECT_STREQ(error, "'nope': Error loading file");
    EXPECT_EQ(slotList[missing.slot].name[0], 0) << "the slot is emptied";
    // This hook does not recover the missing file, so the call still fails and the note about
    // recovery is added to the first error.
    gTextureFailHook = textureFailVelbinWii;
    EXPECT_FALSE(cache(missing, &error));
    EXPECT_STREQ(error, "'nope': Error loading file  (Also, error recovery failed.  )");
    // A hook that recovers turns the error into a message.
    gTextureFailHook = [](textureStruct*, String&, CStrList&) { return 1; };
    // With a non-zero result from the hook the call succeeds: the error stays empty and the same
    // text arrives as a message.
    String recovered;
    CStrList notes;
    EXPECT_TRUE(CMini3D::cacheTexture(&missing, recovered, notes));
    EXPECT_STREQ(recovered, "");
    ASSERT_EQ(notes.count(), 1);
    EXPECT_STREQ(notes.get(0), "'nope': Error loading file");
}

TEST_F(TextureCacheTest, FatalStops) {
    textureStruct missing = handleOf("nope");
    // Each death statement runs in a child process, so the handle and the table in this process
    // are unchanged for the next check.
    EXPECT_DEATH(CMini3D::cacheTextureUngracefully(&missing), "'nope': Error loading file");
    // A name of 64 characters is already too long, and it is refused when the handle is made,
    // before any caching.
    EXPECT_DEATH(handleOf(std::string(64, 'x').c_str()), "Texture name 'x+' is too long");
    EXPECT_DEATH(CMini3D::getTextureTransparency(&missing), "getTextureTransparency - Texture 'nope' isn't cached");
}

TEST_F(TextureCacheTest, StreamingSlotBecomesStaticKeepingItsCount) {
    textureStruct s = handleOf("c");
    SAPITextureFormat f{3, 8, 8, 0, 0, 0, 0};
    String error;
    CStrList messages;
    // Only the format is given, so the slot is reserved as streaming (cacheControl 1) and counts
    // as not loaded until texels are supplied.
    ASSERT_TRUE(CMini3D::cacheTextureHeader(&f, &s, error, messages));
    const int index = s.slot;
    EXPECT_EQ(slotList[index].cacheControl, 1);
    EXPECT_FALSE(CMini3D::isTextureLoaded(&s));
    std::vector<uint8_t> texels(8 * 8 * 4, 0x55);
    CMini3D::loadStreamingTexture(&s, texels.data());
    EXPECT_TRUE(CMini3D::isTextureLoaded(&s));
    // The slot keeps the caller's own pointer and makes no copy for this query, so the buffer has
    // to stay alive while the slot streams from it.
    EXPECT_EQ(CMini3D::getRawTextureMemory(&s), texels.data());
    EXPECT_DEATH(CMini3D::loadStreamingTexture(&s, texels.data()), "is already loaded");
    textureStruct other = handleOf("c");
    // Ordinary caching of the same name loads the file into the same slot and lets go of the
    // streamed pointer. The streaming handle's reference stays, and this one makes it 2; a reset
    // count would leave one handle unaccounted for.
    ASSERT_TRUE(cache(other));
    EXPECT_EQ(other.slot, index);
    EXPECT_EQ(slotList[index].cacheControl, 0);
    EXPECT_EQ(slotList[index].streamedData, nullptr);
    EXPECT_EQ(slotList[index].referenceCount, 2);
    EXPECT_TRUE(CMini3D::isTextureLoaded(&s));
}

TEST_F(TextureCacheTest, PackageChunksLoadOnceAndHoldNoReference) {
    std::string first = texOf(8, 0x11223344), second = texOf(16, 0x55667788);
    CInStreamMemory in(first.data(), int(first.size()));
    String refusal;
    // The chunk is cached without a handle, so it adds no reference. The lookup below binds one
    // and brings the count to 1.
    packageHandler_1tex(0, "pk", in, refusal);
    textureStruct h = handleOf("pk");
    ASSERT_TRUE(CMini3D::isTextureInCache(&h));
    EXPECT_EQ(slotList[h.slot].referenceCount, 1) << "only the handle's own";
    CReportCapture report;
    CInStreamMemory again(second.data(), int(second.size()));
    // The name is checked before the stream is read: a 16 x 16 replacement is refused, the 8 x 8
    // texture stays and the read position is still 0.
    cacheOptimizedTexture("pk", false, again);
    EXPECT_NE(report.text().find("WARNING: pk was already cached.  Not loading.\n"), std::string::npos);
    EXPECT_EQ(slotList[h.slot].texture.format.width, 8) << "the old texture stays";
    EXPECT_EQ(again.tell(), 0);
}

TEST_F(TextureCacheTest, MemoryReport) {
    // Cached in the order b, a, big, so that the sorted report cannot come from slot order by
    // chance.
    textureStruct b = handleOf("b"), a = handleOf("a"), big = handleOf("big");
    // Only "big" is affected: "a" and "b" have a single level and nothing to fall back to.
    gForceSkipFirstMIP = true;
    ASSERT_TRUE(cache(b));
    ASSERT_TRUE(cache(a));
    ASSERT_TRUE(cache(big));
    gForceSkipFirstMIP = false;
    // A streaming texture of 16 x 16 texels at four bytes is 1024 bytes, the 1.0K that is reported
    // apart from the static total.
    SAPITextureFormat f{17, 16, 16, 0, 0, 0, 0};
    textureStruct s = handleOf("s");
    String error;
    CStrList messages;
    CMini3D::cacheTextureHeader(&f, &s, error, messages);
    COutStreamMemory brief, full;
    textureMemoryUsageReport(brief, true);
    textureMemoryUsageReport(full, false);
    std::string briefText(reinterpret_cast<char*>(brief.getBuffer()), size_t(brief.getLength()));
    std::string fullText(reinterpret_cast<char*>(full.getBuffer()), size_t(full.getLength()));
    // big: 64x64 with one level below, listed as stored: (4096 + 1024) * 4 bytes; 16 K saved.
    const int bigBytes = (4096 + 1024) * 4, saved = bigBytes - 32 * 32 * 4;
    // a and b: 256 bytes each; big as stored: 20,480 bytes.
    EXPECT_EQ(briefText,
              "3 textures: 20.5K  (non-streaming)\n1 streaming textures: 1.0K\nskipped mip savings: 16.0K\n");
    EXPECT_EQ(saved, 16384);
    char row[200];
    // The row has to match to the character, column widths included. It gives the size and level
    // count from the file, 64 x 64 with 1 level below, not the 32 x 32 that was kept.
    std::snprintf(row, sizeof(row), "%-64s%7d%7d%5d %-25s%10d  %s\n", "big", 64, 64, 1, "32-bit", bigBytes, "static");
    const size_t at = fullText.find(row);
    EXPECT_NE(at, std::string::npos) << fullText;
    // The newline ties the match to the start of a row, and the space after the letter keeps "b"
    // from matching "big".
    EXPECT_LT(fullText.find("\na "), fullText.find("\nb ")) << "sorted by name";
    EXPECT_LT(fullText.find("\nb "), at);
    EXPECT_NE(fullText.find("stream\n"), std::string::npos);
    EXPECT_NE(fullText.find("\n\nTOTAL: 3 textures, 20.5 K.  1 streaming, 1.0 K.  skipped mip savings 16.0 K\n"),
              std::string::npos);
}

} // namespace

namespace {

// Runs without the fixture, so nothing has called initTexture. The null table is a precondition: a
// fixture test earlier in the same process must have taken its own table down.
TEST(TextureCacheWithoutTable, CachingBeforeTheTableExistsDoesNothing) {
    ASSERT_EQ(slotList, nullptr);
    textureStruct h;
    h.setName("early");
    String error;
    CStrList messages;
    // Without a table the call reports success with a message, just as for a handle with no name,
    // and binds nothing.
    EXPECT_TRUE(CMini3D::cacheTexture(&h, error, messages));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_STREQ(messages.get(0), "'early': no texture table to cache it in");
    EXPECT_FALSE(CMini3D::isTextureInCache(&h));
    std::string bytes = texOf(8, 0xFF);
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    // The direct loader must also cope with the null table; the count of a name that is not cached
    // reads as 0.
    cacheOptimizedTexture("early", false, in);
    EXPECT_EQ(textureCacheReferenceCount("early"), 0);
}

} // namespace
