// Post effects: the full-screen passes over the main scene. Only the calls of the start-up and
// the frame exist yet; they do nothing until the post effects are built.
#pragma once

class CPostProcessFx {
  public:
    static void setupSpecialTextures();
    static void initClass();
    void process(float dt);
    void initDebugInfo();
    void reset(); // back to no effect
};

extern CPostProcessFx* gPostProcessFx;
