// A private Xvfb for window tests (see xvfb_display.h).
#include "tests/support/xvfb_display.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts Xvfb on display `number`; returns its pid once it takes connections, -1 when it did
// not start (`installed` false when it cannot be run at all).
pid_t startXvfb(int number, bool& installed) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Xvfb writes the display number to the descriptor it is given once it is ready.
        int fd = dup(fds[1]); // without close-on-exec
        std::string fdText = std::to_string(fd);
        std::string display = ":" + std::to_string(number);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        // No reset when the last client leaves: a test's window closing would otherwise start a
        // reset that wipes the next test's window if it connects while the server resets.
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fdText.c_str(), "-screen", "0", "1024x768x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    std::string written;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    // The number ends with a newline; a closed pipe means Xvfb did not start.
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
        written += c;
    }
    close(fds[0]);
    if (written.empty()) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        installed = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
        return -1;
    }
    return pid;
}

} // namespace

CXvfbDisplay::CXvfbDisplay() {
    const char* old = std::getenv("DISPLAY");
    myHadDisplay = old != nullptr;
    myOldDisplay = old ? old : "";
    // A display number of our own, away from the low ones: other sandboxes on this machine may
    // run X servers whose abstract sockets (shared where the network is) answer for ":0", ":1"
    // before ours would, so that a client could reach a server that is not ours.
    int first = 200 + int((unsigned(getpid()) * 2654435761u ^ unsigned(time(nullptr))) % 700u);
    for (int attempt = 0; attempt < 8 && myInstalled; ++attempt) {
        int number = 200 + (first - 200 + attempt * 89) % 700;
        myPid = startXvfb(number, myInstalled);
        if (myPid > 0) {
            setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
            return;
        }
    }
    myWhy = myInstalled ? "Xvfb did not start" : "Xvfb is not installed";
}

CXvfbDisplay::~CXvfbDisplay() {
    if (myPid > 0) {
        kill(myPid, SIGTERM);
        waitpid(myPid, nullptr, 0);
    }
    if (myHadDisplay) {
        setenv("DISPLAY", myOldDisplay.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

// SDL's desktop side (D-Bus) keeps allocations for the life of the process, which the leak
// checker would otherwise report at the exit of every program that opened a window.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
