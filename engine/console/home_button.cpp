// The home-button menu around the platform's menu library (see home_button.h).
#include "engine/console/home_button.h"

#include "engine/console/console_services.h"
#include "engine/console/controller_reading.h"
#include "engine/console/logical_controls.h"
#include "engine/files/stream/async_disc.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "platform/ax/ax.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/hbm/hbm.h"
#include "platform/mtx/mtx.h"
#include "platform/os/os.h"
#include "platform/os/os_reset.h"
#include "platform/pad/kpad.h"
#include "platform/pad/pad.h"
#include "platform/pad/wpad.h"
#include "platform/sc/sc.h"
#include "platform/vi/vi.h"

#include <cstdio>
#include <cstring>

// Runs the platform's home-button menu over the game, or shows a "no home" icon for a while when
// the menu is prohibited. wiiHandleHomeButton is the entry: it advances the icon's timers, looks
// for a press and then either starts the icon or enters the menu loop. The loop takes over video,
// sound volume, pointer and controller reading, and puts the game's settings back when the player
// returns. File buffers are held in globals, filled while the menu's info is built and freed after
// the library is deleted.
bool isHomeMenuEnabled = true;
bool isDisplayingNoHomeIcon = false;
unsigned noHomeIconDisplayFadeInStartTime = 0;
unsigned noHomeIconDisplayStartTime = 0;
textureStruct homeiconTexture = {0, "ui\\NoHome.tga"};
void* sIconTpl = nullptr;
void* sbuf = nullptr;
void* sdatabuf = nullptr;
KPADStatus sKpads[4][kHomeMenuSamples];

namespace {

constexpr const char* kHomeDir = "HomeButton2";
// The two phases run one after the other: an icon started at 0 s enters the second at about 0.25 s
// and goes away at about 1.5 s.
constexpr float kIconFirstPhase = 0.25f;  // seconds
constexpr float kIconSecondPhase = 1.25f; // seconds
const int kIconSource[4] = {0, 0, 58, 58};
const int kIconDest[4] = {542, 308, 58, 58};

// The layout file by console language 0 to 6; any other language uses the first.
const char* const kLayoutFiles[] = {"/homeBtn.arc",     "/homeBtn_ENG.arc", "/homeBtn_GER.arc", "/homeBtn_FRA.arc",
                                    "/homeBtn_SPA.arc", "/homeBtn_ITA.arc", "/homeBtn_NED.arc"};

void* theLayoutBuf = nullptr;
void* theSpeakerBuf = nullptr;
void* theMessageBuf = nullptr;
void* theConfigBuf = nullptr;

// Disc access is allowed for the whole call, whatever way it leaves.
class CAllowDisc {
  public:
    // Keeps the earlier value instead of assuming true, so a caller that had already allowed disc
    // access still has it afterwards.
    CAllowDisc() : mSaved(gShouldNotHitTheDisk) { gShouldNotHitTheDisk = false; }
    ~CAllowDisc() { gShouldNotHitTheDisk = mSaved; }
    CAllowDisc(const CAllowDisc&) = delete;
    CAllowDisc& operator=(const CAllowDisc&) = delete;

