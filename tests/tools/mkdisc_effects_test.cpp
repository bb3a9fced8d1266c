// The disc tool's effect sources: a length, a place in the draw order and a cue become the
// ".qfb" the effect cache reads, the bytes the content library's effect writer writes, and the
// written disc loads through the program's check. Faulty effects fail with one line and leave no
// disc.
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/effect_writer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// The bytes the effect writer writes for an effect of this length and bias, playing `cue` when
// one is named.
std::string effectsFile(float duration, float sortBias, const std::string& cue) {
    SEffectFileDesc effect;
    effect.defaultDuration = duration;
    effect.sortBias = sortBias;
    if (!cue.empty()) {
        effect.modules = {soundEffectModule(SModuleBaseDesc(), cue)};
        effect.effect.children = {0};
    }
    return writeEffectFile(effect);
}

TEST(MkdiscEffectsTest, AnEffectSourceBecomesTheFileItsWriterWrites) {
    const fs::path scratch = makeScratchDirectory("mkdisc_effects_");
    const fs::path src = writeLoadableSources(scratch, {
                                                           {"fx/Quiet.qfb.json", "{}"},
                                                           {"fx/Long.qfb.json", R"({"duration": 2.5, "sortBias": -1})"},
                                                           {"fx/sub/Chime.qfb.json", R"({"sound": "fx\\Chime"})"},
                                                       });
    ASSERT_TRUE(writeCheckedDisc(src, scratch));
    const std::map<std::string, std::string> written = discTreeOf(scratch / "disc");
    // Left out, every key is its default: an effect of no module that plays nothing.
    EXPECT_EQ(written.at("fx/Quiet.qfb"), effectsFile(0.0f, 0.0f, ""));
    EXPECT_EQ(written.at("fx/Long.qfb"), effectsFile(2.5f, -1.0f, ""));
    // The cue is the one module, the effect's own block its parent.
    EXPECT_EQ(written.at("fx/sub/Chime.qfb"), effectsFile(0.0f, 0.0f, "fx\\Chime"));
    fs::remove_all(scratch);
}

TEST(MkdiscEffectsTest, AFaultyEffectFailsWithOneLineAndLeavesNoDisc) {
    const std::vector<SMkdiscFault> faults = {
        {"fx/a.qfb.json", R"({"duration": -1})",
         "fx/a.qfb.json: key duration: expected a length in seconds from 0 to 86400"},
        {"fx/a.qfb.json", R"({"duration": "long"})", "fx/a.qfb.json: key duration: expected a number, not string"},
        {"fx/a.qfb.json", R"({"sound": ""})", "fx/a.qfb.json: key sound: expected the name of a sound cue"},
        {"fx/a.qfb.json", R"({"sound": 3})", "fx/a.qfb.json: key sound: expected a text in quotes, not number"},
        {"fx/a.qfb.json", R"({"colour": [1, 1, 1, 1]})",
         "fx/a.qfb.json: key colour: expected one of the keys duration, sortBias, sound"},
        {"fx/a.qfb.json", "{\"duration\": 1,\n}", "fx/a.qfb.json: line 2: expected well-formed JSON"},
        {"art/a.qfb.json", "{}", "art/a.qfb.json: expected an effect under fx/, where the game reads them"},
    };
    expectEachFaultFails(faults, {});
}

} // namespace
