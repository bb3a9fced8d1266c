// The level table "levelprops.dat" from JSON:
//   {"levels": [{"file": "t01.lvl", "name": "LEVEL_T01", "gameType": "tower",
//                "environment": "grass", "lmpr": false}, ...]}
// in the table's order (a level's index is its row's).
#include "tools/content/level_table_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"

std::vector<SDiscFile> convertLevelTable(const std::string& source, const std::string& discPath,
                                         const std::string& text) {
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"levels"});
    std::vector<SLevelTableRowSpec> rows;
    for (const CJsonValue& level : root.at("levels", "the list of levels").items(255)) {
        level.allowOnly({"file", "name", "gameType", "environment", "lmpr"});
        SLevelTableRowSpec row;
        // The fields are NUL-terminated inside 48 and 128 bytes.
        row.fileName = level.at("file", "the level's file name").text(47);
        row.nameKey = level.at("name", "the display name's string key").text(127);
        row.gameType = level.at("gameType", "the game type").choice({"tower", "skydiving", "minigame"});
        row.environment = level.at("environment", "the environment")
                              .choice({"grass", "cavern", "ice", "abovewater", "underwater", "whale", "lava", "city",
                                       "moonbase", "vortex", "spinningtower"});
        row.flag = level.has("lmpr") && level.at("lmpr", "").boolean() ? 1 : 0;
        rows.push_back(row);
    }
    return {{discPath, makeLevelTable(rows)}};
}
