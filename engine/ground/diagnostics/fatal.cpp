// The fatal stop (see fatal.h). The report is built in a static buffer so that a stop caused
// by exhausted memory still has room for it.
#include "engine/ground/diagnostics/fatal.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/revision.h"
#include "platform/os/os.h"
#include "platform/os/os_reset.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

const char* gtfoSourceFile = "";
int gtfoSourceLine = 0;
int gtfoCalled = 0;
bool assumeGtfoIsBadDisk = false;

namespace {

constexpr int kReportSize = 0x3000;
char ourReport[kReportSize];
GTFOErrorDisplayHook ourErrorDisplayHook = nullptr;
GTFOReportErrorHook ourReportErrorHook = nullptr;
GTFOMessageLookupHook ourMessageLookupHook = nullptr;

const char* const kBadDiscKey = "There's a problem with the disc you're using.\nIt may be dirty or damaged.";

// Appends formatted text, clipped so the report always ends with its zero byte.
class CReportWriter {
  public:
    void vprintf(const char* format, va_list args) {
        if (mLength >= kReportSize - 1) {
            return;
        }
        int n = std::vsnprintf(ourReport + mLength, size_t(kReportSize - mLength), format, args);
        if (n > 0) {
            mLength += n;
        }
        if (mLength > kReportSize - 1) {
            mLength = kReportSize - 1;
        }
    }
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        vprintf(format, args);
        va_end(args);
    }

  private:
    int mLength = 0;
};

// The host runs with both '/' and '\\' in source paths; either cuts.
void shortenSourceName() {
    if (!gtfoSourceFile) {
        gtfoSourceFile = "";
    }
    for (;;) {
        const char* cut = std::strpbrk(gtfoSourceFile, "\\/");
        if (!cut) {
            break;
        }
        gtfoSourceFile = cut + 1;
    }
}

const char* lookupMessage(const char* key) {
    return ourMessageLookupHook ? ourMessageLookupHook(key) : key;
}

} // namespace

void setGTFOErrorDisplayHook(GTFOErrorDisplayHook hook) {
    ourErrorDisplayHook = hook;
}
void setGTFOReportErrorHook(GTFOReportErrorHook hook) {
    ourReportErrorHook = hook;
}
void setGTFOMessageLookupHook(GTFOMessageLookupHook hook) {
    ourMessageLookupHook = hook;
}
const char* gtfoReportText() {
    return ourReport;
}

void reallyGTFO(const char* format, ...) {
    if (gtfoCalled) {
        std::abort();
    }
    gtfoCalled = 1;
    shortenSourceName();

    ourReport[0] = 0;
    CReportWriter report;
    report.printf("Msg: ");
    va_list args;
    va_start(args, format);
    report.vprintf(format, args);
    va_end(args);
    report.printf("\nFile: %s\nLine: %d\n", gtfoSourceFile, gtfoSourceLine);
    std::time_t now = std::time(nullptr);
    report.printf("Time: %s", std::asctime(std::localtime(&now)));
    char revision[256];
    formatRevisionLine(revision, sizeof(revision));
    report.printf("%s", revision);

    debugPrint("\n\n-- FATAL ERROR --------------------------------------------------\n");
    debugPrint(ourReport);
    debugPrint("\n\n");

    // The text the player would see, also what goes to standard error on the host.
    char screen[kReportSize + 256];
    if (assumeGtfoIsBadDisk) {
        std::snprintf(screen, sizeof(screen), "%s", lookupMessage(kBadDiscKey));
    } else {
        std::snprintf(screen, sizeof(screen), "FATAL ERROR\n%s\nFile: %s line: %d", ourReport, gtfoSourceFile,
                      gtfoSourceLine);
    }
    // The error screen waits for a press, and the power button may end the wait: the program
    // still ends as failed.
    PlatformMarkFatalStop();
    if (ourErrorDisplayHook) {
        if (assumeGtfoIsBadDisk) {
            ourErrorDisplayHook("%s", lookupMessage(kBadDiscKey), nullptr, 0);
        } else {
            ourErrorDisplayHook("FATAL ERROR\n%s\nFile: %s line: %d", ourReport, gtfoSourceFile, gtfoSourceLine);
        }
    }
    if (ourReportErrorHook) {
        ourReportErrorHook(ourReport, false);
    }
    // The console's error screen never comes back; neither does the host's.
    OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, screen);
}
