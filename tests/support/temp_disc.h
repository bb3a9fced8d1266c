// A scratch disc for tests: a fresh host directory that plays the game disc while the object
// lives. Files are written with add(); the drive is rescanned by mount().
//
// Every scratch directory of a test run lies under one parent (scratchParent()). The process
// that makes the parent removes it, with everything left inside, when it exits; death-test
// children inherit the parent through the environment, so the discs they leave behind when a
// fatal stop ends them without destructors are removed with it.
#pragma once

#include <string>

class CTempDisc {
  public:
    CTempDisc();  // creates the directory and mounts it (empty)
    ~CTempDisc(); // restores the drive's state, the "disc" setting, and removes the directory

    CTempDisc(const CTempDisc&) = delete;
    CTempDisc& operator=(const CTempDisc&) = delete;

    // Writes a file (directories are created); call mount() to make it visible on the disc.
    void add(const std::string& discPath, const std::string& bytes);
    void mount();
    // A host path inside the directory, for output files.
    std::string hostPath(const std::string& relative) const;

    // Bytes 0, 1, 2, ... (mod 251) of the given length: every offset is recognisable.
    static std::string pattern(int length, int seed = 0);

  private:
    std::string mRoot;
};

// The run's scratch parent (made on first use), for tests that need host directories of
// their own; anything made inside is removed at the latest when the run ends.
const std::string& scratchParent();
// A new empty directory inside the scratch parent, named prefix plus a unique suffix.
std::string makeScratchDirectory(const char* prefix);
