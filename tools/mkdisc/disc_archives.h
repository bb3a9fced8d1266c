// The disc's archives, from the source "archives.json": the files it names are moved out of the
// loose files into POD archives, each archive's members compressed with its codec, the way the
// game's start-up mounts them. What no archive takes stays loose: the game finds it on the disc
// behind the archives.
//
//   {"archives": [{"name": "WIISET.POD", "version": 400, "compression": "lzw",
//                  "files": ["sets/", "sound/Music*.smp"], "next": "WIISET2.POD"}, ...]}
//
// A "files" entry ending in '/' takes that folder's files, one with a '*' the paths that start
// with what is before it and end with what is after it; the first archive that takes a file has
// it. "next" (version 500 only) names the next archive of the set; "compression" is one of none,
// lzw, rle, dbc, huffman, fibonacci, rle16, rle32, rle-bwt-mtf-rle-huffman, bwt-mtf-lzw,
// rle-bwt-mtf-rle-fibonacci. A member that its codec would not make smaller is stored.
#pragma once

#include <map>
#include <string>

constexpr const char* kDiscArchivesSource = "archives.json";

// Moves the archived files of `files` (disc path -> bytes) into the archives `text` describes.
void packDiscArchives(const std::string& source, const std::string& text, std::map<std::string, std::string>& files);
