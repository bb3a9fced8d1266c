// The HUD's collectible counters (see stat_counters.h).
#include "game/screens/stat_counters.h"

#include "engine/files/strings/string_utils.h"

VelbinStatCounterCollection gVelbinStatCounterCollection;

void VelbinStatCounterCollection::resetVars() {}

EVelbinStat GetAllPlayerVelbinStatToIncIfModelIsHammeredOrNetted(const char* modelName) {
    struct SRule {
        const char* word;
        int stat;
    };
    static const SRule kRules[] = {{"fish", 62},     {"pibbet", 23}, {"asteroid", 63}, {"seagull", 64},
                                   {"stingray", 66}, {"bat", 67},    {"butterfly", 68}};
    for (const SRule& rule : kRules) {
        if (modelName && stristr(modelName, rule.word)) {
            return EVelbinStat(rule.stat);
        }
    }
    return EVelbinStat(kVelbinStatCount);
}
