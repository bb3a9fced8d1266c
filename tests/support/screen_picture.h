// For pictures of the 2D paths: the back end brought up afresh under the default settings, the
// renderer's window set over a picture at the EFB's corner, and the state other tests may leave
// (lighting, fog, forced depth, blending) put back to plain. The window is in virtual-screen
// units; the back end scales them to EFB pixels by `scaleX` and `scaleY`.
#pragma once

// The window is width x height virtual pixels. The whole EFB starts black.
void setUpScreenPicture(int width, int height);
// Unloads the back end's table and empties the texture cache and the render-state memory, as
// the picture found them.
void tearDownScreenPicture();
