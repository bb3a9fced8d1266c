// The console's own files: movies (opened from the scratch disc, their frames decoded and their
// sound taken), save files in the save memory (the header checked, the data loaded through the
// storage facade and, when whole, read as the profiles' payload), the banner's pictures and
// the banner file itself, and the scripted input file (parsed and played for some frames).
// Each reads its input or refuses it; nothing it is handed leads it outside its buffers, and
// what it sizes from a file stays within what the file describes.
#include "engine/game/game.h"
#include "engine/game/save/save_memory.h"
#include "engine/ground/strings/kstring.h"
#include "platform/nand/nand.h"
#include "platform/os/os.h"
#include "platform/pad/input.h"
#include "platform/pad/kpad.h"
#include "platform/thp/thp_player.h"
#include "platform/vi/vi.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/scratch_save_memory.h"
#include "tools/content/input_script_writer.h"
#include "tools/content/movie_writer.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// ---- Movies -------------------------------------------------------------------------------------

constexpr int kFramesDecoded = 4;

void runMovie(const uint8_t* data, size_t size) {
    fuzzDiscFile("movies/fuzz.thp", std::string(reinterpret_cast<const char*>(data), size));
    THPSimpleInit();
    if (THPSimpleOpen("movies/fuzz.thp")) {
        THPVideoInfo info;
        FUZZ_CHECK(THPSimpleGetVideoInfo(&info));
        FUZZ_CHECK(info.xSize >= 1 && info.xSize <= 1024 && info.ySize >= 1 && info.ySize <= 1024);
        // The buffer holds a decoded picture and the largest frame: no more than the file's
        // bytes beside the picture.
        const uint32_t need = THPSimpleCalcNeedMemory();
        FUZZ_CHECK(need <= 1024u * 1024u * 8u + 2u * uint32_t(size) + 65536u);
        std::vector<uint8_t> buffer(need + 32);
        uint8_t* aligned =
            reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(buffer.data()) + 31) & ~uintptr_t(31));
        if (THPSimpleSetBuffer(aligned) && THPSimplePreLoad(false)) {
            THPSimpleAudioStart();
            int16_t sound[2 * 256];
            for (int f = 0; f < kFramesDecoded; ++f) {
                if (THPSimpleDecode() != THP_DECODE_OK) {
                    break;
                }
                THPSimpleAudioOutput(sound, 256, 100);
            }
            THPSimpleAudioStop();
            THPSimpleLoadStop();
        }
        THPSimpleClose();
    }
    THPSimpleQuit();
}

void seedsMovie(FuzzSeeds& out) {
    SMovieDesc movie;
    movie.width = 20;
    movie.height = 10;
    movie.frameRate = 25.0f;
    for (int f = 0; f < 3; ++f) {
        movie.frames.push_back({uint8_t(60 * f), 100, 200, {int16_t(f), int16_t(-f), 300, -300}});
    }
    out.push_back({"three_frames", writeMovie(movie)});
    SMovieDesc silent;
    silent.width = 16;
    silent.height = 16;
    silent.sound = false;
    silent.frames = {{10, 20, 30, {}}};
    out.push_back({"silent", writeMovie(silent)});
}

// ---- Save files ---------------------------------------------------------------------------------

CScratchSaveMemory* ourSaveMemory = nullptr;
CGame* ourGame = nullptr;

void initSaveMemory() {
    static CScratchSaveMemory theMemory;
    static CGame theGame;
    ourSaveMemory = &theMemory;
    ourGame = &theGame;
    NANDInit();
}

