// Music scores (see music_score.h).
#include "tools/content/music_score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Turns a score's text into timed notes, and those notes into looping samples. The reader takes
// the text line by line with at most one voice open, checks bars as notes arrive and stops at the
// first fault. Layers refer to voices and voices to instruments by index, so a name must be given
// before it is used. Rendering expects a score that was read successfully, since it relies on what
// the reader checked: indices that exist and voices of nonzero length that fit the piece evenly.
// Times stay whole 96ths until rendering turns them into samples.
constexpr int kQuarter = kScoreWhole / 4;
constexpr int kMostBars = 256;

// Holds what carries over from one line to the next. The references write straight into the
// caller's score and fault, so after a failure the score keeps whatever was read before it.
struct SScoreReader {
    SMusicScore& score;
    SScoreFault& fault;
    int line = 0;
    int voice = -1;    // the voice whose notes the lines hold, -1 before the first
    int barStart = 0;  // 96ths into the open voice where its bar began
    int voiceLine = 0; // where the open voice began

    // Returns false so that a check can record its fault and leave in one statement. A negative
    // `at` means the current line; 0 marks a fault of the whole score.
    bool fail(const std::string& expected, int at = -1) {
        fault.line = at < 0 ? line : at;
        fault.expected = expected;
        return false;
    }
    int barLength() const { return score.beats * kQuarter; }

    // The word must be a number to its last character, so "4x" is refused. NaN fails both
    // comparisons and is refused too.
    bool number(const std::string& word, double min, double max, double& value) {
        char* end = nullptr;
        value = std::strtod(word.c_str(), &end);
        return !word.empty() && *end == '\0' && value >= min && value <= max;
    }

    // Closes the open voice: its notes must end on a bar line.
    bool closeVoice() {
        if (voice < 0) {
            return true;
        }
        SScoreVoice& v = score.voices[size_t(voice)];
        // barStart moves only when a bar is full, so any difference is an unfinished last bar.
        // With 4 beats, a length of 132 and a barStart of 96 leave 36, reported as 1.5 beats.
        if (v.length != barStart) {
            return fail("voice " + v.name + " to end with a whole bar, but its last bar holds " +
                            beatsText(v.length - barStart) + " of the " + std::to_string(score.beats) + " beats",
                        line);
        }
        // A voice without notes or rests would pass the bar check with 0 equal to 0. Refusing it
        // here keeps later code from dividing by a zero length or repeating the voice forever.
        if (v.length == 0) {
            return fail("notes for voice " + v.name, voiceLine);
        }
        voice = -1;
        return true;
    }

    static std::string beatsText(int length) {
        std::ostringstream out;
        out << double(length) / double(kQuarter);
        return out.str();
    }

    bool instrument(std::istringstream& words) {
        SScoreInstrument in;
        std::string wave;
        if (!(words >> in.name >> wave)) {
            return fail("an instrument's name and its wave");
        }
        // One pass both looks the wave up and gathers the names for the message. The index becomes
        // the enum value, so kSynthWaveNames must keep the order of ESynthWave.
        int found = -1;
        std::string waves;
        for (int i = 0; i < 7; ++i) {
            found = wave == kSynthWaveNames[i] ? i : found;
            waves += std::string(i ? ", " : "") + kSynthWaveNames[i];
        }
        if (found < 0) {
            return fail("a wave (" + waves + "), not '" + wave + "'");
        }
        in.timbre.wave = ESynthWave(found);
        for (const SScoreInstrument& other : score.instruments) {
            if (other.name == in.name) {
                return fail("an instrument name not given before, not '" + in.name + "'");
            }
        }
        std::string key, value;
        // Tracks whether the key was given, because volume has no usable default: an instrument
        // without it is refused.
        bool volume = false;
        while (words >> key) {
            if (!(words >> value)) {
                return fail("a value after '" + key + "'");
            }
            double v = 0.0;
            // Volume belongs to the instrument and not to its timbre, so it is handled before the
            // timbre key table is searched.
            if (key == "volume") {
                if (!number(value, 0.001, 1.0, v)) {
                    return fail("a volume from 0.001 to 1 (one note's peak as a share of full scale), not '" + value +
                                "'");
                }
                in.volume = float(v);
                volume = true;
                continue;
            }
            const STimbreKey* known = nullptr;
            for (const STimbreKey& k : timbreKeys()) {
                known = key == k.name ? &k : known;
            }
            if (!known) {
                std::string keys = "volume";
                for (const STimbreKey& k : timbreKeys()) {
                    keys += std::string(", ") + k.name;
                }
                return fail("one of the instrument keys " + keys + ", not '" + key + "'");
            }
            if (!number(value, known->min, known->max, v)) {
                return fail(timbreKeyRange(*known) + " for " + key + ", not '" + value + "'");
            }
            // The table entry carries a pointer to the timbre's member, so this one assignment
            // serves whichever key was found. A key given twice keeps its last value.
            in.timbre.*known->member = float(v);
        }
        if (!volume) {
            return fail("a volume for instrument " + in.name);
        }
        score.instruments.push_back(in);
        return true;
    }

