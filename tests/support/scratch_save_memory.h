// A scratch save memory for tests, and save files written into it or read from it as the host
// holds them.
#pragma once

#include "tools/content/save_file_writer.h"

#include <string>

// A fresh save-memory directory for one test: the setting "nand" points to it, injected
// results are forgotten and the home directory is entered; all undone on destruction.
class CScratchSaveMemory {
  public:
    CScratchSaveMemory();
    ~CScratchSaveMemory();
    CScratchSaveMemory(const CScratchSaveMemory&) = delete;
    CScratchSaveMemory& operator=(const CScratchSaveMemory&) = delete;
    std::string mDir;
};

// Writes it into the save-memory directory under `name`.
void writeSaveFile(const char* name, const SSaveFileFields& fields, const std::string& data);
// The bytes of a file of the save-memory directory as the host holds them ("" when missing).
std::string readSaveMemoryFile(const char* name);
