// A level set of one box room, 100 x 12 x 100 feet from the origin (or a box of the test's),
// written to a scratch disc and loaded into the level set for tests whose drawing asks which
// room a point is in. Files added to the disc before load() go with it; the set is unloaded on
// destruction.
#pragma once

#include <memory>
#include <string>

class CTempDisc;
class CBoundingBox3D;

class COneRoomLevel {
  public:
    COneRoomLevel();
    ~COneRoomLevel();
    COneRoomLevel(const COneRoomLevel&) = delete;
    COneRoomLevel& operator=(const COneRoomLevel&) = delete;

    CTempDisc& disc() { return *mDisc; }
    // The set's one room becomes that box (written over whatever set the disc holds).
    void setRoom(const CBoundingBox3D& room);
    // Mounts the disc and loads the set; false with the set's message.
    bool load(std::string* error);

  private:
    std::unique_ptr<CTempDisc> mDisc;
};
