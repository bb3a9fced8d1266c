// A back end made of recording functions for the renderer's view, light and list tests: each
// slot it fills appends one line naming the call and its arguments, and keeps the arrays it was
// handed so that tests can look at what reached the back end.
#pragma once

#include "engine/render/vertex_types.h"

#include <string>
#include <vector>

struct SInstanceFrame;
class CTempDisc;

extern std::vector<std::string> backEndCalls;
extern const SInstanceFrame* lastTransform;
extern std::vector<SD3DTLVertex> lastTLVertices; // the vertices of the last pre-transformed list
extern const void* lastVertices;                 // the array the last list was handed

// Empties the table, resets the renderer's state with no back end, then fills the recorded slots
// and sets APImode.
void installRecordingBackEnd();
std::string fmt(float v);
// A view over the whole window from a turned camera away from the origin, so that no axis lines
// up by accident: perspective with zoom 1, or (mode 1) orthographic 100 units across; near 1,
// far 500, origin at the world's.
void setTurnedTestView(int projectionMode);
// The eye of that view.
constexpr float kTurnedEye[3] = {10.0f, -4.0f, 3.0f};

// A texture table of five slots holding the 2D textures (white ones, written to the disc), as
// the drawing calls that select the white texture need it; killTexture() ends it.
void cacheTwoDTextures(CTempDisc& disc);
