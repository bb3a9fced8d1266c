// Asset dependency lists for test fixtures (see asset_dependency_writer.h).
#include "tests/support/asset_dependency_writer.h"

// Both functions append to the caller's string; words are written lowest byte first.
void appendLittleEndianWord(std::string& out, unsigned value) {
    for (int i = 0; i < 4; i++) {
        out += char((value >> (8 * i)) & 0xFF);
    }
}

void appendDependencyList(std::string& out, const std::vector<std::string>& dependencies) {
    out += std::string(16, '\0');
    for (const std::string& name : dependencies) {
        out += name;
        out += '\0';
        out += std::string(16, '\0');
    }
    out += '\0';
    // The padding counts from the start of the whole string: one dependency "abc" into an empty
    // string gives 37 bytes, padded to 40.
    while (out.size() % 4 != 0) {
        out += '\0';
    }
}
