// The sound engine. Only the immediate stop used before a reset or power-off exists so far;
// it does nothing until the sound engine is built.
#pragma once

// Stops the sound device at once, without a fade.
void killSoundImmediately();
