// Our own small home-button menu (see hbm.h).
#include "platform/hbm/hbm.h"

#include "platform/gx/gx.h"
#include "platform/mtx/mtx.h"

namespace {

constexpr int kEntries = 3;
// Entry k covers pointer y from kTop + k * kPitch to kTop + (k + 1) * kPitch, x within
// +-kHalfWidth (pointer units, -1..1 across the screen, y down).
constexpr float kTop = -0.6f;
constexpr float kPitch = 0.4f;
constexpr float kGap = 0.03f;
constexpr float kHalfWidth = 0.6f;
// The overlay's projection spans x -304..304 and y 228 (top) .. -228.
constexpr float kHalfScreenX = 304.0f;
constexpr float kHalfScreenY = 228.0f;

bool ourCreated = false;
bool ourHasSound = false;
bool ourBlackOut = false;
HBMDataInfo ourInfo;
int ourCursor = HBM_SELECT_BACK;
int ourSelected = HBM_SELECT_NULL;

void quad(float x0, float y0, float x1, float y1, uint8_t r, uint8_t g, uint8_t b) {
    GXPosition2f32(x0, y0);
    GXColor3u8(r, g, b);
    GXPosition2f32(x1, y0);
    GXColor3u8(r, g, b);
    GXPosition2f32(x1, y1);
    GXColor3u8(r, g, b);
    GXPosition2f32(x0, y1);
    GXColor3u8(r, g, b);
}

} // namespace

void HBMCreate(const HBMDataInfo* info) {
    ourInfo = *info;
    ourCreated = true;
    ourBlackOut = false;
    ourSelected = HBM_SELECT_NULL;
}

void HBMInit() {
    ourCursor = HBM_SELECT_BACK;
    ourSelected = HBM_SELECT_NULL;
}

int PlatformHBMEntryAt(float x, float y) {
    if (x < -kHalfWidth || x > kHalfWidth) {
        return HBM_SELECT_NULL;
    }
    for (int k = 0; k < kEntries; ++k) {
        float top = kTop + float(k) * kPitch;
        if (y >= top && y < top + kPitch) {
            return k;
        }
    }
    return HBM_SELECT_NULL;
}

int HBMCalc(const HBMControllerData* data) {
    if (!ourCreated) {
        return HBM_SELECT_BACK;
    }
    int choice = HBM_SELECT_NULL;
    for (int i = 0; i < 4 && choice == HBM_SELECT_NULL; ++i) {
        const HBMKPadData& con = data->wiiCon[i];
        if (!con.kpad) {
            continue;
        }
        const KPADStatus& s = *con.kpad;
        // Presses only: the Home press that opened the menu lies in an earlier sample.
        uint32_t pressed = s.trig;
        if (s.dpd_valid_fg > 0) {
            Vec2 at = s.dev_type == 2 ? con.pos : s.pos;
            int entry = PlatformHBMEntryAt(at.x, at.y);
            if (entry != HBM_SELECT_NULL) {
                ourCursor = entry;
            }
        }
        if ((pressed & KPAD_BUTTON_UP) && ourCursor > 0) {
            --ourCursor;
        }
        if ((pressed & KPAD_BUTTON_DOWN) && ourCursor < kEntries - 1) {
            ++ourCursor;
        }
        if (pressed & (KPAD_BUTTON_HOME | KPAD_BUTTON_B)) {
            choice = HBM_SELECT_BACK;
        } else if (pressed & KPAD_BUTTON_A) {
            choice = ourCursor;
        }
    }
    if (choice != HBM_SELECT_NULL) {
        ourSelected = choice;
    }
    return choice;
}

void HBMDraw() {
    if (!ourCreated) {
        return;
    }
    Mtx m;
    PSMTXIdentity(m);
    m[2][3] = -1.0f; // just inside the near plane of the caller's projection
    GXLoadPosMtxImm(m, GX_PNMTX3);
    GXSetCurrentMtx(GX_PNMTX3);
    GXSetCullMode(GX_CULL_NONE);
    int quads = ourBlackOut ? 1 : 1 + kEntries;
    GXBegin(GX_QUADS, GX_VTXFMT4, uint16_t(4 * quads));
    if (ourBlackOut) {
        quad(-kHalfScreenX, kHalfScreenY, kHalfScreenX, -kHalfScreenY, 0, 0, 0);
    } else {
        quad(-kHalfScreenX, kHalfScreenY, kHalfScreenX, -kHalfScreenY, 0x20, 0x20, 0x40);
        for (int k = 0; k < kEntries; ++k) {
            float top = -(kTop + float(k) * kPitch + kGap) * kHalfScreenY;
            float bottom = -(kTop + float(k + 1) * kPitch - kGap) * kHalfScreenY;
            uint8_t shade = k == ourCursor ? 0xE0 : 0x60;
            quad(-kHalfWidth * kHalfScreenX, top, kHalfWidth * kHalfScreenX, bottom, shade, shade, shade);
        }
    }
    GXEnd();
}

void HBMCreateSound(void*, void*, uint32_t) {
    ourHasSound = true;
}

void HBMUpdateSound() {}

void HBMDeleteSound() {
    ourHasSound = false;
}

void HBMDelete() {
    ourCreated = false;
    ourInfo = HBMDataInfo{};
}

int HBMGetSelectBtnNum() {
    return ourSelected;
}

bool HBMIsReassignedControllers() {
    return false;
}

void HBMStartBlackOut() {
    ourBlackOut = true;
}

void TPLBind(void*) {}

bool PlatformHBMIsCreated() {
    return ourCreated;
}

bool PlatformHBMHasSound() {
    return ourHasSound;
}

int PlatformHBMCursor() {
    return ourCursor;
}

bool PlatformHBMIsBlackedOut() {
    return ourBlackOut;
}

const HBMDataInfo* PlatformHBMDataInfo() {
    return ourCreated ? &ourInfo : nullptr;
}
