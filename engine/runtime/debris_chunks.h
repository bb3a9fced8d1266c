// Debris chunks: the pool of flying pieces that breakable objects shed, one list per model,
// expired once per frame. Only the manager's start, stop and frame step exist yet; they do
// nothing until the chunks are built.
#pragma once

class CChunkManager {
  public:
    void init();
    void kill();
    void process(float dt);
};

extern CChunkManager* gChunks;
