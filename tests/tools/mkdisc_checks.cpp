// The disc tool's tests' shared steps (see mkdisc_checks.h).
#include "tests/tools/mkdisc_checks.h"

#include "tests/support/temp_disc.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;

const char* const kMkdiscKindSuffixes =
    "levelprops.dat.json, .mtb.json, .fnt.json, .tex.json, .tex.png, strings.lsm.json, .snb.json, .sa.json, "
    ".smb.json, .pkg.json, .ani.json, .skb.json, .smp.wav, .smp.json, .kelvo.asm, .smb.obj, .phys2b.json, .bfm.json, "
    ".sec, .bst.json, .lvl, .qfb.json";

SCommandRun runMkdisc(const std::string& arguments) {
    return runCommand(std::string(VELBIN_BINARY_DIR "/tools/velbin_mkdisc ") + arguments);
}

void writeSourceFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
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
            files[entry.path().lexically_relative(root).generic_string()] = readDiscFile(entry.path());
        }
    }
    return files;
}

void addDiscFiles(CTempDisc& disc, const fs::path& root) {
    for (const auto& [path, bytes] : discTreeOf(root)) {
        disc.add(path, bytes);
    }
}

fs::path writeLoadableSources(const fs::path& scratch, const std::map<std::string, std::string>& sources) {
    const fs::path src = scratch / "src";
    writeSourceFile(src / "staging.yes", "");
    fs::create_directories(src / "materials");
    fs::copy(VELBIN_SOURCE_DIR "/data/sample_src/materials/stock", src / "materials" / "stock");
    for (const auto& [path, bytes] : sources) {
        writeSourceFile(src / path, bytes);
    }
    return src;
}

bool writeCheckedDisc(const fs::path& src, const fs::path& scratch) {
    const SCommandRun run = runMkdisc(src.string() + " " + (scratch / "disc").string());
    EXPECT_EQ(run.status, 0) << run.output;
    if (run.status != 0) {
        return false;
    }
    const SCommandRun check = runMkdisc("--check " + (scratch / "disc").string());
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(runMkdisc(src.string() + " " + (scratch / "again").string()).status, 0);
    EXPECT_EQ(discTreeOf(scratch / "again"), discTreeOf(scratch / "disc")) << "a second writing differs";
    return true;
}

void expectEachFaultFails(const std::vector<SMkdiscFault>& faults, const std::map<std::string, std::string>& beside) {
    for (const SMkdiscFault& fault : faults) {
        SCOPED_TRACE(fault.source + ": " + fault.line);
        const fs::path scratch = makeScratchDirectory("mkdisc_fault_");
        for (const auto& [path, bytes] : beside) {
            writeSourceFile(scratch / "src" / path, bytes);
        }
        writeSourceFile(scratch / "src" / fault.source, fault.bytes);
        const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "velbin_mkdisc: " + fault.line + "\n");
        EXPECT_FALSE(fs::exists(scratch / "disc"));
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch), fs::directory_iterator()), 1) << "only the sources";
        fs::remove_all(scratch);
    }
}
