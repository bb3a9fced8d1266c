// Streamed cinematics: scenes read from the disc while they play, advanced and applied once
// per simulation step. Only the calls of the package reader and the frame exist yet; they do
// nothing until streamed cinematics are built.
#pragma once

class CInStream;

class CStreamingCinemat {
  public:
    static void packageHandler__cin(int size, const char* name, CInStream& stream);
};

void processStreamingCinemats(float dt);
void applyStreamingCinemats();
void stopStreamingCinemats();
// Drops the streamed cinematics (none are kept until they are built).
void resetStreamingCinematCache();
