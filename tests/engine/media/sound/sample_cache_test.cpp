// The sample cache and the sample file: names, versions, the slot limit and its error record,
// cache controls, lengths, packet arithmetic, package chunks and releasing.
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/package.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/media/sound/sound_engine.h"
#include "tests/engine/media/sound/sound_fixture.h"
#include "tests/support/report_capture.h"
#include "tools/content/sample_writer.h"

#include <string>

namespace {

// Tones are encoded into sample bytes, some with header words patched, and reach the global sample
// cache either as files on the test disc or as chunks in a memory stream. The tests then judge the
// returned slot index, the slot's fields, the message in mError and the captured report. A file
// must be added and the disc mounted before it is cached by name. Several tests expect exact slot
// numbers, so they rely on starting with an empty cache.
class SampleCacheTest : public SoundFixture {
  protected:
    // The file becomes findable only after the mount that the caller makes, so several can be
    // added first. Samples are packed 14 to an 8-byte frame, so the default 28 fill exactly two
    // frames.
    void addSample(const std::string& name, uint32_t samples = 28, uint32_t version = 6) {
        SSampleFileOptions options;
        options.version = version;
        mDisc->add("sound/" + name, sampleFileBytes(sineTone(440.0, 4000.0, samples), options));
    }
    // Clearing mError first means that error() tells of this call alone and not of an earlier
    // failure.
    int cache(const char* name, ESampleCacheControl control) {
        mError = "";
        return gSampleCache->cache(name, control, mError, mErrors);
    }
    std::string error() const { return static_cast<const char*>(mError); }
};

// The extension asked for is replaced by ".smp", while the case of the first request is kept as
// the slot's name. Asking for "Foo.wav" therefore stores "Foo.smp", although the disc holds
// "foo.smp", and the later "foo.SMP" finds that same slot.
TEST_F(SampleCacheTest, NamesDifferingInCaseOrExtensionShareASlot) {
    addSample("foo.smp");
    mDisc->mount();
    int a = cache("Foo.wav", eSampleCacheControl_Static);
    ASSERT_GE(a, 0) << error();
    EXPECT_EQ(cache("foo.SMP", eSampleCacheControl_Static), a);
    EXPECT_STREQ(gSampleCache->mSamples[a].mName, "Foo.smp");
    EXPECT_EQ(gSampleCache->mSamples[a].mBuffer->getState(), kSampleBufferLoaded);
}

TEST_F(SampleCacheTest, AWrongVersionIsNamed) {
    addSample("old.smp", 28, 5);
    mDisc->mount();
    EXPECT_EQ(cache("old", eSampleCacheControl_Static), -1);
    EXPECT_EQ(error(), "Wrong sample binary version 5, should be 6");
}

TEST_F(SampleCacheTest, MissingFilesAndTheForbiddenDiskAreRefused) {
    mDisc->mount();
    EXPECT_EQ(cache("absent", eSampleCacheControl_Static), -1);
    EXPECT_EQ(error(), "Could not find file 'sound\\absent.smp'");
    // The name is still absent, yet the message changes, so the flag is tested before the file is
    // looked for.
    gShouldNotHitTheDisk = true;
    EXPECT_EQ(cache("absent", eSampleCacheControl_Static), -1);
    EXPECT_EQ(error(), "Can not read header for sample 'absent.smp', not ok to hit the disk");
}

TEST_F(SampleCacheTest, The257thSampleFailsNamingItWithOneErrorRecord) {
    // The bound is inclusive to make one file more than there are slots. The last request then
    // fails for want of a slot and not for want of its file.
    for (int i = 0; i <= kMaxSamples; ++i) {
        addSample("s" + std::to_string(i) + ".smp");
    }
    mDisc->mount();
    for (int i = 0; i < kMaxSamples; ++i) {
        ASSERT_EQ(cache(("s" + std::to_string(i)).c_str(), eSampleCacheControl_Demand), i) << error();
    }
    EXPECT_EQ(cache("s256", eSampleCacheControl_Demand), -1);
    EXPECT_EQ(error(), "Could not allocate sample 's256.smp', no free slots");
    // A second refusal under another spelling must find the record already made: the count stays
    // at one, with the name as first asked for.
    EXPECT_EQ(cache("S256", eSampleCacheControl_Demand), -1);
    ASSERT_EQ(gSampleCache->mErrors.mCount, 1);
    EXPECT_STREQ(gSampleCache->mErrors[0].mName, "s256.smp");
    EXPECT_EQ(gSampleCache->mErrors[0].mBytes, 0);
    int bytes = 0, used = 0;
    gSampleCache->getMemoryUsage(&bytes, &used);
    EXPECT_EQ(used, kMaxSamples);
}

TEST_F(SampleCacheTest, StreamThenStaticKeepsTheSlotAndSaysSo) {
    addSample("music.smp", 2800);
    mDisc->mount();
    int index = cache("music", eSampleCacheControl_Stream);
    ASSERT_GE(index, 0);
    EXPECT_EQ(gSampleCache->mSamples[index].mBuffer, nullptr) << "a stream owns no buffer until it plays";
    // A mismatch still returns the valid index while filling in the error, so a message alone does
    // not mean that caching failed. The first control wins.
    EXPECT_EQ(cache("music", eSampleCacheControl_Static), index);
    EXPECT_EQ(error(), "Cache control mismatch for sample 'music.smp', attempting to cache as static when previously "
                       "cached as stream");
    EXPECT_EQ(gSampleCache->mSamples[index].mCacheControl, eSampleCacheControl_Stream);
}

TEST_F(SampleCacheTest, LengthsAndPacketArithmetic) {
    addSample("long.smp", 48000);
    mDisc->mount();
    HSample sample(cache("long", eSampleCacheControl_Demand));
    // 48000 samples at 32000 a second last 1.5 seconds. An empty handle gives -1, which cannot be
    // taken for a real length.
    EXPECT_FLOAT_EQ(sample.getLengthInSeconds(), 1.5f);
    EXPECT_FLOAT_EQ(HSample().getLengthInSeconds(), -1.0f);
    HSample outside(300);
    EXPECT_FALSE(outside);
    // A handle needs only an index within the table, not a cached sample: unused slot 5 gives a
    // true handle and counts a reference, whereas 300 lies past the last slot and gives an empty
    // one.
    HSample freeSlot(5);
    EXPECT_TRUE(freeSlot);
    EXPECT_EQ(gSampleCache->mSamples[5].mReferenceCount, 1);

    const CSampleFormat& f = sample.dereference()->mFormat;
    // 20 bytes are two whole 8-byte packets and half of a third. A rounding of -1 drops the half
    // (2 x 14 = 28), 1 counts it as whole (3 x 14 = 42) and 0 takes it in proportion (2.5 x 14 =
    // 35).
    EXPECT_EQ(f.bytesToSamples(20, -1), 28);
    EXPECT_EQ(f.bytesToSamples(20, 1), 42);
    EXPECT_EQ(f.bytesToSamples(20, 0), 35);
    // A reset format has no packet size to divide by, so the result is 0 with a report.
    CSampleFormat none;
    none.reset();
    CReportCapture capture;
    EXPECT_EQ(none.bytesToSamples(20, 0), 0);
    EXPECT_NE(capture.text().find("Could not calculate packet size"), std::string::npos);
}

TEST_F(SampleCacheTest, RemoveUnusedKeepsWhatAHandleHolds) {
    addSample("kept.smp");
    addSample("gone.smp");
    mDisc->mount();
    HSample kept(cache("kept", eSampleCacheControl_Static));
    int gone = cache("gone", eSampleCacheControl_Static);
    // The pointer is set aside before the removal empties the slot, so the buffer can still be
    // examined afterwards. That works because the device keeps the buffer object and clears only
    // its data pointer.
    CSampleBuffer* goneBuffer = gSampleCache->mSamples[gone].mBuffer;
    ASSERT_NE(goneBuffer, nullptr);
    gSampleCache->removeUnused();
    EXPECT_STREQ(kept.getName(), "kept.smp");
    EXPECT_NE(kept.dereference()->mBuffer, nullptr);
    EXPECT_STREQ(gSampleCache->mSamples[gone].mName, "");
    EXPECT_EQ(static_cast<CWiiSampleBuffer*>(goneBuffer)->mData, nullptr) << "its buffer went back to the device";
    kept.release();
    // "kept" was the first sample cached, so it holds slot 0.
    EXPECT_EQ(gSampleCache->mSamples[0].mReferenceCount, 0);
}

TEST_F(SampleCacheTest, PackageChunksCacheByTheirControl) {
    std::string chunk = sampleChunkBytes(sineTone(440.0, 4000.0, 280));
    struct {
        PackageLoadHandler handler;
        const char* name;
        ESampleCacheControl control;
        bool resident;
    } cases[] = {{CSoundEngine::packageHandler__smp, "a", eSampleCacheControl_Static, true},
                 {CSoundEngine::packageHandler_ssmp, "b", eSampleCacheControl_Stream, false},
                 {CSoundEngine::packageHandler_dsmp, "c", eSampleCacheControl_Demand, false}};
    for (const auto& c : cases) {
        CInStreamMemory stream(chunk.data(), int(chunk.size()));
        String refusal;
        EXPECT_TRUE(c.handler(int(chunk.size()), c.name, stream, refusal)) << c.name;
        // No file of this name is on the disc, so a valid index shows that the handler had already
        // filled the slot.
        int index = cache(c.name, c.control);
        ASSERT_GE(index, 0) << c.name;
        const CSample& s = gSampleCache->mSamples[index];
        EXPECT_EQ(s.mCacheControl, c.control);
        EXPECT_EQ(s.mNumSamples, 280);
        EXPECT_EQ(s.mReferenceCount, 0) << "the handler keeps no reference";
        EXPECT_EQ(s.mBuffer != nullptr, c.resident);
    }
    std::string old = chunk;
    // The version is stored lowest byte first at the head of the chunk, so changing one byte turns
    // 6 into 5.
    old[0] = 5;
    CInStreamMemory stream(old.data(), int(old.size()));
    CReportCapture capture;
    String refusal;
    CSoundEngine::packageHandler__smp(int(old.size()), "d", stream, refusal);
    EXPECT_NE(capture.text().find("Could not load sample 'd' from package, error: Wrong sample binary version 5, "
                                  "should be 6"),
              std::string::npos)
        << capture.text();
}

// The bytes of a 280-sample tone (20 frames, 160 bytes of data) with words of its header
// replaced: a ".smp" file or a package chunk, which lay the header out alike.
struct SPatchedSample {
    static constexpr int kDataBytes = 160;
    std::string bytes;
    size_t format; // the 108-byte format header; the seven words end there
    SPatchedSample(bool chunk) {
        const std::vector<int16_t> pcm = sineTone(440.0, 4000.0, 280);
        bytes = chunk ? sampleChunkBytes(pcm) : sampleFileBytes(pcm);
        // The offset is counted back from the end of a chunk, where the data directly follows the
        // format header. It serves for a file as well because the two headers match.
        format = sampleChunkBytes(pcm).size() - kDataBytes - kSampleFormatHeaderSize;
    }
    // Words are written lowest byte first, whatever the byte order of the machine running the
    // test.
    void put(size_t at, uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = char(word >> (8 * i));
        }
    }
    void addresses(uint32_t start, uint32_t end) {
        put(format + 16, start);
        put(format + 20, end);
    }
};

