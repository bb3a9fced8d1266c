// The level water's animation (".wdf", under sets/, named after the set whose water it moves)
// from JSON, written through the content library's water animation writer:
//   {"framesPerSecond": 30, "frames": 60, "size": 32, "multiplier": 0.04,
//    "swells": [{"height": 60, "across": [1, 0], "cycles": 1},
//               {"height": 40, "across": [0, 2], "cycles": -2}]}
// "size" cells of 2.5 ft a side (a power of two up to 128) tile the sea; each frame's height of a
// cell is "multiplier" feet times the sum of the swells' sines there, each crest "height" steps
// high (the sum held to -127..127). A swell has "across" whole wavelengths along x and z over the
// grid and goes through "cycles" whole periods over the frames, so the sea has no seam where the
// grid wraps nor a jump where the animation loops. The game plays one frame a simulated frame;
// "framesPerSecond" (default 30) and the length it gives are what the file says of itself.
#include "tools/content/water_animation_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/source_error.h"

#include <cmath>

namespace {

// The water's grid holds at most 128 cells a side; a byte table beyond 16 MB is far past any
// sea the game loads at once.
constexpr int kWaterMostCells = 128;
constexpr long long kWaterMostBytes = 1LL << 24;
// The loader refuses a step of 256 ft or more.
constexpr float kWaterLargestStep = 255.0f;
constexpr size_t kWaterMostSwells = 16;

bool waterIsPowerOfTwo(int n) {
    return n >= 1 && (n & (n - 1)) == 0;
}

} // namespace

std::vector<SDiscFile> convertWaterAnimation(const std::string& source, const std::string& discPath,
                                             const std::string& text) {
    if (discPath.rfind("sets/", 0) != 0 || discPath.find('/', 5) != std::string::npos) {
        throw CSourceError(source, "", "a water animation in sets/, beside the set whose water it moves");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"framesPerSecond", "frames", "size", "multiplier", "swells"});
    SWaterAnimationDesc water;
    water.fps = root.has("framesPerSecond") ? root.at("framesPerSecond", "").integer(1, 600) : 30;
    water.size = root.at("size", "the grid's cells a side").integer(1, kWaterMostCells);
    if (!waterIsPowerOfTwo(water.size)) {
        root.at("size", "").fail("a power of two from 1 to 128");
    }
    water.frames = root.at("frames", "the animation's frames").integer(1, 1 << 20);
    if ((long long)water.frames * water.size * water.size > kWaterMostBytes) {
        root.at("frames", "").fail("at most 16 MB of height bytes, frames times size squared");
    }
    water.multiplier = root.at("multiplier", "the height of one step in feet").number();
    if (!(water.multiplier > 0.0f && water.multiplier <= kWaterLargestStep)) {
        root.at("multiplier", "").fail("a height step in feet above 0 and at most 255");
    }
    for (const CJsonValue& swell : root.at("swells", "the sea's swells").items(kWaterMostSwells)) {
        swell.allowOnly({"height", "across", "cycles"});
        SWaterSwell s;
        s.height = swell.at("height", "the crest's height in steps").integer(1, 127);
        const std::vector<CJsonValue> across = swell.at("across", "the wavelengths across the grid [x, z]").items(2);
        if (across.size() != 2) {
            swell.at("across", "").fail("the wavelengths across the grid [x, z]");
        }
        s.acrossX = across[0].integer(-kWaterMostCells, kWaterMostCells);
        s.acrossZ = across[1].integer(-kWaterMostCells, kWaterMostCells);
        s.cycles = swell.has("cycles") ? swell.at("cycles", "").integer(-10000, 10000) : 0;
        water.swells.push_back(s);
    }
    if (water.swells.empty()) {
        root.at("swells", "").fail("at least one swell");
    }
    return {{discPath, writeWaterAnimation(water)}};
}
