// The text forms of the entity value types that property tables store: actor handles by the
// actor's name and event references by their data text (see engine/files/text/value_text.h). They
// live with the entities because they resolve names through the game's actor list and set the
// events' data.
#include "engine/actors/actor.h"
#include "engine/actors/eventobj.h"
#include "engine/actors/level_actors.h"
#include "engine/files/text/value_text.h"
#include "engine/ground/strings/kstring.h"

namespace {

bool readEventText(CInStream& in, CEventBase* event, String& err) {
    char text[kValueLineSize];
    if (!CRWBase::readText_cstring(in, text, sizeof(text), err)) {
        return false;
    }
    event->setData(text);
    return true;
}

} // namespace

bool CRWBase::readText_HActor(CInStream& in, CEntityHandle<CActor>* out, String& err) {
    char name[kValueLineSize];
    if (!readText_cstring(in, name, sizeof(name), err)) {
        return false;
    }
    if (!name[0]) {
        *out = CEntityHandle<CActor>();
        return true;
    }
    // Without a game object there is no actor list to find the name in.
    CActor* actor = findActorByName(name);
    if (!actor) {
        err.printf("Failed to find actor (%s)", name); // a line is under 2,048 characters
        return false;
    }
    *out = CEntityHandle<CActor>(actor);
    return true;
}

bool CRWBase::writeText_HActor(COutStream& out, const CEntityHandle<CActor>* value, String& err) {
    const CActor* actor = value->get();
    return writeText_cstring(out, actor ? actor->getName() : "", err);
}

bool CRWBase::readText_CEventCommand(CInStream& in, CEventCommand* out, String& err) {
    return readEventText(in, out, err);
}

bool CRWBase::writeText_CEventCommand(COutStream& out, const CEventCommand* value, String& err) {
    return writeText_cstring(out, value->getName(), err);
}

bool CRWBase::readText_CEventCondition(CInStream& in, CEventCondition* out, String& err) {
    return readEventText(in, out, err);
}

bool CRWBase::writeText_CEventCondition(COutStream& out, const CEventCondition* value, String& err) {
    return writeText_cstring(out, value->getName(), err);
}
