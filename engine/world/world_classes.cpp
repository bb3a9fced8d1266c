// Start-up registration of the level sets and portal world, and the static light record (see
// world_classes.h).
#include "engine/world/world_classes.h"

#include "engine/world/set_reader.h"

// Reads a static light record field by field in file order, and supplies start-up hooks with empty
// bodies.
void CPortalLight::initClass() {}

void CRoom::initClass() {}

void PortalGlobals::initClass() {}

bool CPortalLight::loadBinary(CSetReader& in) {
    in.name(mName, sizeof(mName));
    mPos = in.vec();
    mOrient = in.vec();
    mParamA = in.f32();
    mType = in.i32();
    mColor = in.i32();
    mParamB = in.f32();
    mRange = in.f32();
    for (int32_t& s : mSwitches) {
        s = in.i32();
    }
    mParamC = in.f32();
    mSize = in.vec();
    mIntensity = in.f32();
    // The loop below relies on this count staying within the 64 entries of mRooms, the limit
    // passed here.
    mNumRooms = in.count("light room", kMaxRooms);
    for (int i = 0; i < mNumRooms; ++i) {
        mRooms[i] = in.i32();
    }
    in.name(mFalloffTexture, sizeof(mFalloffTexture));
    in.name(mGoboTexture, sizeof(mGoboTexture));
    in.name(mThirdTexture, sizeof(mThirdTexture));
    mEnabled = true;
    // Damage is reported here at the end, so on false the fields may already be partly
    // overwritten.
    return in.ok();
}
