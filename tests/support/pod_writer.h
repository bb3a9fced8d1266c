// POD archives for tests: the archive writer of the content pipeline, and mounting archive
// bytes from memory.
#pragma once

#include "tools/content/pod_writer.h"

#include <cstdint>
#include <string>

class CPodFile;
// Mounts archive bytes from memory, by name or by hash; error (kPodErrorSize bytes) says why not.
bool mountPodBytes(const std::string& bytes, bool hashed, CPodFile& pod, char* error);
// True when every entry of a mounted archive lies inside the archive's size bytes.
bool podEntriesInside(const CPodFile& pod, int64_t size);
