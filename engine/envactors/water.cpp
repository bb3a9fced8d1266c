// The level's water surface (see water.h).
#include "engine/envactors/water.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/strings/kstring.h"
#include "engine/runtime/diagnostics/debug_print.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// ---- Least form of the level's water surface until the water is built ----------------------
CWater gWater;

// Reads the header of the level's water animation and steps a frame counter through it. This
// overload opens the file and hands the stream to the other one, which checks the header and sets
// the frame count that process wraps at. Presence and height are set separately from loading, and
// getHeight answers only while the water is marked present.
bool CWater::loadBinary(const char* setName, String& error) {
    char name[96];
    std::snprintf(name, sizeof(name), "%s.wdf", setName);
    CInStreamFile file;
    if (!file.open("sets", name, eFileModeBinary)) {
        error.printf("Can't open %s.", name);
        return false;
    }
    return loadBinary(file, error);
}

bool CWater::loadBinary(CInStream& stream, String& error) {
    // The fifth byte stays zero, so the four bytes read are a terminated string for both the
    // comparison and the error message.
    char magic[5] = {};
    int32_t fps = 0, seconds = 0, frames = 0, size = 0;
    float multiplier = 0.0f;
    if (stream.read(magic, 4) != 4 || std::strcmp(magic, "WDF2") != 0) {
        error.printf("CWater::loadBinary - Invalid WDF file.  %s != WDF2\n", magic);
        return false;
    }
    // The || chain reads the fields in their file order and stops at the first short read, so the
    // calls can't be reordered.
    if (!readLittleEndianInt(stream, &fps) || !readLittleEndianInt(stream, &seconds) ||
        !readLittleEndianInt(stream, &frames) || !readLittleEndianInt(stream, &size) ||
        !readLittleEndianFloat(stream, &multiplier)) {
        error = "CWater::loadBinary - Unexpected end of WDF file";
        return false;
    }
    debugPrintf("LOADING global water...\n");
    debugPrintIndent(1);
    debugPrintf("FPS: %d\n", int(fps));
    debugPrintf("Length: %d seconds\n", int(seconds));
    debugPrintf("Frames: %d\n", int(frames));
    debugPrintIndent(-1);
    if (size > kMaxSize) {
        error.printf("Precomputed water cannot be converted from size(%i) to Gen2 size(%i)", int(size), kMaxSize);
        return false;
    }
    // No frame, or a grid that is not a power of two, leaves nothing to animate or wrap over.
    if (frames < 1 || size < 1 || (size & (size - 1)) != 0) {
        error.printf("CWater::loadBinary - Invalid WDF file.  %d frames of size %d", int(frames), int(size));
        return false;
    }
    // Reached only after every check, so a failed load leaves the earlier frame count and position
    // as they were. A size of 64 passes the power-of-two test (64 & 63 is 0); 96 fails it (96 & 95
    // is 64).
    mNumFrames = frames;
    mCurFrame = 0;
    return true;
}

void CWater::kill() {
    mPresent = false;
    mNumFrames = 0;
    mCurFrame = 0;
}

void CWater::process(float) {
    // With 3 frames the counter runs 0, 1, 2, 0. With none loaded it goes to 1 and straight back
    // to 0.
    if (++mCurFrame >= mNumFrames) {
        mCurFrame = 0;
    }
}

bool CWater::cache(String&, CStrList&) {
    return true;
}

void CWater::render(CDisplayList&, CDisplayListScene*) {}
bool CWater::getHeight(const CVector&, float* height) const {
    // `height` isn't written in this case, so callers must look at the result first.
    if (!mPresent) {
        return false;
    }
    *height = mHeight;
    return true;
}

// The height changes at once; the ramp time is not used.
void CWater::setHeight(float height, float) {
    mHeight = height;
}
// ---- End of least form -----------------------------------------------------------------------
