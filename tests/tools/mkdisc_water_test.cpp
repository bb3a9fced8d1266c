// The disc tool's level water: a water animation source becomes the ".wdf" its writer writes,
// swells that tile the grid and loop over the frames, and a set with a sea level loads with its
// sea animated by it. Faulty animations, and a sea without one, fail with one line and leave no
// disc.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/water.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/water_animation_writer.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kWaSea = R"({"framesPerSecond": 20, "frames": 8, "size": 8, "multiplier": 0.05,
  "swells": [{"height": 100, "across": [1, 0], "cycles": 1}, {"height": 40, "across": [0, 2], "cycles": -2}]})";
const char* const kWaSet = R"({"waterHeight": -3.5,
  "rooms": [{"name": "Bay", "min": [-20, -10, -20], "max": [20, 10, 20], "outdoor": true}]})";

// The byte a swell sum gives at a cell, worked out here from the sines.
int waSum(const std::vector<SWaterSwell>& swells, int f, int frames, int x, int z, int size) {
    double h = 0.0;
    for (const SWaterSwell& s : swells) {
        h += s.height *
             std::sin(2.0 * M_PI * (double(s.acrossX * x + s.acrossZ * z) / size + double(s.cycles * f) / frames));
    }
    return int(std::lround(std::fmax(-127.0, std::fmin(127.0, h))));
}

TEST(MkdiscWaterTest, AWaterSourceBecomesTheSeaItsWriterWritesAndTheSetsSeaMovesByIt) {
    const fs::path scratch = makeScratchDirectory("mkdisc_water_");
    const fs::path src = writeLoadableSources(scratch, {{"sets/Bay.wdf.json", kWaSea}, {"sets/Bay.bst.json", kWaSet}});
    ASSERT_TRUE(writeCheckedDisc(src, scratch));
    const std::string written = readDiscFile(scratch / "disc" / "sets" / "Bay.wdf");

    SWaterAnimationDesc sea;
    sea.fps = 20;
    sea.frames = 8;
    sea.size = 8;
    sea.multiplier = 0.05f;
    sea.swells = {{100, 1, 0, 1}, {40, 0, 2, -2}};
    EXPECT_EQ(written, writeWaterAnimation(sea));
    // The header as the water reads it: 8 frames at 20 a second last 1 s.
    ASSERT_EQ(written.size(), 24u + 8u * 8u * 8u);
    EXPECT_EQ(written.substr(0, 4), "WDF2");
    const int32_t header[4] = {20, 1, 8, 8};
    for (int i = 0; i < 4; ++i) {
        int32_t v = 0;
        for (int b = 3; b >= 0; --b) {
            v = v << 8 | uint8_t(written[size_t(4 + 4 * i + b)]);
        }
        EXPECT_EQ(v, header[i]) << "header word " << i;
    }
    // Every byte is the swells' sum; the 100-step crest and the 40-step trough add past a byte
    // and are held to 127.
    bool held = false;
    for (int f = 0; f < 8; ++f) {
        for (int z = 0; z < 8; ++z) {
            for (int x = 0; x < 8; ++x) {
                const int expected = waSum(sea.swells, f, 8, x, z, 8);
                held = held || expected == 127;
                ASSERT_EQ(int(int8_t(written[size_t(24 + (f * 8 + z) * 8 + x)])), expected)
                    << "frame " << f << " cell " << x << ", " << z;
            }
        }
    }
    EXPECT_TRUE(held);

    // The set loads its sea: the water's height is the set's, and its surface moves by the file.
    CFileSystemReset fileSystem;
    CTempDisc disc;
    addDiscFiles(disc, scratch / "disc");
    disc.mount();
    String error;
    CStrList messages;
    ASSERT_TRUE(gPortalSet->load("Bay", error, messages)) << static_cast<const char*>(error);
    EXPECT_TRUE(gPortalSet->mWaterEnabled);
    EXPECT_FLOAT_EQ(gPortalSet->mWaterHeight, -3.5f);
    EXPECT_EQ(gWater.getNumFrames(), 8);
    gPortalSet->unload();
    fs::remove_all(scratch);
}