// The header's start and end nibbles are where a resident or demand voice plays: both must
// lie in the sample's own data, whichever way it is cached, or the mixer reads the memory past
// it. A start that wraps below the data (the voice would begin before it), an end that wraps
// below the start, one past the data, and a start past the end.
TEST_F(SampleCacheTest, AddressesOutsideTheSamplesDataAreRefused) {
    // 160 bytes hold nibbles 0 to 319 and the end is inclusive, so 319 is the last one accepted
    // and 320 is one too far. A start equal to the end plays a single nibble and is allowed.
    // 0xFFFFFF00 is -256 wrapped round, which a signed comparison could let through.
    struct {
        uint32_t start, end;
        const char* error;
    } cases[] = {
        {0xFFFFFF00u, 319, "plays nibbles 4294967040 to 319, outside its 160 bytes of data"},
        {0, 0xFFFFFFF0u, "plays nibbles 0 to 4294967280, outside its 160 bytes of data"},
        {0, 320, "plays nibbles 0 to 320, outside its 160 bytes of data"},
        {200, 100, "plays nibbles 200 to 100, outside its 160 bytes of data"},
        {0, 319, nullptr},
        {2, 2, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (ESampleCacheControl control : {eSampleCacheControl_Static, eSampleCacheControl_Demand}) {
            for (bool chunk : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " " << cacheControlNames[control]
                                                << (chunk ? " chunk" : " file"));
                SPatchedSample sample(chunk);
                sample.addresses(c.start, c.end);
                // Each round needs a new name, since a name already cached would return its old
                // slot without its header being read.
                const std::string name = "s" + std::to_string(n++);
                mError = "";
                int index;
                if (chunk) {
                    CInStreamMemory stream(sample.bytes.data(), int(sample.bytes.size()));
                    index = gSampleCache->cache(stream, name.c_str(), control, mError, mErrors);
                } else {
                    mDisc->add("sound/" + name + ".smp", sample.bytes);
                    mDisc->mount();
                    index = cache(name.c_str(), control);
                }
                if (c.error) {
                    EXPECT_EQ(index, -1);
                    EXPECT_EQ(error(), "Sample '" + name + ".smp' " + c.error);
                } else {
                    EXPECT_GE(index, 0) << error();
                }
            }
        }
    }
    // No handle holds the accepted samples, so all of them go. A slot still in use after this
    // would be one whose reference had not been given back.
    gSampleCache->removeUnused();
    int bytes = 0, used = 0;
    gSampleCache->getMemoryUsage(&bytes, &used);
    EXPECT_EQ(used, 0) << "a refused sample takes no slot";
}