    // Adds the voice and makes it the open one, then reads the rest of the same line as notes, so
    // a voice may start right after its instrument's name.
    bool openVoice(std::istringstream& words) {
        SScoreVoice v;
        std::string instrument;
        if (!(words >> v.name >> instrument)) {
            return fail("a voice's name and its instrument");
        }
        for (const SScoreVoice& other : score.voices) {
            if (other.name == v.name) {
                return fail("a voice name not given before, not '" + v.name + "'");
            }
        }
        v.instrument = -1;
        for (size_t i = 0; i < score.instruments.size(); ++i) {
            v.instrument = score.instruments[i].name == instrument ? int(i) : v.instrument;
        }
        if (v.instrument < 0) {
            return fail("an instrument given before, not '" + instrument + "'");
        }
        // The voice is stored before its notes are read, because notes() finds it through the
        // index `voice`.
        score.voices.push_back(v);
        voice = int(score.voices.size()) - 1;
        barStart = 0;
        voiceLine = line;
        return notes(words);
    }

    // One pitch: a letter, an optional sharp or flat and an octave.
    static bool pitch(const std::string& word, double& hertz) {
        static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A to G from C
        if (word.size() < 2 || word.size() > 3 || word[0] < 'A' || word[0] > 'G') {
            return false;
        }
        // Semitones count from C within the octave, as octave numbers change at C. A flat may go
        // below 0: Cb4 gives -1, and 12 * 5 - 1 = 59 is the same number as B3.
        int semitone = kSemitones[word[0] - 'A'];
        size_t at = 1;
        if (word[at] == '#' || word[at] == 'b') {
            semitone += word[at] == '#' ? 1 : -1;
            ++at;
        }
        // The octave digit must be the last character. For "Bb" `at` is already 2, so the length
        // test refuses it before a digit is looked for.
        if (at + 1 != word.size() || word[at] < '0' || word[at] > '8') {
            return false;
        }
        // A4 comes to 12 * 5 + 9 = 69, the reference for 440 Hz. F#3 gives 12 * 4 + 6 = 54,
        // fifteen semitones lower, about 185 Hz.
        const int midi = 12 * (word[at] - '0' + 1) + semitone;
        hertz = 440.0 * std::exp2(double(midi - 69) / 12.0);
        // The lower bound cuts into octave 0: D#0, at about 19.4 Hz, is refused and E0, at about
        // 20.6 Hz, is accepted.
        return hertz >= 20.0 && hertz < 16000.0;
    }

    // Fills in the length and pitches only; the caller sets the start. A rest succeeds with no
    // pitches.
    bool note(const std::string& word, SScoreNote& n) {
        const std::string expected = "a note such as C4/4, F#3/8., Bb2+D3+F3/2 or r/4 (a rest), not '" + word + "'";
        const size_t slash = word.find('/');
        if (slash == std::string::npos || slash == 0) {
            return fail(expected);
        }
        const std::string pitches = word.substr(0, slash);
        std::string length = word.substr(slash + 1);
        const bool dotted = !length.empty() && length.back() == '.';
        if (dotted) {
            length.pop_back();
        }
        // Lengths are compared as text, so "04" or "5" leaves units at 0 and is refused. Each
        // listed length divides 96 evenly.
        static const char* const kLengths[] = {"1", "2", "3", "4", "6", "8", "12", "16"};
        int units = 0;
        for (const char* l : kLengths) {
            units = length == l ? kScoreWhole / std::atoi(l) : units;
        }
        if (units == 0) {
            return fail(expected);
        }
        // The undotted lengths are all even, so adding half loses nothing: a quarter goes from 24
        // to 36 and a sixteenth from 6 to 9.
        n.length = dotted ? units * 3 / 2 : units;
        if (pitches != "r") {
            // The loop also runs when `from` equals the size, so that a trailing plus is caught:
            // "C4+" leads to an empty last pitch, which pitch() refuses.
            for (size_t from = 0; from <= pitches.size();) {
                size_t plus = pitches.find('+', from);
                plus = plus == std::string::npos ? pitches.size() : plus;
                double hertz = 0.0;
                if (!pitch(pitches.substr(from, plus - from), hertz)) {
                    return fail(expected);
                }
                n.hertz.push_back(hertz);
                from = plus + 1;
            }
        }
        return true;
    }

