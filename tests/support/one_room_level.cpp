// A one-room level set on a scratch disc (see one_room_level.h).
#include "tests/support/one_room_level.h"

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"

// Puts a generated one-room level on a scratch disc and loads it into the global portal set, which
// the destructor unloads. The constructor writes a default room; setRoom writes another under the
// same path, so it has to be called before load reads the file.
COneRoomLevel::COneRoomLevel() : mDisc(std::make_unique<CTempDisc>()) {
    mDisc->add("sets/oneroom.bst", writeLevelSet(generatedLevel(1, 1, 100.0f, 0, 1)));
}

void COneRoomLevel::setRoom(const CBoundingBox3D& room) {
    SLevelSetDesc level = generatedLevel(1, 1, 100.0f, 0, 1);
    SSetRoom& r = level.rooms[0];
    r.box = room;
    // Collision parts and triangles take the same box, so that what is hit matches what is seen.
    for (SSetCollisionPart& part : r.collisionParts) {
        part.box = room;
    }
    r.triangles = boxTriangles(room, 0, true);
    mDisc->add("sets/oneroom.bst", writeLevelSet(level));
}

COneRoomLevel::~COneRoomLevel() {
    gPortalSet->unload();
}

bool COneRoomLevel::load(std::string* error) {
    mDisc->mount();
    String message;
    CStrList messages;
    // The message is handed over whether or not loading worked, so error must not be null.
    const bool ok = gPortalSet->load("oneroom", message, messages);
    *error = static_cast<const char*>(message);
    return ok;
}
