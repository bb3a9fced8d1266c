// Tweak variables: program variables of type int, float or bool registered under a group and a
// name, with a range and a step, so that debug menus, autorun commands and scripts can find and
// change them. Variables registered as persistent are set at start-up from the tweak file
// "data\tweak.txt": group lines in square brackets, then name=value lines.
#pragma once

#include "engine/ground/strings/kstring.h"

class CInStream;

enum EGlobalVarType {
    eGlobalVarFree = 0, // a free record
    eGlobalVarInt = 1,
    eGlobalVarFloat = 2,
    eGlobalVarBool = 3,
};

constexpr int kGlobalVarGroups = 128;
constexpr int kGlobalVariables = 1280;
constexpr int kTweakNameSize = 64; // group and name buffers of the tweak file, NUL included
extern const char* const kTweakFilename;

struct CGlobalVariable {
    CGlobalVariable();
    void reset();

    const char* mGroup; // the characters of the table's group slot; "" in a free record
    FastString mName;
    int mType;    // EGlobalVarType
    void* mValue; // int*, float* or bool* of the program; null marks a free record
    float mMin;
    float mMax;
    float mCurrent; // the variable's value as a float, at registration and when the tweak file sets it
    float mStep;
    unsigned char mFlags;      // kept clear
    unsigned char mPersistent; // the tweak file may set the variable
};

class CGlobalVarTable {
  public:
    CGlobalVarTable() = default;
    ~CGlobalVarTable();
    CGlobalVarTable(const CGlobalVarTable&) = delete;
    CGlobalVarTable& operator=(const CGlobalVarTable&) = delete;

    void init(); // the arrays are static: nothing to do
    void kill(); // removeAll(true)

    // The record, or null when the group list or the variable array is full (the variable is
    // then simply not tweakable). Registering a group and name again only replaces the value
    // pointer. Names are compared without regard to case.
    CGlobalVariable* insert(const char* group, const char* name, void* value, int type, float min, float max,
                            float step, bool persistent);
    CGlobalVariable* insertInt(const char* group, const char* name, int* value, int min, int max, int step);
    CGlobalVariable* insertFloat(const char* group, const char* name, float* value, float min, float max, float step);
    CGlobalVariable* insertPersistentFloat(const char* group, const char* name, float* value, float min, float max,
                                           float step);
    CGlobalVariable* insertBool(const char* group, const char* name, bool* value);
    CGlobalVariable* insert(const char* group, const char* name, bool* value);

    void remove(const char* group, const char* name);
    // all: every variable; otherwise only the non-persistent ones. Unused groups go too.
    void removeAll(bool all);
    CGlobalVariable* findMember(const char* group, const char* name);

    // Reads the tweak file and sets the persistent variables it names; a missing or empty file
    // only prints a line.
    void loadIni();
    // Applies tweak text from any stream.
    void loadIni(CInStream& stream);

    // For the debug menu and tests: the group slots ("" when free) and the shared records.
    const char* getGroup(int slot) const { return mGroups[slot]; }
    static CGlobalVariable* getVariable(int index);
    bool validate(const char** problem = nullptr) const;

  private:
    int findGroup(const char* group) const;
    bool groupInUse(const char* group) const;
    void emptyUnusedGroups();

    FastString mGroups[kGlobalVarGroups];
};

extern CGlobalVarTable* gGVars;
extern bool gTweakFileInUse; // the tweak file was found by the last loadIni()

// The script natives over this table are in engine/script/tweak_var_natives.h.
void tweakVarInsertInt(const char* label, int* variable, int minVal, int maxVal, int increment);
void tweakVarInsertFloat(const char* label, float* variable, float minVal, float maxVal, float increment);
void tweakVarInsertBool(const char* label, bool* variable);
void tweakVarRemove(const char* label);
