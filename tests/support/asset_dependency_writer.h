// The asset build's dependency list as binary assets begin with it: 16 bytes, then each name
// with its 16-byte record of zeros, an empty name, and padding to a multiple of 4 bytes.
#pragma once

#include <string>
#include <vector>

void appendLittleEndianWord(std::string& out, unsigned value);
void appendDependencyList(std::string& out, const std::vector<std::string>& dependencies);
