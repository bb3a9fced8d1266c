// The AI controller a character may own. Least form until the controller is built: a character
// sets it up and puts it to its idle goal, which does nothing yet.
#pragma once

class CAiControllerBase {
  public:
    virtual ~CAiControllerBase() = default;
    virtual void setup() {}
    void slamToIdleGoal(const char*) {}
};
