// Sample streaming (see sample_stream.h).
#include "engine/media/sound/sample_stream.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/media/sound/sound_device.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/media/sound/wii_sound_device.h"
#include "engine/render/font.h"
#include "engine/scene/safe_area.h"
#include "engine/services/fonts/engine_fonts.h"

#include <cstdarg>
#include <cstdio>

namespace {

CStreamManager ourStreamManager;

const char* const kCommandNames[] = {
    "",
    "eStreamCommand_OpenStream",
    "eStreamCommand_BeginStreaming",
    "eStreamCommand_BufferLoaded",
    "eStreamCommand_BufferConsumed",
    "eStreamCommand_CloseStream",
};

uint32_t commandBit(EStreamCommand command) {
    return 1u << int(command);
}

// The stream's sample when it is still cached under the handle.
CSample* cachedSample(const HSample& sample) {
    CSample* s = sample.dereference();
    return s && !s->mName.isEmpty() ? s : nullptr;
}

const char* sampleName(const HSample& sample) {
    const CSample* s = cachedSample(sample);
    return s ? static_cast<const char*>(s->mName) : "";
}

// Handle and control checks shared by the three requests; the sample, or null after the log.
CSample* streamingSample(const HSample& sample, const char* function, const char* what) {
    CSample* s = cachedSample(sample);
    if (!s) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Can not %s, invalid sample handle\n", what);
        return nullptr;
    }
    if (s->mCacheControl != eSampleCacheControl_Stream) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Can not %s, sample '%s' is not a streaming sample\n", what,
                      static_cast<const char*>(s->mName));
        return nullptr;
    }
    return s;
}

} // namespace

CStreamManager* gStreamManager = &ourStreamManager;

// ---- Streams ---------------------------------------------------------------------------------

CSampleStream::CSampleStream() {
    reset();
}

void CSampleStream::reset() {
    mFlags = 0;
    mOffset = mFilled = mBufferIndex = mBufferSize = mBufferCount = mBuffersFree = mBytesRead = 0;
    mSample.release();
    mFileInfo = SFileInfo();
    mLoop = false;
    mHeldCommands = 0;
    mHeldConsumed = 0;
}

bool CSampleStream::read() {
    CSample* s = cachedSample(mSample);
    if (!s || !s->mBuffer) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSampleStream::read", "Can not open stream, invalid sample handle\n");
        return false;
    }
    // A read never crosses the end of the data: the last one of a pass is short.
    const int end = s->mDataOffset + s->mDataSize;
    int size = mBufferSize - mFilled;
    bool reachesEnd = false;
    if (mOffset + size >= end) {
        size = end - mOffset;
        reachesEnd = true;
    }
    mBytesRead = size;
    SSampleAsyncLoadInfo info;
    info.mLoadedCallback = CStreamManager::bufferLoaded;
    info.mConsumedCallback = CStreamManager::bufferConsumed;
    info.mContext = this;
    info.mTotalBytes = s->mDataSize;
    info.mFinal = reachesEnd && !mLoop;
    if (s->mBuffer->beginSampleLoad(&mFileInfo, mOffset, size, mBufferIndex * mBufferSize + mFilled, &info) ==
        eSampleLoad_Failed) {
        mFlags &= ~kStreamStreaming; // the voice plays out what the ring holds
        return false;
    }
    mFlags |= kStreamReading;
    return true;
}

// ---- Requests --------------------------------------------------------------------------------

CStreamManager::CStreamManager() : mDebug(false) {}

CSampleStream* CStreamManager::findStreamForSample(const HSample& sample) {
    for (CSampleStream& stream : mStreams) {
        if (stream.mSample == sample) {
            return &stream;
        }
    }
    return nullptr;
}

bool CStreamManager::openStream(HSample sample) {
    CSample* s = streamingSample(sample, "CSampleCache::openStream", "open stream");
    if (!s) {
        return false;
    }
    const char* function = "CStreamManager::openStream";
    const char* name = s->mName;
    if (findStreamForSample(sample)) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Sample '%s' already has a stream, can not open another stream\n",
                      name);
        return false;
    }
    CSampleStream* stream = nullptr;
    for (CSampleStream& candidate : mStreams) {
        if (candidate.mFlags == 0) {
            stream = &candidate;
            break;
        }
    }
    if (!stream) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Could not find an available stream for sample '%s'\n", name);
        return false;
    }
    char path[kPathBufferSize];
    if (!s->getFilename(path)) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Could not get filename for sample '%s'\n", name);
        return false;
    }
    SFileInfo file;
    file.setName(nullptr, path);
    if (!gUseStagingArea) {
        if (!getFileInfo(&file)) {
            debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Could not getFileInfo for file '%s'\n", path);
            return false;
        }
        // The data ends the file, wherever the dependency list made it begin.
        if (int64_t(file.unpackedSize) != int64_t(s->mDataOffset) + s->mDataSize) {
            debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Size mismatch for file '%s', packages may be out-of-date\n",
                          path);
            return false;
        }
    }
    int count = kStreamingBufferCount;
    if (2 * kStreamingBufferSize - s->mDataSize >= kStreamingBufferSize) {
        count = s->mDataSize / kStreamingBufferSize + 1;
    }
    s->mBuffer = gSoundDevice->allocateSample(&s->mFormat, count * kStreamingBufferSize, true);
    if (!s->mBuffer) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Unable to allocate buffer for streaming sample '%s'\n", name);
        return false;
    }
    stream->reset();
    stream->mFileInfo = file;
    stream->mBufferSize = kStreamingBufferSize;
    stream->mBufferCount = count;
    stream->mSample = sample;
    stream->mFlags |= kStreamOpenRequested;
    return queueCommand(eStreamCommand_OpenStream, stream);
}

