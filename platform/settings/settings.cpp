// Command-line settings of the host program, parsed without allocating (see settings.h).
#include "platform/settings/settings.h"

#include "platform/os/os.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each choice list must end in nullptr: checkValue walks it until the null and is given no count.
const char* const kTimeChoices[] = {"real", "virtual", nullptr};
const char* const kTvFormatChoices[] = {"ntsc", "pal", "mpal", "eurgb60", nullptr};
const char* const kOnOffChoices[] = {"on", "off", nullptr};
const char* const kAudioChoices[] = {"auto", "none", "sdl", nullptr};
const char* const kVideoChoices[] = {"auto", "window", "none", nullptr};

// The retrace counter is 32 bits wide: a larger frame count would never be reached.
constexpr unsigned long long kMaxFrames = 0xffffffffull;

// Lookup is by name, so the order of rows matters only to the help listing. Defaults are text and
// go through the same readers as given values: mem1's 134217728 is 128 MB and mem2's 201326592 is
// 192 MB. A row with a null default reads as null until the command line or an override supplies a
// value. Number rows are checked with both bounds included.
const SPlatformSetting kSettings[] = {
    {"help", nullptr, "print the settings and exit", ePlatformSettingFlag, 0, 0, nullptr},
    {"mem1", "134217728", "bytes of the MEM1 arena (mapped at 0x20000000, at most 256 MB)", ePlatformSettingNumber, 1,
     kBankMaxSize, nullptr},
    {"mem2", "201326592", "bytes of the MEM2 arena (mapped at 0x30000000, at most 256 MB)", ePlatformSettingNumber, 1,
     kBankMaxSize, nullptr},
    {"autorun", "off", "batch mode: work through autorun.txt on the disc, logs and reports in ./automation",
     ePlatformSettingChoice, 0, 0, kOnOffChoices},
    {"time", "real", "clock: real (monotonic) or virtual (one frame per retrace)", ePlatformSettingChoice, 0, 0,
     kTimeChoices},
    {"log", nullptr, "file that receives a copy of the report output", ePlatformSettingOutputFile, 0, 0, nullptr},
    {"disc", "build/disc", "directory that plays the game disc (the sample disc the build writes)",
     ePlatformSettingDirectory, 0, 0, nullptr},
    {"nand", "build/nand", "directory that plays the save memory", ePlatformSettingOutputDir, 0, 0, nullptr},
    {"nand-blocks", "2048", "blocks of 16,384 bytes the save memory holds", ePlatformSettingNumber, 1, 131072, nullptr},
    {"nand-files", "64", "files the save memory holds", ePlatformSettingNumber, 1, 4096, nullptr},
    {"frames", nullptr, "frames to run before the power button is raised (default: until reset or power)",
     ePlatformSettingNumber, 0, kMaxFrames, nullptr},
    {"input", nullptr, "scripted input file of frame-stamped buttons, pointer positions and shakes",
     ePlatformSettingInputFile, 0, 0, nullptr},
    {"frame-images", nullptr, "directory for frame images (PNG)", ePlatformSettingOutputDir, 0, 0, nullptr},
    {"frame-every", "60", "write every Nth frame as an image", ePlatformSettingNumber, 1, 0x7fffffff, nullptr},
    {"language", "1", "console language setting (0 Japanese, 1 English, 2 German, ...)", ePlatformSettingNumber, 0, 9,
     nullptr},
    {"sound-mode", "1", "console sound mode (0 mono, 1 stereo, 2 surround)", ePlatformSettingNumber, 0, 2, nullptr},
    {"progressive", "0", "console progressive-scan setting (0 or 1)", ePlatformSettingNumber, 0, 1, nullptr},
    {"aspect", "0", "console aspect ratio (0 4:3, 1 16:9)", ePlatformSettingNumber, 0, 1, nullptr},
    {"audio-out", nullptr, "WAV file that receives the mixed audio", ePlatformSettingOutputFile, 0, 0, nullptr},
    {"audio", "auto", "audio device: none, sdl (SDL2's default device), or auto (sdl while the window is open)",
     ePlatformSettingChoice, 0, 0, kAudioChoices},
    {"speaker-out", nullptr, "directory that receives each remote's speaker as remote_N.wav", ePlatformSettingOutputDir,
     0, 0, nullptr},
    {"video", "auto", "TV: window (an SDL2 window), none (headless), or auto (a window when a display is present)",
     ePlatformSettingChoice, 0, 0, kVideoChoices},
    {"tv-format", "ntsc", "console TV format: ntsc, pal, mpal or eurgb60", ePlatformSettingChoice, 0, 0,
     kTvFormatChoices},
    {"debug-menu", "off",
     "the developer's debug menu of flags: on opens it at power-on (the cross pad picks a flag, A switches it, B "
     "closes the menu)",
     ePlatformSettingChoice, 0, 0, kOnOffChoices},
};
// Taken from the table, so a new row also grows the arrays below. A row's index in kSettings is
// its index in each of them.
constexpr int kSettingCount = sizeof(kSettings) / sizeof(kSettings[0]);

