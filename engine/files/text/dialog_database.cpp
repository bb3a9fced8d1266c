// Dialog databases (see dialog_database.h).
#include "engine/files/text/dialog_database.h"

#include "engine/files/stream/stream_file.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/language.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Loads a program's dialog lines into one sorted array and looks them up by tag. load runs the
// same parser twice over the file and its includes: pass 0 checks the format and counts records,
// then the array is allocated at that size and pass 1 fills it. Sorting and caching of voice
// sounds follow, in that order, after which find can search by halves. Both passes share loadFile,
// whose record counter runs on through nested includes while SLoadState tracks the chain of open
// files.
constexpr int kLineSize = 2048; // 2,047 characters and the terminator
constexpr int kMaxTagLength = 255;
constexpr int kMaxIncludeText = 127; // from the opening quote to the end of the line
constexpr int kNameSize = 256;

// Opens "world\<code>\<base>.txt" in the current language, else in "en-US".
bool openDatabaseFile(CInStreamFile& file, const char* base) {
    // Holds a base name of up to 255 characters plus folder, language code and extension. Only the
    // base name reaches the path, so any directory or extension the caller gave has no influence
    // on which file is opened.
    char name[kNameSize * 2];
    std::snprintf(name, sizeof(name), "world\\%s\\%s.txt", getLanguageCode(getCurrentLanguage()), base);
    if (file.open(name, eFileModeBinary)) {
        return true;
    }
    std::snprintf(name, sizeof(name), "world\\%s\\%s.txt", getLanguageCode(eLanguageEnglish), base);
    return file.open(name, eFileModeBinary);
}

// True when text ends in an odd number of backslashes; that last backslash is removed.
bool takeContinuation(char* text) {
    // Must run before escapes are decoded, since decoding turns each pair of backslashes into one.
    // Text ending in three backslashes continues and keeps two, which later decode to one; text
    // ending in two is a finished line with an escaped backslash.
    int n = int(std::strlen(text));
    int backslashes = 0;
    while (backslashes < n && text[n - 1 - backslashes] == '\\') {
        backslashes++;
    }
    if (backslashes % 2 == 0) {
        return false;
    }
    text[n - 1] = 0;
    return true;
}

} // namespace

// The files open while a load runs, outermost first: an include of one of them is a cycle.
struct CDialogDatabase::SLoadState {
    // One slot for the program's own file plus one for each permitted nested include, 9 in all.
    char names[kMaxIncludeDepth + 1][kNameSize];
    int depth = 0;
};

// ---- Entries -----------------------------------------------------------------------------

CDialogDatabaseEntry::CDialogDatabaseEntry() {}
CDialogDatabaseEntry::~CDialogDatabaseEntry() {
    // Also runs with -1, for entries without a sound and for the temporaries that sorting creates.
    releaseDialogSound(sound);
}

float CDialogDatabaseEntry::estimateDurationBasedOnText() const {
    // Counts bytes, so a multi-byte character adds 0.04 s for each of its bytes. A text of 50
    // bytes gives 1.0 + 2.0 = 3.0 seconds.
    int n = int(std::strlen(text));
    return n == 0 ? 0.0f : 1.0f + 0.04f * float(n);
}

// ---- Database ----------------------------------------------------------------------------

CDialogDatabase::CDialogDatabase() {}

CDialogDatabase::~CDialogDatabase() {
    freeMemory();
}

void CDialogDatabase::freeMemory() {
    // Runs each entry's destructor, which releases its voice sound. Pointers obtained from find or
    // getEntry are dead after this.
    delete[] entries;
    entries = nullptr;
    count = 0;
    capacity = 0;
}

// Sorting uses this order and find compares the same way; change one without the other and the
// search misses entries.
int CDialogDatabase::dbEntryCmp(const void* a, const void* b) {
    return __kav_stricmp(static_cast<const CDialogDatabaseEntry*>(a)->tag,
                         static_cast<const CDialogDatabaseEntry*>(b)->tag);
}

