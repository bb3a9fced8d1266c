// Writes scripted input files (the format of platform/pad/README.md): frame-stamped changes of
// remotes, pads and the console buttons, one line each.
#pragma once

#include <string>

class CInputScriptWriter {
  public:
    // Lines from now on are stamped with `frame`.
    CInputScriptWriter& at(unsigned frame);
    // A change of remote 0 to 3, e.g. "connect", "press a b", "pointer 0.1 -0.2".
    CInputScriptWriter& remote(int channel, const std::string& change);
    // A change of the pad on port 4 to 7, e.g. "connect", "stick 60 -20".
    CInputScriptWriter& pad(int port, const std::string& change);
    CInputScriptWriter& sample(); // the frame's next sample starts here
    CInputScriptWriter& reset(bool press);
    CInputScriptWriter& power();
    CInputScriptWriter& comment(const std::string& text);
    // A line as it stands (for malformed files).
    CInputScriptWriter& raw(const std::string& line);

    const std::string& text() const { return mText; }
    // False when the file cannot be written.
    bool writeFile(const std::string& path) const;

  private:
    CInputScriptWriter& stamped(const std::string& rest);

    unsigned mFrame = 0;
    std::string mText;
};
