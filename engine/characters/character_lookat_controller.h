// The look-at controller every character embeds. Least form until the character look-at is
// built: it takes the model and the frame's time and moves nothing yet.
#pragma once

class CDeformableModelInstance;

class CCharacterLookatController {
  public:
    void init(CDeformableModelInstance&) {}
    void process(float) {}
};
