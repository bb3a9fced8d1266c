// See temp_disc.h.
#include "tests/support/temp_disc.h"

#include "platform/dvd/dvd.h"
#include "platform/settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr const char* kParentVariable = "VELBIN_SCRATCH_PARENT";

// Removed by the process that made it, and only by that one: a forked child shares the record
// but not the process id.
struct SScratchParent {
    std::string path;
    pid_t owner = 0;
    ~SScratchParent() {
        if (owner != 0 && owner == ::getpid()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
};

std::string makeUniqueDirectory(const std::string& pattern) {
    std::string path = pattern;
    if (!mkdtemp(path.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return path;
}

} // namespace

const std::string& scratchParent() {
    static SScratchParent parent;
    if (parent.path.empty()) {
        const char* inherited = std::getenv(kParentVariable);
        std::error_code ec;
        if (inherited && *inherited && std::filesystem::is_directory(inherited, ec)) {
            parent.path = inherited;
        } else {
            parent.path =
                makeUniqueDirectory((std::filesystem::temp_directory_path() / "velbin_scratch_XXXXXX").string());
            parent.owner = ::getpid();
            ::setenv(kParentVariable, parent.path.c_str(), 1);
        }
    }
    return parent.path;
}

// Made as the program starts, before any test runs: a death-test child then always finds its
// parent's scratch parent, even when its test makes its first disc inside the death statement.
static const bool theScratchParentMadeEarly = !scratchParent().empty();

std::string makeScratchDirectory(const char* prefix) {
    return makeUniqueDirectory((std::filesystem::path(scratchParent()) / (std::string(prefix) + "XXXXXX")).string());
}

CTempDisc::CTempDisc() {
    mRoot = makeScratchDirectory("disc_");
    mount();
}

CTempDisc::~CTempDisc() {
    DVDHostSetDriveStatus(DVD_STATE_END);
    DVDHostHoldReads(false);
    DVDHostWaitIdle();
    PlatformOverrideSetting("disc", nullptr);
    DVDInit();
    std::error_code ec;
    std::filesystem::remove_all(mRoot, ec);
}

void CTempDisc::add(const std::string& discPath, const std::string& bytes) {
    std::filesystem::path path = std::filesystem::path(mRoot) / discPath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void CTempDisc::mount() {
    PlatformOverrideSetting("disc", mRoot.c_str());
    DVDInit();
}

std::string CTempDisc::hostPath(const std::string& relative) const {
    return (std::filesystem::path(mRoot) / relative).string();
}

std::string CTempDisc::pattern(int length, int seed) {
    std::string s(size_t(length > 0 ? length : 0), '\0');
    for (int i = 0; i < length; ++i) {
        s[size_t(i)] = char((i + seed) % 251);
    }
    return s;
}
