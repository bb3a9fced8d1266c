// The sample race's road and play (see sample_race.h).
#include "tests/support/sample_race.h"

#include <map>

// Holds the race's input as text with P and Q in place of the two players' remotes, and turns it
// into a plain input file for chosen remotes. sampleRaceInput writes the connecting and idle
// remotes' lines, adds the road and the play with the letters replaced, and sorts everything by
// frame. Each line that isn't a comment has to start with its frame number, since the sorting
// reads it from there.
const char* const kSampleRaceRoad = R"(# A skips the splash's straps; the race item at the back of the title platform.
150 remote P press a
156 remote P release a
1140 remote P pointer 0.0 0.085
1144 remote P press a
1146 remote P release a
# The front sign (profile 1) carried to the first picture box, the sign to its right (profile 2)
# to the second: the second joined, the menu goes on to the difficulty.
1200 remote P pointer 0.0 -0.05
1204 remote P press a
1210 remote P pointer -0.3 -0.3
1216 remote P pointer -0.6 -0.55
1222 remote P pointer -0.74 -0.73
1228 remote P release a
1240 remote P pointer 0.9 0.9
1250 remote Q pointer 0.366 -0.04
1254 remote Q press a
1260 remote Q pointer 0.2 -0.3
1266 remote Q pointer -0.2 -0.55
1272 remote Q pointer -0.247 -0.73
1278 remote Q release a
1290 remote Q pointer 0.9 0.9
# The cross pad turns the hardest difficulty to the front (five landings charge an attack), then
# Play, and the race list's Play.
1420 remote P press left
1422 remote P release left
1470 remote P pointer 0.6719 0.7125
1474 remote P press a
1476 remote P release a
1560 remote P pointer 0.6719 0.7125
1564 remote P press a
1566 remote P release a
1600 remote P pointer 0 0
1600 remote Q pointer 0 0
)";

// Appended straight to the road, whose last frame is 1600. Both players' presses often share a
// frame; the merge then keeps P's line before Q's, as written here.
const char* const kSampleRacePlay =
    R"(# First stacks: both towers turn their middle platform and then their terminal under them.
1825 remote P press b
1825 remote Q press b
1828 remote P release b
1828 remote Q release b
1890 remote P press b
1890 remote Q press b
1893 remote P release b
1893 remote Q release b
# Second stacks, both in the column beside the first ones (each landing's platform-hit effect
# draws from the random generator too): each player turns its own platforms under them, some
# twice; the fifth landing (the second middle platform)
# fills both bars and A fires them; the first player turns its terminal to match, the second
# turns its own past and loses the stack.
2024 remote P press b
2024 remote Q press b
2027 remote P release b
2027 remote Q release b
2031 remote Q press b
2034 remote Q release b
2055 remote P press b
2055 remote Q press b
2058 remote P release b
2058 remote Q release b
2062 remote P press b
2065 remote P release b
2086 remote P press a
2086 remote Q press a
2089 remote P release a
2089 remote Q release a
2090 remote P press b
2090 remote Q press b
2093 remote P release b
2093 remote Q release b
2097 remote P press b
2097 remote Q press b
2100 remote P release b
2100 remote Q release b
# The results' Levels: back to the race list.
2430 remote P pointer -0.6719 0.7125
2434 remote P press a
2436 remote P release a
)";

std::string sampleRaceInput(int first, int second, int connected, const std::string& play) {
    std::string input;
    for (int r = 0; r < connected; ++r) {
        input += "0 remote " + std::to_string(r) + " connect\n0 remote " + std::to_string(r) + " extension stick\n";
    }
    // Remotes that don't play are aimed at frame 1190, before the first sign is picked up at 1204:
    // odd ones at x 0.6, even ones at -0.6.
    for (int r = 0; r < connected; ++r) {
        if (r != first && r != second) {
            // The others point beside the who-is-playing platform's signs, where its pictures show them.
            input += "1190 remote " + std::to_string(r) + " pointer " + (r % 2 ? "0.6" : "-0.6") + " 0.3\n";
        }
    }
    // The road's frames only grow, but the other remotes' lines come first: merge by frame.
    std::multimap<int, std::string> lines;
    // Keyed by the number, not the text, as "1140" would sort before "150". Lines of equal frame
    // keep the order in which they were added, so each remote's connect stays ahead of its
    // extension at frame 0.
    for (size_t at = 0; at < input.size();) {
        const size_t end = input.find('\n', at);
        const std::string line = input.substr(at, end - at);
        lines.emplace(std::stoi(line), line);
        at = end + 1;
    }
    // A play of the caller's own must end in a newline, because the loop below steps from one
    // newline to the next. An empty one is fine: the road ends in a newline itself.
    const std::string road = kSampleRaceRoad + play;
    for (size_t at = 0; at < road.size();) {
        const size_t end = road.find('\n', at);
        std::string line = road.substr(at, end - at);
        at = end + 1;
        // Comments and blank lines have no frame number, and std::stoi would throw on them.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        for (char& c : line) {
            // Replaces every capital P and Q in the line, so commands must not contain them
            // otherwise. With first 2, "150 remote P press a" becomes "150 remote 2 press a". One
            // character holds the remote, which limits its number to 0 to 9.
            c = c == 'P' ? char('0' + first) : c == 'Q' ? char('0' + second) : c;
        }
        lines.emplace(std::stoi(line), line);
    }
    std::string merged;
    for (const auto& [frame, line] : lines) {
        merged += line + "\n";
    }
    return merged;
}
