// The disc check: every file of a written disc loaded through the program's own loader, the
// same code that reads it when the game runs, so a converter that writes bytes the game cannot
// read is caught on the tool's side. Each file is loaded in a child process of its own: a loader
// that ends in a fatal stop (or crashes) fails that file and the check goes on with the next.
#pragma once

#include <string>
#include <vector>

struct SDiscCheckResult {
    bool ok = false;                   // the folder was a disc and every file in it loaded
    std::string error;                 // the folder could not be checked at all
    int files = 0;                     // files checked
    std::vector<std::string> failures; // "PATH: REASON", in the order of the paths
};

SDiscCheckResult checkDisc(const std::string& discDir);

// Makes the folder the disc the program reads and starts the file system on it (its archives
// mounted); `files` gets its loose files ('/' between folders), in order. False, with why in
// `error`, when the folder is no disc that can be read.
bool mountCheckedDisc(const std::string& discDir, std::vector<std::string>& files, std::string& error);

// Loads one disc file ('/' between folders) from the disc mounted now; empty when it loads,
// else why it does not. Chosen by the file's name and kind; a file no loader reads fails.
std::string loadDiscFile(const std::string& path);
