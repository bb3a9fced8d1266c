// Writes subtitle set files (".subb" and "_sub" package chunk data) as the subtitle reader
// expects them: little-endian words, the asset build dependency list, padded tag strings.
#pragma once

#include <string>
#include <vector>

struct SSubtitleRecord {
    std::string tag;
    int start;
    int end;
};

// dependencies: names for the dependency list (each with a 16-byte record of zeros).
std::string makeSubtitleFile(const std::vector<SSubtitleRecord>& records, unsigned version = 1,
                             const std::vector<std::string>& dependencies = {});
