// Writes POD archives (POD3, POD4, POD5) in the layout the archive loader reads: the disc's
// archives and the tests' fixtures. Layout written: header | member data | entry table | name
// table. Members are written in the order given; the loader sorts its directory itself.
#pragma once

#include "engine/files/codec/compression_type.h"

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

// A member holding `bytes` compressed with `type` by the engine's own compressor; stored as
// they stand when the type is none or when compressing would not make them smaller.
SPodWriterEntry compressedPodEntry(const std::string& name, const std::string& bytes, ECompressionType type);

// Little-endian words inside archive bytes.
uint32_t podWordAt(const std::string& bytes, int offset);
void podPatchWord(std::string& bytes, int offset, uint32_t value);
