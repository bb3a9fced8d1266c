// Packages (see package.h).
#include "engine/files/archive/package.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/text/language.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/strings/kstring.h"

#include <cstdio>
#include <cstring>

// Loads packages by walking their chunks in file order and passing each chunk's data to the
// handler registered for its tag. All loads end in walkChunks, either on a caller's stream or
// through loadNamedPackage, which opens the file first. The wrappers choose whether an absent file
// is probed for and whether a refused chunk stops the program. Handlers sit in parallel tables
// filled by addPackageLoadHandler, and must be registered before a load meets their tags, because
// an unknown tag ends the walk.
const char* const kPackageDir = "package";

PackageLoadCallbackFn gLoadCallback = nullptr;
int packageLoadHandlerTagList[kMaxPackageLoadHandlers];
PackageLoadHandler packageLoadHandlerFuncList[kMaxPackageLoadHandlers];
int packageLoadHandlerCount = 0;

namespace {

ProfileTag profileTag_PACKAGE_loadPackage("PACKAGE_loadPackage");
ProfileTag profileTag_PACKAGE_oneItem("PACKAGE_oneItem");

char ourHandlerTagText[kMaxPackageLoadHandlers][5];

const char* const kShortRead = "I/O error or file is corrupt";

void tagText(uint32_t tag, char* out) {
    out[0] = char(tag >> 24);
    out[1] = char(tag >> 16);
    out[2] = char(tag >> 8);
    out[3] = char(tag);
    out[4] = 0;
}

// Searches from the front, so the earliest registration of a tag wins.
PackageLoadHandler findHandler(uint32_t tag) {
    for (int i = 0; i < packageLoadHandlerCount; ++i) {
        if (uint32_t(packageLoadHandlerTagList[i]) == tag) {
            return packageLoadHandlerFuncList[i];
        }
    }
    return nullptr;
}

// Reads on from the stream's position up to `target`; false when the data ends first or the
// stream is already past it (a handler read beyond its chunk).
bool skipTo(CInStream& stream, int64_t target) {
    int64_t at = stream.tell();
    if (at < 0 || at > target) {
        return false;
    }
    unsigned char scratch[kPackageAlignment];
    // Whole blocks go first, the last 1 to 32 bytes singly: a gap of 70 is read as 32, 32 and then
    // 6 single bytes.
    while (target - at > kPackageAlignment) {
        if (stream.read(scratch, kPackageAlignment) != kPackageAlignment) {
            return false;
        }
        at += kPackageAlignment;
    }
    for (; at < target; ++at) {
        if (stream.getChar() < 0) {
            return false;
        }
    }
    return true;
}

// Walks the chunks. A refused chunk stops the program at once when `stopAtRefusal` (the loads
// whose damage is a stop), else it is logged, its reason kept as the error and the walk goes on.
bool walkChunks(CInStream& stream, char* error, bool stopAtRefusal) {
    error[0] = 0;
    bool refused = false;
    // Counted from the first chunk head, not taken from the stream. skipTo compares it with
    // stream.tell(), which is why the stream must start at 0.
    int64_t position = 0;
    for (;;) {
        if (position % kPackageAlignment != 0) {
            GTFO("Unaligned file position while reading from package.");
        }
        CSetReader in(stream);
        const uint32_t magic = in.u32(), tag = in.u32(), size = in.u32();
        char name[kPackageChunkHeadSize - 12];
        in.name(name, int(sizeof(name)));
        if (in.failed()) {
            std::snprintf(error, kPackageErrorSize, "%s", kShortRead);
            return false;
        }
        position += kPackageChunkHeadSize;
        if (magic != kPackageChunkMagic) {
            std::snprintf(error, kPackageErrorSize, "File is corrupt - magic value mismatch in chunk head");
            return false;
        }
        char tagName[5];
        tagText(tag, tagName);
        debugPrintf("Package tag '%s' name '%s'\n", tagName, name);
        // The end chunk returns before its size is looked at and before a handler or the callback
        // runs. After an earlier refusal the answer is false and error still holds that reason.
        if (tag == kPackageEndTag) {
            return !refused;
        }
        // A chunk longer than what is left is the short read, found before its handler reads on.
        const int left = in.remaining();
        // Compared in 64 bits, so a size of 0x80000000 or more stays a large positive number. A
        // negative `left` skips the test, and skipTo is left to find the end of the data.
        if (left >= 0 && int64_t(size) > left) {
            std::snprintf(error, kPackageErrorSize, "%s", kShortRead);
            return false;
        }

        debugPrintIndent(1);
        profileBegin(profileTag_PACKAGE_oneItem);
        PackageLoadHandler handler = findHandler(tag);
        if (!handler) {
            // An unknown tag ends the walk even for a caller that tolerates refusals, and its text
            // replaces an earlier refusal's reason. This exit has to close the profile section and
            // the indent itself.
            std::snprintf(error, kPackageErrorSize, "Unknown tag '%s', name '%s'", tagName, name);
            profileEnd(profileTag_PACKAGE_oneItem);
            debugPrintIndent(-1);
            return false;
        }
        String reason;
        if (!handler(int(tag), name, stream, reason)) {
            const char* why = reason.isEmpty() ? "its handler could not use it" : static_cast<const char*>(reason);
            if (stopAtRefusal) {
                GTFO("%s", why);
            }
            debugPrintf("Package chunk '%s' name '%s' refused: %s\n", tagName, name, why);
            if (!refused) {
                std::snprintf(error, kPackageErrorSize, "%s", why);
                refused = true;
            }
        }
        // Also runs for a refused chunk when the walk goes on, so a call does not mean that the
        // asset was cached.
        if (gLoadCallback) {
            gLoadCallback(0.0f, name);
        }
        // Rounds the end of the data up to a multiple of 32, in 64 bits so that a large size
        // cannot wrap. A head ending at 128 with 100 bytes of data gives 228, so the next head is
        // at 256.
        position = (position + int64_t(size) + kPackageAlignment - 1) / kPackageAlignment * kPackageAlignment;
        // The next head must be where the sizes say, inside the data actually present.
        bool ok = position <= 0x7FFFFFFF && skipTo(stream, position);
        profileEnd(profileTag_PACKAGE_oneItem);
        debugPrintIndent(-1);
        if (!ok) {
            std::snprintf(error, kPackageErrorSize, "%s", kShortRead);
            return false;
        }
    }
}

} // namespace

