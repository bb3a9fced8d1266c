// Tweak variables (see tweak_vars.h).
#include "engine/files/text/tweak_vars.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/string_utils.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// Keeps records of registered program variables in one static array and the names of their groups
// in the table's slots. A record borrows its group name from a slot and writes through a pointer
// the program supplied, so the variable must outlive its record. Registration finds or claims a
// group slot first, then reuses the record with the same names or fills a free one. The tweak file
// is applied to records that already exist, so a variable has to be registered before loadIni()
// runs to receive its value. Removal resets records first and only then empties the group slots
// that no record uses.
const char* const kTweakFilename = "data\\tweak.txt";
bool gTweakFileInUse = false;

namespace {

// Shared by the table; static so registration never allocates.
CGlobalVariable ourVariables[kGlobalVariables];
CGlobalVarTable ourGlobalVarTable;

// Free records point here instead of at null, so mGroup can be read as text in any record;
// validate() relies on that.
const char* const kFreeGroup = "";
constexpr int kTweakLineSize = 512;

// The value pointer alone decides whether a record is taken. Type, name and group are expected to
// agree with it, which validate() checks.
bool inUse(const CGlobalVariable& v) {
    return v.mValue != nullptr;
}

// The test for use comes first, so a free record never matches, not even when both names asked for
// are empty.
bool matches(const CGlobalVariable& v, const char* group, const char* name) {
    return inUse(v) && __kav_stricmp(v.mGroup, group) == 0 && __kav_stricmp(v.mName, name) == 0;
}

// Reads through the pointer with the width the type names, so type must describe what value really
// points at. An unknown type gives 0 without touching the pointer.
float valueAsFloat(int type, const void* value) {
    switch (type) {
    case eGlobalVarInt:
        return float(*static_cast<const int*>(value));
    case eGlobalVarFloat:
        return *static_cast<const float*>(value);
    case eGlobalVarBool:
        return *static_cast<const bool*>(value) ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

// Everything a record says about its variable but the names.
void describe(CGlobalVariable& v, void* value, int type, float min, float max, float step, bool persistent) {
    v.mValue = value;
    v.mType = type;
    v.mMin = min;
    v.mMax = max;
    // A bool has only the two values 0 and 1, so its step is 1 whatever the caller passed.
    v.mStep = type == eGlobalVarBool ? 1.0f : step;
    v.mPersistent = persistent ? 1 : 0;
    v.mCurrent = valueAsFloat(type, value);
}

// Truncation toward zero, kept inside int: a huge or non-numeric value in the file must not be
// undefined behaviour.
int truncateToInt(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The bound is 2 to the power 31, which a float holds exactly; INT_MAX itself it can't hold.
    // The largest float below the bound is 2147483520, which still fits an int, so 3e9 gives
    // INT_MAX while -2.9 reaches the cast and gives -2.
    if (value >= 2147483648.0f) {
        return INT_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT_MIN;
    }
    return int(value);
}

// The text between '[' and the first ']', trimmed, into group; false for a line with no ']' or
// a group name too long for its buffer.
bool parseGroupLine(const char* line, char* group) {
    const char* close = std::strchr(line, ']');
    if (!close) {
        return false;
    }
    // The length leaves out both brackets: for "[Camera]" the closing one is at index 7, so 7 - 1
    // = 6 characters are copied. "[]" gives 0 and an empty group.
    int length = int(close - (line + 1));
    // 63 characters is the longest name accepted, as the 64th byte is needed for the terminator.
    if (length >= kTweakNameSize) {
        return false;
    }
    std::memcpy(group, line + 1, size_t(length));
    group[length] = 0;
    trimSpace(group);
    return true;
}

} // namespace

CGlobalVarTable* gGVars = &ourGlobalVarTable;

// ---- CGlobalVariable ------------------------------------------------------------------------

CGlobalVariable::CGlobalVariable() {
    reset();
}

// Puts the record back into the exact state validate() expects of a free one. The program's
// variable is not touched, only the pointer to it is dropped.
void CGlobalVariable::reset() {
    mGroup = kFreeGroup;
    mName.empty();
    mType = eGlobalVarFree;
    mValue = nullptr;
    mMin = mMax = mCurrent = mStep = 0.0f;
    mFlags = 0;
    mPersistent = 0;
}

// ---- CGlobalVarTable ------------------------------------------------------------------------

CGlobalVarTable::~CGlobalVarTable() {
    for (FastString& group : mGroups) {
        group.empty();
    }
}

// The index is not checked; it must lie in 0 to kGlobalVariables - 1. The record returned may be a
// free one.
CGlobalVariable* CGlobalVarTable::getVariable(int index) {
    return &ourVariables[index];
}

void CGlobalVarTable::init() {}

void CGlobalVarTable::kill() {
    removeAll(true);
}

// Empty slots are passed over, so a free slot is never reported as a group. Returns -1 when no
// slot holds the name.
int CGlobalVarTable::findGroup(const char* group) const {
    for (int i = 0; i < kGlobalVarGroups; ++i) {
        if (!mGroups[i].isEmpty() && __kav_stricmp(mGroups[i], group) == 0) {
            return i;
        }
    }
    return -1;
}

bool CGlobalVarTable::groupInUse(const char* group) const {
    for (const CGlobalVariable& v : ourVariables) {
        if (inUse(v) && __kav_stricmp(v.mGroup, group) == 0) {
            return true;
        }
    }
    return false;
}

// Call this after records have been reset: a slot still used by a record must keep its characters,
// since the record's mGroup points at them.
void CGlobalVarTable::emptyUnusedGroups() {
    for (FastString& group : mGroups) {
        if (!group.isEmpty() && !groupInUse(group)) {
            group.empty();
        }
    }
}

CGlobalVariable* CGlobalVarTable::insert(const char* group, const char* name, void* value, int type, float min,
                                         float max, float step, bool persistent) {
    // A null value pointer is what marks a free record: it can't be registered.
    if (!group || !name || !value) {
        return nullptr;
    }
    // The slot is settled before a record is looked for, because a new record takes its group
    // pointer from the slot.
    int slot = findGroup(group);
    if (slot < 0) {
        // The loop stops at the first empty slot. With all 128 slots taken by other groups, a new
        // group is refused even if records are free.
        for (int i = 0; i < kGlobalVarGroups && slot < 0; ++i) {
            if (mGroups[i].isEmpty()) {
                slot = i;
            }
        }
        if (slot < 0) {
            return nullptr;
        }
        mGroups[slot] = group;
    }
    // The whole array is searched for the same names before a free record is used, since removals
    // can leave free records in front of the existing one; stopping at the first gap could
    // register a variable twice.
    for (CGlobalVariable& v : ourVariables) {
        if (matches(v, group, name)) {
            // With an unchanged type, the range, step, persistent flag and mCurrent stay as they
            // were at the first registration.
            v.mValue = value;
            // A variable of another type under the name: the record must describe what the
            // pointer points at, or the tweak file would store the wrong width through it.
            if (v.mType != type) {
                describe(v, value, type, min, max, step, persistent);
            }
            return &v;
        }
    }
    for (CGlobalVariable& v : ourVariables) {
        if (inUse(v)) {
            continue;
        }
        // This stores the address of the slot's characters, not the caller's pointer, so the
        // caller's group string need not stay alive. Slot text is set only while the slot is
        // empty, which keeps the pointer good for as long as the record is in use.
        v.mGroup = mGroups[slot];
        v.mName = name;
        describe(v, value, type, min, max, step, persistent);
        return &v;
    }
    return nullptr;
}

CGlobalVariable* CGlobalVarTable::insertInt(const char* group, const char* name, int* value, int min, int max,
                                            int step) {
    return insert(group, name, value, eGlobalVarInt, float(min), float(max), float(step), false);
}

CGlobalVariable* CGlobalVarTable::insertFloat(const char* group, const char* name, float* value, float min, float max,
                                              float step) {
    return insert(group, name, value, eGlobalVarFloat, min, max, step, false);
}

CGlobalVariable* CGlobalVarTable::insertPersistentFloat(const char* group, const char* name, float* value, float min,
                                                        float max, float step) {
    return insert(group, name, value, eGlobalVarFloat, min, max, step, true);
}

// The range 0 to 1 matches the floats that valueAsFloat() gives for false and true.
CGlobalVariable* CGlobalVarTable::insertBool(const char* group, const char* name, bool* value) {
    return insert(group, name, value, eGlobalVarBool, 0.0f, 1.0f, 1.0f, false);
}

CGlobalVariable* CGlobalVarTable::insert(const char* group, const char* name, bool* value) {
    return insertBool(group, name, value);
}

CGlobalVariable* CGlobalVarTable::findMember(const char* group, const char* name) {
    if (!group || !name) {
        return nullptr;
    }
    for (CGlobalVariable& v : ourVariables) {
        if (matches(v, group, name)) {
            return &v;
        }
    }
    return nullptr;
}

void CGlobalVarTable::remove(const char* group, const char* name) {
    CGlobalVariable* v = findMember(group, name);
    if (!v) {
        return;
    }
    // The record is reset before groupInUse() is asked, otherwise it would count itself as a user
    // of the group and the slot would never be given back.
    v->reset();
    if (groupInUse(group)) {
        return;
    }
    for (FastString& slot : mGroups) {
        if (!slot.isEmpty() && __kav_stricmp(slot, group) == 0) {
            slot.empty();
        }
    }
}

void CGlobalVarTable::removeAll(bool all) {
    for (CGlobalVariable& v : ourVariables) {
        // With all false, persistent records in use survive. Free records pass through reset() as
        // well, which changes nothing in them.
        if (all || !inUse(v) || !v.mPersistent) {
            v.reset();
        }
    }
    // This runs after the loop, when the records that go no longer hold pointers into the slots.
    emptyUnusedGroups();
}

// ---- The tweak file -------------------------------------------------------------------------

void CGlobalVarTable::loadIni() {
    gTweakFileInUse = false;
    SFileInfo info;
    info.setName(nullptr, kTweakFilename);
    bool found = getFileInfo(&info);
    gTweakFileInUse = found;
    CInStreamFile file;
    if (!found || !file.open(info, eFileModeBinary)) {
        debugPrintf("Could not load tweak file %s\n", kTweakFilename);
        // A file that was found but can't be opened counts as not in use. An empty file, handled
        // below, leaves the flag true.
        gTweakFileInUse = false;
        return;
    }
    // Going to the end and asking for the position gives the size; the second seek returns to the
    // start for the read.
    file.seek(0, 2);
    int size = file.tell();
    file.seek(0, 0);
    if (size < 1) {
        debugPrintf("Tweak file %s is empty\n", kTweakFilename);
        return;
    }
    // One byte more than the file, for the terminator written after the read.
    char* text = static_cast<char*>(ourMalloc(size + 1));
    if (!text) {
        GTFO("Out of memory");
    }
    int got = file.read(text, size);
    // The read may deliver less than size, so the text ends at the bytes received, and a failed
    // read leaves an empty text. The stream below gets the same length.
    text[got > 0 ? got : 0] = 0;
    file.close();
    CInStreamMemory stream;
    stream.attach(text, got > 0 ? got : 0);
    loadIni(stream);
}

// Works line by line and remembers the current group. Lines it can't use are skipped without
// stopping the load, and a later line for the same variable overwrites an earlier one.
void CGlobalVarTable::loadIni(CInStream& stream) {
    char line[kTweakLineSize];
    char group[kTweakNameSize] = {};
    while (stream.getLine(line, kTweakLineSize) >= 0) {
        trimSpace(line);
        if (line[0] == '[') {
            char parsed[kTweakNameSize];
            // A group line that can't be parsed leaves the previous group in force, so the values
            // under it are looked up there.
            if (parseGroupLine(line, parsed)) {
                std::memcpy(group, parsed, sizeof(group));
            }
            continue;
        }
        // Blank lines are skipped, and so are values that come before the first named group or
        // after an empty "[]".
        if (!line[0] || !group[0]) {
            continue;
        }
        // The width keeps a long name inside its buffer: such a line does not match and is skipped.
        char name[kTweakNameSize];
        float value = 0.0f;
        // Both parts must be read. "speed = 2.5" gives the name "speed " and 2.5, as %f skips
        // leading blanks; "=5" fails because the name needs at least one character.
        if (std::sscanf(line, "%63[^=]=%f", name, &value) != 2) {
            continue;
        }
        // Blanks before '=' are part of what was scanned, and findMember() compares whole names,
        // so they have to go first.
        trimSpace(name);
        CGlobalVariable* v = findMember(group, name);
        if (!v || !v->mPersistent) {
            continue;
        }
        // The record's type picks the width of the write. mCurrent is set alongside, so it equals
        // the variable after the load. The number is not held to mMin and mMax here.
        switch (v->mType) {
        case eGlobalVarFloat:
            *static_cast<float*>(v->mValue) = value;
            v->mCurrent = value;
            break;
        case eGlobalVarInt: {
            int i = truncateToInt(value);
            *static_cast<int*>(v->mValue) = i;
            // This is the truncated number, not the one in the file: 7.9 stores 7 in the variable
            // and 7.0 here.
            v->mCurrent = float(i);
            break;
        }
        case eGlobalVarBool: {
            // Any number but zero means true, so 0.25 and -1 both switch the variable on.
            bool b = value != 0.0f;
            *static_cast<bool*>(v->mValue) = b;
            v->mCurrent = b ? 1.0f : 0.0f;
            break;
        }
        default:
            break;
        }
    }
}

// ---- Checks ---------------------------------------------------------------------------------

bool CGlobalVarTable::validate(const char** problem) const {
    const char* broken = nullptr;
    for (const CGlobalVariable& v : ourVariables) {
        if (broken) {
            break;
        }
        if (!inUse(v)) {
            if (v.mType != eGlobalVarFree || !v.mName.isEmpty() || v.mGroup[0]) {
                broken = "a free record holds data";
            }
            continue;
        }
        if (v.mType < eGlobalVarInt || v.mType > eGlobalVarBool) {
            broken = "a record of unknown type";
            continue;
        }
        bool grouped = false;
        for (const FastString& g : mGroups) {
            // The addresses are compared, not the text: a record must point at a slot's own
            // characters, and an equal string elsewhere would not do.
            grouped = grouped || static_cast<const char*>(g) == v.mGroup;
        }
        if (!grouped) {
            broken = "a record whose group is not a group slot";
        }
    }
    // Each pair of slots is compared once. Empty slots are skipped in the outer loop, as many of
    // them may be alike.
    for (int i = 0; i < kGlobalVarGroups && !broken; ++i) {
        for (int j = i + 1; j < kGlobalVarGroups && !broken; ++j) {
            if (!mGroups[i].isEmpty() && __kav_stricmp(mGroups[i], mGroups[j]) == 0) {
                broken = "a group held twice";
            }
        }
    }
    if (problem) {
        *problem = broken;
    }
    return broken == nullptr;
}

// These four helpers share one fixed group, so their labels must differ from each other there.
// They register nothing as persistent, so loadIni() passes over these variables.
void tweakVarInsertInt(const char* label, int* variable, int minVal, int maxVal, int increment) {
    gGVars->insertInt("Kelvo", label, variable, minVal, maxVal, increment);
}

void tweakVarInsertFloat(const char* label, float* variable, float minVal, float maxVal, float increment) {
    gGVars->insertFloat("Kelvo", label, variable, minVal, maxVal, increment);
}

void tweakVarInsertBool(const char* label, bool* variable) {
    gGVars->insert("Kelvo", label, variable);
}

void tweakVarRemove(const char* label) {
    gGVars->remove("Kelvo", label);
}
