// See temp_disc.h.
#include "tests/support/temp_disc.h"

#include "platform/dvd/dvd.h"
#include "platform/settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

CTempDisc::CTempDisc() {
    std::string base = (std::filesystem::temp_directory_path() / "velbin_disc_XXXXXX").string();
    if (!mkdtemp(base.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    mRoot = base;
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
