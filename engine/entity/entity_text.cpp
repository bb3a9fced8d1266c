// The entity's property text forms (see entity.h).
#include "engine/entity/entity.h"

#include "engine/files/kstring.h"

namespace {
// Refuses the entity's text reads and writes with one shared message and a false result. The
// exception is reading a property whose key the class does not know: that succeeds and leaves the
// error text alone.
const char* const kNoTextForms = "Entity text needs the structured text reader";
}

bool CEntity::readText(CReader&, String& error) {
    error = kNoTextForms;
    return false;
}

bool CEntity::writeText(CWriter&, String& error) {
    error = kNoTextForms;
    return false;
}

bool CEntity::readPropertyText(const char* key, CInStream&, String& error) {
    // The key is looked up in the class record getClassType() returns for this object.
    if (!getClassType()->findProperty(key)) {
        return true; // keys the class no longer has are dropped
    }
    error = kNoTextForms;
    return false;
}

bool CEntity::writePropertyText(const char*, COutStream&, String& error) {
    error = kNoTextForms;
    return false;
}

bool CEntity::readBlockText(const char*, CReader&, String& error) {
    error = kNoTextForms;
    return false;
}