// A demand sample reads its data from its file when it first plays: data that lies past the
// file's end fails the caching with a message, as a static sample's failed read does.
TEST_F(SampleCacheTest, ADemandSampleWhoseDataLiesPastItsFileIsRefused) {
    // Seven 4-byte words make up these 28 bytes, so the offset lies 4 bytes in and the size 8.
    const size_t words = SPatchedSample(false).format - 28; // sample count, offset, size, ...
    const int fileSize = int(SPatchedSample(false).bytes.size());
    struct {
        int offset, size;
        bool cached;
    } cases[] = {
        {fileSize - 160, 160, true}, {fileSize - 160, 161, false},    {fileSize, 160, false},
        {-16, 160, false},           {0x7FFFFF00, 0x7FFFFF00, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes at " << c.offset);
        SPatchedSample sample(false);
        sample.put(words + 4, uint32_t(c.offset));
        sample.put(words + 8, uint32_t(c.size));
        const std::string name = "d" + std::to_string(n++);
        mDisc->add("sound/" + name + ".smp", sample.bytes);
        mDisc->mount();
        CReportCapture capture;
        const int index = cache(name.c_str(), eSampleCacheControl_Demand);
        if (c.cached) {
            EXPECT_GE(index, 0) << error();
        } else {
            EXPECT_EQ(index, -1);
            // The caller gets only the general message; the detail about the range goes to the
            // report.
            EXPECT_EQ(error(), "Could not load sample '" + name + ".smp'");
            EXPECT_NE(capture.text().find("SOUND: Sample '" + name + ".smp' wants"), std::string::npos)
                << capture.text();
        }
    }
}

TEST_F(SampleCacheTest, TheMemoryReportListsSamplesAndErrors) {
    addSample("one.smp", 280);
    mDisc->mount();
    cache("one", eSampleCacheControl_Static);
    // The error record is made by hand, which spares the test a real failure of a known size.
    gSampleCache->mErrors.add().mName = "big.smp";
    gSampleCache->mErrors[0].mBytes = 2048;
    char text[2048] = {};
    COutStreamMemory out;
    // One byte is held back so that the zeroed array still ends the text for the comparison.
    out.open(text, sizeof text - 1);
    gSampleCache->memoryUsageReport(out, false);
    // 280 samples take 160 bytes, and 160 / 1024 rounds to 0.16k; the record's 2048 bytes give
    // 2.00k.
    EXPECT_STREQ(text, "Total for    1 sample (.smp) files            0.16k\n"
                       "Total errors:    1 sample (.smp) files        2.00k\n");
}

} // namespace
