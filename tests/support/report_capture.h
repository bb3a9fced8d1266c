// Captures the console report output (OSReport and everything the debug log sends there)
// for the lifetime of the object. Captures nest: while several live, each one receives every
// report (a fixture's capture and a test's own inside it).
#pragma once

#include <string>

class CReportCapture {
  public:
    CReportCapture();
    ~CReportCapture();
    CReportCapture(const CReportCapture&) = delete;
    CReportCapture& operator=(const CReportCapture&) = delete;

    const std::string& text() const;
    void clear();

  private:
    std::string mText;
};

// A report hook that writes each report to standard error (what a death test reads).
void reportToStandardError(const char* text);
