// Reads a PNG file back for tests that look at frame images: size and RGB rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SPngImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows top first
};

// False when the file is missing or not a decodable 8-bit RGB PNG.
bool readPng(const std::string& path, SPngImage& image);