void putSaveMemoryFile(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(NANDHostPath(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void runSaveFile(const uint8_t* data, size_t size) {
    putSaveMemoryFile("fuzz", data, size);
    SConsoleFileInfo listed[2];
    FUZZ_CHECK(nand.listFiles("fuzz*", listed, 2) == 1);
    FUZZ_CHECK(std::memchr(listed[0].mDescription, 0, sizeof(listed[0].mDescription)) != nullptr);
    static unsigned char payload[10300];
    // The payload whole, and a part of it from an offset, as the profiles and a reader read it.
    const int reads[2][2] = {{0, int(sizeof(payload))}, {1000, 100}};
    for (const auto& read : reads) {
        std::memset(payload, 0, sizeof(payload));
        int result = loadStorageDeviceFileBegin(0, "fuzz", payload, read[0], read[1]);
        int status = 0;
        if (result == 0 || result == kStorageErrorDamagedData) {
            NANDHostWaitIdle();
            while ((result = storageDeviceFileProcess(&status)) == 0) {
                NANDHostWaitIdle();
            }
        }
        if (read[0] == 0 && result > 0) {
            ourGame->putBufferIntoSaveData(payload, int(sizeof(payload)));
        }
    }
    NANDDelete("fuzz");
}

void seedsSaveFile(FuzzSeeds& out) {
    SPayloadFields fields;
    fields.handheldUnlocked = 1;
    fields.profiles[0].icon = 3;
    fields.profiles[0].levelsDone = {0, 1, 2};
    fields.profiles[1].lastLevel = 7;
    out.push_back({"profiles", makeSaveFile(SSaveFileFields(), makeSavePayload(fields))});
    SSaveFileFields damaged;
    damaged.badCrc = true;
    out.push_back({"damaged_header", makeSaveFile(damaged, makeSavePayload(SPayloadFields()))});
    out.push_back({"short_data", makeSaveFile(SSaveFileFields(), std::string(100, 'x'))});
}

// ---- The banner ---------------------------------------------------------------------------------

// The first byte picks the reader: the banner picture (a block chain on the disc), the icon
// (raw ARGB on the disc), or the banner file in the save memory, checked and rewritten.
void runBanner(const uint8_t* data, size_t size) {
    if (size == 0) {
        return;
    }
    const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
    static char picture[24576];
    switch (data[0] % 3) {
    case 0:
        fuzzDiscFile("fuzz.tga", file);
        FUZZ_CHECK(getTgaTexData("fuzz.tga", picture, sizeof(picture)) <= int(sizeof(picture)));
        break;
    case 1:
        fuzzDiscFile("fuzz.raw", file);
        getARGBTexData("fuzz.raw", picture, 4608);
        break;
    default:
        putSaveMemoryFile("banner.bin", data + 1, size - 1);
        nand.createBanner();
        NANDDelete("banner.bin");
        break;
    }
}

uint32_t ramp(int x, int y) {
    return uint32_t(x * 5) << 24 | uint32_t(y * 5) << 16 | 0x80FF;
}

void seedsBanner(FuzzSeeds& out) {
    std::string picture(24576, '\0');
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = char(i % 199);
    }
    out.push_back({"picture", '\0' + makeBlockChainPicture({{"nw4r_xxx", "skip me"}, {"nw4r_txd", picture}})});
    out.push_back({"icon", '\1' + makeRawArgbPicture(48, 48, ramp)});
    out.push_back({"banner_file", '\2' + std::string(kBannerFileLength, 'z')});
}

// ---- The scripted input file --------------------------------------------------------------------

constexpr int kFramesPlayed = 8;

void runInputScript(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    char error[256];
    if (!PlatformInputLoadText(text.c_str(), "fuzz", error, sizeof(error))) {
        FUZZ_CHECK(error[0] != 0);
        PlatformInputClear();
        return;
    }
    KPADStatus samples[16];
    for (int frame = 0; frame < kFramesPlayed; ++frame) {
        VIWaitForRetrace();
        PlatformInputAdvance();
        for (int channel = 0; channel < 4; ++channel) {
            FUZZ_CHECK(PlatformInputTakeSamples(channel, samples, 16) <= 16);
        }
    }
    PlatformInputClear();
}

void seedsInputScript(FuzzSeeds& out) {
    CInputScriptWriter script;
    script.comment("a remote and a pad");
    script.at(0).remote(0, "connect").pad(4, "connect");
    script.at(1).remote(0, "press a b").remote(0, "pointer 0.1 -0.2").sample().remote(0, "release a");
    script.at(2).pad(4, "stick 60 -20").reset(true);
    script.at(3).reset(false).remote(0, "disconnect");
    script.at(5).power();
    out.push_back({"remote_and_pad", script.text()});
}

const SFuzzTarget kMovie = {"movie", nullptr, runMovie, seedsMovie, nullptr, THPSimpleQuit};
const SFuzzTarget kSaveFile = {"save_file", initSaveMemory, runSaveFile, seedsSaveFile, nullptr, nullptr};
const SFuzzTarget kBanner = {"banner", initSaveMemory, runBanner, seedsBanner, nullptr, nullptr};
void initInput() {
    OSSetVirtualTime(true);
    VIInit();
    PlatformInputClear();
}

const SFuzzTarget kInputScript = {"input_script", initInput, runInputScript, seedsInputScript, nullptr, nullptr};
const CFuzzRegistration theMovie(kMovie);
const CFuzzRegistration theSaveFile(kSaveFile);
const CFuzzRegistration theBanner(kBanner);
const CFuzzRegistration theInputScript(kInputScript);

} // namespace
