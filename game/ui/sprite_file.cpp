// Reading an animated sprite's ".sa" file (see sprite.h).
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "game/ui/big_endian_cursor.h"
#include "game/ui/language_str_map.h"
#include "game/ui/sprite.h"

#include <cstring>
#include <new>

namespace {

// Turns the bytes of a sprite file into a Sprite's clips, layers, colour keys and sound cues.
// Sprite::load reads the file into memory and passes one cursor through the tables in file order,
// so a loader must consume exactly its own bytes. Failure has two forms: a failed cursor, after
// which nothing further can be placed, and a false result with the cursor still good, which marks
// a bad value while the rest is still read. Clips come before layers because a layer's clip number
// is checked against the clip count.
constexpr const char* kSpriteDataDirectory = "data";
constexpr float kLargestTableValue = 999999.0f;
// The fewest bytes a record can take in the file: counts beyond what the rest of the data could
// hold are refused before anything is allocated.
constexpr size_t kSmallestClip = 12;  // header with no textures and no frames
constexpr size_t kSmallestFrame = 10; // position, texture index, "L"
// Clip number 2, point 8, start and end times 8, play mode 1: a layer has no optional parts, so
// this is its exact size.
constexpr size_t kLayerSize = 19;

// An s16-length string (at most `longest` bytes) into a terminated buffer of longest + 1 bytes.
bool readString(BigEndianCursor& in, char* out, int longest) {
    // A failed read leaves an empty string, not stale bytes.
    out[0] = 0;
    const int16_t length = in.s16();
    if (in.failed() || length < 0 || length > longest) {
        // With a bad length the start of the next field is unknown, so the cursor fails and not
        // just this string.
        in.fail();
        return false;
    }
    const uint8_t* bytes = in.bytes(size_t(length));
    if (!bytes) {
        return false;
    }
    std::memcpy(out, bytes, size_t(length));
    out[length] = 0;
    return true;
}

// A screen offset or a time of the file: drawing turns them into whole pixels and frame
// numbers, so a value beyond any screen's or timeline's (or not a number) is refused, leaving
// the field as it was and failing the record.
bool readBounded(BigEndianCursor& in, float& out) {
    const float v = in.f32();
    if (in.failed()) {
        return false;
    }
    // Written as a negated range because comparisons with NaN are false. The cursor stays good:
    // the four bytes are consumed and the next field is still in step.
    if (!(v >= -kLargestTableValue && v <= kLargestTableValue)) {
        debugPrintf("The sprite holds the value %g where at most %g fits\n", double(v), double(kLargestTableValue));
        return false;
    }
    out = v;
    return true;
}

// Alpha is the top byte in the file but the last member here: 0x80FF0000 gives 1, 0, 0 and an
// alpha of 128 / 255, about 0.5.
Color colourOfARGB(uint32_t argb) {
    return Color{float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                 float(argb >> 24) / 255.0f};
}

// The 3 x 3 grid of bits of a caption anchor as an anchor point; 0 for anything else.
uint16_t anchorOfGrid(uint16_t grid) {
    static const uint16_t kGrid[9][2] = {{1, 17},  {2, 18},   {4, 20},   {16, 33},  {32, 34},
                                         {64, 36}, {256, 65}, {512, 66}, {1024, 68}};
    // The match is exact: a value with two bits set, such as 3, finds no row and gives 0.
    for (const auto& row : kGrid) {
        if (row[0] == grid) {
            return row[1];
        }
    }
    return 0;
}

} // namespace

