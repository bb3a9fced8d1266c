// The text depot (see text_depot.h).
#include "engine/files/text/text_depot.h"

#include "engine/files/text/dialog_database.h"
#include "engine/ground/strings/kvarray.h"

namespace {

struct textDatabaseInfo {
    CDialogDatabase* database; // owned
};

Array<textDatabaseInfo> theDatabases;

} // namespace

CTextDepot theTextDepot;

bool CTextDepot::init() {
    return true;
}

void CTextDepot::kill() {
    for (int i = 0; i < theDatabases.mCount; i++) {
        delete theDatabases[i].database;
    }
    theDatabases.freeMemory();
}

// Takes ownership: kill deletes the database, so it must be allocated with new and added only
// once. Null is ignored.
void CTextDepot::addDatabase(CDialogDatabase* database) {
    if (database) {
        theDatabases.add(textDatabaseInfo{database});
    }
}

// Databases are searched in the order they were added, so the first one that has the tag wins.
String CTextDepot::translate(const char* tag) {
    String result;
    for (int i = 0; i < theDatabases.mCount; i++) {
        const CDialogDatabaseEntry* entry = theDatabases[i].database->find(tag);
        if (entry) {
            result = entry->text;
            return result;
        }
    }
    // The tag comes from data: bounded so the message always fits a formatted string.
    result.printf("[[Unknown tag '%.2047s']]", tag ? tag : "");
    return result;
}

// The text is looked up once, at this call; a database added later does not change it. An empty
// tag gives empty text instead of the unknown-tag message.
void CTextDepotTag::importTextForTag(FastString newTag) {
    text.empty();
    tag = newTag;
    if (!tag.isEmpty()) {
        text = theTextDepot.translate(tag);
    }
}
