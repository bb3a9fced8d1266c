// Sample streaming: the ring each sample gets, refused opens, the reads of looping and one-shot
// streams (short at the end, the final flag, none after the end), commands for closed streams,
// the file-size check, commands held by a full queue, and a one-buffer stream's end.
#include "engine/files/archive/file_info.h"
#include "engine/files/stream/async_load_manager.h"
#include "engine/media/sound/sample_stream.h"
#include "engine/media/sound/wii_sound_device.h"
#include "platform/dvd/dvd.h"
#include "tests/engine/media/sound/sound_engine_fixture.h"
#include "tests/support/report_capture.h"

#include <cstring>
#include <map>

namespace {

class SampleStreamTest : public SoundEngineFixture {
  protected:
    void SetUp() override {
        SoundEngineFixture::SetUp();
        ASSERT_TRUE(start(SSoundDefinitionDesc()));
    }
    // A streamed sample of `bytes` bytes of data (whole ADPCM frames), cached; its handle.
    HSample streamSample(const std::string& name, int bytes, const SSampleFileOptions& options = {}) {
        mFiles[name] = sampleFileBytes(sineTone(1000.0, 8000.0, uint32_t(bytes / 8 * 14)), options);
        mDisc->add("sound/" + name + ".smp", mFiles[name]);
        mDisc->mount();
        String error;
        CStrList errors;
        return HSample(gSampleCache->cache(name.c_str(), eSampleCacheControl_Stream, error, errors));
    }
    // Lets the reads in flight finish, then runs the queue.
    static void pump() {
        for (int i = 0; i < 8; ++i) {
            gAsyncLoadManager->process();
            DVDHostWaitIdle();
        }
        gStreamManager->pollStreams();
    }
    static CWiiSampleBuffer* ring(const HSample& sample) {
        return static_cast<CWiiSampleBuffer*>(sample.dereference()->mBuffer);
    }
    // The file's bytes at `offset`, for comparing with the ring.
    std::string fileBytes(const std::string& name, int offset, int size) {
        return mFiles[name].substr(size_t(offset), size_t(size));
    }
    static std::string ringBytes(const HSample& sample, int offset, int size) {
        return std::string(reinterpret_cast<const char*>(ring(sample)->mData) + offset, size_t(size));
    }
    std::map<std::string, std::string> mFiles;
};

TEST_F(SampleStreamTest, ShortSamplesGetARingOfOneBuffer) {
    const struct { int bytes, buffers; } cases[] = {{20000, 1}, {40000, 2}, {65536, 2}};
    for (const auto& c : cases) {
        HSample s = streamSample("s" + std::to_string(c.bytes), c.bytes);
        ASSERT_TRUE(gStreamManager->openStream(s));
        CSampleStream* stream = gStreamManager->findStreamForSample(s);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->mBufferCount, c.buffers) << c.bytes;
        EXPECT_EQ(ring(s)->mSize, c.buffers * kStreamingBufferSize) << c.bytes;
        EXPECT_EQ(stream->mFlags, kStreamOpenRequested);
        gStreamManager->pollStreams();
        EXPECT_EQ(stream->mFlags, kStreamOpen);
        EXPECT_EQ(stream->mOffset, 160);
        EXPECT_EQ(stream->mBuffersFree, c.buffers);
    }
}

TEST_F(SampleStreamTest, OneStreamASampleAndSixInAll) {
    std::vector<HSample> samples;
    for (int i = 0; i < 7; ++i) {
        samples.push_back(streamSample("s" + std::to_string(i), 800));
    }
    ASSERT_TRUE(gStreamManager->openStream(samples[0]));
    CSampleStream* first = gStreamManager->findStreamForSample(samples[0]);
    CReportCapture report;
    EXPECT_FALSE(gStreamManager->openStream(samples[0]));
    EXPECT_NE(report.text().find("Sample 's0.smp' already has a stream, can not open another stream"),
              std::string::npos);
    EXPECT_EQ(first->mFlags, kStreamOpenRequested) << "the first is untouched";
    for (int i = 1; i < 6; ++i) {
        ASSERT_TRUE(gStreamManager->openStream(samples[size_t(i)])) << i;
    }
    EXPECT_FALSE(gStreamManager->openStream(samples[6]));
    EXPECT_NE(report.text().find("Could not find an available stream for sample 's6.smp'"), std::string::npos);
    EXPECT_EQ(samples[6].dereference()->mBuffer, nullptr);

    String error;
    CStrList errors;
    HSample resident(gSampleCache->cache("s6", eSampleCacheControl_Static, error, errors));
    EXPECT_FALSE(gStreamManager->beginStreaming(HSample(), false));
    EXPECT_NE(report.text().find("Can not begin streaming, invalid sample handle"), std::string::npos);
}

