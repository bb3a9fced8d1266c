// The front end's texts that the console layer shows (save-memory messages and the save
// dialogs' choices). They live in the title's language files, so the title installs the lookup;
// the engine asks for them by string id.
#pragma once

#include "engine/ground/strings/kstring.h"

typedef String (*FrontEndTextHook)(int id);
void setFrontEndTextHook(FrontEndTextHook hook);
// The text of a string id in the current language; empty until the title installs its lookup.
String translateFrontEndText(int id);
