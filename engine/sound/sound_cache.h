// The cue cache's cues. Least form until the sound engine caches cues: a cue holds only the
// channel its instances play on, and no handle reaches one yet.
#pragma once

#include <cstdint>

class CSoundCue {
  public:
    int32_t mChannel = 0;
};
