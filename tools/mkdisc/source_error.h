// A fault in one source file, reported as one line: the file (as named under the source
// folder), where in it (a line, or a key path), and what was expected there.
#pragma once

#include <stdexcept>
#include <string>

class CSourceError : public std::runtime_error {
  public:
    // `where` is "line N" or "key a.b[2]"; empty for the file as a whole.
    CSourceError(const std::string& file, const std::string& where, const std::string& expected)
        : std::runtime_error(file + (where.empty() ? "" : ": " + where) + ": expected " + expected) {}
};
