// The front end's texts by string id. The language files are not read yet: the texts the
// console layer shows (the save-memory messages and the save dialogs' choices) are given here
// in English and passed through the message table; any other id is empty.
#pragma once

#include "engine/files/strings/kstring.h"

class LanguageStrMap {
  public:
    static String translateSIDToLocalizedKAVString(int id);
    // The string id of a text's name; -1 while no language file is read.
    int searchForStrId(const char* name) const;
};