// Values point into `ourArgText` (a copy of the command line) or into an override.
const char* ourValues[kSettingCount];
// Read only while the matching ourHasOverride entry is true. An override lives apart from
// ourValues, so parsing the command line again does not remove it.
const char* ourOverrides[kSettingCount];
bool ourHasOverride[kSettingCount];
char ourArgText[16384];
// Set by whichever parser runs first. Static storage with constant initial values means this flag
// and the arrays are ready before any constructor that asks for a setting.
bool ourParsed = false;

// The name need not be null-terminated: takeWord passes a pointer into "video=none" with length 5.
// Comparing lengths first keeps "audio" from matching "audio-out". Returns -1 for an unknown name.
int findSetting(const char* name, size_t length) {
    for (int i = 0; i < kSettingCount; ++i) {
        if (std::strlen(kSettings[i].name) == length && std::strncmp(kSettings[i].name, name, length) == 0) {
            return i;
        }
    }
    return -1;
}

// A whole number as the table allows it: digits first (no space, no sign), base by prefix as
// in C, no trailing text, and no value the 64-bit reader had to saturate.
bool readNumber(const char* text, unsigned long long* out) {
    // strtoull itself would skip leading spaces and accept a sign, turning "-1" into the largest
    // 64-bit value. An empty string fails here too, as its first character is the terminator.
    if (!(*text >= '0' && *text <= '9')) {
        return false;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    // Base 0 reads "0x10" as 16 and "010" as 8. In "08" the octal reader stops at the 8, so the
    // test for trailing text refuses it.
    unsigned long long v = std::strtoull(text, &end, 0);
    if (errno == ERANGE || *end != 0) {
        return false;
    }
    *out = v;
    return true;
}

// A file that opens for writing without being changed: an existing one (not a directory,
// opened for appending and closed again), or a new name in a directory that lets files in.
bool writableFile(const char* path) {
    struct stat info;
    if (stat(path, &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return false;
        }
        // Without O_CREAT or O_TRUNC the open neither makes a file nor empties one. O_NONBLOCK
        // makes a named pipe with no reader fail at once instead of holding up the start of the
        // program.
        int fd = open(path, O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        close(fd);
        return true;
    }
    // Only a missing name may go on to the parent check. Other errors, such as a path component
    // that is not a directory, mean the file could not be made either.
    if (errno != ENOENT) {
        return false;
    }
    char parent[4096];
    int n = std::snprintf(parent, sizeof(parent), "%s", path);
    // A result as long as the buffer or longer means the path was cut short, and the parent found
    // in it could be the wrong directory.
    if (n < 0 || n >= int(sizeof(parent))) {
        return false;
    }
    // Cuts the path down to its directory: "out/log.txt" gives "out", "log.txt" gives "." and
    // "/log.txt" gives "/".
    char* slash = std::strrchr(parent, '/');
    if (!slash) {
        std::strcpy(parent, ".");
    } else if (slash == parent) {
        parent[1] = 0; // the root directory
    } else {
        *slash = 0;
    }
    // Making a new entry in a directory takes both write and search permission on it.
    return stat(parent, &info) == 0 && S_ISDIR(info.st_mode) && access(parent, W_OK | X_OK) == 0;
}

// Judges one value by its row's form and writes a message, cut to errorSize, when it does not fit.
// The value may be null only for a flag; the other forms read it at once, so callers must rule
// null out first. It changes no setting and creates nothing on disk.
bool checkValue(const SPlatformSetting& row, const char* value, char* error, int errorSize) {
    struct stat info;
    switch (row.form) {
    case ePlatformSettingFlag:
        // Null means the word had no "=". "--help=" arrives as an empty string, not null, and is
        // refused as well.
        if (value) {
            std::snprintf(error, errorSize, "setting --%s takes no value, not '%s'", row.name, value);
            return false;
        }
        return true;
    case ePlatformSettingNumber: {
        unsigned long long v = 0;
        if (!readNumber(value, &v) || v < row.min || v > row.max) {
            std::snprintf(error, errorSize, "setting --%s needs a whole number from %llu to %llu, not '%s'", row.name,
                          row.min, row.max, value);
            return false;
        }
        return true;
    }
    case ePlatformSettingChoice: {
        for (const char* const* c = row.choices; *c; ++c) {
            if (std::strcmp(value, *c) == 0) {
                return true;
            }
        }
        // Two choices read as a sentence; the table has no setting with more.
        std::snprintf(error, errorSize, "setting --%s is '%s' or '%s', not '%s'", row.name, row.choices[0],
                      row.choices[1], value);
        return false;
    }
    case ePlatformSettingDirectory:
        if (*value == 0 || stat(value, &info) != 0 || !S_ISDIR(info.st_mode)) {
            std::snprintf(error, errorSize, "setting --%s needs an existing directory, not '%s'", row.name, value);
            return false;
        }
        return true;
    case ePlatformSettingOutputDir:
        // A path that does not exist passes, because this form allows a directory that is still to
        // be made. Only an empty value or an existing non-directory is refused.
        if (*value == 0 || (stat(value, &info) == 0 && !S_ISDIR(info.st_mode))) {
            std::snprintf(error, errorSize, "setting --%s needs a directory, not '%s'", row.name, value);
            return false;
        }
        return true;
    case ePlatformSettingInputFile:
        // stat follows symbolic links, so a link to a regular file is accepted, while directories,
        // pipes and devices are not.
        if (*value == 0 || stat(value, &info) != 0 || !S_ISREG(info.st_mode) || access(value, R_OK) != 0) {
            std::snprintf(error, errorSize, "setting --%s needs a file that can be read, not '%s'", row.name, value);
            return false;
        }
        return true;
    case ePlatformSettingOutputFile:
        if (*value == 0 || !writableFile(value)) {
            std::snprintf(error, errorSize, "setting --%s needs a file that can be written, not '%s'", row.name, value);
            return false;
        }
        return true;
    }
    return true;
}

// Reads one word; returns false with a message when it is not a known "--name[=value]".
bool takeWord(const char* word, char* error, int errorSize) {
    if (std::strncmp(word, "--", 2) != 0) {
        std::snprintf(error, errorSize, "unexpected argument '%s' (settings are --name=value)", word);
        return false;
    }
    const char* name = word + 2;
    const char* eq = std::strchr(name, '=');
    // Only the first "=" splits the word, so a value may contain more of them: "--log=a=b" sets
    // log to "a=b".
    size_t length = eq ? size_t(eq - name) : std::strlen(name);
    int index = findSetting(name, length);
    if (index < 0) {
        std::snprintf(error, errorSize, "unknown setting '%s'", word);
        return false;
    }
    if (!eq && kSettings[index].form != ePlatformSettingFlag) {
        std::snprintf(error, errorSize, "setting '%s' needs a value (--%s=...)", word, kSettings[index].name);
        return false;
    }
    // Stores a pointer into the word, not a copy, so the word must outlive its use. A repeated
    // setting overwrites the earlier one. The value is stored before it is checked, which lets
    // PlatformCheckSetting find a bad value from the early parse and report it. A flag given
    // without "=" reads as "1".
    ourValues[index] = eq ? eq + 1 : "1";
    return checkValue(kSettings[index], eq ? eq + 1 : nullptr, error, errorSize);
}

// Before main: the kernel's copy of the command line, errors ignored (main reports them).
void parseFromProc() {
    // Set even if the open below fails, so the file is tried once and the defaults then apply.
    ourParsed = true;
    FILE* f = std::fopen("/proc/self/cmdline", "rb");
    if (!f) {
        return;
    }
    size_t n = std::fread(ourArgText, 1, sizeof(ourArgText) - 1, f);
    std::fclose(f);
    // The kernel separates words with null bytes. This extra one ends the last word even when a
    // long command line fills the buffer and is cut.
    ourArgText[n] = 0;
    char scratch[8];
    // For "game", "--time=virtual" the file holds 20 bytes: the first word starts at 4 + 1 = 5,
    // and the next step lands on 5 + 14 + 1 = 20, which ends the loop.
    size_t pos = std::strlen(ourArgText) + 1; // skip the program name
    while (pos < n) {
        // The result is ignored, so one bad word does not hide the ones after it.
        takeWord(ourArgText + pos, scratch, sizeof(scratch));
        pos += std::strlen(ourArgText + pos) + 1;
    }
}

} // namespace

// Forgets what the early parse found, then reads argv from its second word and stops at the first
// bad one; later words stay unset. Stored values then point into argv, whose strings must stay
// alive.
bool PlatformParseSettings(int argc, const char* const* argv, char* error, int errorSize) {
    for (int i = 0; i < kSettingCount; ++i) {
        ourValues[i] = nullptr;
    }
    ourParsed = true;
    for (int i = 1; i < argc; ++i) {
        if (!takeWord(argv[i], error, errorSize)) {
            return false;
        }
    }
    return true;
}

// An unknown name, a flag or a setting with no value counts as good. Otherwise the current value
// is tested, be it override, given or default, so a default directory that does not exist fails
// here.
bool PlatformCheckSetting(const char* name, char* error, int errorSize) {
    int index = findSetting(name, std::strlen(name));
    const char* value = PlatformGetSetting(name);
    if (index < 0 || !value || kSettings[index].form == ePlatformSettingFlag) {
        return true;
    }
    return checkValue(kSettings[index], value, error, errorSize);
}

// _Exit runs no destructors or exit handlers, so this can be called while static objects are still
// being constructed. It need not flush streams either, hence the explicit flushes.
void PlatformExitWithSettingsError(const char* error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\nRun with --help for the list of settings.\n", program_invocation_name, error);
    std::fflush(stderr);
    std::_Exit(2);
}

// An override wins over the command line, which wins over the default. The first call may trigger
// the early parse.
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

// A setting with no value gives the fallback and leaves `ok` true, since nothing was malformed.
long long PlatformGetSettingInt(const char* name, long long fallback, bool* ok) {
    const char* text = PlatformGetSetting(name);
    if (ok) {
        *ok = true;
    }
    if (!text) {
        return fallback;
    }
    // The index cannot be -1 here: an unknown name has no text and has already returned.
    int index = findSetting(name, std::strlen(name));
    if (kSettings[index].form == ePlatformSettingNumber) {
        char scratch[8];
        if (!checkValue(kSettings[index], text, scratch, sizeof(scratch))) {
            if (ok) {
                *ok = false;
            }
            return fallback;
        }
        unsigned long long v = 0;
        readNumber(text, &v);
        return (long long)v; // the table's ranges all fit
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

// Compares text, not numbers: "--sound-mode=0x1" passes the range check but does not equal "1"
// here.
bool PlatformSettingIs(const char* name, const char* value) {
    const char* text = PlatformGetSetting(name);
    return text && std::strcmp(text, value) == 0;
}

// Keeps the caller's pointer, so the string must live as long as the override. An unknown name is
// ignored.
void PlatformOverrideSetting(const char* name, const char* value) {
    int index = findSetting(name, std::strlen(name));
    if (index < 0) {
        return;
    }
    ourHasOverride[index] = value != nullptr;
    ourOverrides[index] = value;
}

// Prints the table's defaults, not the values in force, and needs no parse first.
void PlatformPrintSettingsHelp() {
    std::printf("Settings (--name=value):\n");
    for (const SPlatformSetting& s : kSettings) {
        std::printf("  --%-14s %s%s%s%s\n", s.name, s.help, s.defaultValue ? " [default: " : "",
                    s.defaultValue ? s.defaultValue : "", s.defaultValue ? "]" : "");
    }
}
