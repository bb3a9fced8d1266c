// The stream manager, which plays streamed samples through a ring of two buffers. Only its
// entry points stand here until streaming is built: each refuses and nothing is streamed.
#pragma once

class CDisplayList;
class HSample;

class CStreamManager {
  public:
    bool openStream(HSample sample);
    bool beginStreaming(HSample sample, bool loop);
    bool closeStream(HSample sample);
    void pollStreams();
    void renderDebug(CDisplayList* list);
};

extern CStreamManager* gStreamManager;
