// Ids and counts the menu screens share: the players a menu serves, the string ids of the
// labels every menu shows, and the game modes the menus tell apart.
#pragma once

constexpr int kMenuPlayers = 4;
constexpr int kBackLabelStringId = 213;
constexpr int kNextLabelStringId = 232;
constexpr int kPlayLabelStringId = 236;
// The settings platform's hint under the slider titles.
constexpr int kSettingsHintStringId = 207;
constexpr int kPartyPlayMode = 2;
constexpr int kRaceMode = 3;
