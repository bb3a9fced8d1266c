// The material system's entity class as the start-up registers it: the name stands for its
// class until the class itself is built, entering only its name in the registry. The waveform
// script classes are in waveform.h.
#pragma once

class CMaterialSystem {
  public:
    static void initClass();
};