// mOwner must be set before this runs, as it decides whether textures are cached. A texture that
// cannot be cached makes the result false, but the frames are still read so that the next clip
// starts at the right byte.
bool Sprite::Clip::load(BigEndianCursor& in) {
    bool ok = true;
    mValueA = in.s16();
    mValueB = in.s16();
    mFramesPerSecond = in.f32();
    const uint8_t interpolation = in.u8();
    mInterpPosition = (interpolation & 1) != 0;
    mInterpRotation = (interpolation & 2) != 0;
    mInterpColour = (interpolation & 4) != 0;
    mInterpScale = (interpolation & 8) != 0;
    mInterpOffset = (interpolation & 16) != 0;
    mTextureCount = in.u8();
    for (int i = 0; i < mTextureCount && in.ok(); ++i) {
        char name[kTextureNameSize];
        if (!readString(in, name, kMaxTextureNameLength)) {
            debugPrintf("Clip texture %d's name is longer than %d bytes or cut off\n", i, kMaxTextureNameLength);
            return false;
        }
        std::memcpy(mTextureNames[i], name, sizeof(mTextureNames[i]));
        if (name[0] == 0) {
            continue; // an empty name leaves the texture unnamed
        }
        char file[kTextureNameSize];
        const size_t length = std::strlen(name); // at most 59: the extension and terminator fit
        // "hero" becomes "hero.tga" for the texture, while mTextureNames keeps the bare name.
        std::memcpy(file, name, length);
        std::memcpy(file + length, ".tga", 5);
        mTextures[i].setName(file);
        if (mOwner && mOwner->mCacheTextures) {
            String error;
            CStrList messages;
            if (!CMini3D::cacheTexture(&mTextures[i], error, messages)) {
                debugPrintf("Failed loading clip texture %s%s", file, static_cast<const char*>(error));
                ok = false;
            }
        }
    }
    const int16_t frames = in.s16();
    if (in.failed()) {
        return false;
    }
    // With 25 bytes left at most 2 frames are accepted. The sign is tested first, since a negative
    // count would turn huge as size_t.
    if (frames < 0 || size_t(frames) > in.remaining() / kSmallestFrame) {
        debugPrintf("A clip claims %d frames; the file cannot hold them\n", int(frames));
        in.fail();
        return false;
    }
    // At least one Frame is allocated, so a clip without frames still has a non-null array.
    mFrames = new (std::nothrow) Frame[size_t(frames) ? size_t(frames) : 1];
    if (!mFrames) {
        in.fail();
        return false;
    }
    // Set once the array exists, so the count never promises frames that were not allocated.
    mFrameCount = frames;
    for (int i = 0; i < mFrameCount && in.ok(); ++i) {
        // The call stands left of && so that a bad frame does not stop the following ones from
        // being read.
        ok = loadFrame(in, mFrames[i]) && ok;
    }
    return ok && in.ok();
}

// Nine fixed bytes, then tagged fields in any order up to 'L'. A field whose tag is absent keeps
// the value the Frame already had, and a repeated tag overwrites the earlier one. A frame cut off
// by the end of the data may still return true: the caller has to check the cursor as well.
bool Sprite::Clip::loadFrame(BigEndianCursor& in, Frame& frame) {
    bool ok = true;
    frame.x = in.f32();
    frame.y = in.f32();
    frame.textureIndex = in.u8();
    while (in.ok()) {
        const char tag = char(in.u8());
        if (in.failed() || tag == 'L') {
            break;
        }
        switch (tag) {
        case 'C':
            frame.colour = colourOfARGB(in.u32());
            break;
        case 'I':
            frame.scaleX = in.f32();
            break;
        case 'J':
            frame.scaleY = in.f32();
            break;
        case 'R':
            frame.rotation = in.f32();
            break;
        case 'U':
            frame.offsetU = in.f32();
            break;
        case 'V':
            frame.offsetV = in.f32();
            break;
        // 'M' and 'F' carry no data; their presence is the value.
        case 'M':
            frame.mirror = true;
            break;
        case 'F':
            frame.flip = true;
            break;
        case 'S': {
            char name[kMaxStringLength + 1];
            if (!readString(in, name, kMaxStringLength)) {
                debugPrintf("A caption's name is longer than %d bytes or cut off\n", kMaxStringLength);
                return false;
            }
            // An empty name means no caption and skips the search.
            frame.captionId = name[0] ? Velbin::Text.searchForStrId(name) : -1;
            break;
        }
        case 'A':
            frame.captionAnchor = anchorOfGrid(in.u16());
            break;
        // Case matters in these four tags: capitals set the left and top edges, small letters the
        // right and bottom.
        case 'X':
            ok = readBounded(in, frame.boxLeft) && ok;
            break;
        case 'Y':
            ok = readBounded(in, frame.boxTop) && ok;
            break;
        case 'x':
            ok = readBounded(in, frame.boxRight) && ok;
            break;
        case 'y':
            ok = readBounded(in, frame.boxBottom) && ok;
            break;
        case 'Q':
            frame.captionValues[0] = in.u32();
            break;
        case 'P':
            frame.captionValues[1] = in.u32();
            break;
        case 'O':
            frame.captionValues[2] = in.u32();
            break;
        default:
            // The clip fails; reading goes on with the next byte.
            ok = false;
            break;
        }
    }
    return ok;
}