// A looping stream's read that reaches the end is short; the next starts at the data's offset
// and fills the same buffer further: no read spans the end.
TEST_F(SampleStreamTest, ALoopingStreamWrapsWithinTheBufferItFills) {
    HSample s = streamSample("loop", 40000);
    ASSERT_TRUE(gStreamManager->openStream(s));
    ASSERT_TRUE(gStreamManager->beginStreaming(s, true));
    gStreamManager->pollStreams();
    CSampleStream* st = gStreamManager->findStreamForSample(s);
    EXPECT_EQ(st->mBytesRead, 32768);
    EXPECT_TRUE(st->mFlags & kStreamReading);
    pump(); // buffer 0 full: buffer 1 next
    EXPECT_EQ(st->mBufferIndex, 1);
    EXPECT_EQ(st->mBuffersFree, 1);
    EXPECT_EQ(st->mOffset, 160 + 32768);
    EXPECT_EQ(st->mBytesRead, 40000 - 32768) << "short: it reaches the end";
    pump(); // partial: the same buffer goes on from the start of the data
    EXPECT_EQ(st->mOffset, 160);
    EXPECT_EQ(st->mFilled, 7232);
    EXPECT_EQ(st->mBufferIndex, 1);
    EXPECT_EQ(st->mBytesRead, 32768 - 7232);
    pump(); // buffer 1 full, none free
    EXPECT_EQ(st->mBufferIndex, 0);
    EXPECT_EQ(st->mBuffersFree, 0);
    EXPECT_FALSE(st->mFlags & kStreamReading);
    EXPECT_EQ(ringBytes(s, 0, 32768), fileBytes("loop", 160, 32768));
    EXPECT_EQ(ringBytes(s, 32768, 7232), fileBytes("loop", 160 + 32768, 7232));
    EXPECT_EQ(ringBytes(s, 32768 + 7232, 25536), fileBytes("loop", 160, 25536));
    CStreamManager::bufferConsumed(st);
    gStreamManager->pollStreams();
    EXPECT_TRUE(st->mFlags & kStreamReading);
    EXPECT_EQ(st->mOffset, 160 + 25536);
}

// A one-shot of exactly two buffers: the second read ends at the data's end with the final
// flag; the voice is told to end in the second buffer; nothing is read after the end.
TEST_F(SampleStreamTest, AOneShotsLastReadCarriesTheFinalFlag) {
    HSample s = streamSample("shot", 65536);
    ASSERT_TRUE(gStreamManager->openStream(s));
    CWiiVoice* voice = static_cast<CWiiVoice*>(gSoundDevice->allocateVoice(ring(s), true, false));
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(gStreamManager->beginStreaming(s, false));
    gStreamManager->pollStreams();
    CSampleStream* st = gStreamManager->findStreamForSample(s);
    EXPECT_FALSE(ring(s)->mLoadInfo.mFinal);
    pump();
    EXPECT_TRUE(ring(s)->mLoadInfo.mFinal);
    EXPECT_EQ(st->mBytesRead, 32768);
    uint32_t first;
    ring(s)->getNibbles(&first, nullptr, false, -1);
    EXPECT_EQ(voice->mFinalBuffer, 1);
    EXPECT_EQ(voice->mFinalEnd, first + 2u * 65536u - 1u);
    pump();
    EXPECT_FALSE(st->mFlags & kStreamStreaming);
    EXPECT_FALSE(st->mFlags & kStreamReading);
    const int read = st->mBytesRead;
    CStreamManager::bufferConsumed(st);
    gStreamManager->pollStreams();
    EXPECT_FALSE(st->mFlags & kStreamReading) << "nothing is read after the end";
    EXPECT_EQ(st->mBytesRead, read);
    EXPECT_EQ(st->mBuffersFree, 1);
    gSoundDevice->releaseVoice(voice);
}

// A ring of one buffer holds the end from the start: the voice ends there instead of playing
// the ring round again.
TEST_F(SampleStreamTest, AOneBufferOneShotEndsItsVoiceAtTheData) {
    HSample s = streamSample("short", 20000);
    ASSERT_TRUE(gStreamManager->openStream(s));
    CWiiVoice* voice = static_cast<CWiiVoice*>(gSoundDevice->allocateVoice(ring(s), true, false));
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->mAddr.loopFlag, 1);
    ASSERT_TRUE(gStreamManager->beginStreaming(s, false));
    gStreamManager->pollStreams();
    uint32_t first;
    ring(s)->getNibbles(&first, nullptr, false, -1);
    EXPECT_EQ(voice->mAddr.endAddress, first + 2u * 20000u - 1u);
    EXPECT_EQ(voice->mAddr.loopFlag, 0);
    EXPECT_EQ(voice->mFinalBuffer, -1);
    gSoundDevice->releaseVoice(voice);
}

