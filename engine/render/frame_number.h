// The engine's frame counter: the renderer advances it once per frame end.
#pragma once

extern int gFrameNumber;
