// Script programs (".kelvo", under world/, where levels load them by name) from assembly
// (world/global.kelvo.asm makes world/global.kelvo): the lines the content library's assembler
// reads (tools/content/kelvo_asm.h), the program named after the file.
#include "tools/content/kelvo_asm.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/source_error.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

// The engine opens "world\<name>.kelvo" through a 64-byte name.
constexpr size_t kScriptLongestName = 57;

} // namespace

std::vector<SDiscFile> convertScript(const std::string& source, const std::string& discPath, const std::string& text) {
    const size_t slash = discPath.rfind('/');
    if (discPath.rfind("world/", 0) != 0 || slash != 5) {
        throw CSourceError(source, "", "a script in world/, where the game reads them");
    }
    const std::string name = discPath.substr(6, discPath.size() - 6 - 6); // less ".kelvo"
    if (name.empty() || name.size() > kScriptLongestName ||
        !std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(uint8_t(c)) || c == '_'; })) {
        throw CSourceError(source, "",
                           "a program name of 1 to " + std::to_string(kScriptLongestName) +
                               " letters, digits and underscores");
    }
    std::string out, err;
    if (!kelvoAssemble(name.c_str(), text, out, err)) {
        // The assembler's messages start with the line they are about.
        std::string where;
        if (err.rfind("line ", 0) == 0 && err.find(": ") != std::string::npos) {
            where = err.substr(0, err.find(": "));
            err = err.substr(err.find(": ") + 2);
        }
        throw CSourceError(source, where, "a line that assembles (" + err + ")");
    }
    return {{discPath, out}};
}
