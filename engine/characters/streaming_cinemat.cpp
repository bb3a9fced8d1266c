// Streamed cinematics (see streaming_cinemat.h).
#include "engine/characters/streaming_cinemat.h"

#include "engine/actors/actor.h"
#include "engine/actors/actor_base.h"
#include "engine/actors/level_actors.h"
#include "engine/characters/character_classes.h"
#include "engine/characters/character_settings.h"
#include "engine/characters/cinemat.h"
#include "engine/files/archive/file_info.h"
#include "engine/files/stream/async_file_stream.h"
#include "engine/files/stream/little_endian_read.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeleton.h"
#include "engine/render/mini3d.h"
#include "engine/scene/game_view.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "engine/services/time/frame_time.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// Plays recorded scenes from disc by reading two neighbouring frames per tick and blending actors,
// bones and the camera between them. A scene is cached with its header alone, then cued, which
// opens its stream and seeks, then played, and finally stopped, which gives back camera, actors,
// stream and buffer. In each game frame processStreamingCinemats() moves the clocks and seeks, and
// applyStreamingCinemats() then reads and poses, so they must run in that order. Scenes share a
// fixed list, found by a key made from the file name, and cut read-ahead buffers from one heap.
// Script functions wrap these steps and are registered at start-up.
const char* const kCinematDirectory = "cinemats";

// The first gStreamingCinematCount slots hold scenes, which the list owns until
// resetStreamingCinematCache() deletes them.
CStreamingCinemat* gStreamingCinematList[kMaxStreamingCinemats];
int gStreamingCinematCount = 0;
CRemoteHeap streamBufferHeap;

