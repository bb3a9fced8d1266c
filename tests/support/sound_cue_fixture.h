// Real cues for tests of code that plays sounds: the sound engine started with a written sound
// definition whose cues each play one short static sample (cached from a package chunk), so
// that HSound handles cache and start as in the game. Starts are counted by the live instances
// of a cue: nothing ends while the test does not step the sound engine.
#pragma once

#include <string>
#include <vector>

class HSound;

class CSoundCueSetup {
  public:
    // The cues, each allowed `limit` live instances, playing a one-shot 1 kHz tone of
    // `toneSamples` samples at 32 kHz; the looping cues play a looping one in 3D.
    explicit CSoundCueSetup(const std::vector<std::string>& cues, int limit = 64,
                            const std::vector<std::string>& loopingCues = {}, int toneSamples = 1400);
    // Stops every sound and kills the sound engine (its device, caches and file name).
    ~CSoundCueSetup();
    CSoundCueSetup(const CSoundCueSetup&) = delete;
    CSoundCueSetup& operator=(const CSoundCueSetup&) = delete;

    // The instances of the cue that live now.
    static int liveInstancesOf(const HSound& cue);
    // Ends every instance at once: the next count starts from none.
    static void stopAll();
};
