// Level and section files: the engine's structured level text is its own readable form, so a
// source under world/ named ".lvl" (a level) or ".sec" (a section a level's "section-list"
// reads) is copied as it stands once the engine's reader has walked it whole (level_text.h). A
// level's "set-filename" must name a set another source makes, and its sections sections that
// other sources make.
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/level_text.h"
#include "tools/mkdisc/source_error.h"

namespace {

// The walked text; a fault names its line.
SLevelTextWalk walkedLevelText(const std::string& source, const std::string& discPath, const std::string& text,
                               const char* what) {
    if (discPath.rfind("world/", 0) != 0 || discPath.find('/', 6) != std::string::npos) {
        throw CSourceError(source, "", std::string("a ") + what + " in world/, where the game reads them");
    }
    SLevelTextWalk walk = walkLevelText(text);
    if (!walk.ok) {
        throw CSourceError(source, "line " + std::to_string(walk.line), walk.expected);
    }
    return walk;
}

} // namespace

std::vector<SDiscFile> convertLevelSection(const std::string& source, const std::string& discPath,
                                           const std::string& text) {
    walkedLevelText(source, discPath, text, "level section");
    return {{discPath + ".sec", text}};
}

std::vector<SDiscFile> gatherLevel(const std::string& source, const std::string& discPath, const std::string& text,
                                   const std::map<std::string, std::string>& made) {
    const SLevelTextWalk walk = walkedLevelText(source, discPath, text, "level");
    // The set is found by its base name in sets/.
    const std::string set = walk.setName.substr(0, walk.setName.find('.'));
    if (set.empty() || set.find_first_of("/\\:") != std::string::npos || !made.count("sets/" + set + ".bst")) {
        throw CSourceError(
            source, walk.setName.empty() ? "" : "line " + std::to_string(walk.setLine),
            "the name of a level set another source makes in sets/" +
                (walk.setName.empty() ? std::string(", but the level names none") : ", not \"" + walk.setName + "\""));
    }
    for (const auto& [section, line] : walk.sections) {
        if (section.find_first_of("/\\:") != std::string::npos || !made.count("world/" + section + ".sec")) {
            throw CSourceError(source, "line " + std::to_string(line),
                               "a section another source makes in world/, not \"" + section + "\"");
        }
    }
    return {{discPath + ".lvl", text}};
}
