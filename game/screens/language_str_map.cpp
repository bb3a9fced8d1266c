// The front end's texts (see language_str_map.h).
#include "game/screens/language_str_map.h"

#include "engine/files/text/message_table.h"

namespace {

// Turns a string id into one of a few built-in English texts by a linear search and passes it
// through the message table; an id that is not listed gives an empty string.
struct SText {
    int id;
    const char* text;
};

// 286 keeps exactly one "%s": the space needed, put in by the caller.
const SText kTexts[] = {
    {272, "Continue"},
    {273, "Continue without saving"},
    {275, "Delete the save file"},
    {286, "There is not enough free space in the Wii System Memory. Please free %s and try again."},
    {287, "There are too many files in the Wii System Memory. Please delete some files and try again."},
    {291, "Manage save data"},
    {297, "The Wii System Memory has been damaged. Please refer to the Wii Operations Manual for details."},
};

} // namespace

String LanguageStrMap::translateSIDToLocalizedKAVString(int id) {
    String result;
    for (const SText& t : kTexts) {
        if (t.id == id) {
            // The English text itself is the key, so rewording an entry also changes what the
            // message table is asked for.
            result = messageLookup(t.text);
            break;
        }
    }
    return result;
}

int LanguageStrMap::searchForStrId(const char*) const {
    return -1;
}
