// The files a disc needs for the game's start-up to succeed: the stock materials and the Roman
// font, as (path on the disc, bytes) pairs.
#pragma once

#include <string>
#include <utility>
#include <vector>

std::vector<std::pair<std::string, std::string>> startUpDiscFiles();
