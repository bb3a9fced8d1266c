// Writes POD archives (POD3, POD4, POD5) in the layout the archive loader reads, so tests build
// their archives in memory. Layout written: header | member data | entry table | name table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SPodWriterEntry {
    std::string name; // logical name with backslashes
    std::string data; // stored bytes
    int compression = 0;
    int unpackedSize = -1; // -1: the data's size
};

struct SPodWriterOptions {
    int version = 400; // 300, 400 or 500
    int priority = 1000;
    std::string nextPod; // POD5: the next archive of the set
    std::string text0 = "test archive";
};

// Header field offsets, for tests that damage single fields.
enum {
    kPodFieldEntryCount = 88,
    kPodFieldPriority = 100,
    kPodFieldEntryTableOffset = 264,
    kPodFieldNameTableSize = 272,
    kPodFieldTrailingRecords = 276,
    kPodFieldNextPod = 288,
};

std::string writePod(const std::vector<SPodWriterEntry>& entries, const SPodWriterOptions& options = {});

class CPodFile;
// Mounts archive bytes from memory, by name or by hash; error (kPodErrorSize bytes) says why not.
bool mountPodBytes(const std::string& bytes, bool hashed, CPodFile& pod, char* error);
// True when every entry of a mounted archive lies inside the archive's size bytes.
bool podEntriesInside(const CPodFile& pod, int64_t size);

// Little-endian words inside fixture bytes.
uint32_t podWordAt(const std::string& bytes, int offset);
void podPatchWord(std::string& bytes, int offset, uint32_t value);
