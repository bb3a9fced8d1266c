// The asset build's dependency list as binary assets begin with it: 16 bytes, then each name
// with its 16-byte record of zeros, an empty name, and padding to a multiple of 4 bytes; and the
// little-endian words, floats and vectors the writers put in files.
#pragma once

#include <string>
#include <vector>

class CVector;

void appendLittleEndianWord(std::string& out, unsigned value);
void appendLittleEndianFloat(std::string& out, float value);
void appendLittleEndianVector(std::string& out, const CVector& v);
void appendDependencyList(std::string& out, const std::vector<std::string>& dependencies);
