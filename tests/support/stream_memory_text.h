// What a memory stream holds, as text.
#pragma once

#include <string>

class COutStreamMemory;

// The bytes written to out so far, as a string.
std::string textOf(const COutStreamMemory& out);
