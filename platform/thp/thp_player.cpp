// The simple movie player over our container (see thp_player.h).
#include "platform/thp/thp_player.h"

#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <thread>

namespace {

// Bounds both picture sides, and with them the one-row buffer in decodeJpeg (1024 * 3 bytes) and
// the texels (at most 4 MB).
constexpr uint32_t kMaxSide = 1024;
constexpr uint32_t kThpMaxFrames = 100000;
// Counted in stereo pairs of 4 bytes: 32768 pairs at 32000 per second last 1.024 seconds and take
// 131072 bytes.
constexpr uint32_t kRingSamples = 32768; // about a second of sound decoded ahead of the output

// A frame is stored as its JPEG with its sound straight after it, at offset + jpegSize. `samples`
// counts stereo pairs, so the sound takes samples * 4 bytes.
struct SFrameEntry {
    uint32_t offset, jpegSize, samples;
};

// The state of the one movie that can be open. Opening fills the file facts and the index,
// THPSimpleSetBuffer the memory pointers, THPSimplePreLoad allows decoding, and closeFile resets
// the lot apart from `initialised` and the header values, which the public readers hide while
// `open` is false.
struct SPlayer {
    bool initialised = false;
    bool open = false;
    bool loading = false;
    bool audioRunning = false;
    DVDFileInfo file;
    THPVideoInfo info{};
    float frameRate = 0.0f;
    uint32_t frameCount = 0;
    // Largest JPEG plus sound of any one frame, as the header states it. readIndex holds each
    // entry to it, so a frame read cannot overrun the read buffer.
    uint32_t maxFrameSize = 0;
    bool hasSound = false;
    SFrameEntry* index = nullptr; // in host memory for the open movie
    // Decode memory, handed over by the caller: read buffer, texels, sound ring.
    uint8_t* buffer = nullptr;
    uint8_t* readBuffer = nullptr;
    uint8_t* texels = nullptr;
    int16_t* ring = nullptr;
    uint32_t nextFrame = 0;
    uint32_t soundNext = 0; // the first frame whose sound is not queued yet
    // Number of the frame now in the texels, or -1 when there is none to draw.
    int32_t decodedFrame = -1;
};

SPlayer ourPlayer;

// The sound ring is filled by decoding on the main thread and emptied by the audio callback.
OSMutex ourRingLock;
bool ourRingLockReady = false;
// Position of the oldest queued pair, with ourRingCount pairs following it. The write position is
// not stored but worked out as (read + count) % kRingSamples, so zeroing both empties the ring.
uint32_t ourRingRead = 0;
uint32_t ourRingCount = 0;

OSMutex* ringLock() {
    if (!ourRingLockReady) {
        OSInitMutex(&ourRingLock);
        ourRingLockReady = true;
    }
    return &ourRingLock;
}

// Rounds up to a multiple of 32: 33 becomes 64 and 64 stays 64.
uint32_t round32(uint32_t n) {
    return (n + 31u) & ~31u;
}

// Size of the RGBA8 picture with both sides rounded up to 4: 638 x 360 takes 640 * 360 * 4 =
// 921600 bytes. Must agree with the stride in decodeJpeg.
uint32_t texelBytes() {
    uint32_t w = (ourPlayer.info.xSize + 3u) & ~3u;
    uint32_t h = (ourPlayer.info.ySize + 3u) & ~3u;
    return w * h * 4u;
}

// Reads a little-endian number byte by byte, so neither alignment nor the host's byte order
// matters: 00 7D 00 00 is 32000.
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A whole read from the disc, waited for: the drive's worker fills the memory.
bool readSync(void* addr, uint32_t length, uint32_t offset) {
    if (!DVDReadAsyncPrio(&ourPlayer.file, addr, int32_t(length), int32_t(offset), nullptr, 2)) {
        return false;
    }
    // Bounds the wait, so a drive that never finishes gives a failed read after 30 seconds instead
    // of a hang.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        int32_t state = DVDGetCommandBlockStatus(&ourPlayer.file.cb);
        if (state == DVD_STATE_END) {
            return true;
        }
        // Only busy and waiting are worth another look; any other state than the end counts as
        // failure at once.
        if (state != DVD_STATE_BUSY && state != DVD_STATE_WAITING) {
            return false;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::yield();
    }
}

// Checks the whole header before storing anything in ourPlayer, and hands back where the index
// starts. readIndex relies on the frame count, the frame size limit and the sound flag set here.
bool readHeader(uint32_t* indexAt) {
    uint8_t h[kTHPHeaderSize];
    uint32_t fileLength = DVDGetLength(&ourPlayer.file);
    if (fileLength < kTHPHeaderSize || !readSync(h, kTHPHeaderSize, 0)) {
        return false;
    }
    float rate;
    uint32_t rateBits = get32(h + 20);
    // The rate is stored as the bits of a float; copying them avoids reading an integer through a
    // float pointer.
    std::memcpy(&rate, &rateBits, 4);
    uint32_t width = get32(h + 8), height = get32(h + 12), frames = get32(h + 16);
    uint32_t channels = get32(h + 24), sampleRate = get32(h + 28), bits = get32(h + 32);
    uint32_t indexOffset = get32(h + 36), maxFrame = get32(h + 40);
    // The rate test is written as a negated range so that a NaN, which fails every comparison, is
    // refused too.
    if (std::memcmp(h, "VTHP", 4) != 0 || get32(h + 4) != 1 || width == 0 || width > kMaxSide || height == 0 ||
        height > kMaxSide || frames == 0 || frames > kThpMaxFrames || !(rate >= 1.0f && rate <= 120.0f)) {
        return false;
    }
    // A movie has either no sound, with all three fields zero, or 16-bit stereo at 32000 per
    // second. Nothing here resamples, so other formats are refused.
    bool silent = channels == 0 && sampleRate == 0 && bits == 0;
    bool sound = channels == 2 && sampleRate == 32000 && bits == 16;
    if (!silent && !sound) {
        return false;
    }
    // Added in 64 bits: an offset near 4 GB plus the index size would wrap in 32 bits and look as
    // if it lay inside the file.
    uint64_t indexEnd = uint64_t(indexOffset) + uint64_t(frames) * kTHPIndexEntrySize;
    *indexAt = indexOffset;
    if (indexOffset < kTHPHeaderSize || indexEnd > fileLength || maxFrame == 0 || maxFrame > fileLength) {
        return false;
    }
    ourPlayer.info = THPVideoInfo{width, height, 0};
    ourPlayer.frameRate = rate;
    ourPlayer.frameCount = frames;
    ourPlayer.maxFrameSize = maxFrame;
    ourPlayer.hasSound = sound;
    return true;
}

// Every entry must lie inside the file and inside the read buffer's size.
bool readIndex(uint32_t indexOffset) {
    uint32_t fileLength = DVDGetLength(&ourPlayer.file);
    uint32_t bytes = ourPlayer.frameCount * kTHPIndexEntrySize;
    uint8_t* raw = new uint8_t[bytes];
    bool ok = readSync(raw, bytes, indexOffset);
    if (ok) {
        ourPlayer.index = new SFrameEntry[ourPlayer.frameCount];
        for (uint32_t i = 0; i < ourPlayer.frameCount && ok; ++i) {
            const uint8_t* e = raw + i * kTHPIndexEntrySize;
            SFrameEntry entry{get32(e), get32(e + 4), get32(e + 8)};
            // Widened before multiplying: 0x40000000 samples times 4 would wrap to 0 in 32 bits
            // and slip past the size limit.
            uint64_t soundBytes = ourPlayer.hasSound ? uint64_t(entry.samples) * 4u : 0u;
            uint64_t size = uint64_t(entry.jpegSize) + soundBytes;
            // Frames need a picture, silent movies may not claim samples, and one frame's sound
            // must fit an empty ring. The first bad entry ends the loop; the partly filled index
            // stays in ourPlayer for closeFile to free.
            ok = entry.jpegSize > 0 && (ourPlayer.hasSound || entry.samples == 0) && size <= ourPlayer.maxFrameSize &&
                 uint64_t(entry.offset) + size <= fileLength && entry.samples <= kRingSamples;
            ourPlayer.index[i] = entry;
        }
    }
    delete[] raw;
    return ok;
}

// Also used after a failed open and with nothing open, so each step copes with state that was
// never set. It frees the index, which the player owns, but only forgets the decode memory, which
// belongs to the caller.
void closeFile() {
    if (ourPlayer.open) {
        DVDClose(&ourPlayer.file);
    }
    delete[] ourPlayer.index;
    ourPlayer.index = nullptr;
    ourPlayer.open = false;
    ourPlayer.loading = false;
    ourPlayer.audioRunning = false;
    ourPlayer.buffer = ourPlayer.readBuffer = ourPlayer.texels = nullptr;
    ourPlayer.ring = nullptr;
    ourPlayer.decodedFrame = -1;
    ourPlayer.nextFrame = 0;
    ourPlayer.soundNext = 0;
    OSLockMutex(ringLock());
    ourRingRead = ourRingCount = 0;
    OSUnlockMutex(ringLock());
}

} // namespace

