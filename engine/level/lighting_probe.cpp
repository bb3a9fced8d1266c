// Lighting probes: sampling a probe's ambient cube in a direction, and finding the probe that
// serves a point.
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/render/mini3d.h"

namespace {
ProfileTag ourFindProbeTag("CPortalSet_findLightingProbeForPoint");
} // namespace

// A probe without an ambient cube counts as success. When the cube's header cannot be cached, the
// reason goes to errors and the result is false, while warnings are handed straight to the helper.
bool CLightingProbe::cache(CStrList& errors, CStrList& warnings) {
    if (!mAmbientCube.isPresent()) {
        return true;
    }
    String error;
    if (!cacheStreamingTextureHeader(mAmbientCube, error, warnings)) {
        errors.add(error);
        return false;
    }
    return true;
}

CLightingProbe* CPortalSet::roomProbeWithTextures(const CRoom& room, int i) const {
    const int index = room.mLightingProbeIndices[i];
    if (index < 0 || index >= mNumLightingProbes) {
        return nullptr;
    }
    return &mLightingProbes[index];
}

bool CLightingProbe::hasBothTextures() const {
    return mAmbientCube.isPresent() && mEnvMap.isPresent();
}

// The cube is six faces of 4 by 4 texels, 96 words in a row. The longest axis of the direction
// picks the face, the other two components pick the texel, and one texel is read without blending.
uint32_t CLightingProbe::sampleAmbientCube(const uint32_t* cube, CVector dir) {
    dir.normalize();
    float ax = dir.x < 0 ? -dir.x : dir.x;
    float ay = dir.y < 0 ? -dir.y : dir.y;
    float az = dir.z < 0 ? -dir.z : dir.z;
    int face;
    float u, v;
    // Ties go to x, then y, so a direction on an edge still gets one face: (1, 1, 0) reads face 0.
    if (ax >= ay && ax >= az) {
        face = dir.x >= 0 ? 0 : 1;
        u = dir.x >= 0 ? -dir.z : dir.z;
        v = dir.y;
    } else if (ay >= az) {
        face = dir.y >= 0 ? 2 : 3;
        u = dir.x;
        v = dir.y >= 0 ? -dir.z : dir.z;
    } else {
        face = dir.z >= 0 ? 4 : 5;
        u = dir.z >= 0 ? dir.x : -dir.x;
        v = dir.y;
    }
    // u = 1 lands on 4, which wraps to the first column.
    int s = static_cast<int>(4.0f * (0.5f + 0.5f * u)) & 3;
    int t = static_cast<int>(4.0f * (0.5f + 0.5f * v)) & 3;
    // Faces are 16 texels apart and rows 4. Direction (0, 0, -1) gives face 5 with u = v = 0, so s
    // = t = 2 and the index is 80 + 2 + 8 = 90.
    return cube[face * 16 + s + 4 * t];
}

uint32_t CLightingProbe::sampleAmbient(CVector dir) const {
    // No texture, or no memory behind it, samples as 0, which adds black to the sum in
    // SGen2SimpleLightContext::setup.
    const void* memory = mAmbientCubeTexture ? CMini3D::getRawTextureMemory(mAmbientCubeTexture) : nullptr;
    if (!memory)
        return 0;
    return sampleAmbientCube(static_cast<const uint32_t*>(memory), dir);
}

void CPortalSet::buildProbeTables() {
    const CVector farAway(99999.9f, 99999.9f, 99999.9f);
    for (int r = 0; r < mNumRooms; ++r) {
        CRoom* room = mRooms[r];
        if (!room) {
            continue;
        }
        const int count = room->mNumLightingProbes < kRoomMaxProbes ? room->mNumLightingProbes : kRoomMaxProbes;
        // A count of zero or more also tells findLightingProbeForPoint that the room's table has
        // been built.
        room->mNumProbeTableEntries = 0;
        for (int i = 0; i < count; ++i) {
            const int index = room->mLightingProbeIndices[i];
            // An index past the probe table gets no entry rather than a read beyond it.
            if (index < 0 || index >= mNumLightingProbes) {
                continue;
            }
            const CLightingProbe& probe = mLightingProbes[index];
            SLightingProbePosAndIndex& entry = room->mProbePositions[room->mNumProbeTableEntries++];
            // The table holds copies, so it must be rebuilt when a probe moves or gains a texture.
            // A probe short of a texture is placed far away, so that a complete one in the room
            // wins.
            entry.mPos = probe.hasBothTextures() ? probe.mPos : farAway;
            entry.mIndex = index;
        }
    }
}

CLightingProbe* CPortalSet::findLightingProbeForPoint(const CVector& point, int room) {
    ProfileScope scope(ourFindProbeTag);
    if (room < 0)
        room = findRoomForPoint(point);
    if (room < 0 || room >= mNumRooms || !mRooms[room])
        return nullptr;
    float best = 1e30f;
    CLightingProbe* result = nullptr;
    auto search = [&](const CRoom* r) {
        // A negative count means no table yet and leads to the slower walk below. Zero means a
        // built table with no entries, and the search of this room ends there.
        if (r->mNumProbeTableEntries >= 0) {
            for (int i = 0; i < r->mNumProbeTableEntries; i++) {
                const SLightingProbePosAndIndex& entry = r->mProbePositions[i];
                // Squared distances order the same as distances and spare the root. The strict
                // comparison keeps the first of two equally near probes.
                float d = (entry.mPos - point).lengthSq();
                if (d < best) {
                    best = d;
                    result = &mLightingProbes[entry.mIndex];
                }
            }
            return;
        }
        int count = r->mNumLightingProbes < kRoomMaxProbes ? r->mNumLightingProbes : kRoomMaxProbes;
        for (int i = 0; i < count; i++) {
            int index = r->mLightingProbeIndices[i];
            // The set checks its indices at load; a stale one is passed over, not followed.
            if (index < 0 || index >= mNumLightingProbes)
                continue;
            CLightingProbe& probe = mLightingProbes[index];
            if (!probe.hasBothTextures())
                continue;
            float d = (probe.mPos - point).lengthSq();
            if (d < best) {
                best = d;
                result = &probe;
            }
        }
    };
    const CRoom* home = mRooms[room];
    search(home);
    // Near rooms are searched only when the home room gave nothing, even if one of their probes is
    // closer. Since best is shared by the calls, the nearest over all those rooms is kept.
    if (!result) {
        int near = home->mNumNearRooms < kRoomMaxNearRooms ? home->mNumNearRooms : kRoomMaxNearRooms;
        for (int k = 0; k < near; k++) {
            int n = home->mNearRooms[k];
            if (n >= 0 && n < mNumRooms && mRooms[n])
                search(mRooms[n]);
        }
    }
    return result;
}
