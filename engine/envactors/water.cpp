// The level's water surface (see water.h).
#include "engine/envactors/water.h"

#include "engine/files/stream/stream_file.h"
#include "engine/files/strings/kstring.h"

#include <cstdio>

// ---- Least form of the level's water surface until the water is built ----------------------
CWater gWater;

bool CWater::loadBinary(const char* setName, String& error) {
    char name[96];
    std::snprintf(name, sizeof(name), "%s.wdf", setName);
    CInStreamFile file;
    if (!file.open("sets", name, eFileModeBinary)) {
        error.printf("Can't open %s.", name);
        return false;
    }
    return true;
}

void CWater::kill() {
    mPresent = false;
}

void CWater::process(float) {}

bool CWater::cache(String&, CStrList&) {
    return true;
}

void CWater::render(CDisplayList&, CDisplayListScene*) {}
bool CWater::getHeight(const CVector&, float* height) const {
    if (!mPresent) {
        return false;
    }
    *height = mHeight;
    return true;
}

void CWater::setHeight(float height, float) {
    mHeight = height;
}
// ---- End of least form -----------------------------------------------------------------------
