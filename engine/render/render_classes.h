// The material system's script class: scripts animate a material's texture transform by name
// through its one global instance. The waveform script classes are in waveform.h.
#pragma once

#include "engine/render/waveform.h"

// Word-aligned although it has no state: the script holds its address in a data word, which the
// script machine refuses unless it is a multiple of 4.
class alignas(4) CMaterialSystem {
  public:
    // Exports the class and its two methods.
    static void initClass();
};

// The script's one material system; it has no state of its own.
extern CMaterialSystem gMaterialSystem;

// Copies the wave into (or out of) the transform's controller of that slot; the transform is
// restarted after a write. A slot outside 0 to 5 only prints its complaint (and still restarts).
void setTransformSlot(C2DTransform* transform, E2DTransformControllerSlot slot, const SWaveformControl* wave);
void getTransformSlot(const C2DTransform* transform, E2DTransformControllerSlot slot, SWaveformControl* wave);
