// Golden pictures: a frame image of a run compared with a reference PNG kept in the tree
// (tests/sample/golden/<name>.png).
//
// The measure: two pixels match when each of their red, green and blue values differ by at most
// kGoldenChannelTolerance; a picture matches when at most kGoldenMismatchShare of its pixels do
// not (and the sizes are equal). The host GPU's rasteriser may round a channel or an edge's
// coverage differently from another machine's, which touches few pixels by a few steps; a wrong
// colour, a moved or missing object or another screen differs by far more.
#pragma once

#include <filesystem>
#include <string>

constexpr int kGoldenChannelTolerance = 8;
constexpr double kGoldenMismatchShare = 0.005;

// Compares the frame image with the reference `name`. On a mismatch it fails and writes the frame
// (golden_failures/<name>.png) and a difference image (golden_failures/<name>_diff.png: mismatched
// pixels red, others the reference darkened) in the test's working directory. With
// VELBIN_UPDATE_GOLDEN=1 in the environment it writes the reference instead and passes
// (scripts/update_golden.sh).
void expectLooksLikeGolden(const std::filesystem::path& frameImage, const std::string& name);

// The reference picture `name` kept in the tree (tests/sample/golden/<name>.png).
std::filesystem::path goldenPicturePath(const std::string& name);

// The same comparison against a reference file of the caller's (no update).
void expectLooksLikePicture(const std::filesystem::path& frameImage, const std::filesystem::path& reference,
                            const std::string& name);
