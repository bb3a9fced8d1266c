// Music (".score", under sound/): a score of tools/content/music_score.h, whose every layer
// becomes a looping sample beside it (sound/Tower.score with "layer MusicTower ..." makes
// sound/MusicTower.smp), for the sound definitions' cues to play or stream. A layer's mix may
// not pass full scale: the score's volumes say how loud it is, and nothing is scaled after.
#include "tools/content/music_score.h"
#include "tools/content/sample_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/source_error.h"

#include <cstdio>

namespace {

constexpr uint32_t kMusicRate = 32000;

} // namespace

std::vector<SDiscFile> convertMusicScore(const std::string& source, const std::string& discPath,
                                         const std::string& text) {
    if (discPath.rfind("sound/", 0) != 0) {
        throw CSourceError(source, "", "a score under sound/, where the game reads its samples");
    }
    SMusicScore score;
    SScoreFault fault;
    if (!readMusicScore(text, score, fault)) {
        throw CSourceError(source, fault.line ? "line " + std::to_string(fault.line) : "", fault.expected);
    }
    const std::string folder = discPath.substr(0, discPath.rfind('/') + 1);
    SSampleFileOptions options;
    options.sampleRate = kMusicRate;
    options.loop = true;
    std::vector<SDiscFile> files;
    for (size_t i = 0; i < score.layers.size(); ++i) {
        const std::vector<float> mix = renderScoreLayer(score, i, kMusicRate);
        const float peak = synthPeak(mix);
        if (peak > 1.0f) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "layer %s to stay within full scale, but it peaks at %.2f of it: lower its instruments' "
                          "volumes",
                          score.layers[i].sample.c_str(), double(peak));
            throw CSourceError(source, "line " + std::to_string(score.layers[i].line), text);
        }
        files.push_back({folder + score.layers[i].sample + ".smp", sampleFileBytes(synthPcm16(mix), options)});
    }
    return files;
}
