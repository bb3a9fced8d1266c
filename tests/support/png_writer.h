// Writes an 8-bit RGB PNG for tests that keep or show pictures (golden references, differences).
#pragma once

#include "tests/support/png_reader.h"

#include <string>

// False when the file cannot be written.
bool writePng(const std::string& path, const SPngImage& image);