  private:
    bool mSaved;
};

float secondsSince(unsigned start, unsigned now) {
    // Unsigned subtraction stays right when the clock wraps: start 0xFFFFFFF0 and now 0x10 give 32
    // ticks.
    return float(now - start) / float(kEngineTicksPerSecond);
}

// A clock value that is never the "not running" 0.
unsigned stamp(unsigned now) {
    return now ? now : 1;
}

// The whole file in a 64-aligned MEM2 block of its length rounded up to 32; null when it
// cannot be opened.
void* loadHomeFile(const char* name) {
    char path[128];
    std::snprintf(path, sizeof(path), "%s%s", kHomeDir, name);
    DVDFileInfo file;
    if (!DVDOpen(path, &file)) {
        return nullptr;
    }
    // DVD reads work in multiples of 32 bytes, so a 100-byte file is read as 128. An empty file
    // gets no buffer and yields null, like a failed allocation.
    int length = int((DVDGetLength(&file) + 31) & ~31u);
    void* buffer = length > 0 ? ourMemAlign2(64, length) : nullptr;
    if (buffer) {
        errorCheckDVDRead(&file, buffer, length, 0);
    }
    DVDClose(&file);
    return buffer;
}

// Takes the pointer by reference and nulls it, so a second call on the same block does nothing.
void freeAndClear(void*& block) {
    if (block) {
        ourFree(block);
        block = nullptr;
    }
}

void drawNoHomeIcon() {
    CMini3D::cacheTextureUngracefully(&homeiconTexture);
    if (!CMini3D::isTextureInCache(&homeiconTexture)) {
        return;
    }
    // The sprite draws with whatever stage 0 holds: without selecting the icon it would show the
    // last picture drawn (the splash's) in the icon's place.
    CMini3D::texture(&homeiconTexture, ETextureStage{0});
    // The current colour is saved around the sprite, which is drawn with opaque white so that the
    // picture is not tinted.
    unsigned colour = CMini3D::constantColorARGB;
    CMini3D::setARGB(0xFFFFFFFFu);
    CMini3D::drawSprite(kIconSource, kIconDest, 0);
    CMini3D::setARGB(colour);
}

void homeBlankVideo() {
    VISetBlack(true);
    VIFlush();
    // The black setting takes effect at a retrace after the flush, so waiting here makes sure the
    // screen is dark before the console restarts or leaves.
    VIWaitForRetrace();
}

// Shows the menu's picture: the copy into the frame buffer, then the retrace.
void presentMenuFrame() {
    // Drawing must be finished before the copy, or the frame buffer would get a partial picture.
    // The copy's true argument also clears the drawing surface for the next frame.
    GXDrawDone();
    VIWaitForRetrace();
    void* target = frameBuffer[0];
    if (target) {
        GXCopyDisp(target, true);
    }
    GXFlush();
    VISetNextFrameBuffer(target);
    VIFlush();
}

// The menu proper; returns only when it closes back to the game.
void runHomeMenu() {
    CMini3D::finishDMA();
    CMini3D::toggle();
    CMini3D::toggle();
    // Gives the quantisation registers the unscaled integer formats that the SDK's fast casts
    // expect.
    OSSetGQR(2, OS_GQR_U8, 0);
    OSSetGQR(3, OS_GQR_U16, 0);
    OSSetGQR(4, OS_GQR_S8, 0);
    OSSetGQR(5, OS_GQR_S16, 0);

    debounceAllControls();
    float window[4];
    // From here on, the window, volume, pointer use, alpha reference and poly flag are noted
    // before the menu disturbs them; they are put back at the end.
    CMini3D::getWindow(&window[0], &window[1], &window[2], &window[3]);
    uint16_t volume = AXGetMasterVolume();
    AXSetMasterVolume(kHomeMenuMasterVolume);
    bool usePointer = wiiUsePointer;
    wiiUsePointer = true;
    int alphaRef = CMini3D::alphaRef;
    int polyFlag = CMini3D::polyFlag;
    for (int i = 0; i < 4; ++i) {
        KPADEnableDPD(i);
    }
    KPADReset();

    HBMDataInfo info;
    std::memset(&info, 0, sizeof(info));
    wiiHomeButtonInitInfo(&info);
    // The library works inside this block for the menu's whole life, so it is freed only after
    // HBMDelete.
    void* work = ourMalloc(kHomeMenuWorkSize);
    if (!work) {
        gtfoSourceFile = "gcutil";
        gtfoSourceLine = __LINE__;
        reallyGTFO("Couldn't allocate memory for home button menu!!!!");
    }
    info.mem = work;
    info.memSize = kHomeMenuWorkSize;
    info.pAllocator = nullptr;
    HBMCreate(&info);
    HBMInit();

    sbuf = ourMemAlign2(64, kHomeMenuSoundBufSize);
    if (!sbuf) {
        gtfoSourceFile = "gcutil";
        gtfoSourceLine = __LINE__;
        reallyGTFO("Well, crap.");
    }
    std::memset(sbuf, 0, kHomeMenuSoundBufSize);
    sdatabuf = loadHomeFile("/HomeButtonSe.arc");
    HBMCreateSound(sdatabuf, sbuf, kHomeMenuSoundBufSize);

    bool quickClear = getQuickClear();
    setQuickClear(1);
    // The menu's own copies clear as quick clearing would, to the farthest depth: the renderer's
    // set-up (after a movie) leaves the nearest, and the menu's depth test would then hide
    // every frame after the first.
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    bool lockTo30Hz = gLockTo30Hz;
    gLockTo30Hz = false;
    // While this is set, the menu reads the controllers itself through
    // wiiHomeButtonProcessControllerData.
    disableControlPolling = true;
    VIFlush();
    CMini3D::setFog(0, 0, 0, 0.0f, 1.0f, 1.0f);
    HBMControllerData input;
    std::memset(&input, 0, sizeof(input));

    int choice = HBM_SELECT_NULL;
    while (choice == HBM_SELECT_NULL) {
        gSound->pause(true, true);
        // Sampled before the frame but acted on after it has been shown, and only if that frame
        // brought no choice. A request that arrives during the frame waits for the next one.
        bool powerOff = shouldPowerOff.load() && mainProgramStarted;
        wiiHomeButtonInitGX();
        wiiHomeButtonProcessControllerData(&input);
        choice = HBMCalc(&input);
        if (choice >= 0) {
            OSReport("Select Btn:%d\n", HBMGetSelectBtnNum());
            OSReport("Reassigned:%d\n", int(HBMIsReassignedControllers()));
        }
        HBMUpdateSound();
        HBMDraw();
        presentMenuFrame();
        if (choice == HBM_SELECT_NULL) {
            if (powerOff) {
                wiiPowerOff();
            }
            if (OSGetResetButtonState()) {
                HBMStartBlackOut();
                gameCubeReset();
            }
        }
    }

    // These are put back before the choice is examined, so they are restored on the reset and
    // system-menu paths too.
    setQuickClear(quickClear ? 1 : 0);
    gLockTo30Hz = lockTo30Hz;
    disableControlPolling = false;
    if (choice == HBM_SELECT_RESET) {
        PADRecalibrate(PAD_CHAN0_BIT | PAD_CHAN1_BIT | PAD_CHAN2_BIT | PAD_CHAN3_BIT);
        homeBlankVideo();
        // OSRestart and OSReturnToMenu do not come back, so the clean-up below serves the return
        // to the game alone.
        OSRestart(uint32_t(gResetCode));
    }
    if (choice == HBM_SELECT_MENU) {
        homeBlankVideo();
        OSReturnToMenu();
    }

    // The sound and menu objects are deleted before their buffers are freed, because the library
    // uses that memory until then.
    HBMDeleteSound();
    freeAndClear(sbuf);
    freeAndClear(sdatabuf);
    HBMDelete();
    freeAndClear(theLayoutBuf);
    freeAndClear(theSpeakerBuf);
    freeAndClear(theMessageBuf);
    freeAndClear(theConfigBuf);
    freeAndClear(sIconTpl);
    ourFree(work);
    // The saved renderer values are set after this call, so that they have the last word over the
    // re-initialisation.
    wiiReInit(true);
    CMini3D::setAlphaRef(alphaRef);
    CMini3D::polyFlag = polyFlag;
    CMini3D::setupFlags();
    CMini3D::setWindow(window[0], window[1], window[2], window[3]);
    wiiUsePointer = usePointer;
    // The pointers were switched on for the menu, so they go off again only if the game was not
    // using them.
    if (!usePointer) {
        for (int i = 0; i < 4; ++i) {
            KPADDisableDPD(i);
        }
        KPADReset();
    }
    AXSetMasterVolume(volume);
    gSound->pause(false, true);
}

} // namespace

