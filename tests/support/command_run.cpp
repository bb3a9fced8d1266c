// Whole-program runs for tests (see command_run.h).
#include "tests/support/command_run.h"

#include <cstdio>
#include <sys/wait.h>

// Reads the child's merged output through a pipe until end of file, then closes it; a popen
// failure returns empty output.
SCommandRun runCommand(const std::string& command) {
    SCommandRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        run.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    // Exit code 3 gives 3.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
