// A ".tex" texture of one colour, from JSON:
//   {"width": 8, "height": 8, "color": [255, 255, 255, 255]}
// (red, green, blue, alpha), written as one 32-bit level; the sides are powers of two from 4
// (whole 4 x 4 tiles) to 1024.
#include "tools/content/texture_asset_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"

std::vector<SDiscFile> convertSolidTexture(const std::string& source, const std::string& discPath,
                                           const std::string& text) {
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"width", "height", "color"});
    int sides[2];
    const char* keys[2] = {"width", "height"};
    for (int i = 0; i < 2; ++i) {
        const CJsonValue side = root.at(keys[i], "the side in texels");
        sides[i] = side.integer(4, 1024);
        if ((sides[i] & (sides[i] - 1)) != 0) {
            side.fail("a power of two from 4 to 1024");
        }
    }
    const int width = sides[0], height = sides[1];
    const std::vector<CJsonValue> channels = root.at("color", "the colour as [red, green, blue, alpha]").items(4);
    if (channels.size() != 4) {
        root.at("color", "").fail("four channels [red, green, blue, alpha]");
    }
    uint32_t rgba = 0;
    for (const CJsonValue& channel : channels) {
        rgba = (rgba << 8) | uint32_t(channel.integer(0, 255));
    }
    const STestImage image = makeTestImage(width, height, [rgba](int, int) { return rgba; });
    return {{discPath, makeTexFile(3, {image})}};
}
