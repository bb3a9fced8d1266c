// The text depot: translates the text tags that actor properties carry (CTextDepotTag) into
// display text through a list of dialog databases, searched in order.
#pragma once

#include "engine/ground/strings/kstring.h"

class CDialogDatabase;

class CTextDepot {
  public:
    // The list is file-static, so start-up and shut-down need no instance.
    static bool init(); // nothing to prepare; true
    static void kill(); // deletes every listed database
    // Adds a loaded database at the end of the list; the depot owns it from now on.
    void addDatabase(CDialogDatabase* database);
    // The text of the first listed database's entry for tag, or "[[Unknown tag '<tag>']]".
    String translate(const char* tag);
};

extern CTextDepot theTextDepot;

class CTextDepotTag {
  public:
    String getTag() const { return tag; }
    const String& getText() const { return text; }
    // Takes tag (shared) and looks up its text; an empty tag gives an empty text.
    void importTextForTag(FastString newTag);

  private:
    String tag;
    DynamicString text;
};