bool CDialogDatabase::load(const char* path, String& err) {
    // The old contents go first, so a load that fails leaves the database empty rather than
    // unchanged.
    freeMemory();
    int records = 0;
    int result = recursiveLoad(path, 0, records, err);
    if (result == 0) {
        return true;
    }
    if (result < 0) {
        return false;
    }
    if (records > 0) {
        entries = new (std::nothrow) CDialogDatabaseEntry[records];
        if (!entries) {
            err = "Out of memory";
            return false;
        }
    }
    capacity = records;
    count = 0;
    // Passes count itself as the record counter, so it rises as entries are filled and ends at the
    // number stored.
    result = recursiveLoad(path, 1, count, err);
    if (result != 1) {
        // The files changed between the passes; keep nothing half-read.
        if (result == 0) {
            // A result of 0 comes without a message, unlike -1, so the text is supplied here.
            err.printf("Error parsing dialog database %s. The file went away while loading", path);
        }
        freeMemory();
        return false;
    }
    // std::sort rather than qsort: entries hold strings, which are not moved bytewise.
    std::sort(entries, entries + count,
              [](const CDialogDatabaseEntry& a, const CDialogDatabaseEntry& b) { return dbEntryCmp(&a, &b) < 0; });
    // Sorted first: entries hold their sounds from here on and are not moved again.
    for (int i = 0; i < count; ++i) {
        // Sorting copies entries through temporaries whose destructors release the sound they
        // hold. Caching earlier would let those temporaries release handles that the array still
        // uses.
        entries[i].sound = cacheDialogSound(entries[i].tag);
    }
    return true;
}

int CDialogDatabase::recursiveLoad(const char* path, int pass, int& record, String& err) {
    SLoadState state;
    return loadFile(path, pass, record, err, state);
}

