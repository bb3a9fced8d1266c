// A private Xvfb for window tests (see xvfb_display.h).
#include "tests/support/xvfb_display.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

CXvfbDisplay::CXvfbDisplay() {
    const char* old = std::getenv("DISPLAY");
    myHadDisplay = old != nullptr;
    myOldDisplay = old ? old : "";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        myWhy = "no pipe";
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Xvfb writes the display number it chose to the descriptor it is given.
        int fd = dup(fds[1]); // without close-on-exec
        std::string fdText = std::to_string(fd);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        myWhy = "cannot fork";
        return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    // The number ends with a newline; a closed pipe means Xvfb did not start.
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        myInstalled = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
        myWhy = myInstalled ? "Xvfb did not start" : "Xvfb is not installed";
        return;
    }
    myPid = pid;
    setenv("DISPLAY", (":" + number).c_str(), 1);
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