TEST_F(SampleStreamTest, ABufferLoadedAfterTheCloseIsDropped) {
    HSample s = streamSample("closing", 40000);
    ASSERT_TRUE(gStreamManager->openStream(s));
    ASSERT_TRUE(gStreamManager->beginStreaming(s, false));
    gStreamManager->pollStreams();
    CSampleStream* st = gStreamManager->findStreamForSample(s);
    ASSERT_TRUE(gStreamManager->closeStream(s));
    CStreamManager::bufferLoaded(st);
    gStreamManager->pollStreams();
    EXPECT_EQ(st->mFlags, 0u);
    EXPECT_EQ(st->mOffset, 0);
    EXPECT_FALSE(st->mSample.valid());
    EXPECT_EQ(s.dereference()->mBuffer, nullptr) << "the ring goes back to the device";
    EXPECT_EQ(s.dereference()->mReferenceCount, 1) << "only this handle holds the sample";
    pump(); // the read in flight was cancelled with the ring
    EXPECT_EQ(st->mFlags, 0u);
}

// The file must end with the data, wherever the dependency list made the data begin; files
// from the staging area are not checked.
TEST_F(SampleStreamTest, TheFileMustEndWithTheData) {
    SSampleFileOptions withDependencies;
    withDependencies.dependencies = {"sources/tone.wav", "sources/tone.xml"};
    HSample s = streamSample("deps", 8000, withDependencies);
    EXPECT_GT(s.dereference()->mDataOffset, 160);
    EXPECT_TRUE(gStreamManager->openStream(s));

    HSample longer = streamSample("longer", 8000);
    mDisc->add("sound/longer.smp", mFiles["longer"] + "tail");
    mDisc->mount();
    CReportCapture report;
    EXPECT_FALSE(gStreamManager->openStream(longer));
    EXPECT_NE(report.text().find("Size mismatch for file 'sound\\longer.smp', packages may be out-of-date"),
              std::string::npos)
        << report.text();
    EXPECT_EQ(longer.dereference()->mBuffer, nullptr);
    gUseStagingArea = true;
    EXPECT_TRUE(gStreamManager->openStream(longer));
    gUseStagingArea = false;
}

// A full queue holds a command on its stream instead of dropping it: a close still closes and
// a finished read still moves the stream on.
TEST_F(SampleStreamTest, CommandsThatFindTheQueueFullAreHeldNotLost) {
    HSample busy = streamSample("busy", 40000);
    HSample filler = streamSample("filler", 800);
    ASSERT_TRUE(gStreamManager->openStream(busy));
    ASSERT_TRUE(gStreamManager->openStream(filler));
    ASSERT_TRUE(gStreamManager->beginStreaming(busy, false));
    gStreamManager->pollStreams();
    CSampleStream* st = gStreamManager->findStreamForSample(busy);
    CSampleStream* other = gStreamManager->findStreamForSample(filler);
    auto fillQueue = [&] {
        for (int i = 0; i < CStreamManager::kMaxCommands; ++i) {
            ASSERT_TRUE(gStreamManager->queueCommand(eStreamCommand_BufferConsumed, other));
        }
    };
    fillQueue();
    {
        CReportCapture report;
        for (int i = 0; i < 8; ++i) { // the read finishes while the queue is full
            gAsyncLoadManager->process();
            DVDHostWaitIdle();
        }
        EXPECT_NE(report.text().find("Stream command 3 for sample 'busy.smp' is held, queue is full"),
                  std::string::npos)
            << report.text();
    }
    gStreamManager->pollStreams();
    EXPECT_EQ(st->mBufferIndex, 1);
    EXPECT_TRUE(st->mFlags & kStreamReading) << "the next read was issued";

    fillQueue();
    ASSERT_TRUE(gStreamManager->closeStream(busy));
    gStreamManager->pollStreams();
    EXPECT_EQ(st->mFlags, 0u);
    EXPECT_EQ(busy.dereference()->mBuffer, nullptr);
    EXPECT_EQ(busy.dereference()->mReferenceCount, 1);
}

} // namespace
