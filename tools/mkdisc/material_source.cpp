// A ".mtb" material from JSON. Every key may be left out for the material's default:
//   {"diffuse": ["name", ...], "specular": [...], "bump": [...], "tenth": "name",
//    "transparency": 0, "clampMode": 0, "flags": 0, "maxSpecularPower": 128,
//    "embossTexelOffset": 4, "uvChannels": 169216, "dependencies": ["path", ...]}
// Texture lists hold at most three names of at most 63 characters. The texture transform is
// the reset one.
#include "tools/content/material_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"

#include <climits>

namespace {

void readTextures(const CJsonValue& root, const char* key, std::string (&names)[3]) {
    if (!root.has(key)) {
        return;
    }
    int slot = 0;
    for (const CJsonValue& name : root.at(key, "").items(3)) {
        names[slot++] = name.text(63);
    }
}

} // namespace

std::vector<SDiscFile> convertMaterial(const std::string& source, const std::string& discPath,
                                       const std::string& text) {
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"diffuse", "specular", "bump", "tenth", "transparency", "clampMode", "flags", "maxSpecularPower",
                    "embossTexelOffset", "uvChannels", "dependencies"});
    SMaterialAsset m;
    readTextures(root, "diffuse", m.diffuse);
    readTextures(root, "specular", m.specular);
    readTextures(root, "bump", m.bump);
    if (root.has("tenth")) {
        m.tenth = root.at("tenth", "").text(63);
    }
    if (root.has("dependencies")) {
        for (const CJsonValue& dependency : root.at("dependencies", "").items(1024)) {
            m.dependencies.push_back(dependency.text(255));
        }
    }
    struct SWord {
        const char* key;
        int32_t& value;
    };
    for (const SWord& w : {SWord{"transparency", m.transparency}, SWord{"clampMode", m.clampMode},
                           SWord{"flags", m.flags}, SWord{"uvChannels", m.uvChannels}}) {
        if (root.has(w.key)) {
            w.value = root.at(w.key, "").integer(INT_MIN, INT_MAX);
        }
    }
    if (root.has("maxSpecularPower")) {
        m.maxSpecularPower = root.at("maxSpecularPower", "").number();
    }
    if (root.has("embossTexelOffset")) {
        m.embossTexelOffset = root.at("embossTexelOffset", "").number();
    }
    return {{discPath, makeMtbFile(m)}};
}