namespace {

// `base` must stay the first member: libjpeg hands back a pointer to it, and jpegFail casts that
// to the whole struct to reach the jump buffer.
struct SJpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process. Jumping back
// into decodeJpeg turns the error into a plain false.
void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<SJpegError*>(info->err)->jump, 1);
}

// Swallows libjpeg's warnings and trace messages; decoding carries on after one.
void jpegQuiet(j_common_ptr, int) {}

// Decodes one picture into the texels (RGBA8 rows, width padded to 4); false when it is damaged
// or not of the movie's size. Nothing with a destructor lives here: the error path jumps.
bool decodeJpeg(const uint8_t* data, uint32_t size) {
    jpeg_decompress_struct info;
    SJpegError error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpegFail;
    error.base.emit_message = jpegQuiet;
    // Must come before the first libjpeg call that can fail, as jpegFail jumps here. The second
    // return releases what libjpeg had allocated.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Set between reading the header, which picks a default output format, and starting the
    // decode, which fixes it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // Guards the memory: the row buffer and the texels are sized from the movie's header, not from
    // this picture's own size.
    if (info.output_width != ourPlayer.info.xSize || info.output_height != ourPlayer.info.ySize ||
        info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    uint32_t stride = ((ourPlayer.info.xSize + 3u) & ~3u) * 4u;
    uint8_t row[kMaxSide * 3];
    while (info.output_scanline < info.output_height) {
        // Worked out before the read, because jpeg_read_scanlines advances output_scanline. For a
        // width of 638 the rows lie 640 * 4 = 2560 bytes apart, and the two padding texels are not
        // written.
        uint8_t* out = ourPlayer.texels + stride * info.output_scanline;
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        for (uint32_t x = 0; x < info.output_width; ++x) {
            out[4 * x] = row[3 * x];
            out[4 * x + 1] = row[3 * x + 1];
            out[4 * x + 2] = row[3 * x + 2];
            out[4 * x + 3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Appends a frame's sound to the ring; what does not fit is dropped (the output fell behind).
void queueSound(const int16_t* stereo, uint32_t samples) {
    OSLockMutex(ringLock());
    for (uint32_t i = 0; i < samples && ourRingCount < kRingSamples; ++i) {
        // Wraps at the end of the ring: reading at 32760 with 10 pairs queued, the next pair goes
        // to 32770 % 32768 = 2.
        uint32_t at = (ourRingRead + ourRingCount) % kRingSamples;
        ourPlayer.ring[2 * at] = stereo[2 * i];
        ourPlayer.ring[2 * at + 1] = stereo[2 * i + 1];
        ++ourRingCount;
    }
    OSUnlockMutex(ringLock());
}

int16_t saturate(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

} // namespace

bool THPSimpleInit() {
    ourPlayer.initialised = true;
    return true;
}

void THPSimpleQuit() {
    closeFile();
    ourPlayer.initialised = false;
}

// Takes one movie at a time and needs THPSimpleInit first. DVDOpen comes last in the test, so no
// file is opened when the call is refused for another reason.
bool THPSimpleOpen(const char* path) {
    if (!ourPlayer.initialised || ourPlayer.open || !path || !DVDOpen(path, &ourPlayer.file)) {
        return false;
    }
    // Set before the header is read so that closeFile also closes the file if one of the two
    // readers fails.
    ourPlayer.open = true;
    uint32_t indexAt = 0;
    if (!readHeader(&indexAt) || !readIndex(indexAt)) {
        closeFile();
        return false;
    }
    return true;
}

bool THPSimpleClose() {
    if (!ourPlayer.open) {
        return false;
    }
    closeFile();
    return true;
}

// The sum of the three areas THPSimpleSetBuffer lays out. For frames of up to 50000 bytes at 640 x
// 360 that is 50016 + 921600 + 131072 = 1102688 bytes.
uint32_t THPSimpleCalcNeedMemory() {
    if (!ourPlayer.open) {
        return 0;
    }
    return round32(ourPlayer.maxFrameSize) + round32(texelBytes()) + kRingSamples * 4u;
}

// Splits the memory in the order read buffer, texels, ring. It cannot check the size: the caller
// must give at least THPSimpleCalcNeedMemory bytes and keep them until the movie is closed. The
// rounded sizes keep each area on a 32-byte boundary if the buffer starts on one.
bool THPSimpleSetBuffer(uint8_t* buffer) {
    if (!ourPlayer.open || !buffer) {
        return false;
    }
    ourPlayer.buffer = buffer;
    ourPlayer.readBuffer = buffer;
    ourPlayer.texels = buffer + round32(ourPlayer.maxFrameSize);
    ourPlayer.ring = reinterpret_cast<int16_t*>(ourPlayer.texels + round32(texelBytes()));
    return true;
}

// Rewinds to the first frame and lets THPSimpleDecode work; it reads nothing itself. Looping is
// not supported, so asking for it fails.
bool THPSimplePreLoad(bool loop) {
    if (!ourPlayer.open || !ourPlayer.buffer || loop) {
        return false;
    }
    ourPlayer.loading = true;
    ourPlayer.nextFrame = 0;
    ourPlayer.soundNext = 0;
    return true;
}

// Further decodes are refused, but the last picture can still be drawn.
void THPSimpleLoadStop() {
    ourPlayer.loading = false;
}

bool THPSimpleGetVideoInfo(THPVideoInfo* info) {
    if (!ourPlayer.open || !info) {
        return false;
    }
    *info = ourPlayer.info;
    return true;
}

float THPSimpleGetFrameRate() {
    return ourPlayer.open ? ourPlayer.frameRate : 0.0f;
}

uint32_t THPSimpleGetTotalFrame() {
    return ourPlayer.open ? ourPlayer.frameCount : 0;
}

// Only raises the flag: sound enters the ring with the next THPSimpleDecode, so output may find it
// empty until then.
bool THPSimpleAudioStart() {
    if (!ourPlayer.open) {
        return false;
    }
    ourPlayer.audioRunning = true;
    return true;
}

bool THPSimpleAudioStop() {
    ourPlayer.audioRunning = false;
    OSLockMutex(ringLock());
    ourRingRead = ourRingCount = 0;
    OSUnlockMutex(ringLock());
    return true;
}

// Adds the movie's sound to what the buffer already holds, so the caller must fill or clear it
// first. Returns the number of pairs mixed; when the ring runs dry the rest of the buffer is left
// as it was.
int32_t THPSimpleAudioOutput(int16_t* buffer, int32_t sampleCount, int32_t volume) {
    if (!buffer || sampleCount <= 0 || !ourPlayer.audioRunning) {
        return 0;
    }
    int32_t gain = volume < 0 ? 0 : volume > 127 ? 127 : volume;
    OSLockMutex(ringLock());
    int32_t mixed = 0;
    while (mixed < sampleCount && ourRingCount > 0 && ourPlayer.ring) {
        for (int c = 0; c < 2; ++c) {
            // Volume 127 keeps the sample unchanged; at 64, a sample of 10000 becomes 10000 * 64 /
            // 127 = 5039.
            int32_t v = int32_t(ourPlayer.ring[2 * ourRingRead + c]) * gain / 127;
            buffer[2 * mixed + c] = saturate(int32_t(buffer[2 * mixed + c]) + v);
        }
        ourRingRead = (ourRingRead + 1) % kRingSamples;
        --ourRingCount;
        ++mixed;
    }
    OSUnlockMutex(ringLock());
    return mixed;
}

// Shows one frame further on each success. nextFrame moves only at the end, so a failed read or
// picture leaves the position alone. Past the last frame the answer is THP_DECODE_NO_READ_BUFFER,
// the same as when loading is off or a read fails.
int32_t THPSimpleDecode() {
    if (!ourPlayer.loading || !ourPlayer.buffer || ourPlayer.nextFrame >= ourPlayer.frameCount) {
        return THP_DECODE_NO_READ_BUFFER;
    }
    const SFrameEntry& entry = ourPlayer.index[ourPlayer.nextFrame];
    if (!readSync(ourPlayer.readBuffer, entry.jpegSize, entry.offset)) {
        return THP_DECODE_NO_READ_BUFFER;
    }
    if (!decodeJpeg(ourPlayer.readBuffer, entry.jpegSize)) {
        return THP_DECODE_FAILED;
    }
    // Writes the new texels out of the processor's cache before the graphics side reads them from
    // memory.
    DCFlushRange(ourPlayer.texels, texelBytes());
    if (ourPlayer.audioRunning && ourPlayer.hasSound) {
        // Frames shown before the sound started keep their sound; the next frame's is queued
        // now as well, so the output never waits on the next decode.
        if (ourPlayer.soundNext < ourPlayer.nextFrame) {
            ourPlayer.soundNext = ourPlayer.nextFrame;
        }
        // With sound started at frame 10, this queues 10 and 11; the decode of frame 11 then
        // queues only 12. The sound is read into the buffer that held the JPEG, so the picture
        // must be decoded by now. A failed sound read leaves a gap but does not fail the frame.
        while (ourPlayer.soundNext <= ourPlayer.nextFrame + 1 && ourPlayer.soundNext < ourPlayer.frameCount) {
            const SFrameEntry& e = ourPlayer.index[ourPlayer.soundNext++];
            if (e.samples && readSync(ourPlayer.readBuffer, e.samples * 4u, e.offset + e.jpegSize)) {
                queueSound(reinterpret_cast<const int16_t*>(ourPlayer.readBuffer), e.samples);
            }
        }
    }
    ourPlayer.decodedFrame = int32_t(ourPlayer.nextFrame++);
    return THP_DECODE_OK;
}

// Draws the decoded picture as one textured rectangle scaled to width x height, and returns its
// frame number, or -1 with nothing to draw. The graphics state set here is not put back, so later
// drawing must set its own.
int32_t THPSimpleDrawCurrentFrame(const GXRenderModeObj* mode, uint32_t x, uint32_t y, uint32_t width,
                                  uint32_t height) {
    if (ourPlayer.decodedFrame < 0 || !ourPlayer.texels || !mode) {
        return -1;
    }
    GXSetViewport(0, 0, mode->fbWidth, mode->efbHeight, 0, 1);
    GXSetScissor(0, 0, mode->fbWidth, mode->efbHeight);
    // Pixel coordinates, top left at the origin.
    Mtx44 ortho = {{2.0f / mode->fbWidth, 0, 0, -1}, {0, -2.0f / mode->efbHeight, 0, 1}, {0, 0, -1, -1}, {0, 0, 0, 1}};
    // With a 640-wide frame buffer, x = 0 maps to -1 and x = 640 to 640 * 2 / 640 - 1 = 1. The y
    // row is negated so that y grows downwards.
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetCullMode(GX_CULL_NONE);
    // No depth test or depth write: the picture covers what lies beneath it and leaves the depth
    // buffer alone.
    GXSetZMode(false, GX_ALWAYS, false);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetColorUpdate(true);
    GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 1.0f, GXColor{0, 0, 0, 0});
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetNumChans(0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    static GXTexObj texture;
    GXInitTexObj(&texture, ourPlayer.texels, uint16_t(ourPlayer.info.xSize), uint16_t(ourPlayer.info.ySize),
                 GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, false);
    GXInitTexObjLOD(&texture, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, false, false, GX_ANISO_1);
    // Each decode overwrites the same texel memory, so a cached copy of the previous frame must be
    // dropped before the texture is used.
    GXInvalidateTexAll();
    GXLoadTexObj(&texture, GX_TEXMAP0);
    float x0 = float(x), y0 = float(y), x1 = float(x + width), y1 = float(y + height);
    GXBegin(GX_QUADS, GX_VTXFMT7, 4);
    // Corners run from the top left to the top right, bottom right and bottom left, each with the
    // matching corner of the texture.
    float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xs[i], ys[i], -0.5f);
        GXTexCoord2f32(s[i], t[i]);
    }
    GXEnd();
    return ourPlayer.decodedFrame;
}
