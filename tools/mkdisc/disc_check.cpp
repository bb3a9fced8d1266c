// The disc check (see disc_check.h).
#include "tools/mkdisc/disc_check.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/archive/pod_archive.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "platform/settings/settings.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A loader that hangs is stopped after this long and fails its file.
constexpr unsigned kSecondsPerFile = 30;

std::vector<std::string> discFiles(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().lexically_relative(root).generic_string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The reason a child gave, or how it ended when it could not give one: a fatal stop's message
// is the line after "Msg: " in what it printed.
std::string reasonOf(int status, const std::string& output) {
    const size_t fatal = output.find("Msg: ");
    if (fatal != std::string::npos) {
        const size_t end = output.find('\n', fatal);
        return "fatal stop: " + output.substr(fatal + 5, end == std::string::npos ? end : end - fatal - 5);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3 && !output.empty()) {
        const size_t start = output.rfind('\n', output.size() - 2);
        std::string line = output.substr(start == std::string::npos ? 0 : start + 1);
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        // A failure is never read as a load, whatever the child printed.
        return line.empty() ? "the loader gave no reason" : line;
    }
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status) == SIGALRM ? "the loader did not finish" : "the loader crashed";
    }
    return "the loader ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// Loads the file in a child whose output comes back through a pipe; empty when it loads.
std::string checkInChild(const std::string& path) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return "no pipe to a child";
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return "no child process";
    }
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[1]);
        alarm(kSecondsPerFile);
        // The drive and the file system come from the parent, scanned once for every child;
        // the drive starts a reader of its own here (platform/dvd: its fork handlers).
        OSSetReportHook([](const char*) {}); // a loader's log lines are not the check's
        const std::string reason = loadDiscFile(path);
        if (reason.empty()) {
            std::fflush(stdout);
            _exit(0);
        }
        // The reason is the child's last line, after anything the loader printed.
        std::printf("\n%s\n", reason.c_str());
        std::fflush(stdout);
        _exit(3);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof(buffer))) != 0;) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        output.append(buffer, size_t(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : reasonOf(status, output);
}

} // namespace

bool mountCheckedDisc(const std::string& discDir, std::vector<std::string>& files, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(discDir, ec)) {
        error = discDir + ": expected a disc folder";
        return false;
    }
    const std::string root = fs::absolute(discDir, ec).lexically_normal().string();
    PlatformOverrideSetting("disc", root.c_str());
    try {
        files = discFiles(root);
    } catch (const fs::filesystem_error& e) {
        error = discDir + ": expected a disc folder that can be read (" + e.code().message() + ")";
        return false;
    }
    // The drive's scan and the file system: a disc without the staging marker mounts its
    // archives here, and their members are found as the game finds them.
    DVDInit();
    initFileSystem();
    return true;
}

SDiscCheckResult checkDisc(const std::string& discDir) {
    SDiscCheckResult result;
    std::vector<std::string> files;
    // Mounted once for every child, which inherits the drive's scan and the file system.
    if (!mountCheckedDisc(discDir, files, result.error)) {
        return result;
    }
    for (int i = 0; gUsePods && i < gPod->getPodCount(); ++i) {
        const CPodFile* pod = gPod->getPod(i);
        for (int k = 0; k < pod->mEntryCount; ++k) {
            if (pod->mEntries[k].name) {
                std::string member = pod->mEntries[k].name;
                std::replace(member.begin(), member.end(), '\\', '/');
                files.push_back(member);
            }
        }
    }
    for (const std::string& path : files) {
        ++result.files;
        const std::string reason = checkInChild(path);
        if (!reason.empty()) {
            result.failures.push_back(path + ": " + reason);
        }
    }
    result.ok = result.failures.empty();
    return result;
}
