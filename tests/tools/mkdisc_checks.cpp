// The disc tool's tests' shared steps (see mkdisc_checks.h).
#include "tests/tools/mkdisc_checks.h"

#include "engine/files/archive/pod_archive.h"
#include "tests/support/compressed_writer.h"
#include "tests/support/pod_writer.h"
#include "tests/support/temp_disc.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <png.h>

namespace fs = std::filesystem;

// Runs the disc tool as a command on source folders built under a scratch directory and judges
// what it leaves: exit status, output and the files on disk. Sources are written first, the tool
// runs next, and the disc folder is then read back into a map from path to bytes, either raw or
// with its pods unpacked. Mismatches are recorded as test failures without stopping the helper, so
// callers go on unless they look at a result. The PNG helpers convert between RGBA test images and
// file bytes.
const char* const kMkdiscKindSuffixes =
    "levelprops.dat.json, .mtb.json, .fnt.json, .tex.json, .tex.png, .tga.png, strings.lsm.json, .snb.json, .sa.json, "
    ".smb.json, .pkg.json, .ani.json, .skb.json, .smp.wav, .smp.json, .score, .kelvo.asm, .smb.obj, .phys2b.json, "
    ".bfm.json, .cib.json, .cinemat.json, .sec, .bst.json, .lvl, .qfb.json, .wdf.json, .thp.json";

std::string sourcesPng(const STestImage& image, unsigned format) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = format;
    const size_t channels = PNG_IMAGE_PIXEL_CHANNELS(format);
    std::vector<uint8_t> texels;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        for (size_t c = 0; c < channels; ++c) {
            // Picks the source channel for each output channel. With two channels, grey and alpha,
            // the second comes from index 3: (16, 16, 16, 128) gives 16, 128. A grey picture takes
            // red alone, so its image should have equal colours.
            texels.push_back(image.rgba[i + (channels == 2 && c == 1 ? 3 : c)]);
        }
    }
    png_alloc_size_t size = 0;
    // Without a buffer libpng only works out the size; the second call writes, and sets `size` to
    // the bytes really used.
    EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, texels.data(), 0, nullptr));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, texels.data(), 0, nullptr)) << png.message;
    bytes.resize(size);
    return bytes;
}

STestImage pictureOfPng(const std::string& bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    STestImage image;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        ADD_FAILURE() << png.message;
        return image;
    }
    // Set between the two reads: the first fills in the file's own format, and both PNG_IMAGE_SIZE
    // and the final read go by this field. RGBA gives four bytes a pixel whatever the file holds.
    png.format = PNG_FORMAT_RGBA;
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    EXPECT_TRUE(png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) << png.message;
    return image;
}

SCommandRun runMkdisc(const std::string& arguments) {
    return runCommand(std::string(VELBIN_BINARY_DIR "/tools/velbin_mkdisc ") + arguments);
}

void writeSourceFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the tool is run.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readDiscFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> discTreeOf(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // Relative paths with forward slashes let trees under different roots compare equal,
            // and the map's order hides the order of the directory walk. Empty directories leave
            // no trace.
            files[entry.path().lexically_relative(root).generic_string()] = readDiscFile(entry.path());
        }
    }
    return files;
}

std::map<std::string, std::string> discFilesOf(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& [path, bytes] : discTreeOf(root)) {
        // Only a pod at the top of the disc is unpacked; one in a folder, or with a lower-case
        // ending, is kept as plain bytes.
        if (path.find('/') != std::string::npos || !path.ends_with(".POD")) {
            files[path] = bytes;
            continue;
        }
        CPodFile pod;
        char error[kPodErrorSize];
        if (!mountPodBytes(bytes, false, pod, error)) {
            ADD_FAILURE() << path << " does not mount: " << error;
            continue;
        }
        for (int i = 0; i < pod.mEntryCount; ++i) {
            const fileEntryStruct& e = pod.mEntries[i];
            std::string member = e.name;
            // "art\a.tex" becomes "art/a.tex", so members and loose files share one form of path.
            // On a clash the one read later replaces the earlier.
            std::replace(member.begin(), member.end(), '\\', '/');
            // The offset counts from the start of the pod file, and `size` is the stored length,
            // before any unpacking.
            const std::string stored = bytes.substr(size_t(e.dataOffset), size_t(e.size));
            if (e.compression == eCompressionNone) {
                files[member] = stored;
                continue;
            }
            ByteVector unpacked;
            EXPECT_TRUE(decompressWithType(e.compression, ByteVector(stored.begin(), stored.end()), unpacked))
                << member;
            // The entry's own unpacked size settles the length, whatever the decompressor left.
            unpacked.resize(size_t(e.unpackedSize));
            files[member] = std::string(unpacked.begin(), unpacked.end());
        }
    }
    return files;
}

void addDiscFiles(CTempDisc& disc, const fs::path& root) {
    for (const auto& [path, bytes] : discFilesOf(root)) {
        disc.add(path, bytes);
    }
}

fs::path writeLoadableSources(const fs::path& scratch, const std::map<std::string, std::string>& sources) {
    const fs::path src = scratch / "src";
    writeSourceFile(src / "staging.yes", "");
    fs::create_directories(src / "materials");
    // The parent folder has to exist, as the copy creates only "stock" itself. The sources come
    // after it so that one may replace a stock file; written before, it would make the copy throw
    // on an existing file.
    fs::copy(VELBIN_SOURCE_DIR "/data/sample_src/materials/stock", src / "materials" / "stock");
    for (const auto& [path, bytes] : sources) {
        writeSourceFile(src / path, bytes);
    }
    return src;
}

// Returns false only when the first writing fails, as there is then no disc to look at. A failed
// check or a differing second writing is recorded as a test failure, yet still returns true.
bool writeCheckedDisc(const fs::path& src, const fs::path& scratch) {
    const SCommandRun run = runMkdisc(src.string() + " " + (scratch / "disc").string());
    EXPECT_EQ(run.status, 0) << run.output;
    if (run.status != 0) {
        return false;
    }
    const SCommandRun check = runMkdisc("--check " + (scratch / "disc").string());
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(runMkdisc(src.string() + " " + (scratch / "again").string()).status, 0);
    // Compares the raw trees, so a difference inside a pod's own layout shows as well.
    EXPECT_EQ(discTreeOf(scratch / "again"), discTreeOf(scratch / "disc")) << "a second writing differs";
    return true;
}

// Gives each fault a fresh scratch directory, so nothing left by one can hide or cause another.
// The output must be exactly the fault's line, so the files in `beside` must draw no complaint
// themselves.
void expectEachFaultFails(const std::vector<SMkdiscFault>& faults, const std::map<std::string, std::string>& beside) {
    for (const SMkdiscFault& fault : faults) {
        SCOPED_TRACE(fault.source + ": " + fault.line);
        const fs::path scratch = makeScratchDirectory("mkdisc_fault_");
        for (const auto& [path, bytes] : beside) {
            writeSourceFile(scratch / "src" / path, bytes);
        }
        // Written after `beside`, so a fault may replace one of those files.
        writeSourceFile(scratch / "src" / fault.source, fault.bytes);
        const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "velbin_mkdisc: " + fault.line + "\n");
        EXPECT_FALSE(fs::exists(scratch / "disc"));
        // The one entry is "src": a temporary file or folder left next to the disc would make it
        // 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch), fs::directory_iterator()), 1) << "only the sources";
        fs::remove_all(scratch);
    }
}
