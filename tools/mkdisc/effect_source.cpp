// An effect (".qfb", under fx/, where the game caches effects by name) from JSON:
//   {"duration": 0.5, "sortBias": 0, "sound": "PickupHit"}
// "duration" is the effect's own length in seconds when a start gives none (0: as long as its
// modules run), "sortBias" moves it in the draw order of see-through things, and "sound", when
// given, is the one module: a cue of the sound definitions played as the effect starts. Every
// key may be left out: the effect then plays nothing, which is what an effect the content does
// not draw yet needs to be, a name the game finds.
#include "tools/content/effect_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/source_error.h"

namespace {

// The effect reader's names are fields of 256 bytes with their terminator.
constexpr size_t kEffectLongestName = 255;
// A day: far past any effect's life, and still exact in a float's seconds.
constexpr float kEffectLongestDuration = 86400.0f;

} // namespace

std::vector<SDiscFile> convertEffect(const std::string& source, const std::string& discPath, const std::string& text) {
    if (discPath.rfind("fx/", 0) != 0) {
        throw CSourceError(source, "", "an effect under fx/, where the game reads them");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"duration", "sortBias", "sound"});
    SEffectFileDesc effect;
    effect.defaultDuration = root.numberOr("duration", 0.0f);
    if (!(effect.defaultDuration >= 0.0f && effect.defaultDuration <= kEffectLongestDuration)) {
        root.at("duration", "").fail("a length in seconds from 0 to 86400");
    }
    effect.sortBias = root.numberOr("sortBias", 0.0f);
    if (root.has("sound")) {
        const std::string cue = root.at("sound", "").text(kEffectLongestName);
        if (cue.empty()) {
            root.at("sound", "").fail("the name of a sound cue");
        }
        effect.modules = {soundEffectModule(SModuleBaseDesc(), cue)};
        effect.effect.children = {0};
    }
    return {{discPath, writeEffectFile(effect)}};
}
