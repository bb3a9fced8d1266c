// Golden picture comparison (see golden_picture.h).
#include "tests/support/golden_picture.h"

#include "tests/support/png_reader.h"
#include "tests/support/png_writer.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

// Judges a frame PNG against a reference by counting pixels outside a tolerance. The golden entry
// point either rewrites the reference or hands over to the general comparison, which reads both
// images, checks their sizes and then builds the difference image. An empty fault string means a
// match, and files are written only for a mismatch.
std::filesystem::path goldenPicturePath(const std::string& name) {
    return std::filesystem::path(VELBIN_SOURCE_DIR) / "tests" / "sample" / "golden" / (name + ".png");
}

namespace {

// Only the exact value "1" switches updating on; an unset variable or "true" still compares.
bool updatingGolden() {
    const char* update = std::getenv("VELBIN_UPDATE_GOLDEN");
    return update && std::strcmp(update, "1") == 0;
}

// The difference image: each mismatched pixel red, the others the reference at a quarter.
SPngImage differenceImage(const SPngImage& frame, const SPngImage& golden, size_t& mismatched) {
    // Copying the reference gives the result its size. The loop indexes frame by the reference's
    // bytes, so the caller must have checked that the sizes agree.
    SPngImage diff = golden;
    mismatched = 0;
    for (size_t p = 0; p < golden.rgb.size(); p += 3) {
        bool same = true;
        for (size_t c = 0; c < 3; ++c) {
            // The channels are widened to int so the difference can go negative: 100 against 108
            // matches, 100 against 109 does not.
            same = same && std::abs(int(frame.rgb[p + c]) - int(golden.rgb[p + c])) <= kGoldenChannelTolerance;
        }
        if (same) {
            for (size_t c = 0; c < 3; ++c) {
                diff.rgb[p + c] = uint8_t(golden.rgb[p + c] / 4);
            }
        } else {
            ++mismatched;
            diff.rgb[p] = 255;
            diff.rgb[p + 1] = 0;
            diff.rgb[p + 2] = 0;
        }
    }
    return diff;
}

} // namespace

void expectLooksLikeGolden(const std::filesystem::path& frameImage, const std::string& name) {
    SPngImage frame;
    // The frame is read before the update branch, so an unreadable frame cannot replace a
    // reference.
    ASSERT_TRUE(readPng(frameImage.string(), frame)) << "no frame image " << frameImage;
    const std::filesystem::path reference = goldenPicturePath(name);
    if (updatingGolden()) {
        std::filesystem::create_directories(reference.parent_path());
        ASSERT_TRUE(writePng(reference.string(), frame)) << "cannot write " << reference;
        return;
    }
    expectLooksLikePicture(frameImage, reference, name);
}

void expectLooksLikePicture(const std::filesystem::path& frameImage, const std::filesystem::path& reference,
                            const std::string& name) {
    SPngImage frame;
    ASSERT_TRUE(readPng(frameImage.string(), frame)) << "no frame image " << frameImage;
    SPngImage golden;
    if (!readPng(reference.string(), golden)) {
        ADD_FAILURE() << "no reference " << reference << " (scripts/update_golden.sh writes it)";
        return;
    }
    std::string fault;
    size_t mismatched = 0;
    SPngImage diff;
    if (frame.width != golden.width || frame.height != golden.height) {
        fault = "the frame is " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                ", the reference " + std::to_string(golden.width) + "x" + std::to_string(golden.height);
    } else {
        diff = differenceImage(frame, golden, mismatched);
        // The share is rounded down: 640 x 480 allows 1536 mismatched pixels, while 10 x 10 allows
        // none.
        const size_t allowed = size_t(kGoldenMismatchShare * double(size_t(golden.width) * golden.height));
        if (mismatched > allowed) {
            fault = std::to_string(mismatched) + " pixels differ by more than " +
                    std::to_string(kGoldenChannelTolerance) + " (at most " + std::to_string(allowed) + " may)";
        }
    }
    if (fault.empty()) {
        return;
    }
    const std::filesystem::path out = "golden_failures";
    std::filesystem::create_directories(out);
    std::filesystem::copy_file(frameImage, out / (name + ".png"), std::filesystem::copy_options::overwrite_existing);
    // The difference stays empty when the sizes differ, and then only the frame is saved.
    if (!diff.rgb.empty()) {
        writePng((out / (name + "_diff.png")).string(), diff);
    }
    ADD_FAILURE() << "frame " << frameImage << " does not look like " << reference << ": " << fault
                  << "; the frame and its difference are in " << std::filesystem::absolute(out);
}
