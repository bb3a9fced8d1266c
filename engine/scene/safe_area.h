// The TV's safe area, inside which the overlays and the debug reports draw: its size and its
// borders, in pixels of the 640 by 480 screen.
#pragma once

constexpr int kSafeAreaSizeX = 540;
constexpr int kSafeAreaSizeY = 388;
constexpr int kSafeAreaBorderX = 50;
constexpr int kSafeAreaBorderY = 46;
