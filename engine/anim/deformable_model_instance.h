// The per-actor instance of a skinned model, embedded by value in its owner. So far it holds
// the model's name as the owner or a level file gives it; binding the model, poses, channels
// and drawing come with the skeletal animation system.
#pragma once

constexpr int kDeformableModelNameSize = 80; // 79 characters and the terminator

class CDeformableModelInstance {
  public:
    CDeformableModelInstance();
    virtual ~CDeformableModelInstance();

    // Names the model to use; a name longer than 79 characters is cut there. Nothing is loaded
    // until the instance is cached.
    void setModelName(const char* name);
    const char* getModelName() const { return mModelName; }

    char mModelName[kDeformableModelNameSize];
};
