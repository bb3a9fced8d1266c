// What the disc tool's tests share: running the tool, writing sources and reading discs, and the
// check every faulty source must pass (one line, status 2, nothing left but the sources).
#pragma once

#include "tests/support/command_run.h"
#include "tools/content/texture_encoder.h"

class CTempDisc;

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// velbin_mkdisc with these arguments, as the build made it.
SCommandRun runMkdisc(const std::string& arguments);
// Writes a file, making its folders.
void writeSourceFile(const std::filesystem::path& path, const std::string& bytes);
std::string readDiscFile(const std::filesystem::path& path);
// Every file below the folder: path ('/' between folders) to bytes.
std::map<std::string, std::string> discTreeOf(const std::filesystem::path& root);
// Every file of a written disc as the game finds it: the loose files, and in place of each
// archive (a ".POD" at the root) its members, unpacked, by their paths.
std::map<std::string, std::string> discFilesOf(const std::filesystem::path& root);
// Every file of a written disc (its archives' members as loose files) added to `disc` (which
// the caller mounts).
void addDiscFiles(CTempDisc& disc, const std::filesystem::path& root);

// A PNG of the image in libpng's format `format` (PNG_FORMAT_RGBA, PNG_FORMAT_GRAY, ...), from
// RGBA texels: grey formats take the red byte.
std::string sourcesPng(const STestImage& image, unsigned format);
// A PNG source's picture as 8-bit RGBA (a test failure, and an empty image, when it does not read).
STestImage pictureOfPng(const std::string& bytes);

// The kinds' suffixes in the order of the kinds' table, as the tool lists them for a source of
// no kind.
extern const char* const kMkdiscKindSuffixes;

// A source folder the program can start its loaders on, scratch/src: read from folders, with the
// stock materials every drawn model falls back on, and `sources` (source path to bytes).
std::filesystem::path writeLoadableSources(const std::filesystem::path& scratch,
                                           const std::map<std::string, std::string>& sources);
// Writes scratch/disc from `src` and checks it: written, written again alike (to scratch/again)
// and loading whole. False when the disc was not written at all.
bool writeCheckedDisc(const std::filesystem::path& src, const std::filesystem::path& scratch);

struct SMkdiscFault {
    std::string source; // under the source folder
    std::string bytes;
    std::string line; // the message after "velbin_mkdisc: "
};
// Each fault on its own, in a scratch source folder that also holds `beside` (source path to
// bytes): the tool fails with the fault's one line and status 2, and leaves no disc.
void expectEachFaultFails(const std::vector<SMkdiscFault>& faults, const std::map<std::string, std::string>& beside);
