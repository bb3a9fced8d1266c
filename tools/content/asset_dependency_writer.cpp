// Asset dependency lists for test fixtures (see asset_dependency_writer.h).
#include "tools/content/asset_dependency_writer.h"

#include "engine/ground/math/vector.h"

#include <cstring>

// Appends the little-endian values and the dependency list that the asset writers share to the end
// of a string. Vectors go through the float writer and floats through the word writer, which
// splits a value by shifts.
void appendLittleEndianWord(std::string& out, unsigned value) {
    for (int i = 0; i < 4; i++) {
        out += char((value >> (8 * i)) & 0xFF);
    }
}

void appendLittleEndianFloat(std::string& out, float value) {
    unsigned word;
    std::memcpy(&word, &value, 4);
    appendLittleEndianWord(out, word);
}

void appendLittleEndianVector(std::string& out, const CVector& v) {
    appendLittleEndianFloat(out, v.x);
    appendLittleEndianFloat(out, v.y);
    appendLittleEndianFloat(out, v.z);
}

void appendDependencyList(std::string& out, const std::vector<std::string>& dependencies) {
    out += std::string(16, '\0');
    for (const std::string& name : dependencies) {
        out += name;
        out += '\0';
        out += std::string(16, '\0');
    }
    out += '\0';
    // The padding counts from the start of out, not of the list: after 8 bytes an empty list ends
    // at 8 + 16 + 1 = 25 and gets 3 zeros, to 28.
    while (out.size() % 4 != 0) {
        out += '\0';
    }
}