bool loadPackage(CInStream& stream, char* error) {
    return walkChunks(stream, error, false);
}

namespace {

// `optional`: a package the disc may well not have, looked up as a probe first so that its
// absence is not reported as content the disc lacks.
// `stopAtRefusal`: see walkChunks.
bool loadNamedPackage(const char* fileName, char* error, bool optional, bool stopAtRefusal) {
    error[0] = 0;
    profileBegin(profileTag_PACKAGE_loadPackage);
    debugPrintf("Loading package '%s' {\n", fileName);
    debugPrintIndent(1);
    SFileInfo probe;
    probe.setName(kPackageDir, fileName);
    CInStreamFile file;
    // The probe runs only for optional packages. A miss there ends the load before open is tried,
    // which keeps the absence unreported.
    if ((optional && !findFileInfo(&probe)) || !file.open(kPackageDir, fileName, eFileModeBinary)) {
        debugPrintIndent(-1);
        debugPrintf("} failed - no such file\n");
        profileEnd(profileTag_PACKAGE_loadPackage);
        return false;
    }
    const bool loaded = walkChunks(file, error, stopAtRefusal);
    file.close();
    debugPrintIndent(-1);
    if (loaded) {
        debugPrintf("} Loaded package '%s' OK\n", fileName);
    }
    profileEnd(profileTag_PACKAGE_loadPackage);
    return loaded;
}

// Turns an error text into a fatal stop; an empty text means an absent file and passes through as
// false. Refusals never get this far, since walkChunks stops on them itself.
bool loadPackageOrStop(const char* fileName, bool optional) {
    char error[kPackageErrorSize];
    if (loadNamedPackage(fileName, error, optional, true)) {
        return true;
    }
    if (error[0]) {
        GTFO("Error loading %s: %s", fileName, error);
    }
    return false;
}

} // namespace

bool loadPackage(const char* fileName, char* error) {
    return loadNamedPackage(fileName, error, false, false);
}

bool loadPackage(const char* fileName) {
    return loadPackageOrStop(fileName, false);
}

bool loadOptionalPackage(const char* fileName) {
    return loadPackageOrStop(fileName, true);
}

void addPackageLoadHandler(const char* tag, PackageLoadHandler handler) {
    if (packageLoadHandlerCount >= kMaxPackageLoadHandlers) {
        GTFO("addPackageLoadHandler - too many!");
    }
    if (!tag || std::strlen(tag) != 4) {
        GTFO("addPackageLoadHandler - Invalid tag name '%s'", tag ? tag : "");
    }
    // Read as unsigned so that a character above 0x7F is not sign-extended over the other bytes.
    // The first character lands in the top byte: "ab12" gives 0x61623132.
    const unsigned char* c = reinterpret_cast<const unsigned char*>(tag);
    packageLoadHandlerTagList[packageLoadHandlerCount] =
        int((uint32_t(c[0]) << 24) | (uint32_t(c[1]) << 16) | (uint32_t(c[2]) << 8) | uint32_t(c[3]));
    packageLoadHandlerFuncList[packageLoadHandlerCount] = handler;
    // The fifth byte is the NUL, which the length check above has proved to be there.
    std::memcpy(ourHandlerTagText[packageLoadHandlerCount], tag, 5);
    ++packageLoadHandlerCount;
}

int getPackageLoadHandlerCount() {
    return packageLoadHandlerCount;
}

const char* getPackageLoadHandlerTag(int index) {
    return index >= 0 && index < packageLoadHandlerCount ? ourHandlerTagText[index] : nullptr;
}

void clearPackageLoadHandlers() {
    // Only the count is reset. Old rows stay in the tables but are out of reach, as the lookups
    // here stop at the count.
    packageLoadHandlerCount = 0;
}

void getPackageName(const char* name, char* out) {
    // With ".pkg" and the NUL, 256 bytes leave room for a name of 251 characters; snprintf cuts
    // anything longer.
    std::snprintf(out, 256, "%s.pkg", name);
}

void getLocalizedPackageName(const char* name, char* out) {
    std::snprintf(out, 256, "%s_%s.pkg", getLanguageCode(getCurrentLanguage()), name);
}
