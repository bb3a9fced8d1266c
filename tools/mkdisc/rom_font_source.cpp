// A font drawn from the ROM font's glyphs, from JSON (every key may be left out):
//   {"scale": 2, "pageSize": 256, "charSpacing": 2, "lineGap": 4,
//    "characters": [[32, 126], [160, 255]]}
// The source data/ui/Name.fnt.json writes data/ui/Name.fnt and its page art/ui/Name.tex, where
// the font cache looks for it. A source naming a "face" is a typeface's font instead
// (typeface_font_source.cpp).
#include "tools/content/font_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/source_error.h"

std::vector<SDiscFile> convertRomFont(const std::string& source, const std::string& discPath, const std::string& text) {
    if (discPath.rfind("data/", 0) != 0) {
        throw CSourceError(source, "", "a font under data/ (its page goes to the same place under art/)");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    if (root.has("face")) {
        return convertTypefaceFont(source, discPath, text);
    }
    root.allowOnly({"scale", "pageSize", "charSpacing", "lineGap", "characters"});
    SRomFontLayout layout;
    if (root.has("scale")) {
        layout.scale = root.at("scale", "").integer(1, 8);
    }
    if (root.has("pageSize")) {
        layout.pageSize = root.at("pageSize", "").integer(8, 1024);
    }
    if (root.has("charSpacing")) {
        layout.charSpacing = root.at("charSpacing", "").integer(0, 64);
    }
    if (root.has("lineGap")) {
        layout.lineGap = root.at("lineGap", "").integer(0, 64);
    }
    if (root.has("characters")) {
        layout.ranges.clear();
        for (const CJsonValue& range : root.at("characters", "").items(224)) {
            const std::vector<CJsonValue> ends = range.items(2);
            if (ends.size() != 2) {
                range.fail("a range [first, last] of character codes");
            }
            layout.ranges.push_back({ends[0].integer(32, 255), ends[1].integer(32, 255)});
        }
    }
    const std::string error = romFontLayoutError(layout);
    if (!error.empty()) {
        root.fail(error);
    }
    std::string fnt, tex;
    makeRomFont(layout, fnt, tex);
    const std::string stem = discPath.substr(5, discPath.size() - 5 - 4); // "data/" ... ".fnt"
    return {{discPath, fnt}, {"art/" + stem + ".tex", tex}};
}
