// Scripted input files (see input_script_writer.h).
#include "tools/content/input_script_writer.h"

#include <fstream>

// Collects the script as one string in call order: at() sets the frame put in front of the change
// lines that follow, and writeFile() saves what has been collected.
CInputScriptWriter& CInputScriptWriter::at(unsigned frame) {
    mFrame = frame;
    return *this;
}

// With at(30), pad(4, "connect") adds "30 pad 4 connect"; before a call of at() the frame is 0.
CInputScriptWriter& CInputScriptWriter::stamped(const std::string& rest) {
    mText += std::to_string(mFrame) + " " + rest + "\n";
    return *this;
}

CInputScriptWriter& CInputScriptWriter::remote(int channel, const std::string& change) {
    return stamped("remote " + std::to_string(channel) + " " + change);
}

CInputScriptWriter& CInputScriptWriter::pad(int port, const std::string& change) {
    return stamped("pad " + std::to_string(port) + " " + change);
}

CInputScriptWriter& CInputScriptWriter::sample() {
    return stamped("sample");
}

CInputScriptWriter& CInputScriptWriter::reset(bool press) {
    return stamped(press ? "reset press" : "reset release");
}

CInputScriptWriter& CInputScriptWriter::power() {
    return stamped("power");
}

CInputScriptWriter& CInputScriptWriter::comment(const std::string& text) {
    mText += "# " + text + "\n";
    return *this;
}

CInputScriptWriter& CInputScriptWriter::raw(const std::string& line) {
    mText += line + "\n";
    return *this;
}

bool CInputScriptWriter::writeFile(const std::string& path) const {
    // Binary mode keeps "\n" as a single byte on Windows too.
    std::ofstream out(path, std::ios::binary);
    out << mText;
    // Flushing first lets a failed write show in the result, as does a file that did not open.
    return bool(out.flush());
}
