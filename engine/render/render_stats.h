// The renderer's statistics record: counters of what was submitted, kept per frame by the
// renderer and per object by whoever wants to know what one object cost.
#pragma once

struct SRenderStats {
    int polyCount; // primitives submitted
    int vertexCount;
    int listCount;          // primitive lists submitted
    int textureSelectCount; // textures put on a stage
    int texelCount;         // width x height of the selected textures

    void reset() { polyCount = vertexCount = listCount = textureSelectCount = texelCount = 0; }
};