    // Appends a line's notes to the open voice. Bars are tracked by barStart across calls, so a
    // bar may be spread over several lines.
    bool notes(std::istringstream& words) {
        SScoreVoice& v = score.voices[size_t(voice)];
        std::string word;
        while (words >> word) {
            if (word == "|") {
                // An empty bar is let through, which allows a | at the start of a line as well as
                // one at the end of the line before.
                const int held = v.length - barStart;
                if (held != 0 && held != barLength()) {
                    return fail("bars of " + std::to_string(score.beats) + " beats, but this one holds " +
                                beatsText(held));
                }
                barStart = v.length;
                continue;
            }
            SScoreNote n;
            if (!note(word, n)) {
                return false;
            }
            // With 4 beats a bar is 96; after 80 a quarter note would reach 104 and is refused. A
            // full bar has no room left, so within a line the next bar needs its | first.
            if (v.length - barStart + n.length > barLength()) {
                return fail("bars of " + std::to_string(score.beats) + " beats, but '" + word +
                            "' runs past the bar's end");
            }
            n.start = v.length;
            v.length += n.length;
            if (v.length > kMostBars * barLength()) {
                return fail("a voice of at most " + std::to_string(kMostBars) + " bars");
            }
            // A rest has moved the length on by now, which is all the silence needs, so it isn't
            // stored.
            if (!n.hertz.empty()) {
                v.notes.push_back(n);
            }
        }
        // A bar closes at its last note even without its line: the next line may open the next.
        if (v.length - barStart == barLength()) {
            barStart = v.length;
        }
        return true;
    }

    bool layer(std::istringstream& words) {
        SScoreLayer l;
        l.line = line;
        if (!(words >> l.sample)) {
            return fail("a layer's sample name and its voices");
        }
        // isalnum needs a value that fits an unsigned char, hence the cast: a plain char may be
        // negative for bytes outside ASCII.
        for (char c : l.sample) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
                return fail("a sample name of letters, digits and _, not '" + l.sample + "'");
            }
        }
        for (const SScoreLayer& other : score.layers) {
            if (other.sample == l.sample) {
                return fail("a sample name no other layer has, not '" + l.sample + "'");
            }
        }
        std::string name;
        while (words >> name) {
            int found = -1;
            for (size_t i = 0; i < score.voices.size(); ++i) {
                found = score.voices[i].name == name ? int(i) : found;
            }
            if (found < 0) {
                return fail("a voice given before, not '" + name + "'");
            }
            // Voices keep the order given, and one named twice is entered twice and so mixed
            // twice.
            l.voices.push_back(found);
        }
        if (l.voices.empty()) {
            return fail("the voices of layer " + l.sample);
        }
        score.layers.push_back(l);
        return true;
    }

    // A comment opens with a # that begins a word; a sharp's follows its letter.
    static size_t commentStart(const std::string& raw) {
        // In "F#3/8" the # follows a letter and is passed over, and the search goes on to the next
        // one. With no comment, npos makes the caller's substr keep the whole line.
        for (size_t at = raw.find('#'); at != std::string::npos; at = raw.find('#', at + 1)) {
            if (at == 0 || std::isspace(static_cast<unsigned char>(raw[at - 1]))) {
                return at;
            }
        }
        return std::string::npos;
    }

    bool read(const std::string& text) {
        std::istringstream lines(text);
        std::string raw;
        while (std::getline(lines, raw)) {
            ++line;
            const std::string content = raw.substr(0, commentStart(raw));
            std::istringstream words(content);
            std::string keyword;
            if (!(words >> keyword)) {
                continue;
            }
            const bool opens = keyword == "tempo" || keyword == "beats" || keyword == "instrument" ||
                               keyword == "voice" || keyword == "layer";
            if (!opens) {
                if (voice < 0) {
                    return fail("tempo, beats, instrument, voice or layer, not '" + keyword + "'");
                }
                // The first word has already been taken from `words` and is itself a note or a |,
                // so the line is read again from its start.
                std::istringstream again(content);
                if (!notes(again)) {
                    return false;
                }
                continue;
            }
            // Any keyword ends the open voice, so its last bar is checked before the keyword is
            // acted on.
            if (!closeVoice()) {
                return false;
            }
            bool ok = true;
            if (keyword == "tempo" || keyword == "beats") {
                std::string value, more;
                double v = 0.0;
                const bool tempo = keyword == "tempo";
                // Tempo and beats are barred once a voice exists, because the bars already read
                // were measured with the beats of that time. Reading into `more` refuses extra
                // words on the line.
                if (!(words >> value) || (words >> more) || !number(value, tempo ? 30 : 1, tempo ? 300 : 16, v) ||
                    (!tempo && v != std::floor(v)) || !score.voices.empty()) {
                    return fail(tempo ? "tempo and one number from 30 to 300 (quarter notes a minute) before the voices"
                                      : "beats and one whole number from 1 to 16 (quarter notes a bar) before the "
                                        "voices");
                }
                if (tempo) {
                    score.tempo = float(v);
                } else {
                    score.beats = int(v);
                }
            } else if (keyword == "instrument") {
                ok = instrument(words);
            } else if (keyword == "voice") {
                ok = openVoice(words);
            } else {
                ok = layer(words);
            }
            if (!ok) {
                return false;
            }
        }
        // A fault found at the end of the text is reported on the line after the last one.
        ++line;
        if (!closeVoice()) {
            return false;
        }
        // A layer needs a voice given before it, so passing this check also means there is at
        // least one voice.
        if (score.layers.empty()) {
            return fail("at least one layer", 0);
        }
        for (const SScoreVoice& v : score.voices) {
            score.length = std::max(score.length, v.length);
        }
        for (const SScoreVoice& v : score.voices) {
            // Lengths are nonzero here because closeVoice() refused empty voices. With 4 beats, 2
            // bars (192) go into 8 bars (768) four times; 3 bars (288) leave 192 over and are
            // refused.
            if (score.length % v.length != 0) {
                return fail("voices that go into the piece's " + std::to_string(score.length / barLength()) +
                                " bars a whole number of times, but voice " + v.name + " is " +
                                std::to_string(v.length / barLength()) + " bars long",
                            0);
            }
        }
        return true;
    }
};

