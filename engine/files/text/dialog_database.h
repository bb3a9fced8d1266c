// Dialog databases: the spoken lines of one script program, each a tag (the line's name, also
// the name of its voice sound) with the line's text in the current language. Read from
// "world\<language code>\<program base name>.txt", falling back to the "en-US" file.
//
// File form: text lines of at most 2,047 characters; an optional UTF-8 byte-order mark on the
// first line; "//" starts a comment; blank lines are skipped; `#include "name"` reads another
// database (found the same way) at that point; every other line is a record "tag, text", the
// tag's extension dropped and the text's escapes (\" \' \\ \n \t) decoded. A text ending in an
// odd number of backslashes continues on the next line.
#pragma once

#include "engine/ground/strings/kstring.h"

#include <cstdint>

struct CDialogDatabaseEntry {
    CDialogDatabaseEntry();
    ~CDialogDatabaseEntry();

    // 1.0 + 0.04 s per character of the text; 0.0 without text.
    float estimateDurationBasedOnText() const;

    String tag;  // without extension; the script member "string tag"
    String text; // the line in the current language; the script member "string text"
    // The voice sound of the same name, cached when the database loads: the value of the
    // sound handle the entry holds, -1 for none.
    int32_t sound = -1;

    // Registers the script class "CDialogDatabaseEntry" with its members and natives.
    static void initClass();
};

// The entry's voice sound. The sound engine, a floor above, defines these: the handle value of
// the cue named by `tag` with its samples cached (-1 when there is none), its release, and its
// length in seconds (0.0 for none).
int32_t cacheDialogSound(const char* tag);
void releaseDialogSound(int32_t sound);
float dialogSoundLength(int32_t sound);

// The script natives of "CDialogDatabaseEntry", in export order, as initClass binds them. Each
// takes the object the script called it on; on a null object it answers false with the message
// the script machine raises as its native exception (result code -10).
struct SDialogEntryNative {
    const char* prototype;
    bool (*function)(const CDialogDatabaseEntry* self, float* result, String& exception);
};
extern const SDialogEntryNative kDialogDatabaseEntryNatives[];
extern const int kDialogDatabaseEntryNativeCount;

class CDialogDatabase {
  public:
    CDialogDatabase();
    ~CDialogDatabase();
    CDialogDatabase(const CDialogDatabase&) = delete;
    CDialogDatabase& operator=(const CDialogDatabase&) = delete;

    void freeMemory();
    // Replaces the contents with the database of the program at `path`. True also when no
    // database file exists (the database is then empty); false with err on a format error.
    bool load(const char* path, String& err);
    // One file and its includes: 1 done, 0 no file in either language, -1 a format error.
    // Pass 0 counts records; pass 1 fills entry `record` for each.
    int recursiveLoad(const char* path, int pass, int& record, String& err);
    // The entry with this tag (case ignored), or null.
    const CDialogDatabaseEntry* find(const char* tag) const;

    int getCount() const { return count; }
    const CDialogDatabaseEntry& getEntry(int i) const { return entries[i]; }

    static int dbEntryCmp(const void* a, const void* b);

    static constexpr int kMaxIncludeDepth = 8; // nested #include files below the program's own

  private:
    struct SLoadState;
    int loadFile(const char* path, int pass, int& record, String& err, SLoadState& state);

    int count = 0;
    CDialogDatabaseEntry* entries = nullptr; // sorted by tag, case ignored
    int capacity = 0;                        // entries allocated by the counting pass
};