namespace {

// The functions that fill a char error or message buffer write up to this many bytes without
// knowing the real size, so callers must pass arrays at least this long.
constexpr int kErrorSize = 256;
constexpr int kOldestVersion = 8;
// Three floats and three 16-bit angles take 18 bytes; two more that are not read round the record
// up to 20.
constexpr int kTransformBytes = 20;
// The mask starts at byte 4 of the block, so 4 + 64 gives the 68.
constexpr int kCameraBytes = 68; // zoom word, a word, the frame's room mask
constexpr int kRoomMaskBytes = 64;
constexpr int kFrameVectorBytes = 24;
constexpr int kMaxElementParts = kMaxBones;
constexpr int kStreamBufferAlignment = 32; // disc transfers land straight in aligned buffers
constexpr int kStreamBufferBlocks = 16;
constexpr float kStreamPi = 3.14159265358979f;
constexpr float kStopMargin = 0.01f; // a script stop leaves this much of the scene to play
constexpr float kMinFramesPerSecond = 0.001f;
constexpr float kMaxFramesPerSecond = 1000.0f;

// The stream buffer the read-ahead buffers are cut from; streamBufferDynamic owns it and frees
// it with the program.
void* streamBuffer = nullptr;

// release() clears the pointer after freeing, so it can run at a repeated start-up and again at
// program exit without freeing twice.
class CStreamBufferDynamic {
  public:
    ~CStreamBufferDynamic() { release(); }
    void release() {
        if (streamBuffer) {
            ourFree(streamBuffer);
            streamBuffer = nullptr;
        }
    }
};

CStreamBufferDynamic streamBufferDynamic;

// Built byte by byte, so the source needs no alignment and the host's byte order does not matter:
// bytes 01 02 00 00 give 513.
uint32_t wordAt(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float floatAt(const uint8_t* p) {
    // The bits are copied with memcpy because reading a word through a float pointer is undefined
    // in C++.
    const uint32_t word = wordAt(p);
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

int16_t shortAt(const uint8_t* p) {
    // Passing through an unsigned 16-bit value keeps the sign bit in place: bytes FF FF give -1,
    // not 65535.
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

// Reads 18 of the record's 20 bytes; callers step on by kTransformBytes themselves.
SCinematTransform transformAt(const uint8_t* p) {
    SCinematTransform t;
    t.x = floatAt(p);
    t.y = floatAt(p + 4);
    t.z = floatAt(p + 8);
    t.pitch = shortAt(p + 12);
    t.heading = shortAt(p + 14);
    t.bank = shortAt(p + 16);
    t.pad = 0;
    return t;
}

// From version 9 each frame record opens with a 24-byte block. Version 8 has one such block in the
// header instead, so loadHeader() and takeFrame() must both follow this test.
bool framesCarryVectors(int version) {
    return version >= 9;
}

// Script errors: the machine's native exception.
void raise(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 511 characters is cut off. Callers do not rely on this call leaving the function:
// they return afterwards or go on to code that checks again.
void raise(const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    KelvoVirtualMachine::nativeFunctionException(message, eKelvoNativeException);
}

CActor* actorOf(const CStreamingCinemat::CElement& e) {
    return e.mActor;
}

// A null actor counts as not controlled, so callers can pass an element's pointer without testing
// it first.
bool underCinematControl(const CActor* actor) {
    return actor && (actor->actorFlags & kActorFlag_CinematControl);
}

} // namespace

CEulerAngles SCinematTransform::getAngles() const {
    // The 16-bit range covers half a turn each way: 32767 is pi, and 16384 is about 1.5708, a
    // quarter turn.
    const float unit = kStreamPi / 32767.0f;
    return CEulerAngles(float(pitch) * unit, float(heading) * unit, float(bank) * unit);
}

// Reduces a name to its base and adds the extension, so "intro" becomes "intro.cinemat". The key
// buffer must hold kStreamingCinematNameSize bytes. False means an empty base or a key that did
// not fit.
bool makeStreamingCinematKey(const char* name, char* key) {
    char base[kPathBufferSize];
    splitFilename(name ? name : "", nullptr, nullptr, base, nullptr);
    const int written = std::snprintf(key, kStreamingCinematNameSize, "%s.cinemat", base);
    // snprintf returns the length it wanted to write, so a value at or above the buffer size
    // reveals a cut key.
    return base[0] != 0 && written < kStreamingCinematNameSize;
}

// A name that cannot be made into a key gives null, just like one that is not cached. Letter case
// is ignored.
CStreamingCinemat* findStreamingCinemat(const char* name) {
    char key[kStreamingCinematNameSize];
    if (!makeStreamingCinematKey(name, key)) {
        return nullptr;
    }
    for (int i = 0; i < gStreamingCinematCount; ++i) {
        if (__kav_stricmp(gStreamingCinematList[i]->mName, key) == 0) {
            return gStreamingCinematList[i];
        }
    }
    return nullptr;
}

// ---- Elements ---------------------------------------------------------------------------------

bool CStreamingCinemat::CElement::loadHeaderBinary(CInStream& in, char* error) {
    // The size starts with the root transform and grows while the header is read, by 20 bytes for
    // each part and 68 for a camera. A skinned actor with 30 parts takes 20 + 600 = 620 bytes per
    // frame. takeFrame() must consume exactly this many.
    mFrameSize = kTransformBytes;
    mType = eUnbound;
    mActor = nullptr;
    mBreaker = -1;
    mParts.n(0);
    FastString name;
    int32_t count = 0;
    if (!name.readBinary(in, -4) || !readLittleEndianInt(in, &count)) {
        std::snprintf(error, kErrorSize, "Unexpected end of data");
        return false;
    }
    // The count comes from the file, so it is bounded before the array is sized by it.
    if (count < 0 || count > kMaxElementParts) {
        std::snprintf(error, kErrorSize, "Element %s has %d parts", static_cast<const char*>(name), count);
        return false;
    }
    mParts.n(count);
    for (int i = 0; i < count; ++i) {
        uint8_t bytes[8];
        if (in.read(bytes, 8) != 8) {
            std::snprintf(error, kErrorSize, "Unexpected end of data");
            return false;
        }
        mParts[i].mNameHash = wordAt(bytes);
        mParts[i].mBoneIndex = int32_t(wordAt(bytes + 4));
        mFrameSize += kTransformBytes;
    }
    // Without a level there is nothing to look names up in, so the element stays eUnbound and its
    // size holds no camera block.
    if (!isLevelLoaded()) {
        return true; // bound when cached again with a level
    }
    // Names are tried as an actor, then as a breaker, then as the camera, so an actor that is
    // itself called "camera" takes precedence. A name that matches none of them fails the whole
    // header.
    if (CActor* actor = findActorByName(name)) {
        mActor = actor;
        mType = actor->getDFMInstancePtr() ? eSkinnedActor : eActor;
    } else if ((mBreaker = gPortalSet->findBreakerByName(name)) >= 0) {
        mType = eBreaker;
    } else if (__kav_stricmp(name, "camera") == 0) {
        mType = eCamera;
        mFrameSize += kCameraBytes;
    } else {
        std::snprintf(error, kErrorSize, "Could not find actor/breaker for %s", static_cast<const char*>(name));
        return false;
    }
    return true;
}

// Blends the root between the two frames read last: from x = 10 to x = 14 at fraction 0.25 gives
// 11. Scale is applied before the offset. Bones are not blended; they take the current frame's
// transforms as they are.
void CStreamingCinemat::CElement::apply(const CVector& scale, const CVector& offset, float fraction) {
    const CVector from = mCurrent.getPos();
    const CVector to = mNext.getPos();
    CVector pos = from + (to - from) * fraction;
    pos = CVector(pos.x * scale.x + offset.x, pos.y * scale.y + offset.y, pos.z * scale.z + offset.z);
    // Blended as rotations because angles wrap: going from just below pi to just above minus pi
    // number by number would swing almost a full turn.
    const CQuat q = slerp(euler2quat_L2P(mCurrent.getAngles()), euler2quat_L2P(mNext.getAngles()), fraction);
    const CEulerAngles angles = quat2euler_L2P(q);
    switch (mType) {
    case eCamera:
        if (gMainView) {
            gMainView->applyStreamingCinemat(pos, angles);
        }
        break;
    case eSkinnedActor: {
        if (!mActor) {
            break; // the actor left the level
        }
        // The instance is fetched anew at each call and not kept from load time, so an actor that
        // has lost its model is reported and skipped.
        auto* model = static_cast<CDeformableModelInstance*>(mActor->getDFMInstancePtr());
        if (!model) {
            debugPrintf("Can't get DFM for actor %s\n", mActor->getName());
            break;
        }
        const CSkeleton* skeleton = model->mSkeleton;
        if (!skeleton) {
            GTFO("Can't get skeleton for DFM %s\n", model->getModelName());
        }
        // Done before the parts are set, so a bone that no part names has the pose from this call
        // and not one left from an earlier frame.
        model->poseToHome(nullptr);
        for (int i = 0; i < mParts.mCount; ++i) {
            SPart& part = mParts[i];
            const SCinematTransform& t = part.mTransform;
            // Bone positions are in body space, so they take the scale but not the offset, which
            // belongs to the root alone.
            const CVector bonePos(t.x * scale.x, t.y * scale.y, t.z * scale.z);
            int bone = part.mBoneIndex;
            // The stored index is a hint: it holds only if it lies in this skeleton and the bone
            // there has the part's name hash. Otherwise the bones are searched and the first match
            // is kept.
            if (bone < 0 || bone >= skeleton->mNumBones ||
                uint32_t(skeleton->mBones[bone].mNameHash) != part.mNameHash) {
                bone = -1;
                for (int b = 0; b < skeleton->mNumBones && bone < 0; ++b) {
                    if (uint32_t(skeleton->mBones[b].mNameHash) == part.mNameHash) {
                        bone = b;
                    }
                }
                if (bone < 0) {
                    debugPrintf("Cannot match cinemat bone to %s bone on name hash %i\n", model->getModelName(),
                                int(part.mNameHash));
                    continue;
                }
                // Remembering the match lets later frames pass the test above without a search.
                part.mBoneIndex = bone;
            }
            model->setBoneOrgInBodySpace(bone, bonePos);
            model->setBoneOrientInBodySpace(bone, euler2quat_L2P(t.getAngles()));
        }
        mActor->warpToEulerAngles(pos, angles);
        break;
    }
    case eBreaker:
        // A breaker's transforms are read and checked with the rest of the frame, but they move
        // nothing.
        break;
    case eActor:
        if (mActor) {
            mActor->warpToEulerAngles(pos, angles);
        }
        break;
    default:
        GTFO("Unknown streaming cinemat element type.");
    }
}

// ---- Scenes -----------------------------------------------------------------------------------

CStreamingCinemat::CStreamingCinemat()
    : mName{}, mVersion(kStreamingCinematVersion), mNumFrames(0), mFps(0.0f), mFrameSize(0), mHeaderSize(0),
      mTime(0.0f), mState(eIdle), mZoom(-1.0f), mSavedFocalLength(0.0f), mRoomMask{}, mStream(nullptr), mInputBuffer(0),
      mStarted(false), mHoldsCamera(false) {}

CStreamingCinemat::~CStreamingCinemat() {
    // A scene deleted while cued or playing must first give back its actors, the camera, the
    // stream and its input buffer.
    stop();
}

// Drops what a header filled in and keeps the name. loadHeader() stops the scene first, because
// stop() still needs the elements to release their actors.
void CStreamingCinemat::freeHeader() {
    mElements.freeMemory();
    mSubtitles.freeMemory();
    mNumFrames = 0;
    mFps = 0.0f;
    mFrameSize = 0;
    mHeaderSize = 0;
    std::memset(mRoomMask, 0, sizeof(mRoomMask));
}

int CStreamingCinemat::getCurrentFrame() const {
    // Clamped before it becomes a whole number: a sound track may run on past the scene's end.
    const float frame = std::floor(mTime * mFps);
    // Written as a negated test so that a time that is no number also gives frame 0.
    if (!(frame > 0.0f)) {
        return 0;
    }
    // With 101 frames at 30 per second, 2.5 seconds is frame 75, while 10 seconds is held at the
    // last frame, 100.
    return frame < float(mNumFrames - 1) ? int(frame) : mNumFrames - 1;
}

float CStreamingCinemat::getDuration() const {
    // The time runs between frames, so 301 frames at 30 per second last 300 intervals, or 10
    // seconds. A scene with no header loaded has rate 0 and lasts 0.
    return mFps > 0.0f ? float(mNumFrames - 1) / mFps : 0.0f;
}

void CStreamingCinemat::seekToCurrentFrame() {
    if (mStream) {
        // Frames have a fixed size, so the position is simple arithmetic: a 200-byte header and
        // 620-byte frames put frame 3 at 2060. loadHeader() has made sure that these products fit
        // an int.
        mStream->seek(mHeaderSize + getCurrentFrame() * mFrameSize, 0);
    }
}

// Reads the header and leaves the stream at the first frame. The error buffer must hold kErrorSize
// bytes; a null key keeps the name already set. A failure may leave some elements filled in, so
// the loaders here throw the scene away.
bool CStreamingCinemat::loadHeader(CInStream& in, char* error, const char* key) {
    stop();
    freeHeader();
    if (key) {
        std::snprintf(mName, sizeof(mName), "%s", key);
    }
    // The stream may stand in the middle of a package, so the header's size is measured from here
    // and not from zero.
    const int start = in.tell();
    int32_t version = 0;
    if (!readLittleEndianInt(in, &version)) {
        std::snprintf(error, kErrorSize, "Could not load cinemat %s. Unexpected end of data.", mName);
        return false;
    }
    if (version < kOldestVersion) {
        std::snprintf(error, kErrorSize, "Old streaming cinemat %s is version %d (newest is %d)", mName, version,
                      kStreamingCinematVersion);
        return false;
    }
    if (version > kStreamingCinematVersion) {
        std::snprintf(error, kErrorSize, "Could not load cinemat %s. Invalid version %d. Corrupt file?", mName,
                      version);
        return false;
    }
    if (version < kStreamingCinematVersion) {
        debugPrintf("CINEMAT: Loading cinemat %s with version %d (newest is %d)\n", mName, version,
                    kStreamingCinematVersion);
    }
    mVersion = version;
    uint8_t skipped[kFrameVectorBytes];
    int32_t elements = 0;
    // The order of these tests is the order of the fields in the file: frame count, rate, the
    // version 8 block, room mask, element count. Each stops at the first short read.
    if (!readLittleEndianInt(in, &mNumFrames) || !readLittleEndianFloat(in, &mFps) ||
        (version == 8 && in.read(skipped, kFrameVectorBytes) != kFrameVectorBytes) ||
        in.read(mRoomMask, kRoomMaskBytes) != kRoomMaskBytes || !readLittleEndianInt(in, &elements)) {
        std::snprintf(error, kErrorSize, "Could not load cinemat %s. Unexpected end of data.", mName);
        return false;
    }
    // The clock divides by the rate and seeks by the frame count; a rate beyond any recording's
    // would make the clock's frame numbers overflow, one far below it a scene without end.
    if (mNumFrames < 1 || !(mFps >= kMinFramesPerSecond && mFps <= kMaxFramesPerSecond)) {
        // The range test is negated so that a rate that is no number ends up here as well.
        std::snprintf(error, kErrorSize, "Could not load cinemat %s. Bad frame count %d or rate %g.", mName, mNumFrames,
                      double(mFps));
        return false;
    }
    // Adds up one frame record. A version 9 scene with a camera without parts (20 + 68) and a
    // skinned actor of 30 parts (620) comes to 24 + 88 + 620 = 732 bytes.
    mFrameSize = framesCarryVectors(version) ? kFrameVectorBytes : 0;
    for (int i = 0; i < elements; ++i) {
        CElement& element = mElements.add();
        char why[kErrorSize];
        if (!element.loadHeaderBinary(in, why)) {
            std::snprintf(error, kErrorSize, "Could not load cinemat %s.  %.160s", mName, why);
            return false;
        }
        mFrameSize += element.mFrameSize;
    }
    // A zero or negative count skips the loop above and is turned down here.
    if (elements < 1) {
        std::snprintf(error, kErrorSize, "Could not load cinemat %s. No elements.", mName);
        return false;
    }
    mHeaderSize = in.tell() - start;
    // Frames are found by offset: the last one must lie inside a stream position.
    if (int64_t(mHeaderSize) + int64_t(mNumFrames) * int64_t(mFrameSize) > int64_t(0x7FFFFFFF)) {
        std::snprintf(error, kErrorSize, "Could not load cinemat %s. Bad frame count %d or rate %g.", mName, mNumFrames,
                      double(mFps));
        return false;
    }
    debugPrintf("Frame size: %d bytes\n", mFrameSize);
    debugPrintf("FPS: %g\n", double(mFps));
    debugPrintf("Bandwidth: %.1fK/s\n", double(float(mFrameSize) * mFps / 1024.0f));
    return true;
}

// Reads the header from the scene's own file and closes it again; the frames come later through
// the stream that cue() opens.
bool CStreamingCinemat::load(const char* name, char* error) {
    debugPrintf("Loading cinemat %s\n", name);
    char key[kStreamingCinematNameSize];
    if (!makeStreamingCinematKey(name, key)) {
        std::snprintf(error, kErrorSize, "Could not open cinemat file");
        return false;
    }
    // The name is set before the header is read so that error texts can show it, which is why
    // loadHeader() gets no key.
    std::memcpy(mName, key, sizeof(mName));
    CInStreamFile file;
    if (!file.open(kCinematDirectory, mName, eFileModeBinary)) {
        std::snprintf(error, kErrorSize, "Could not open cinemat file");
        return false;
    }
    const bool loaded = loadHeader(file, error, nullptr);
    file.close();
    return loaded;
}

// Bit i of byte j stands for room 8 * j + i. A byte 2 of 0x05 marks rooms 16 and 18 and clears 17
// and 19 to 23. The 64 bytes reach 512 rooms; later ones are not touched.
void CStreamingCinemat::applyRoomMask() const {
    if (!gPortalSet) {
        return;
    }
    const int rooms = gPortalSet->mNumRooms;
    for (int j = 0; j < kRoomMaskBytes && 8 * j < rooms; ++j) {
        const uint8_t bits = mRoomMask[j];
        if (bits == 0) {
            continue; // a zero byte leaves its rooms as they are
        }
        for (int i = 0; i < 8 && 8 * j + i < rooms; ++i) {
            if (CRoom* room = gPortalSet->mRooms[8 * j + i]) {
                room->mKeepLoaded = (bits >> i) & 1;
            }
        }
    }
}

// Opens the stream on the first cue and reuses it on later ones, which just move the clock. Cueing
// a playing scene sets it back to eCued while mStarted remembers that it still holds its actors.
void CStreamingCinemat::cue(float startTime) {
    debugPrintf("CINEMAT: Cueing %s\n", mName);
    mState = eCued;
    if (!mStream) {
        SFileInfo info;
        info.setName(kCinematDirectory, mName);
        // The flag is lifted for the staging area while the file is looked up and opened, and must
        // be put back afterwards, since it is global.
        const bool savedGuard = gShouldNotHitTheDisk;
        if (gUseStagingArea) {
            debugPrintf("CINEMAT: You are using the staging area, and so we might stall here.  But we wouldn't stall "
                        "with pods\n");
            gShouldNotHitTheDisk = false;
        }
        if (!getFileInfo(&info)) {
            GTFO("Couldn't get file info when cueing up %s", mName);
        }
        // Frames are found by their byte offset in the file, which works only when the stored
        // bytes are the frames themselves.
        if (info.compression != eCompressionNone) {
            GTFO("Streaming cinemats cannot be compressed");
        }
        mStream = new (std::nothrow) CInStreamFileAsync;
        if (!mStream) {
            GTFO("Out of memory");
        }
        const int bufferSize =
            info.size < kStreamingCinematInputBufferSize ? info.size : kStreamingCinematInputBufferSize;
        // When the heap was not set up the address stays 0, and stop() then has nothing to give
        // back.
        mInputBuffer = streamBufferHeap.mSize > 0 ? streamBufferHeap.allocMemory(bufferSize) : 0;
        if (30 * mFrameSize > kStreamingCinematInputBufferSize / 2) {
            debugPrintf("CINEMAT: input buffer size allows for less than 1 second of data to be buffered\n");
        }
        mStream->open(info, bufferSize, wordToAddress(uint32_t(mInputBuffer)), mFrameSize + 1);
        if (!mStream->ok()) {
            GTFO("Couldn't open file when cueing up %s", mName);
        }
        gShouldNotHitTheDisk = savedGuard;
    }
    // Applied at the cue and not just at play, so the rooms named by the mask are flagged before
    // the scene starts.
    applyRoomMask();
    for (int i = 0; i < mElements.mCount; ++i) {
        CActor* actor = actorOf(mElements[i]);
        if (underCinematControl(actor)) {
            actor->prepareRender(true);
        }
    }
    // The start time is kept from going negative, and the seek points the stream at that frame so
    // that reading ahead begins where play() will.
    mTime = startTime > 0.0f ? startTime : 0.0f;
    seekToCurrentFrame();
}

// Returns 0 when ready, 1 when too little data has arrived and 2 when the scene cannot play. The
// message must hold kErrorSize bytes and is empty for 0.
int CStreamingCinemat::checkReadiness(char* message) {
    if (mState == ePlaying) {
        std::snprintf(message, kErrorSize, "The cinemat is already playing");
        return 2;
    }
    if (mState != eCued || !mStream) {
        std::snprintf(message, kErrorSize, "The cinemat was never cued");
        return 2;
    }
    mStream->poll();
    // Two frames are needed because read() takes the current and the next one together. The poll
    // comes first so that finished transfers are counted.
    if (mStream->getLookAhead() < 2 * mFrameSize) {
        std::snprintf(message, kErrorSize,
                      "The data has not been read from disk yet.  You didn't cue the cinemat far enough in advance.");
        return 1;
    }
    message[0] = 0;
    return 0;
}

// Starts a cued scene. Late data gives a warning and playback goes on, while a scene that was not
// cued or already plays is left as it is.
void CStreamingCinemat::play() {
    char message[kErrorSize];
    const int readiness = checkReadiness(message);
    if (readiness == 2) {
        debugPrintf("**ERROR** Can't start playing cinemat '%s'.  %s\n", mName, message);
        return;
    }
    if (readiness == 1) {
        debugPrintf("**WARNING** Not really ready to play cinemat '%s', but I'll try.  %s\n", mName, message);
    }
    debugPrintf("Beginning playback of cinemat %s\n", mName);
    mState = ePlaying;
    mStarted = true;
    // A negative zoom means that no camera frame has been taken yet, and apply() then leaves the
    // focal length alone.
    mZoom = -1.0f;
    // A scene cued again while it played still holds the camera and the focal length it saved.
    for (int i = 0; i < mElements.mCount && !mHoldsCamera; ++i) {
        // The value -1 marks that nothing was saved, and stop() then restores no focal length. The
        // loop ends at the first camera element, because mHoldsCamera becomes true there.
        mSavedFocalLength = -1.0f;
        if (mElements[i].mType == CElement::eCamera) {
            if (gMainView) {
                mSavedFocalLength = gMainView->mFocalLength;
                gMainView->mStreamingCinematActive = true;
            }
            gPortalSet->mCinematicStreaming = true;
            mHoldsCamera = true;
        }
    }
    for (int i = 0; i < mElements.mCount; ++i) {
        if (CActor* actor = actorOf(mElements[i])) {
            // apply() skips an actor without the control flag, so control has to begin before the
            // first frame is applied.
            actor->beginCinematControl();
        }
    }
    // Fetches the first pair of frames at once, so the elements have poses before the next
    // apply().
    read();
    if (mSound) {
        // While this instance is active, its playback time replaces the scene's own clock in
        // processStreamingCinemats().
        mSoundInstance = mSound.start(static_cast<void*>(nullptr), static_cast<const char*>(nullptr), 0, false);
    }
    CMini3D::lockManagedTextureCache(true);
}

// Walks one frame record and moves p past it. With store false it only checks; current chooses
// whether the root goes to mCurrent or mNext. On false, p is left inside the record.
bool CStreamingCinemat::takeFrame(const uint8_t*& p, bool current, bool store) {
    if (framesCarryVectors(mVersion)) {
        p += kFrameVectorBytes;
    }
    for (int e = 0; e < mElements.mCount; ++e) {
        CElement& element = mElements[e];
        if (element.mType == CElement::eCamera) {
            if (store && current) {
                // The zoom is an unsigned 16-bit number in steps of 1/2048, so 4096 means 2.0.
                // This block stands before the root transform, and the next frame's copy is
                // stepped over.
                mZoom = float(uint16_t(shortAt(p))) / 2048.0f;
                std::memcpy(mRoomMask, p + 4, kRoomMaskBytes);
            }
            p += kCameraBytes;
        }
        const SCinematTransform root = transformAt(p);
        p += kTransformBytes;
        if (!isPositionInWorld(root.getPos())) {
            return false;
        }
        if (store) {
            (current ? element.mCurrent : element.mNext) = root;
        }
        for (int i = 0; i < element.mParts.mCount; ++i) {
            const SCinematTransform part = transformAt(p);
            p += kTransformBytes;
            // Just the current frame's bones are stored, so those of the next frame are passed
            // over without a check.
            if (current && !isPositionInWorld(part.getPos())) {
                return false;
            }
            if (store && current) {
                element.mParts[i].mTransform = part;
            }
        }
    }
    return true;
}

// Takes the frame at the stream's position and the one after it. On false the elements, zoom and
// room mask keep the values of the last good read.
bool CStreamingCinemat::read() {
    if (!mStream) {
        return false;
    }
    mStream->poll();
    if (mStream->getLookAhead() < 2 * mFrameSize) {
        debugPrintf("WARNING!  Streaming fell behind for cinemat %s\n", mName);
        return false;
    }
    // Both records are read whole and checked before any is taken: a frame that would place
    // something outside the world (or at no number at all) keeps the poses of the last read.
    // Two frames fit the read-ahead, and so this buffer.
    static uint8_t frames[kStreamingCinematInputBufferSize];
    // Reading both frames leaves the stream two frames on, while the clock may still be in the
    // same one. That is why processStreamingCinemats() seeks again before the next read.
    const int bytes = 2 * mFrameSize;
    // The size is compared with the buffer before the read. The buffer is static and shared by all
    // scenes, so its content counts only within this call and two reads must not overlap.
    if (bytes > int(sizeof(frames)) || mStream->read(frames, bytes) != bytes) {
        return false;
    }
    const uint8_t* check = frames;
    if (!takeFrame(check, true, false) || !takeFrame(check, false, false)) {
        debugPrintf("CINEMAT: Frame %d of cinemat %s places something outside the world\n", getCurrentFrame(), mName);
        return false;
    }
    const uint8_t* take = frames;
    // The results can be ignored, as the same bytes have just passed the same checks.
    takeFrame(take, true, true);
    takeFrame(take, false, true);
    return true;
}

void CStreamingCinemat::apply() {
    // The result is not needed: when no new frames arrive, the last ones are blended again with
    // the new fraction.
    read();
    if (mZoom >= 0.0f && gMainView) {
        gMainView->mZoomMethod = EZoomMethod(1);
        // A zoom of 2.0 gives a focal length of 36.
        gMainView->mFocalLength = 18.0f * mZoom;
    }
    applyRoomMask();
    const float frames = mTime * mFps;
    // The part of the clock between two frames: 2.51 seconds at 30 per second is 75.3, so the pose
    // lies 0.3 of the way from frame 75 to frame 76.
    const float fraction = frames - std::floor(frames);
    const CVector one(1.0f, 1.0f, 1.0f);
    const CVector zero(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < mElements.mCount; ++i) {
        CElement& element = mElements[i];
        // The camera and breakers have no actor and pass. An actor is moved only while under
        // cinematic control, so one released during the scene is left where it is.
        if (!element.mActor || underCinematControl(element.mActor)) {
            element.apply(one, zero, fraction);
        }
    }
    // A second loop, so that each actor hears of the frame after all elements have been placed.
    for (int i = 0; i < mElements.mCount; ++i) {
        CActor* actor = actorOf(mElements[i]);
        if (underCinematControl(actor)) {
            actor->onCinematApplied();
        }
    }
    if (mSubtitles.getSet() && mSubtitles.update(getCurrentFrame())) {
        float duration = 0.0f;
        const char* tag = mSubtitles.getCurrentDbTag(&duration);
        if (gGameBase) {
            // A missing tag sets an empty text, which takes the place of the subtitle before it.
            setSubtitle(tag ? tag : "", duration);
        }
    }
}

// May be called in any state: each part runs only if the scene holds what it gives back, so
// stopping an idle scene changes nothing outside it.
void CStreamingCinemat::stop() {
    // A scene cued again while it played keeps its actors and camera until it stops.
    if (mState == ePlaying || mStarted) {
        // Another scene may hold the camera: only the scene that took it gives it back.
        if (mHoldsCamera) {
            if (gMainView) {
                if (mSavedFocalLength != -1.0f) {
                    gMainView->mFocalLength = mSavedFocalLength;
                }
                gMainView->mZoomMethod = EZoomMethod(0);
                gMainView->mStreamingCinematActive = false;
            }
            gPortalSet->mCinematicStreaming = false;
        }
        // Clears the flag in all rooms, not just those in this scene's mask, since the mask may
        // have changed from frame to frame.
        for (int r = 0; gPortalSet && r < gPortalSet->mNumRooms; ++r) {
            if (CRoom* room = gPortalSet->mRooms[r]) {
                room->mKeepLoaded = false;
            }
        }
        for (int i = 0; i < mElements.mCount; ++i) {
            CActor* actor = actorOf(mElements[i]);
            // Actors whose control has already ended are passed over, so it is not ended twice.
            if (underCinematControl(actor)) {
                actor->endCinematControl();
            }
        }
    }
    if (mState == eCued || mState == ePlaying) {
        CMini3D::lockManagedTextureCache(false);
    }
    mState = eIdle;
    mStarted = false;
    mHoldsCamera = false;
    // The stream is closed before its input buffer goes back to the heap, because its transfers
    // write into that buffer.
    if (mStream) {
        mStream->close();
        delete mStream;
        mStream = nullptr;
    }
    if (mInputBuffer) {
        streamBufferHeap.freeMemory(uint32_t(mInputBuffer));
        mInputBuffer = 0;
    }
    // At once: the track ends with the scene even when its cue would fade out.
    if (mSoundInstance.isActive()) {
        mSoundInstance.stop(true);
    }
}

// Lists a scene whose header comes from a package stream. A scene already listed, or a full list,
// counts as success and leaves the stream unread, so the rest of the package can go on loading.
bool CStreamingCinemat::packageHandler__cin(int, const char* name, CInStream& stream, String& error) {
    char key[kStreamingCinematNameSize];
    if (!makeStreamingCinematKey(name, key)) {
        error.printf("Could not load cinemat %s. The name is too long.", name);
        return false;
    }
    if (findStreamingCinemat(key)) {
        return true;
    }
    if (gStreamingCinematCount >= kMaxStreamingCinemats) {
        debugPrintf("Streaming cinemat cache full.  (Size is %d)\n", gStreamingCinematCount);
        return true;
    }
    // Owned until it is listed: a header that does not load leaves nothing behind.
    std::unique_ptr<CStreamingCinemat> scene(new (std::nothrow) CStreamingCinemat);
    if (!scene) {
        GTFO("Out of memory");
    }
    char why[kErrorSize];
    if (!scene->loadHeader(stream, why, key)) {
        // The reason is copied into the caller's string because the local buffer ends with this
        // function.
        error = why;
        return false;
    }
    gStreamingCinematList[gStreamingCinematCount++] = scene.release();
    return true;
}

// ---- Script functions ------------------------------------------------------------------------

namespace {

// Caches a scene unless one of its key is; null with the reason in `error`.
CStreamingCinemat* cacheScene(const char* name, char* error) {
    // Looked up before the limit is tested, so a full cache still returns the scenes it holds.
    if (CStreamingCinemat* cached = findStreamingCinemat(name)) {
        return cached;
    }
    if (gStreamingCinematCount >= kMaxStreamingCinemats) {
        std::snprintf(error, kErrorSize, "Streaming cinemat cache full.  (Size is %d)", gStreamingCinematCount);
        return nullptr;
    }
    auto* scene = new (std::nothrow) CStreamingCinemat;
    if (!scene) {
        GTFO("Out of memory");
    }
    // The scene enters the list only after its header has loaded, so a failed one can be deleted
    // here without leaving a slot that points to it.
    if (!scene->load(name, error)) {
        delete scene;
        return nullptr;
    }
    gStreamingCinematList[gStreamingCinematCount++] = scene;
    return scene;
}

} // namespace

void cacheStreamingCinemat(const char* name) {
    char error[kErrorSize];
    if (!cacheScene(name, error)) {
        raise("Can't cache cinemat '%s'.  %s", name, error);
    }
}

// Only a scene that cannot be cached raises a script error. A sound or subtitle file that fails is
// printed, and the scene remains usable without it.
void cacheStreamingCinematAndAudio(const char* name, const char* audioName) {
    char error[kErrorSize];
    CStreamingCinemat* scene = cacheScene(name, error);
    if (!scene) {
        raise("Can't cache cinemat '%s'.  %s", name, error);
        return;
    }
    if (!audioName || !audioName[0]) {
        return;
    }
    String why;
    CStrList messages;
    if (!scene->mSound.cache(audioName, why, messages, true)) {
        debugPrintf("%s\n", static_cast<const char*>(why));
    }
    char subtitles[kPathBufferSize];
    std::snprintf(subtitles, sizeof(subtitles), "%s", audioName);
    // The extension is changed in a copy: audio "intro.wav" looks for subtitles in "intro.sub".
    changeExtension(subtitles, "sub");
    // Cleared so that a message from the sound does not turn up in the subtitle warning.
    why = "";
    if (!scene->mSubtitles.cache(subtitles, why, messages)) {
        debugPrintf("CINEMAT: *** WARNING *** error caching subtitles for %s - %s \n", audioName,
                    static_cast<const char*>(why));
    }
}

void cueStreamingCinemat(const char* name, float initialCursorPos) {
    CStreamingCinemat* scene = findStreamingCinemat(name);
    if (!scene) {
        raise("Can't cue cinemat '%s'.  Cinemat wasn't cached.", name);
        return;
    }
    // The position is in seconds and both ends are allowed: a scene of 301 frames at 30 per second
    // accepts 0 to 10.
    if (initialCursorPos < 0.0f || initialCursorPos > scene->getDuration()) {
        raise("Can't cue cinemat '%s' - initialCursorPos %g invalid.", name, double(initialCursorPos));
        return;
    }
    scene->cue(initialCursorPos);
}

void playStreamingCinemat(const char* name) {
    CStreamingCinemat* scene = findStreamingCinemat(name);
    if (!scene) {
        raise("Can't play cinemat '%s'.  Cinemat wasn't cached.", name);
        return;
    }
    char message[kErrorSize];
    // Only 2 is an error for the script. A result of 1 goes on to play(), which prints a warning
    // and starts anyway.
    if (scene->checkReadiness(message) == 2) {
        raise("Can't play cinemat '%s'.  %s.", name, message);
    }
    scene->play();
}

// Moves the clock close to the end instead of calling stop(), so a 10-second scene at 2 seconds
// jumps to 9.99. Scenes that are cued but not playing, or already within the margin, are left
// alone.
void stopStreamingCinemat(const char* name) {
    CStreamingCinemat* scene = findStreamingCinemat(name);
    if (!scene || scene->mState != CStreamingCinemat::ePlaying) {
        return;
    }
    const float end = scene->getDuration();
    if (end - scene->mTime > kStopMargin) {
        // A scene shorter than the margin would get a negative time, hence the floor at 0.
        scene->mTime = end - kStopMargin > 0.0f ? end - kStopMargin : 0.0f;
        scene->seekToCurrentFrame();
    }
}

// An unknown name is printed and answered with false, where cueing or playing one raises a script
// error.
bool isStreamingCinematPlaying(const char* name) {
    CStreamingCinemat* scene = findStreamingCinemat(name);
    if (!scene) {
        debugPrintf("WARNING: isStreamingCinematPlaying() - can't find %s\n", name);
        return false;
    }
    return scene->mState == CStreamingCinemat::ePlaying;
}

float streamingCinematGetFrame(const char* name) {
    CStreamingCinemat* scene = findStreamingCinemat(name);
    if (!scene) {
        debugPrintf("WARNING: streamingCinematGetFrame() - can't find %s\n", name);
        return 0.0f;
    }
    return float(scene->getCurrentFrame());
}

float streamingCinematGetDuration(const char* name) {
    CStreamingCinemat* scene = findStreamingCinemat(name);
    if (!scene) {
        debugPrintf("WARNING: streamingCinematGetDuration() - can't find %s\n", name);
        return 0.0f;
    }
    return scene->getDuration();
}

void restartStreamingCinemat(const char* name) {
    CStreamingCinemat* scene = findStreamingCinemat(name);
    if (!scene) {
        debugPrintf("WARNING: restartStreamingCinemat() - can't find %s\n", name);
        return;
    }
    // An idle scene has no stream to seek.
    if (scene->mState == CStreamingCinemat::eCued || scene->mState == CStreamingCinemat::ePlaying) {
        // The clock and the stream go back together; the state and the hold on actors and camera
        // stay as they are.
        scene->mTime = 0.0f;
        scene->seekToCurrentFrame();
    }
}

// ---- The frame --------------------------------------------------------------------------------

void processStreamingCinemats(float dt) {
    for (int i = 0; i < gStreamingCinematCount; ++i) {
        CStreamingCinemat* scene = gStreamingCinematList[i];
        if (scene->mState != CStreamingCinemat::ePlaying) {
            continue;
        }
        float time = scene->mTime + dt;
        if (scene->mSoundInstance.isActive()) {
            // Following the sound's own time keeps the picture in step with it, even when frame
            // times add up differently.
            time = scene->mSoundInstance.getPlaybackTime();
        }
        const float end = scene->getDuration();
        // The scene is applied once more at its end before it stops.
        if (scene->mTime >= end) {
            // The test above uses the time of the previous tick. With an end at 10 seconds, a tick
            // that reaches 10.02 is still applied, showing the last frame, and the tick after it
            // stops the scene.
            scene->mTime = end;
            scene->stop();
            continue;
        }
        scene->mTime = time > 0.0f ? time : 0.0f;
        // Puts the stream at the frame for the new time, which apply() reads next.
        scene->seekToCurrentFrame();
    }
}

// Meant to follow processStreamingCinemats() in the same frame, which has set the clocks and the
// stream positions used here.
void applyStreamingCinemats() {
    for (int i = 0; i < gStreamingCinematCount; ++i) {
        CStreamingCinemat* scene = gStreamingCinematList[i];
        if (scene->mState == CStreamingCinemat::ePlaying) {
            scene->apply();
        }
    }
}

// Stopped scenes stay in the list with their headers, so they can be cued again without being
// cached anew.
void stopStreamingCinemats() {
    for (int i = 0; i < gStreamingCinematCount; ++i) {
        CStreamingCinemat* scene = gStreamingCinematList[i];
        if (scene->mState == CStreamingCinemat::eCued || scene->mState == CStreamingCinemat::ePlaying) {
            scene->stop();
        }
    }
}

void resetStreamingCinematCache() {
    // Goes through all slots and not just the counted ones; the unused ones are null, and deleting
    // null does nothing.
    for (int i = 0; i < kMaxStreamingCinemats; ++i) {
        delete gStreamingCinematList[i]; // stops it first
        gStreamingCinematList[i] = nullptr;
    }
    gStreamingCinematCount = 0;
}

// To be called before an actor is destroyed, since elements hold plain pointers. Idle scenes are
// searched too, as they keep their bindings. The element type stays, and apply() then skips an
// element whose actor is null.
void forgetStreamingCinematActor(CActor* actor) {
    for (int i = 0; i < gStreamingCinematCount; ++i) {
        CStreamingCinemat* scene = gStreamingCinematList[i];
        for (int e = 0; e < scene->mElements.mCount; ++e) {
            if (scene->mElements[e].mActor == actor) {
                scene->mElements[e].mActor = nullptr;
            }
        }
    }
}

// ---- Start-up ---------------------------------------------------------------------------------

namespace {

void CinematGlobals_cacheStreamingCinemat_proxy(void* block) {
    cacheStreamingCinemat(kelvoArgString(block, 0));
}

void CinematGlobals_cacheStreamingCinematAndAudio_proxy(void* block) {
    // Arguments lie four bytes apart in the block, starting at 0 when the function returns
    // nothing.
    cacheStreamingCinematAndAudio(kelvoArgString(block, 0), kelvoArgString(block, 4));
}

void CinematGlobals_cueStreamingCinemat_proxy(void* block) {
    cueStreamingCinemat(kelvoArgString(block, 0), kelvoArgFloat(block, 4));
}

void CinematGlobals_playStreamingCinemat_proxy(void* block) {
    playStreamingCinemat(kelvoArgString(block, 0));
}

void CinematGlobals_stopStreamingCinemat_proxy(void* block) {
    stopStreamingCinemat(kelvoArgString(block, 0));
}

void CinematGlobals_isStreamingCinematPlaying_proxy(void* block) {
    // With a return value, the result takes offset 0 and the first argument moves to 4.
    kelvoSetBool(block, 0, isStreamingCinematPlaying(kelvoArgString(block, 4)));
}

void CinematGlobals_streamingCinematGetFrame_proxy(void* block) {
    kelvoSetFloat(block, 0, streamingCinematGetFrame(kelvoArgString(block, 4)));
}

void CinematGlobals_streamingCinematGetDuration_proxy(void* block) {
    kelvoSetFloat(block, 0, streamingCinematGetDuration(kelvoArgString(block, 4)));
}

void CinematGlobals_restartStreamingCinemat_proxy(void* block) {
    restartStreamingCinemat(kelvoArgString(block, 0));
}

} // namespace

void CinematGlobals::initClass() {
    // Cued scenes read into the old buffer: they stop before it goes.
    stopStreamingCinemats();
    // The heap is shut down before the memory it hands out is freed, and set up again on the new
    // buffer below.
    streamBufferHeap.kill();
    streamBufferDynamic.release();
    streamBuffer = ourMemAlign(kStreamBufferAlignment, kStreamingCinematStreamBufferSize);
    if (!streamBuffer) {
        GTFO("Out of memory");
    }
    streamBufferHeap.init(addressToWord(streamBuffer), kStreamingCinematStreamBufferSize, kStreamBufferAlignment,
                          kStreamBufferBlocks);
    registerCinematEventClasses();
    // The machine may keep its exports across a second start-up: the functions go in once.
    if (!KelvoVirtualMachine::isInitialized() ||
        KelvoVirtualMachine::findExport("void restartStreamingCinemat(string)")) {
        // One function stands for the whole table, because all of them are exported together in a
        // single call.
        return;
    }
    // Each signature must agree with the offsets its proxy reads, as the proxies take the block
    // without any type information.
    static const SKelvoNativeEntry natives[] = {
        {"void cacheStreamingCinemat(string cinematName)", CinematGlobals_cacheStreamingCinemat_proxy},
        {"void cacheStreamingCinematAndAudio(string cinematName, string audioFileName)",
         CinematGlobals_cacheStreamingCinematAndAudio_proxy},
        {"void cueStreamingCinemat(string cinematName, float initialCursorPos = 0.0)",
         CinematGlobals_cueStreamingCinemat_proxy},
        {"void playStreamingCinemat(string cinematName)", CinematGlobals_playStreamingCinemat_proxy},
        {"void stopStreamingCinemat(string cinematName)", CinematGlobals_stopStreamingCinemat_proxy},
        {"bool isStreamingCinematPlaying(string cinematName)", CinematGlobals_isStreamingCinematPlaying_proxy},
        {"float streamingCinematGetFrame(string cinematName)", CinematGlobals_streamingCinematGetFrame_proxy},
        {"float streamingCinematGetDuration(string cinematName)", CinematGlobals_streamingCinematGetDuration_proxy},
        {"void restartStreamingCinemat(string cinematName)", CinematGlobals_restartStreamingCinemat_proxy},
    };
    kelvoExportNatives(nullptr, natives);
}
