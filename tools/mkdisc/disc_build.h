// Writes a whole disc directory from a source folder. Sources are taken in the order of their
// names, so the same sources always make the same bytes; nothing of the host (time stamps,
// paths) goes into a file. The disc is written to a temporary directory beside the output and
// renamed over it at the end: a fault leaves the output as it was (or absent).
#pragma once

#include <string>

struct SDiscBuildResult {
    bool ok = false;
    std::string error; // one line: the source, where in it, what was expected
    int files = 0;     // disc files written
};

SDiscBuildResult buildDisc(const std::string& sourceDir, const std::string& outDir);
