// The game mode numbers more than one folder tells apart (the game object's `getGameMode`).
#pragma once

constexpr int kRaceGameMode = 3;
