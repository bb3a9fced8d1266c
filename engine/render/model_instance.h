// One placed use of a model, embedded by value in the actor or object that shows it. So far it
// holds the model's name as the owner or a level file gives it; loading the model, the part
// status, the frame and drawing come with the model cache.
#pragma once

constexpr int kModelInstanceNameSize = 64; // 63 characters and the terminator

class CModelInstance {
  public:
    CModelInstance();

    // Names the model to use; a name longer than 63 characters is cut there. Nothing is loaded
    // until the instance is cached.
    void setModelName(const char* name);
    const char* getModelName() const { return name; }

    char name[kModelInstanceNameSize];
};
