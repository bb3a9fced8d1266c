// Report output capture for tests (see report_capture.h).
#include "tests/support/report_capture.h"

#include "platform/os/os.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// The captures alive, oldest first.
std::vector<std::string*> ourCaptures;
void captureHook(const char* text) {
    for (std::string* captured : ourCaptures) {
        captured->append(text);
    }
}
} // namespace

CReportCapture::CReportCapture() {
    ourCaptures.push_back(&mText);
    // A nested capture sets the same hook again, which changes nothing: captureHook walks the
    // whole list.
    OSSetReportHook(captureHook);
}

CReportCapture::~CReportCapture() {
    // Erased by address, so captures may end in any order.
    ourCaptures.erase(std::remove(ourCaptures.begin(), ourCaptures.end(), &mText), ourCaptures.end());
    // An outer capture still needs the hook, so only the last one to end clears it.
    if (ourCaptures.empty()) {
        OSSetReportHook(nullptr);
    }
}

const std::string& CReportCapture::text() const {
    return mText;
}
void CReportCapture::clear() {
    mText.clear();
}

void reportToStandardError(const char* text) {
    std::fputs(text, stderr);
}
