// Writes the level table "levelprops.dat" (data\levelprops.dat on the disc) from readable rows:
// the count byte, one 179-byte record per row (file name and display-name key NUL-padded to 48
// and 128 bytes, game type, environment, flag byte) and the trailing byte. Options make broken
// files: a count larger than the rows, text fields without a terminator, a file cut short.
#pragma once

#include <string>
#include <vector>

struct SLevelTableRowSpec {
    std::string fileName;
    std::string nameKey;
    int gameType = 0;    // 0 tower, 1 sky-diving, 2 mini-game
    int environment = 0; // 0 to 10
    int flag = 0;        // the LMPR flag byte as written; any non-zero value reads as set
};

struct SLevelTableOptions {
    int count = -1;            // the count byte; -1 writes the number of rows
    bool unterminated = false; // fill both text fields to their last byte, leaving no NUL
    int cutAt = -1;            // end the file after this many bytes; -1 writes it whole
};

std::string makeLevelTable(const std::vector<SLevelTableRowSpec>& rows, const SLevelTableOptions& options = {});