// All 19 bytes are read before the clip number is judged, so a refused layer leaves the cursor at
// the next one.
bool Sprite::Layer::load(BigEndianCursor& in, int clipCount) {
    const int16_t clip = in.s16();
    // A layer's point is where its frames' captions are boxed, in whole pixels.
    bool ok = readBounded(in, x);
    ok = readBounded(in, y) && ok;
    startTime = in.f32();
    endTime = in.f32();
    const uint8_t mode = in.u8();
    // 2 becomes 1, 3 becomes 2, and any other byte falls back to 0.
    playMode = mode == 2 ? 1 : mode == 3 ? 2 : 0;
    if (in.failed()) {
        return false;
    }
    // With 3 clips the numbers 0 to 2 are valid; otherwise the index becomes -1, so that it cannot
    // point past the clip array.
    if (clip < 0 || clip >= clipCount) {
        debugPrintf("A layer names clip %d of %d\n", int(clip), clipCount);
        clipIndex = -1;
        return false;
    }
    clipIndex = clip;
    return ok;
}

bool Sprite::loadLayerTable(BigEndianCursor& in) {
    const float fps = in.f32();
    // A rate out of range, or NaN, is ignored without failing the table; the sprite keeps the rate
    // it had.
    if (fps > 0.0f && fps < kLargestTableValue) {
        mFramesPerSecond = fps;
    }
    const int16_t frames = in.s16();
    // The cast through uint32_t refuses negative counts: -1 becomes 4294967295, far above the
    // limit.
    if (frames != 0 && uint32_t(int32_t(frames)) < uint32_t(kLargestTableValue)) {
        mFrameCount = frames;
    }
    const uint32_t layers = in.u32();
    if (in.failed()) {
        return false;
    }
    if (layers == 0 || layers >= uint32_t(kLargestTableValue)) {
        return true;
    }
    // 100 bytes left allow 5 layers, as 100 / 19 rounds down.
    if (layers > in.remaining() / kLayerSize) {
        debugPrintf("The layer table claims %u layers; the file cannot hold them\n", layers);
        in.fail();
        return false;
    }
    mLayers = new (std::nothrow) Layer[layers];
    if (!mLayers) {
        in.fail();
        return false;
    }
    mLayerCount = int(layers);
    bool ok = true;
    for (int i = 0; i < mLayerCount; ++i) {
        ok = mLayers[i].load(in, mClipCount) && ok;
    }
    return ok && in.ok();
}

bool Sprite::ColorLayer::load(BigEndianCursor& in) {
    const int16_t keyCount = in.s16();
    if (in.failed()) {
        return false;
    }
    // The arrays have a fixed size, so the count is checked before anything is stored. The cursor
    // fails too, because the sound table could not be found after an unread colour table.
    if (keyCount < 0 || keyCount > kMaxColorKeys) {
        debugPrintf("The colour table holds %d keys; at most %d fit\n", int(keyCount), kMaxColorKeys);
        in.fail();
        return false;
    }
    for (int i = 0; i < keyCount && in.ok(); ++i) {
        times[i] = in.f32();
        keys[i] = colourOfARGB(in.u32());
        count = i + 1;
    }
    return in.ok();
}

