// Puts the file system's global state back as it is at start-up (empty hook chain, archives
// unmounted, staging off and uncached, not in play) when constructed and again when destroyed,
// so that tests of lookups, archives and packages do not see each other's state.
#pragma once

class CFileSystemReset {
  public:
    CFileSystemReset();
    ~CFileSystemReset();
    CFileSystemReset(const CFileSystemReset&) = delete;
    CFileSystemReset& operator=(const CFileSystemReset&) = delete;

    static void reset();
};

class CTempDisc;
// For death tests whose child re-runs the test and so makes its own scratch disc: the fatal
// stop ends the child without destructors, so this removes that disc from the stop's report
// hook.
void removeDiscOnFatalStop(const CTempDisc& disc);
