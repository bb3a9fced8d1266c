// Runs a shell command for tests of whole programs: its standard output and error together,
// and its exit status (-1 when it did not exit, for example on a signal).
#pragma once

#include <string>

struct SCommandRun {
    std::string output;
    int status = -1;
};

SCommandRun runCommand(const std::string& command);
