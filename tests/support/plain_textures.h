// The renderer's white and black textures cached from a scratch disc, for tests of drawing that
// selects them: the texture cache started, both textures written as 8 x 8 texture files and
// cached, undone on destruction.
#pragma once

#include <memory>

class CTempDisc;

class CCachedPlainTextures {
  public:
    CCachedPlainTextures();
    ~CCachedPlainTextures();
    CCachedPlainTextures(const CCachedPlainTextures&) = delete;
    CCachedPlainTextures& operator=(const CCachedPlainTextures&) = delete;

  private:
    std::unique_ptr<CTempDisc> mDisc;
};
