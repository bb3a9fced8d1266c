// The renderer's white and black textures cached from a scratch disc, for tests of drawing that
// selects them: the texture cache started, both textures written as 8 x 8 texture files and
// cached, undone on destruction.
#pragma once

#include <memory>

class CTempDisc;

class CCachedSpecialTextures {
  public:
    CCachedSpecialTextures();
    ~CCachedSpecialTextures();
    CCachedSpecialTextures(const CCachedSpecialTextures&) = delete;
    CCachedSpecialTextures& operator=(const CCachedSpecialTextures&) = delete;

  private:
    std::unique_ptr<CTempDisc> mDisc;
};