void wiiProhibitHomeMenu() {
    isHomeMenuEnabled = false;
}

void wiiEnableHomeMenu() {
    isHomeMenuEnabled = true;
}

// Returns true only after the menu has run and closed back to the game. force replaces the button
// press, but does not override a prohibition when respectProhibition is set. While the icon shows,
// presses and force are both ignored.
bool wiiHandleHomeButton(bool force, bool respectProhibition) {
    CAllowDisc allowDisc;
    unsigned now = getTime();
    // The else-if lets one call advance a single phase, so the second phase always starts with a
    // fresh time stamp.
    if (noHomeIconDisplayFadeInStartTime != 0 &&
        secondsSince(noHomeIconDisplayFadeInStartTime, now) >= kIconFirstPhase) {
        noHomeIconDisplayStartTime = stamp(now);
        noHomeIconDisplayFadeInStartTime = 0;
    } else if (noHomeIconDisplayStartTime != 0 && secondsSince(noHomeIconDisplayStartTime, now) >= kIconSecondPhase) {
        noHomeIconDisplayStartTime = 0;
        isDisplayingNoHomeIcon = false;
    }
    if (isDisplayingNoHomeIcon) {
        drawNoHomeIcon();
        return false;
    }
    // With the icon gone, its texture gives up its place in the cache; drawNoHomeIcon loads it
    // again when needed.
    if (CMini3D::isTextureInCache(&homeiconTexture)) {
        CMini3D::removeTextureFromCache(&homeiconTexture);
    }
    bool home = false;
    for (int i = 0; i < 4; ++i) {
        home |= gController[i].mLatched[6] != 0; // read, not consumed
    }
    if (!force && !home) {
        return false;
    }
    if (respectProhibition && !isHomeMenuEnabled) {
        // This call only starts the timer; drawing begins with the next call.
        noHomeIconDisplayFadeInStartTime = stamp(now);
        isDisplayingNoHomeIcon = true;
        return false;
    }
    runHomeMenu();
    return true;
}

