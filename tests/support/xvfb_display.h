// A private X server (Xvfb) for tests that open a window: started on a free display number,
// DISPLAY pointed at it for the test's life, both put back afterwards.
#pragma once

#include <string>
#include <sys/types.h>

class CXvfbDisplay {
  public:
    // Starts Xvfb and waits for it to take connections; `available()` is false when no Xvfb
    // can be run (the tests then skip and say why).
    CXvfbDisplay();
    ~CXvfbDisplay();
    CXvfbDisplay(const CXvfbDisplay&) = delete;
    CXvfbDisplay& operator=(const CXvfbDisplay&) = delete;

    bool available() const { return myPid > 0; }
    // False when the program Xvfb cannot be found.
    bool installed() const { return myInstalled; }
    const std::string& why() const { return myWhy; }

  private:
    pid_t myPid = -1;
    std::string myWhy;
    bool myInstalled = true;
    bool myHadDisplay = false;
    std::string myOldDisplay;
};