bool CStreamManager::beginStreaming(HSample sample, bool loop) {
    CSample* s = streamingSample(sample, "CStreamManager::beginStreaming", "begin streaming");
    if (!s) {
        return false;
    }
    CSampleStream* stream = findStreamForSample(sample);
    if (!stream) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CStreamManager::beginStreaming",
                      "Can not begin streaming, no open stream for sample '%s'\n", static_cast<const char*>(s->mName));
        return false;
    }
    stream->mLoop = loop;
    return queueCommand(eStreamCommand_BeginStreaming, stream);
}

bool CStreamManager::closeStream(HSample sample) {
    if (!streamingSample(sample, "CStreamManager::closeStream", "close stream")) {
        return false;
    }
    CSampleStream* stream = findStreamForSample(sample);
    return stream && queueCommand(eStreamCommand_CloseStream, stream);
}

void CStreamManager::bufferLoaded(void* stream) {
    if (!stream) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CStreamManager::bufferLoaded",
                      "NULL stream passed to bufferLoaded callback\n");
        return;
    }
    gStreamManager->queueCommand(eStreamCommand_BufferLoaded, static_cast<CSampleStream*>(stream));
}

void CStreamManager::bufferConsumed(void* stream) {
    if (!stream) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CStreamManager::bufferConsumed",
                      "NULL stream passed to bufferConsumed callback\n");
        return;
    }
    gStreamManager->queueCommand(eStreamCommand_BufferConsumed, static_cast<CSampleStream*>(stream));
}

bool CStreamManager::queueCommand(EStreamCommand command, CSampleStream* stream) {
    const char* function = "CStreamManager::queueCommand";
    if (!stream) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Can not queue a command %d for a NULL stream\n", int(command));
        return false;
    }
    if (!cachedSample(stream->mSample)) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Can not queue a command %d, stream has invalid sample\n",
                      int(command));
        return false;
    }
    for (SStreamCommand& slot : mCommands) {
        if (slot.mCommand == eStreamCommand_None) {
            slot.mCommand = command;
            slot.mStream = stream;
            return true;
        }
    }
    // A dropped close would leak the stream, its ring and its sample, a dropped buffer command
    // would stall it: the command is held on the stream instead.
    debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Stream command %d for sample '%s' is held, queue is full\n",
                  int(command), sampleName(stream->mSample));
    if (command == eStreamCommand_BufferConsumed) {
        ++stream->mHeldConsumed;
    } else {
        stream->mHeldCommands |= commandBit(command);
    }
    return true;
}

// ---- Running the queue -----------------------------------------------------------------------

void CStreamManager::trace(const char* format, ...) {
    if (!mDebug) {
        return;
    }
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    debugPrint(text);
}

void CStreamManager::pollStreams() {
    for (SStreamCommand& slot : mCommands) {
        if (slot.mCommand == eStreamCommand_None) {
            continue;
        }
        const SStreamCommand command = slot;
        slot = SStreamCommand();
        runCommand(command.mCommand, command.mStream);
    }
    for (CSampleStream& stream : mStreams) {
        runHeldCommands(stream);
    }
}

void CStreamManager::runHeldCommands(CSampleStream& stream) {
    const uint32_t held = stream.mHeldCommands;
    int consumed = stream.mHeldConsumed;
    stream.mHeldCommands = 0;
    stream.mHeldConsumed = 0;
    if (held & commandBit(eStreamCommand_OpenStream)) {
        runCommand(eStreamCommand_OpenStream, &stream);
    }
    if (held & commandBit(eStreamCommand_BeginStreaming)) {
        runCommand(eStreamCommand_BeginStreaming, &stream);
    }
    if (held & commandBit(eStreamCommand_CloseStream)) {
        runCommand(eStreamCommand_CloseStream, &stream);
        return;
    }
    if (held & commandBit(eStreamCommand_BufferLoaded)) {
        runCommand(eStreamCommand_BufferLoaded, &stream);
    }
    for (; consumed > 0; --consumed) {
        runCommand(eStreamCommand_BufferConsumed, &stream);
    }
}

