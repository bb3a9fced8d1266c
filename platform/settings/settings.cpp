// Command-line settings of the host program, parsed without allocating (see settings.h).
#include "platform/settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const SPlatformSetting kSettings[] = {
    {"help", nullptr, "print the settings and exit"},
    {"mem1", "134217728", "bytes of the MEM1 arena (mapped at 0x20000000, at most 256 MB)"},
    {"mem2", "201326592", "bytes of the MEM2 arena (mapped at 0x30000000, at most 256 MB)"},
    {"time", "real", "clock: real (monotonic) or virtual (one frame per retrace)"},
    {"log", nullptr, "file that receives a copy of the report output"},
    {"disc", "data/sample_disc", "directory that plays the game disc"},
    {"nand", "build/nand", "directory that plays the save memory"},
    {"frames", nullptr, "frames to run before the power button is raised (default: until reset or power)"},
    {"input", nullptr, "scripted input file of frame-stamped buttons, pointer positions and shakes"},
    {"frame-images", nullptr, "directory for frame images (PNG)"},
    {"frame-every", "60", "write every Nth frame as an image"},
    {"language", "1", "console language setting (0 Japanese, 1 English, 2 German, ...)"},
    {"sound-mode", "1", "console sound mode (0 mono, 1 stereo, 2 surround)"},
    {"progressive", "0", "console progressive-scan setting (0 or 1)"},
    {"aspect", "0", "console aspect ratio (0 4:3, 1 16:9)"},
    {"tv-format", "ntsc", "console TV format: ntsc, pal, mpal or eurgb60"},
    {"audio-out", nullptr, "WAV file that receives the mixed audio"},
};
constexpr int kSettingCount = sizeof(kSettings) / sizeof(kSettings[0]);

// Values point into `ourArgText` (a copy of the command line) or into an override.
const char* ourValues[kSettingCount];
const char* ourOverrides[kSettingCount];
bool ourHasOverride[kSettingCount];
char ourArgText[16384];
bool ourParsed = false;

int findSetting(const char* name, size_t length) {
    for (int i = 0; i < kSettingCount; ++i) {
        if (std::strlen(kSettings[i].name) == length && std::strncmp(kSettings[i].name, name, length) == 0) {
            return i;
        }
    }
    return -1;
}

// Reads one word; returns false with a message when it is not a known "--name[=value]".
bool takeWord(const char* word, char* error, int errorSize) {
    if (std::strncmp(word, "--", 2) != 0) {
        std::snprintf(error, errorSize, "unexpected argument '%s' (settings are --name=value)", word);
        return false;
    }
    const char* name = word + 2;
    const char* eq = std::strchr(name, '=');
    size_t length = eq ? size_t(eq - name) : std::strlen(name);
    int index = findSetting(name, length);
    if (index < 0) {
        std::snprintf(error, errorSize, "unknown setting '%s'", word);
        return false;
    }
    if (!eq && index != 0) {
        std::snprintf(error, errorSize, "setting '%s' needs a value (--%s=...)", word, kSettings[index].name);
        return false;
    }
    ourValues[index] = eq ? eq + 1 : "1";
    return true;
}

// Before main: the kernel's copy of the command line, errors ignored (main reports them).
void parseFromProc() {
    ourParsed = true;
    FILE* f = std::fopen("/proc/self/cmdline", "rb");
    if (!f) {
        return;
    }
    size_t n = std::fread(ourArgText, 1, sizeof(ourArgText) - 1, f);
    std::fclose(f);
    ourArgText[n] = 0;
    char scratch[8];
    size_t pos = std::strlen(ourArgText) + 1; // skip the program name
    while (pos < n) {
        takeWord(ourArgText + pos, scratch, sizeof(scratch));
        pos += std::strlen(ourArgText + pos) + 1;
    }
}

} // namespace

bool PlatformParseSettings(int argc, const char* const* argv, char* error, int errorSize) {
    for (int i = 0; i < kSettingCount; ++i) {
        ourValues[i] = nullptr;
    }
    ourParsed = true;
    for (int i = 1; i < argc; ++i) {
        if (!takeWord(argv[i], error, errorSize)) {
            return false;
        }
        // Validate numbers now so that a bad value stops the run with status 2, not later.
        const char* word = argv[i] + 2;
        const char* eq = std::strchr(word, '=');
        int index = findSetting(word, eq ? size_t(eq - word) : std::strlen(word));
        const char* numeric[] = {"mem1",     "mem2",       "frames",      "frame-every",
                                 "language", "sound-mode", "progressive", "aspect"};
        for (const char* name : numeric) {
            if (std::strcmp(kSettings[index].name, name) == 0) {
                char* end = nullptr;
                long long v = std::strtoll(ourValues[index], &end, 0);
                if (*ourValues[index] == 0 || *end != 0 || v < 0) {
                    std::snprintf(error, errorSize, "setting --%s needs a non-negative number, not '%s'", name,
                                  ourValues[index]);
                    return false;
                }
            }
        }
        if (std::strcmp(kSettings[index].name, "tv-format") == 0 && std::strcmp(ourValues[index], "ntsc") != 0 &&
            std::strcmp(ourValues[index], "pal") != 0 && std::strcmp(ourValues[index], "mpal") != 0 &&
            std::strcmp(ourValues[index], "eurgb60") != 0) {
            std::snprintf(error, errorSize, "setting --tv-format is ntsc, pal, mpal or eurgb60, not '%s'",
                          ourValues[index]);
            return false;
        }
        if (std::strcmp(kSettings[index].name, "time") == 0 && std::strcmp(ourValues[index], "real") != 0 &&
            std::strcmp(ourValues[index], "virtual") != 0) {
            std::snprintf(error, errorSize, "setting --time is 'real' or 'virtual', not '%s'", ourValues[index]);
            return false;
        }
    }
    return true;
}

const char* PlatformGetSetting(const char* name) {
    if (!ourParsed) {
        parseFromProc();
    }
    int index = findSetting(name, std::strlen(name));
    if (index < 0) {
        return nullptr;
    }
    if (ourHasOverride[index]) {
        return ourOverrides[index];
    }
    return ourValues[index] ? ourValues[index] : kSettings[index].defaultValue;
}

long long PlatformGetSettingInt(const char* name, long long fallback, bool* ok) {
    const char* text = PlatformGetSetting(name);
    if (ok) {
        *ok = true;
    }
    if (!text) {
        return fallback;
    }
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 0);
    if (*text == 0 || *end != 0) {
        if (ok) {
            *ok = false;
        }
        return fallback;
    }
    return v;
}

bool PlatformSettingIs(const char* name, const char* value) {
    const char* text = PlatformGetSetting(name);
    return text && std::strcmp(text, value) == 0;
}

void PlatformOverrideSetting(const char* name, const char* value) {
    int index = findSetting(name, std::strlen(name));
    if (index < 0) {
        return;
    }
    ourHasOverride[index] = value != nullptr;
    ourOverrides[index] = value;
}

void PlatformPrintSettingsHelp() {
    std::printf("Settings (--name=value):\n");
    for (const SPlatformSetting& s : kSettings) {
        std::printf("  --%-14s %s%s%s%s\n", s.name, s.help, s.defaultValue ? " [default: " : "",
                    s.defaultValue ? s.defaultValue : "", s.defaultValue ? "]" : "");
    }
}