TEST(MkdiscWaterTest, AFaultyWaterSourceOrASeaWithoutOneFailsWithOneLineAndLeavesNoDisc) {
    const char* const swell = R"("swells": [{"height": 10, "across": [1, 0], "cycles": 1}])";
    auto sea = [&](const std::string& fields) { return "{" + fields + ", " + swell + "}"; };
    const std::vector<SMkdiscFault> faults = {
        {"sets/a.wdf.json", sea(R"("frames": 4, "size": 12, "multiplier": 0.1)"),
         "sets/a.wdf.json: key size: expected a power of two from 1 to 128"},
        {"sets/a.wdf.json", sea(R"("frames": 4, "size": 256, "multiplier": 0.1)"),
         "sets/a.wdf.json: key size: expected a whole number from 1 to 128"},
        {"sets/a.wdf.json", sea(R"("frames": 0, "size": 8, "multiplier": 0.1)"),
         "sets/a.wdf.json: key frames: expected a whole number from 1 to 1048576"},
        {"sets/a.wdf.json", sea(R"("frames": 2000, "size": 128, "multiplier": 0.1)"),
         "sets/a.wdf.json: key frames: expected at most 16 MB of height bytes, frames times size squared"},
        {"sets/a.wdf.json", sea(R"("frames": 4, "size": 8, "multiplier": 0)"),
         "sets/a.wdf.json: key multiplier: expected a height step in feet above 0 and at most 255"},
        {"sets/a.wdf.json", sea(R"("frames": 4, "size": 8, "multiplier": 300)"),
         "sets/a.wdf.json: key multiplier: expected a height step in feet above 0 and at most 255"},
        {"sets/a.wdf.json", R"({"frames": 4, "size": 8, "multiplier": 0.1, "swells": []})",
         "sets/a.wdf.json: key swells: expected at least one swell"},
        {"sets/a.wdf.json",
         R"({"frames": 4, "size": 8, "multiplier": 0.1, "swells": [{"height": 0, "across": [1, 0]}]})",
         "sets/a.wdf.json: key swells[0].height: expected a whole number from 1 to 127"},
        {"sets/a.wdf.json", R"({"frames": 4, "size": 8, "multiplier": 0.1, "swells": [{"height": 5, "across": [1]}]})",
         "sets/a.wdf.json: key swells[0].across: expected the wavelengths across the grid [x, z]"},
        {"sets/a.wdf.json",
         R"({"frames": 4, "size": 8, "multiplier": 0.1, "swells": [{"height": 5, "across": [0.5, 0]}]})",
         "sets/a.wdf.json: key swells[0].across[0]: expected a whole number from -128 to 128"},
        {"sets/a.wdf.json", sea(R"("frames": 4, "size": 8, "multiplier": 0.1, "colour": 3)"),
         "sets/a.wdf.json: key colour: expected one of the keys framesPerSecond, frames, size, multiplier, swells"},
        {"sets/a.wdf.json", "{\"frames\": 4,\n}", "sets/a.wdf.json: line 2: expected well-formed JSON"},
        {"art/a.wdf.json", sea(R"("frames": 4, "size": 8, "multiplier": 0.1)"),
         "art/a.wdf.json: expected a water animation in sets/, beside the set whose water it moves"},
        // The set's sea needs the animation named after the set.
        {"sets/Bay.bst.json", kWaSet,
         "sets/Bay.bst.json: key waterHeight: expected a sea animated by sets/Bay.wdf, which no source makes "
         "(sets/Bay.wdf.json)"},
        {"sets/Bay.bst.json",
         R"({"waterHeight": 3000, "rooms": [{"name": "Bay", "min": [0, 0, 0], "max": [1, 1, 1]}]})",
         "sets/Bay.bst.json: key waterHeight: expected a sea level within 2000 ft of the set's origin"},
    };
    expectEachFaultFails(faults, {});
}

} // namespace