int CDialogDatabase::loadFile(const char* path, int pass, int& record, String& err, SLoadState& state) {
    char base[kNameSize];
    splitFilename(path, nullptr, nullptr, base, nullptr);
    CInStreamFile file;
    if (!openDatabaseFile(file, base)) {
        debugPrintf("\n*************************************************\n");
        debugPrintf(" F.Y.I. no dialog database loaded for '%s'", path);
        debugPrintf("\n*************************************************\n\n");
        return 0;
    }
    if (pass == 0) {
        debugPrintf("Loading localized database file '%s'\n", base);
    }
    // The file is read whole and closed before its lines are parsed: includes nest, and only
    // a few file streams may be open at once.
    CInStreamMemory source;
    {
        COutStreamMemory bytes;
        char chunk[4096];
        for (int n = file.read(chunk, sizeof(chunk)); n > 0; n = file.read(chunk, sizeof(chunk))) {
            bytes.write(chunk, n);
        }
        file.close();
        bytes.detachToInStreamMemory(source);
    }
    // Records the base name alone, because that is what selects the file: includes of the same
    // name from different folders count as one. The name is dropped again when the file is
    // finished, so including a file twice in succession is no cycle and adds its records twice.
    std::snprintf(state.names[state.depth], kNameSize, "%s", base);
    state.depth++;

    // Line buffers live on the heap: includes recurse.
    char* line = new (std::nothrow) char[kLineSize * 2];
    if (!line) {
        state.depth--;
        err = "Out of memory";
        return -1;
    }
    // The second half holds an include's name or a continuation line, while the first keeps the
    // current line.
    char* next = line + kLineSize;
    int result = 1;
    int lineNumber = 0;
    auto formatError = [&]() {
        err.printf("Error parsing dialog database %s record %d on line %d", path, record, lineNumber);
        result = -1;
    };

    while (result == 1) {
        int n = source.getLine(line, kLineSize);
        if (n < 0) {
            break;
        }
        lineNumber++;
        if (lineNumber == 1 && std::strncmp(line, "\xEF\xBB\xBF", 3) == 0) {
            // Moves the terminator along with the text; the two ranges overlap, hence memmove.
            std::memmove(line, line + 3, std::strlen(line + 3) + 1);
        }
        removeCPlusPlusComments(line);
        trimSpace(line);
        if (!line[0]) {
            continue;
        }

        if (const char* directive = std::strstr(line, "#include")) {
            char* name = next;
            // Skips the 8 characters of the directive. The name stays valid through the nested
            // loadFile, which allocates line buffers of its own.
            std::snprintf(name, kLineSize, "%s", directive + 8);
            trimSpace(name);
            char* close = name[0] == '"' ? std::strchr(name + 1, '"') : nullptr;
            if (!close || int(std::strlen(name)) > kMaxIncludeText) {
                formatError();
                break;
            }
            *close = 0;
            char includedBase[kNameSize];
            splitFilename(name + 1, nullptr, nullptr, includedBase, nullptr);
            bool cycle = false;
            for (int i = 0; i < state.depth; i++) {
                cycle = cycle || __kav_stricmp(state.names[i], includedBase) == 0;
            }
            // With 8 files open, a ninth may still be entered and takes the last slot of names;
            // with 9 open the include is refused.
            if (cycle || state.depth > kMaxIncludeDepth) {
                err.printf("Error parsing dialog database %s. The include of '%s' on line %d %s", path, name + 1,
                           lineNumber, cycle ? "includes a file that is already being read" : "nests too deep");
                result = -1;
                break;
            }
            // Anything but 1 ends the loop here and is handed up through every including file.
            result = loadFile(name + 1, pass, record, err, state);
            continue;
        }

        // A record: "tag, text".
        char* comma = std::strchr(line, ',');
        if (!comma || comma == line || comma - line > kMaxTagLength) {
            formatError();
            break;
        }
        *comma = 0;
        char* tag = line;
        // Splits at the first comma only, so later ones belong to the text: "hello.wav, Hi, there"
        // gives the tag "hello" and the text "Hi, there".
        char* text = comma + 1;
        trimSpace(tag);
        removeExtension(tag);
        trimSpace(text);
        bool continues = takeContinuation(text);
        // Guards the array against a file that has grown since it was counted.
        if (pass == 1 && record >= capacity) {
            err.printf("Error parsing dialog database %s. The file changed while loading", path);
            result = -1;
            break;
        }
        // Null while counting, yet the parsing below still runs, so continuation lines are
        // consumed and checked alike in both passes.
        CDialogDatabaseEntry* entry = pass == 1 ? &entries[record] : nullptr;
        if (entry) {
            decodeEscapeSequences(text);
            entry->tag = tag;
            entry->text = text;
        }
        while (continues) {
            int continuedLine = lineNumber;
            // An empty line is refused here as well as the end of the data, although between
            // records it is skipped.
            if (source.getLine(next, kLineSize) <= 0) {
                err.printf("Error parsing dialog database %s. Line %d ends in line-continuation escape "
                           "character, but nothing follows",
                           path, continuedLine);
                result = -1;
                break;
            }
            lineNumber++;
            // Strips the indentation of the continuation line. A space before the previous line's
            // backslash survives, as trimming came before the backslash was cut: "Hello \"
            // followed by "  world" joins to "Hello world".
            trimSpace(next);
            if (next[0] == '/' && next[1] == '/') {
                err.printf("Error parsing dialog database %s. Illegal comment on line %d, previous line uses "
                           "line-continuation escape character",
                           path, lineNumber);
                result = -1;
                break;
            }
            continues = takeContinuation(next);
            if (entry) {
                decodeEscapeSequences(next);
                entry->text += next;
            }
        }
        if (result == 1) {
            // Counts a record once, however many lines it spans, and only if all of them were read
            // without error.
            record++;
        }
    }
    delete[] line;
    source.close();
    // Errors inside the loop break rather than return, so that they reach this clean-up and the
    // depth matches the files still open.
    state.depth--;
    return result;
}

// Needs the sorted array that a finished load leaves. Where several entries share a tag, whichever
// the halving meets first is returned.
const CDialogDatabaseEntry* CDialogDatabase::find(const char* tag) const {
    if (!tag) {
        return nullptr;
    }
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int c = __kav_stricmp(tag, entries[middle].tag);
        if (c == 0) {
            return &entries[middle];
        }
        if (c < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return nullptr;
}