// Samples of a whole note.
double wholeNoteSamples(const SMusicScore& score, uint32_t rate) {
    // There are four quarter notes to a whole one: tempo 120 at 32000 samples a second gives 2
    // seconds, or 64000 samples.
    return 4.0 * 60.0 / double(score.tempo) * double(rate);
}

} // namespace

// Clears the score first, so nothing of an earlier one remains. The fault is written only on
// failure.
bool readMusicScore(const std::string& text, SMusicScore& score, SScoreFault& fault) {
    score = SMusicScore();
    SScoreReader reader{score, fault};
    return reader.read(text);
}

uint32_t scoreLoopSamples(const SMusicScore& score, uint32_t rate) {
    const double samples = double(score.length) / double(kScoreWhole) * wholeNoteSamples(score, rate);
    // Rounds to the nearest frame and not up. Two bars of 4 beats at tempo 120 and rate 32000 are
    // 128000 samples, or 9142.86 frames, which become 9143 frames and 128002 samples.
    return uint32_t(std::lround(samples / 14.0)) * 14u;
}

std::vector<float> renderScoreLayer(const SMusicScore& score, size_t layer, uint32_t rate) {
    const uint32_t loop = scoreLoopSamples(score, rate);
    std::vector<float> out(loop, 0.0f);
    // A layer that doesn't exist gives silence of the full loop length.
    if (loop == 0 || layer >= score.layers.size()) {
        return out;
    }
    const double whole = wholeNoteSamples(score, rate);
    for (int v : score.layers[layer].voices) {
        const SScoreVoice& voice = score.voices[size_t(v)];
        const SScoreInstrument& instrument = score.instruments[size_t(voice.instrument)];
        // Repeats the voice until the piece is full. The reader made sure that the last repeat
        // ends exactly with the piece.
        for (int repeat = 0; repeat * voice.length < score.length; ++repeat) {
            for (size_t n = 0; n < voice.notes.size(); ++n) {
                const SScoreNote& note = voice.notes[n];
                const int start96 = repeat * voice.length + note.start;
                // Each start is rounded from its position in the whole piece, not added to the one
                // before, so rounding errors don't build up and voices stay in step.
                const size_t start = size_t(std::lround(double(start96) / kScoreWhole * whole));
                // In seconds: a quarter note at tempo 120 is held for 0.5. The returned sound may
                // be longer than this.
                const double held = double(note.length) / kScoreWhole * whole / double(rate);
                for (size_t p = 0; p < note.hertz.size(); ++p) {
                    // Each note's noise its own, the same in every writing.
                    const uint32_t seed = uint32_t(v + 1) * 2654435761u ^ uint32_t(start96 + 1) * 40503u ^ uint32_t(p);
                    const std::vector<float> sound = synthNote(instrument.timbre, note.hertz[p], held, rate, seed);
                    for (size_t i = 0; i < sound.size(); ++i) {
                        // The remainder carries a sound past the loop's end round to its start,
                        // more than once if it is longer than the loop. Overlapping sounds add up
                        // with no limit applied.
                        out[(start + i) % loop] += sound[i] * instrument.volume;
                    }
                }
            }
        }
    }
    return out;
}
