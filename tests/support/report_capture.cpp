// Report output capture for tests (see report_capture.h).
#include "tests/support/report_capture.h"

#include "platform/os/os.h"

#include <cstdio>

namespace {
std::string* ourCaptured = nullptr;
void captureHook(const char* text) {
    if (ourCaptured) {
        ourCaptured->append(text);
    }
}
} // namespace

CReportCapture::CReportCapture() {
    ourCaptured = new std::string;
    OSSetReportHook(captureHook);
}

CReportCapture::~CReportCapture() {
    OSSetReportHook(nullptr);
    delete ourCaptured;
    ourCaptured = nullptr;
}

const std::string& CReportCapture::text() const {
    return *ourCaptured;
}
void CReportCapture::clear() {
    ourCaptured->clear();
}

void reportToStandardError(const char* text) {
    std::fputs(text, stderr);
}