bool Sprite::SoundLayer::load(Sprite* sprite, BigEndianCursor& in) {
    owner = sprite;
    const int16_t cueCount = in.s16();
    if (in.failed()) {
        return false;
    }
    if (cueCount < 0 || cueCount > kMaxSoundCues) {
        debugPrintf("The sound table holds %d cues; at most %d fit\n", int(cueCount), kMaxSoundCues);
        in.fail();
        return false;
    }
    bool ok = true;
    for (int i = 0; i < cueCount && in.ok(); ++i) {
        times[i] = -1.0f; // fires at no frame unless its time is one
        // A refused time leaves the -1 in place, and the cue's mark and name are still read.
        ok = readBounded(in, times[i]) && ok;
        loopMarks[i] = in.u8() == 'L' ? 1 : 0;
        char name[kMaxStringLength + 1];
        if (!readString(in, name, kMaxStringLength)) {
            debugPrintf("A sound cue's name is longer than %d bytes or cut off\n", kMaxStringLength);
            return false;
        }
        String error;
        CStrList warnings;
        sounds[i].cache(name, error, warnings, true);
        // Raised after the name was read, so a cue cut off midway is not counted.
        count = i + 1;
    }
    return ok && in.ok();
}

bool Sprite::load(const char* name, bool cacheTextures) {
    freeTables();
    zeroVars();
    mName.set(name);
    mCacheTextures = cacheTextures;
    // No name is a valid request for an empty sprite, not an error.
    if (!name || !*name) {
        return true;
    }
    CInStreamFile file;
    if (!file.open(kSpriteDataDirectory, name, eFileModeBinary)) {
        debugPrintf("Failed opening %s", name);
        return false;
    }
    file.seek(0, 2);
    const int size = file.tell();
    file.seek(0, 0);
    if (size <= 0) {
        file.close();
        return false;
    }
    uint8_t* buffer = new (std::nothrow) uint8_t[size_t(size)];
    if (!buffer) {
        file.close();
        return false;
    }
    const int got = file.read(buffer, size);
    file.close();
    // A failed read gives an empty cursor, and a short one ends early, so both show up as missing
    // data in the checks below.
    BigEndianCursor in(buffer, size_t(got > 0 ? got : 0));
    bool ok = true;
    const uint8_t* magic = in.bytes(4);
    const uint32_t version = in.u32();
    if (!magic || std::memcmp(magic, "SASF", 4) != 0) {
        ok = false;
    } else if (version != kVersion) {
        debugPrintf("Invalid Sprite Version! Please Re-export");
        ok = false;
    } else {
        const uint32_t clips = in.u32();
        // 100 bytes left allow 8 clips, as 100 / 12 rounds down.
        if (in.ok() && clips > in.remaining() / kSmallestClip) {
            debugPrintf("The sprite claims %u clips; the file cannot hold them\n", clips);
            in.fail();
        }
        if (in.ok() && clips > 0) {
            mClips = new (std::nothrow) Clip[clips];
            if (!mClips) {
                in.fail();
            } else {
                mClipCount = int(clips);
            }
        }
        for (int i = 0; i < mClipCount && in.ok(); ++i) {
            // Must precede the clip's load, which asks its owner whether to cache textures.
            mClips[i].mOwner = this;
            ok = mClips[i].load(in) && ok;
        }
        // These calls also run after a bad clip; if the cursor has failed, their own checks end
        // them.
        ok = loadLayerTable(in) && ok;
        ok = mColorLayer.load(in) && ok;
        ok = mSoundLayer.load(this, in) && ok;
        mCanvasWidth = in.s16();
        mCanvasHeight = in.s16();
        mScale = 1.0f;
        ok = ok && in.ok();
    }
    // Set even after an error in the tables: what was read stays in the sprite, and the result
    // tells the caller of the failure.
    mLoaded = true;
    if (!ok) {
        debugPrintf("Error loading animated sprite %s", name);
    }
    delete[] buffer;
    return ok;
}