void wiiHomeButtonInitInfo(HBMDataInfo* info) {
    int language = SCGetLanguage();
    const char* layout = kLayoutFiles[0];
    if (language >= 0 && language <= 6) {
        layout = kLayoutFiles[language];
    } else {
        // The language is reset together with the layout, so the number given to the library
        // matches the file loaded.
        language = 0;
    }
    theLayoutBuf = loadHomeFile(layout);
    theSpeakerBuf = loadHomeFile("/SpeakerSe.arc");
    theMessageBuf = loadHomeFile("/home.csv");
    theConfigBuf = loadHomeFile("/config.txt");
    sIconTpl = loadHomeFile("/homeBtnIcon.tpl");
    if (sIconTpl) {
        // Binding turns the file's internal offsets into pointers, so it must happen once per
        // load; each menu run loads a new copy.
        TPLBind(sIconTpl);
    }

    // The loaded buffer is padded to 32 bytes, so the true length is taken from the stream: a
    // 1000-byte file has a 1024-byte buffer but reports 1000. If the stream cannot open the file,
    // 4096 stands.
    int configSize = 4096;
    CInStreamFile config;
    char configPath[64];
    std::snprintf(configPath, sizeof(configPath), "%s/config.txt", kHomeDir);
    if (config.open(configPath, eFileModeBinary)) {
        config.seek(0, SEEK_END);
        configSize = config.tell();
        config.close();
    }

    info->layoutBuf = theLayoutBuf;
    info->spkSeBuf = theSpeakerBuf;
    info->msgBuf = theMessageBuf;
    info->configBuf = theConfigBuf;
    info->configBufSize = uint32_t(configSize);
    info->language = language;
    info->backFlag = 0;
    info->cursor = 1;
    info->adjustFlag = 0;
    info->messageFlag = 0;
    info->frameDelta = 1.0f;
    info->adjust = {1.3684210777f, 1.0f};
}

// Called before every menu frame, so each one starts from the same state: untextured vertex
// colour, no blending, and depth test with writes.
void wiiHomeButtonInitGX() {
    GXClearVtxDesc();
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_CLR0, GX_CLR_RGB, GX_RGB8, 0);
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
    GXSetZMode(true, GX_LEQUAL, true);
    GXSetCurrentMtx(GX_PNMTX3);
    Mtx44 ortho;
    // The origin is the centre of a view 608 units wide and 456 high, with y pointing up.
    C_MTXOrtho(ortho, 228.0f, -228.0f, -304.0f, 304.0f, 0.0f, 500.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
}

void wiiHomeButtonProcessControllerData(HBMControllerData* data) {
    for (int i = 0; i < 4; ++i) {
        uint32_t type = 0;
        int32_t probe = WPADProbe(i, &type);
        if (KPADRead(i, sKpads[i], kHomeMenuSamples) <= 0) {
            std::memset(&sKpads[i][0], 0, sizeof(KPADStatus)); // nothing new: no press, no pointer
        }
        HBMKPadData& con = data->wiiCon[i];
        // Busy, transfer, invalid and corrupted results still count as a connected controller, so
        // a brief read problem does not make it vanish from the menu. Any other error passes a
        // null kpad.
        bool present = probe == WPAD_ERR_NONE || probe == WPAD_ERR_BUSY || probe == WPAD_ERR_TRANSFER ||
                       probe == WPAD_ERR_INVALID || probe == WPAD_ERR_CORRUPTED;
        if (!present) {
            con.kpad = nullptr;
            continue;
        }
        // Points into the global sample array, which outlives the call; entry 0 is the newest
        // sample.
        con.kpad = &sKpads[i][0];
        con.use_devtype = 0;
        if (sKpads[i][0].dev_type == WPAD_DEV_CLASSIC) {
            // A classic controller without a valid pointer reading gets 999, 999 in place of a
            // stale position.
            con.pos = sKpads[i][0].dpd_valid_fg > 0 ? sKpads[i][0].pos : Vec2{999.0f, 999.0f};
        }
    }
}
