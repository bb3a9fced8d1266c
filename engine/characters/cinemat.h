// Cinematics of a level, as the level loader creates them. Only what the loader and the
// unloading need exists until cinematics are built: a named cinematic that skips its data.
#pragma once

class CReader;
class String;

class CCinemat {
  public:
    static constexpr int kNameLength = 64;

    CCinemat();
    // Reads the cinematic's block; the reader stands inside it. Until cinematics are built the
    // block's items are skipped.
    bool readText(CReader& reader, String& error);
    // Starts and ends playback; false with a message. Until cinematics are built there are no
    // events to run, so both succeed at once.
    bool begin(String& error);
    bool end(String& error);
    void freeMemory();

    char mName[kNameLength];
};
