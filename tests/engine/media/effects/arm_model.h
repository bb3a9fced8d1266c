// An animated model for the effects tests: "arm.bfm", a chain of three bones whose joints sit at
// (0, 0, 0), (0, 1, 0) and (0, 1.5, 0) in its home pose, with the tag "hand" on the last bone
// raised by 0.25 ft. add() writes it to a disc; CArmModel binds an instance to it (the disc
// mounted) and empties the skeletal caches again when it goes.
#pragma once

#include "engine/media/anim/deformable_model_instance.h"

class CTempDisc;

class CArmModel {
  public:
    static void add(CTempDisc& disc);

    CArmModel();
    ~CArmModel();
    CArmModel(const CArmModel&) = delete;
    CArmModel& operator=(const CArmModel&) = delete;

    CDeformableModelInstance& instance() { return *mInstance; }

  private:
    CDeformableModelInstance* mInstance; // goes before the caches are emptied
};