void CStreamManager::runCommand(EStreamCommand command, CSampleStream* stream) {
    if (!stream || stream->mFlags == 0) {
        return; // a command for a stream closed since, such as a late BufferLoaded
    }
    CSample* s = cachedSample(stream->mSample);
    if (!s || command <= eStreamCommand_None || command > eStreamCommand_CloseStream) {
        return;
    }
    const char* name = s->mName;
    CSampleStream& st = *stream;
    auto traceRead = [this, &st](const char* suffix) {
        trace(" offset: %d bytes: %d index: %d (of %d)%s", st.mOffset, st.mBytesRead, st.mBufferIndex,
              st.mBufferCount - 1, suffix);
    };
    char heading[64];
    std::snprintf(heading, sizeof heading, "[%-39s]", kCommandNames[command]);
    switch (command) {
    case eStreamCommand_OpenStream:
        trace("%s %48s\n", heading, name);
        st.mFlags = (st.mFlags | kStreamOpen) & ~kStreamOpenRequested;
        st.mOffset = s->mDataOffset;
        st.mFilled = 0;
        st.mBufferIndex = 0;
        st.mBuffersFree = st.mBufferCount;
        break;
    case eStreamCommand_BeginStreaming:
        trace("%s %48s", heading, name);
        st.mFlags |= kStreamStreaming;
        st.read();
        traceRead(" \n");
        break;
    case eStreamCommand_BufferLoaded: {
        trace("%s %48s", heading, name);
        st.mFlags &= ~kStreamReading;
        st.mOffset += st.mBytesRead;
        st.mFilled += st.mBytesRead;
        if (st.mOffset >= s->mDataOffset + s->mDataSize) {
            if (st.mLoop) {
                st.mOffset = s->mDataOffset;
            } else {
                st.mFlags &= ~kStreamStreaming;
            }
        }
        if (st.mFilled == st.mBufferSize) {
            st.mFilled = 0;
            st.mBufferIndex = (st.mBufferIndex + 1) % st.mBufferCount;
            st.mBuffersFree -= 1;
            if ((st.mFlags & kStreamStreaming) && st.mBuffersFree >= 1 && st.read()) {
                traceRead(" (full)");
            }
        } else if ((st.mFlags & kStreamStreaming) && st.read()) {
            traceRead(" (partial)");
        }
        trace("\n");
        break;
    }
    case eStreamCommand_BufferConsumed:
        trace("%s %48s", heading, name);
        st.mBuffersFree += 1;
        if ((st.mFlags & kStreamStreaming) && !(st.mFlags & kStreamReading) && st.read()) {
            traceRead("");
        }
        trace("\n");
        break;
    case eStreamCommand_CloseStream:
        trace("%s %48s\n", heading, name);
        if (s->mBuffer) {
            gSoundDevice->releaseSample(s->mBuffer);
            s->mBuffer = nullptr;
        }
        st.reset();
        break;
    default:
        break;
    }
}

void CStreamManager::kill() {
    pollStreams();
    for (CSampleStream& stream : mStreams) {
        if (stream.mFlags != 0) {
            runCommand(eStreamCommand_CloseStream, &stream);
        }
        stream.reset();
    }
    for (SStreamCommand& slot : mCommands) {
        slot = SStreamCommand();
    }
}

// ---- Overlay -------------------------------------------------------------------------------------

void CStreamManager::renderDebug(CDisplayList* list) {
    const int line = gDebugFont ? gDebugFont->lineHeight : 16;
    const int x = kSafeAreaBorderX;
    int y = kSafeAreaBorderY + 4 * line; // two lines below the sample cache's two
    const unsigned flags = 0xFF000000u;
    gSoundDevice->renderText(list, x, y, gDebugFont, 0xFF2040F0u, flags, "Streams");
    y += line;
    int handles[128];
    const int active = gSound->getActiveInstances(handles, 128);
    for (const CSampleStream& stream : mStreams) {
        const CSample* s = cachedSample(stream.mSample);
        if (!s) {
            continue;
        }
        const float fraction = stream.mFileInfo.name[0] && stream.mFileInfo.unpackedSize > 0
                                   ? float(stream.mOffset) / float(stream.mFileInfo.unpackedSize)
                                   : 0.0f;
        gSoundDevice->renderGauge(list, x, y, x + 390, y + line, fraction,
                                  (stream.mFlags & kStreamReading) ? 0xFFF02020u : 0xFF404040u);
        for (int i = 0; i < active; ++i) {
            const HSoundInstance instance(handles[i]);
            if (instance.isPlayingSample(stream.mSample)) {
                const int at = x + int(instance.getPlaybackPercent() * 390.0f);
                gSoundDevice->renderBox(list, at, y, at + 2, y + line, 0xFF20F040u);
                break;
            }
        }
        gSoundDevice->renderText(list, x, y, gDebugFont, 0xFFFFFFFFu, flags, "%.40s",
                                 static_cast<const char*>(s->mName));
        gSoundDevice->renderText(list, x + 400, y, gDebugFont, 0xFFFFFFFFu, flags,
                                 "buffersFree: %d (of %d), offset: %d read: %d", stream.mBuffersFree,
                                 stream.mBufferCount, stream.mOffset, stream.mBytesRead);
        y += line;
    }
}
