// A package (".pkg", under package/) from JSON: the textures it brings into the texture cache
// at once, each a ".tex" another source makes, under the name the game's handle asks for:
//   {"textures": [{"name": "ui/Sign.tga", "file": "art/ui/Sign.tex"}]}
// '/' in a name is written as the game's '\'. Each becomes a "1tex" chunk, in the order given;
// the package ends with the end chunk.
#include "tools/content/package_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/source_error.h"

#include <algorithm>
#include <strings.h>

namespace {

// The chunk head's name field holds 116 bytes; the reader wants its terminator among them.
constexpr size_t kLongestChunkName = 115;

} // namespace

std::vector<SDiscFile> gatherPackage(const std::string& source, const std::string& discPath, const std::string& text,
                                     const std::map<std::string, std::string>& made) {
    if (discPath.rfind("package/", 0) != 0 || discPath.find('/', 8) != std::string::npos) {
        throw CSourceError(source, "", "a package in package/, where the game reads them");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"textures"});
    CPackageWriter package;
    std::vector<std::string> names;
    for (const CJsonValue& texture : root.at("textures", "the textures the package brings").items(4096)) {
        texture.allowOnly({"name", "file"});
        const CJsonValue nameValue = texture.at("name", "the texture's name as the game asks for it");
        std::string name = nameValue.text(kLongestChunkName);
        if (name.empty()) {
            nameValue.fail("the texture's name as the game asks for it");
        }
        std::replace(name.begin(), name.end(), '/', '\\');
        // The cache tells names apart without regard to case.
        for (size_t i = 0; i < names.size(); ++i) {
            if (strcasecmp(names[i].c_str(), name.c_str()) == 0) {
                nameValue.fail("a name no other texture of the package has, but textures[" + std::to_string(i) +
                               "] has it");
            }
        }
        names.push_back(name);
        const CJsonValue fileValue = texture.at("file", "the disc path of the texture's .tex");
        const std::string file = fileValue.text(1024);
        const auto it = made.find(file);
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".tex") != 0 || it == made.end()) {
            fileValue.fail("the disc path of a .tex another source makes");
        }
        package.addChunk("1tex", name, it->second);
    }
    package.addEnd();
    return {{discPath, package.bytes()}};
}
