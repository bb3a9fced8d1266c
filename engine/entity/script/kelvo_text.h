// Message texts of the script machine: error messages returned by loaders, threads and the
// interpreter, and the names built from program names.
#pragma once

#include <string>

typedef std::string KelvoText;

// Formats into `text` (bounded; at most 4095 characters).
void kelvoSetText(KelvoText& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline const char* kelvoChars(const KelvoText& text) { return text.c_str(); }
