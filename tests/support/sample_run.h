// Runs of the built game on the sample disc the build writes, for the tests that play it from
// power-on: each run has a scratch directory of its own (its input file, its save memory, its
// frame images), so runs never see each other's profiles.
#pragma once

#include "tests/support/sample_disc_levels.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

struct SSampleRun {
    std::string log;              // standard output and error together
    int status = -1;              // exit status (124 when the run was stopped for running too long)
    std::filesystem::path dir;    // the run's scratch directory
    std::filesystem::path frames; // dir/frames: frame_NNNNNN.png
    std::filesystem::path audio;  // dir/audio.wav: everything the run played, from power-on
};

// Runs velbin_noe on build/disc on the virtual clock, headless and silent, with `input` as the
// input file's text, for `frames` frames, writing every `frameEvery`-th frame image (and the
// last) into dir/frames and its sound into dir/audio.wav. `extraSettings` are more program
// settings ("--language=2").
SSampleRun runSampleGame(const std::string& name, const std::string& input, int frames, int frameEvery,
                         const std::string& extraSettings = "");

// The same, on a console that has been played before: `saveFiles` (file name to bytes) lie in the
// save memory's home directory at power-on. `program` is the game program of build/app that
// runs: another revision's ("velbin_noa_early", "velbin_noe_interim") plays its own road.
SSampleRun runSampleGameFromSave(const std::string& name, const std::map<std::string, std::string>& saveFiles,
                                 const std::string& input, int frames, int frameEvery,
                                 const std::string& extraSettings = "", const std::string& program = "velbin_noe");

// The lines of an input file's text stamped before `frame` (a road without its later clicks).
std::string inputBefore(const std::string& input, int frame);

// The input's text with every line stamped at `fromFrame` or later moved `by` frames on (a
// release road for a build whose front end takes longer to reach the same menu).
std::string inputShifted(const std::string& input, int fromFrame, int by);

// The Nunchuk stick lines, every 6 frames from `fromFrame` to `toFrame`, that steer a sky dive
// down the sample sky dive's shape chains, its first ring passing at `firstRingFrame`.
std::string skyDiveSteering(int firstRingFrame, int fromFrame, int toFrame);

// The text of a run's input kept beside the runs (tests/sample/input/<name>.txt): the long
// stretches of play, aimed frame by frame; empty when the file does not read.
std::string sampleRunInput(const std::string& name);

// The save file of a console played up to `level`: one profile (picture 1) that finished every
// level before it, that level its last one, the volumes where the game puts them.
std::string savedUpToLevel(int level);

// The row of the built sample disc's level table that plays the level file `fileName`; -1 when
// none does (or the table does not read).
int sampleDiscLevelIndex(const std::string& fileName);

// The slot of that level in its environment's level list on the built sample disc (the rows of
// its environment before it, race rows left out); -1 when no row plays it.
int sampleDiscLevelListSlot(const std::string& fileName);

// The input line that points remote 0, at `frame`, at the slot of the level file `fileName` in
// its environment's level list on the built sample disc (a level not its list's first).
std::string levelListSlotPointer(int frame, const std::string& fileName);

// The sample disc the build writes (build/disc), for tests that run on a changed copy of it.
std::filesystem::path sampleDiscDirectory();

// The frame image a run wrote at `frame`.
std::filesystem::path frameImage(const SSampleRun& run, int frame);

// The bytes of a file a run left (a frame image, its save file); empty when it does not read.
std::string runFileBytes(const std::filesystem::path& path);

// Every frame image a run wrote, by file name, with its bytes (two runs of one input compare them).
std::map<std::string, std::string> sampleFrameImages(const SSampleRun& run);

// The left channel of the run's sound from frame `first` to frame `last` (60 frames a second from
// power-on); empty when the file does not read.
std::vector<int16_t> runAudio(const SSampleRun& run, int first, int last);

// Fails unless the run's sound from frame `first` to frame `last` is heard (well above the
// mixer's noise) and its loudest pitch from half to twice `hertz` is `hertz` within 2 % (a
// semitone is 6 %): `what` names the sound in the failure.
void expectHeard(const SSampleRun& run, int first, int last, double hertz, const std::string& what);

// Fails unless the run's sound from frame `first` to frame `last` is the layer `layer` of the
// sample disc's score data/sample_src/sound/<piece>.score: somewhere in the layer's loop lies
// a stretch that follows the sound closely (a correlation of 0.8 or more, with the layer made
// as the disc tool makes it), and it follows no other layer of the piece as closely.
void expectMusicHeard(const SSampleRun& run, int first, int last, const std::string& piece, const std::string& layer,
                      const std::string& what);

// Fails unless, from frame `first` to frame `last`, the run's channel on one side (the left
// when `left`) is louder than the other by at least `decibels`: a sound panned that way. A
// sound in the middle leaves the two within a tenth of a decibel.
void expectPannedTo(const SSampleRun& run, int first, int last, bool left, double decibels, const std::string& what);

// Fails unless the lines appear in the log in this order.
void expectInOrder(const std::string& log, std::initializer_list<std::string> lines);

// Fails unless `again`, the same input played again, ended well, wrote the same log as `run`, and
// wrote the same `frameImages` frame images, each with the same bytes.
void expectPlayedAlike(const SSampleRun& run, const SSampleRun& again, size_t frameImages);

// Fails on any "DVD: no file" line: the run asked for a file the sample disc does not hold.
void expectNoMissingFile(const std::string& log);
// Fails on each line that tells of a fault no sample run may meet: a missing file, a fatal stop,
// memory that ran out ("Out of memory", "Unable to allocate"), an effect heap too full to start
// an effect or its frames.
void expectNoFaultLines(const std::string& log);

// The value columns the results screens logged for the row of that label ("Score"), one list per
// results screen in the order they came.
std::vector<std::vector<int>> resultsRows(const std::string& log, const std::string& label);

// A profile's record (the first one's unless said) of a level in the save file the run left:
// done, the two record flags (within par, the level's own mark: all collected or full
// accuracy), its low (a time) and high (a score) values.
struct SSavedLevel {
    bool done = false;
    bool flagA = false;
    bool flagB = false;
    int32_t low = 0;
    uint32_t high = 0;
};
SSavedLevel savedLevel(const SSampleRun& run, int level, int profile = 0);

// How often `line` stands in `text`.
size_t logLinesOf(const std::string& text, const std::string& line);

// The results of a level won once, as the win's line logged it ("**** PlayTime = <s>, Shapes
// Lost = <n>"): the one results screen's shapes lost and the play time's whole seconds, and the
// profile's record of `level` done with the screen's score and the time the tower rounded. The
// shapes lost (-1, and a failure, without the win's line).
int expectTheWinsResults(const SSampleRun& run, int level);
