// Level sets (".bst", under sets/, where a level's "set-filename" finds them) from JSON, written
// through the content library's level set writer:
//   {"meshes": [{"name": "Floor", "shape": "box", "size": [40, 1, 40], "texture": "models/Grass"}],
//    "rooms": [{"name": "West", "min": [0, 0, 0], "max": [10, 20, 10], "outdoor": false,
//               "showsSky": false, "sees": ["East"], "near": ["East"],
//               "meshes": [{"mesh": "Floor", "at": [5, 0, 5]}]},
//              {"name": "East", "min": [10, 0, 0], "max": [20, 6, 10]}],
//    "portals": [{"front": "West", "back": "East", "hull": [[10, 0, 2], [10, 5, 2], [10, 5, 8]]}]}
// A room is a box walled inside by one collision part; rooms may touch but not overlap, and the
// set's BSP is built from their boxes. "sees" lists the rooms drawn from a room, "near" those
// whose actors are near it. "meshes" are solids of the model sources' kinds, drawn with a
// texture or material another source makes, each placed in rooms by name as often as wanted.
// A portal joins two rooms through a convex hull of 3 to 11 corners. A light shines on the rooms
// it names (the set's own lights are what its meshes and the actors in them are lit by):
//    "lights": [{"name": "Lamp", "kind": "omni", "at": [0, 10, -30], "size": [200, 200, 200],
//                "fullTo": 60, "color": [255, 240, 220], "intensity": 1.5, "rooms": ["West", "East"]}]
// A placed mesh with "solid": true is also collided with: its faces join the room's collision
// triangles (under a part "<room>_solids"), so that characters stand on it and walk round it. The
// navigation mesh AI characters move on is a grid of square cells laid flat at "origin", x and z
// growing with the columns and rows, the cells listed in "holes" (rectangles of cells from one
// corner cell to the other) left out; its parts are named rectangles of cells with their
// terrain (land, air, sea, or a list of them), the cells no part names in the first part:
//    "navMesh": {"origin": [-30, 0, -30], "cell": 5, "columns": 12, "rows": 12,
//                "holes": [{"from": [4, 4], "to": [5, 6]}],
//                "parts": [{"name": "Meadow"}, {"name": "Bridge", "from": [0, 8], "to": [11, 8]}]}
// Every shared edge's clearance, per terrain mask, is measured against the walls of the mesh.
// A breaker groups meshes placed in rooms into pieces that take damage together: the whole piece
// shows while undamaged, "damaged" pieces each at their damage level, "remains" once broken,
// "crumbling" pieces fly off as debris (as the damage grows, or at the break when there is a
// whole piece), "breakAway" pieces may fly off at the break, "always" pieces always show. Its
// script events are the level script's functions by their prototypes:
//    "breakers": [{"name": "Mast", "maxHitPoints": 30, "damageThreshold": 2, "weight": 40,
//                  "onGetHurt": "void Mast_onGetHurt(@CBreaker,@SDamageInfo)",
//                  "onBroken": "void Mast_onBroken(@CBreaker)",
//                  "pieces": [{"kind": "whole", "at": [0, 5, 0], "size": [1, 10, 1],
//                              "parts": [{"room": "Deck", "mesh": 2}]}]}]
// A part names the n-th mesh placed in the room (its "meshes" list, from 0); a piece's "at" and
// "size" are the box its debris flies as, "angles" [pitch, heading, bank] turn it.
// "kind" is "spot", "omni" or "directional"; "angles" [pitch, heading, bank] aim a spot or a
// directional light, whose "size" [x, y, z] is the box it fills from "at" forward; an omni light
// reaches half its box's smallest side. Within "fullTo" feet it shines at full strength, then
// fades to nothing at its reach. "waterHeight" gives the set an endless sea at that height,
// animated by the water animation named after the set (sets/x.wdf.json beside sets/x.bst.json).
// "sky" gives the set's sky box, drawn behind the rooms that show the sky: up to 50 layers, each
// of a kind with the fields its kind reads (angles in radians, rates per second, feet):
//    "sky": {"layers": [{"kind": "dome", "model": "SkyDome.smf", "texture": "models/Blue.tga",
//                        "at": [0, -20, 0], "spin": [0, 0, 0], "spinRate": [0, 0.1, 0]},
//                       {"kind": "billboard", "texture": "t.tga", "orbit": [0.5, 0, 0],
//                        "orbitRate": [0, 0.05, 0], "distance": 900, "halfSize": [60, 60]},
//                       {"kind": "cloud", "texture": "t.tga", "start": [0, 300, 0],
//                        "velocity": [20, 0, 0], "radius": 800, "fadeDistance": 900, "halfSize": [200, 80]},
//                       {"kind": "stars", "stars": 120}, {"kind": "model", "model": "Rock.smf"}]}
// Every layer may also give "material" (drawn with it instead of the texture), "opacity" and "fog"
// (0 to 1: how much of the fog colour it takes).
#include "tools/content/level_set_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/model_solids.h"
#include "tools/mkdisc/source_error.h"

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <tuple>

namespace {

// The loader's tables: 512 rooms, 4096 doorways and brushes; room names fill 64 bytes, part
// names 32.
constexpr size_t kSetMostRooms = 512;
constexpr size_t kSetMostPortals = 4096;
constexpr size_t kSetMostMeshes = 4096;
constexpr size_t kSetLongestRoomName = 63;
constexpr size_t kSetLongestMeshName = 31;
constexpr size_t kSetMostHullCorners = 11;
constexpr size_t kSetMostLights = 2000;
constexpr size_t kSetMostLightsInRoom = 128;
constexpr size_t kSetLongestLightName = 31;
// A breaker's name fills 32 bytes, its events' and cues' names their padded strings; the loader
// takes at most 4096 pieces.
constexpr size_t kSetLongestBreakerName = 31;
constexpr size_t kSetLongestBreakerEvent = 255;
constexpr size_t kSetLongestBreakerCue = 63;
constexpr size_t kSetMostBreakerPieces = 4096;
constexpr size_t kSetMostBreakers = 512;
// The navigation mesh's grid: its clearances are measured edge by edge against every wall, which
// a few thousand cells keep within a second.
constexpr int kSetNavMostCells = 64;
constexpr size_t kSetNavMostParts = 64;

CVector setPointOf(const CJsonValue& value, const char* what) {
    const SModelPoint p = modelPointOf(value, what);
    return CVector(p[0], p[1], p[2]);
}

// The index of the named room; `what` says what the name is for.
int setRoomIndex(const CJsonValue& value, const std::vector<SSetRoom>& rooms) {
    const std::string name = value.text(kSetLongestRoomName);
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (strcasecmp(rooms[i].name.c_str(), name.c_str()) == 0) {
            return int(i);
        }
    }
    value.fail("the name of one of the set's rooms");
}

bool setBoxesOverlap(const CBoundingBox3D& a, const CBoundingBox3D& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y && a.min.z < b.max.z &&
           b.min.z < a.max.z;
}

// The engine's sky reader: 50 layers, names of 256 bytes (models 128), 256 stars a layer.
constexpr size_t kSkyMostLayers = 50;
constexpr size_t kSkyLongestName = 255;
constexpr size_t kSkyLongestModelName = 127;
constexpr int kSkyMostStars = 256;

void skyTriple(const CJsonValue& layer, const char* key, const char* what, float* out) {
    if (layer.has(key)) {
        const CVector v = setPointOf(layer.at(key, ""), what);
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    }
}

// One layer of the sky; only the keys its kind reads are allowed.
SSkyLayerDesc skyLayerOf(const CJsonValue& layer) {
    SSkyLayerDesc built;
    built.type = 1 + layer.at("kind", "the layer's kind").choice({"dome", "billboard", "cloud", "stars", "model"});
    std::vector<const char*> keys = {"kind", "texture", "material", "opacity", "fog"};
    const bool usesModel = built.type == 1 || built.type == 5, spins = built.type != 4,
               translates = built.type == 3 || built.type == 5, sized = built.type == 2 || built.type == 3;
    if (usesModel) {
        keys.push_back("model");
    }
    if (spins) {
        keys.insert(keys.end(), {"spin", "spinRate"});
    }
    if (translates) {
        keys.insert(keys.end(), {"start", "velocity", "radius"});
    }
    if (sized) {
        keys.push_back("halfSize");
    }
    switch (built.type) {
    case 1:
        keys.push_back("at");
        break;
    case 2:
        keys.insert(keys.end(), {"orbit", "orbitRate", "distance"});
        break;
    case 3:
        keys.push_back("fadeDistance");
        break;
    case 4:
        keys.push_back("stars");
        break;
    default:
        break;
    }
    layer.allowOnly(keys);
    built.texture = layer.has("texture") ? layer.at("texture", "").text(kSkyLongestName) : "";
    built.material = layer.has("material") ? layer.at("material", "").text(kSkyLongestName) : "";
    // The sources name files with forward slashes; the disc's names, which an archive matches
    // exactly, use the engine's backslash.
    std::replace(built.texture.begin(), built.texture.end(), '/', '\\');
    std::replace(built.material.begin(), built.material.end(), '/', '\\');
    built.opacity = layer.numberOr("opacity", 1.0f);
    built.fogLevel = layer.numberOr("fog", 0.0f);
    if (!(built.opacity >= 0.0f && built.opacity <= 1.0f)) {
        layer.at("opacity", "").fail("an opacity from 0 to 1");
    }
    if (!(built.fogLevel >= 0.0f && built.fogLevel <= 1.0f)) {
        layer.at("fog", "").fail("a fog level from 0 to 1");
    }
    if (usesModel) {
        // The reader refuses a model layer without a model.
        built.model = layer.at("model", "the model the layer draws").text(kSkyLongestModelName);
        if (built.model.empty()) {
            layer.at("model", "").fail("a model name");
        }
    }
    skyTriple(layer, "at", "the dome's offset from the eye [x, y, z]", built.position);
    skyTriple(layer, "spin", "the layer's [pitch, heading, bank] at the start", built.spinStart);
    skyTriple(layer, "spinRate", "the layer's turn [pitch, heading, bank] a second", built.spinRate);
    skyTriple(layer, "start", "the layer's place at the start [x, y, z]", built.start);
    skyTriple(layer, "velocity", "the layer's drift [x, y, z] a second", built.velocity);
    skyTriple(layer, "orbit", "the billboard's [pitch, heading, bank] round the eye at the start", built.orbitStart);
    skyTriple(layer, "orbitRate", "the billboard's orbit [pitch, heading, bank] a second", built.orbitRate);
    built.radius = layer.numberOr("radius", 0.0f);
    built.distance = layer.numberOr("distance", 0.0f);
    built.fadeDistance = layer.numberOr("fadeDistance", 0.0f);
    if (layer.has("halfSize")) {
        const std::vector<CJsonValue> half = layer.at("halfSize", "").items(2);
        if (half.size() != 2) {
            layer.at("halfSize", "").fail("[half width, half height]");
        }
        built.halfWidth = half[0].number();
        built.halfHeight = half[1].number();
    }
    if (built.type == 4) {
        built.starCount = layer.at("stars", "how many stars the layer has").integer(0, kSkyMostStars);
    }
    return built;
}

SSkyBlockDesc skyOf(const CJsonValue& sky) {
    sky.allowOnly({"layers"});
    SSkyBlockDesc built;
    for (const CJsonValue& layer : sky.at("layers", "the sky's layers").items(kSkyMostLayers)) {
        built.layers.push_back(skyLayerOf(layer));
    }
    return built;
}

// One light of the set; the rooms it names list it as their light `index`.
SSetLight setLightOf(const CJsonValue& light, std::vector<SSetRoom>& rooms, int index) {
    light.allowOnly({"name", "kind", "at", "angles", "size", "fullTo", "color", "intensity", "rooms"});
    SSetLight built;
    built.name = light.at("name", "the light's name").text(kSetLongestLightName);
    built.type = light.at("kind", "the light's kind").choice({"spot", "omni", "directional"});
    built.pos = setPointOf(light.at("at", "the light's place"), "the light's place [x, y, z]");
    if (light.has("angles")) {
        built.angles = setPointOf(light.at("angles", ""), "the light's [pitch, heading, bank] in radians");
    }
    if (light.has("size")) {
        built.size = setPointOf(light.at("size", ""), "the light's box [x, y, z]");
    }
    // The engine derives how far the light reaches from its box: an omni light half the box's
    // smallest side, a spot or directional light the box's depth.
    built.fallOff = built.type == 1 ? 0.5f * std::min({built.size.x, built.size.y, built.size.z}) : built.size.z;
    if (!(built.fallOff > 0.0f)) {
        (light.has("size") ? light.at("size", "") : light).fail("a box of positive sides");
    }
    built.innerFalloff = 0.0f;
    if (light.has("fullTo")) {
        const CJsonValue full = light.at("fullTo", "");
        built.innerFalloff = full.number();
        if (!(built.innerFalloff >= 0.0f && built.innerFalloff < built.fallOff)) {
            full.fail("a reach of full strength from 0 up to below the light's reach (" +
                      std::to_string(int(built.fallOff)) + " ft)");
        }
    }
    if (light.has("color")) {
        const CJsonValue color = light.at("color", "");
        const std::vector<CJsonValue> channels = color.items(3);
        if (channels.size() != 3) {
            color.fail("three channels [red, green, blue]");
        }
        built.color = 0;
        for (const CJsonValue& channel : channels) {
            built.color = built.color << 8 | channel.integer(0, 255);
        }
    }
    if (light.has("intensity")) {
        const CJsonValue intensity = light.at("intensity", "");
        built.intensity = intensity.number();
        if (!(built.intensity > 0.0f && built.intensity <= 8.0f)) {
            intensity.fail("an intensity above 0 and at most 8");
        }
    }
    const CJsonValue lit = light.at("rooms", "the rooms the light shines on");
    for (const CJsonValue& room : lit.items(kSetMostRooms)) {
        const int r = setRoomIndex(room, rooms);
        if (std::find(built.rooms.begin(), built.rooms.end(), r) != built.rooms.end()) {
            room.fail("another room, named once");
        }
        if (rooms[size_t(r)].lights.size() >= kSetMostLightsInRoom) {
            room.fail("a room with fewer than " + std::to_string(kSetMostLightsInRoom) + " lights");
        }
        built.rooms.push_back(r);
        rooms[size_t(r)].lights.push_back(index);
    }
    if (built.rooms.empty()) {
        lit.fail("at least one room");
    }
    return built;
}

// A placed solid's faces as collision triangles of the room, fanned from each face's middle and
// their normals out of the solid.
void addSolidTriangles(SSetRoom& room, const std::vector<SModelFace>& faces, const SModelPoint& middle,
                       const CVector& placedAt) {
    const std::string name = room.name + "_solids";
    int part = -1;
    for (size_t i = 0; i < room.collisionParts.size() && part < 0; ++i) {
        part = room.collisionParts[i].name == name ? int(i) : -1;
    }
    if (part < 0) {
        SSetCollisionPart solids;
        solids.name = name;
        solids.box = room.box;
        room.collisionParts.push_back(solids);
        part = int(room.collisionParts.size() - 1);
    }
    const CVector offset = placedAt + CVector(middle[0], middle[1], middle[2]);
    auto point = [&](const SModelPoint& p) { return CVector(p[0], p[1], p[2]) + offset; };
    for (const SModelFace& face : faces) {
        SModelPoint centre;
        std::array<float, 2> uv;
        modelMiddleOf(face, centre, uv);
        const CVector normal(face.normal[0], face.normal[1], face.normal[2]);
        for (size_t i = 0; i < face.corners.size(); ++i) {
            SSetTriangle t;
            t.a = point(centre);
            t.b = point(face.corners[i]);
            t.c = point(face.corners[(i + 1) % face.corners.size()]);
            t.part = part;
            t.features = 63;
            // Wound as a box's outward faces are (boxTriangles): (b - a) x (c - a) out of the solid.
            if ((t.b - t.a).crossProduct(t.c - t.a).dotProduct(normal) < 0.0f) {
                std::swap(t.b, t.c);
            }
            room.triangles.push_back(t);
        }
    }
}

// The cell (column, row) of a navigation mesh description's "from" or "to".
// One breaker of the set, its parts in the rooms already built.
SSetBreaker setBreakerOf(const CJsonValue& value, const std::vector<SSetRoom>& rooms) {
    value.allowOnly({"name", "maxHitPoints", "damageThreshold", "weight", "onGetHurt", "onBroken", "breakSound",
                     "breakEffect", "crumbleSound", "pieces"});
    SSetBreaker b;
    b.name = value.at("name", "the breaker's name").text(kSetLongestBreakerName);
    b.maxHitPoints = value.numberOr("maxHitPoints", b.maxHitPoints);
    if (!(b.maxHitPoints > 0.0f)) {
        value.at("maxHitPoints", "").fail("hit points above 0");
    }
    b.damageThreshold = value.numberOr("damageThreshold", b.damageThreshold);
    b.weightInLbs = value.numberOr("weight", b.weightInLbs);
    for (auto [key, field, longest] :
         {std::tuple<const char*, std::string*, size_t>{"onGetHurt", &b.onGetHurt, kSetLongestBreakerEvent},
          {"onBroken", &b.onBroken, kSetLongestBreakerEvent},
          {"breakSound", &b.breakSound, kSetLongestBreakerCue},
          {"breakEffect", &b.breakEffect, kSetLongestBreakerCue},
          {"crumbleSound", &b.crumbleSound, kSetLongestBreakerCue}}) {
        if (value.has(key)) {
            *field = value.at(key, "").text(longest);
        }
    }
    const CJsonValue pieces = value.at("pieces", "the breaker's pieces");
    bool any = false;
    for (const CJsonValue& piece : pieces.items(kSetMostBreakerPieces)) {
        piece.allowOnly({"kind", "level", "at", "size", "angles", "parts"});
        SSetBreakerPiece built;
        built.kind = piece.at("kind", "the piece's kind")
                         .choice({"whole", "damaged", "remains", "crumbling", "breakAway", "always"}) +
                     1;
        if (piece.has("level")) {
            if (built.kind != 2) {
                piece.at("level", "").fail("no level: only a damaged piece shows at a damage level");
            }
            built.level = piece.at("level", "").integer(0, 99);
        } else if (built.kind == 2) {
            piece.at("level", "the damage level the piece shows at");
        }
        built.pos = setPointOf(piece.at("at", "the piece's middle"), "the piece's middle [x, y, z]");
        built.size = setPointOf(piece.at("size", "the piece's box"), "the piece's box [x, y, z]");
        if (!(built.size.x > 0.0f && built.size.y > 0.0f && built.size.z > 0.0f)) {
            piece.at("size", "").fail("a box of positive sides");
        }
        if (piece.has("angles")) {
            built.orient = setPointOf(piece.at("angles", ""), "the piece's [pitch, heading, bank] in radians");
        }
        const CBoundingBox3D box(built.pos - built.size * 0.5f, built.pos + built.size * 0.5f);
        if (any) {
            b.bounds.add(box);
        } else {
            b.bounds = box;
            any = true;
        }
        const int index = int(b.pieces.size());
        b.pieces.push_back(built);
        if (!piece.has("parts")) {
            continue;
        }
        for (const CJsonValue& part : piece.at("parts", "").items(kSetMostMeshes)) {
            part.allowOnly({"room", "mesh"});
            SSetBreakerLink link;
            link.piece = index;
            link.room = setRoomIndex(part.at("room", "the room the part is placed in"), rooms);
            const size_t placed = rooms[size_t(link.room)].renderParts.size();
            if (placed == 0) {
                part.at("mesh", "").fail("a mesh placed in room " + rooms[size_t(link.room)].name + ", but none is");
            }
            link.partRef = part.at("mesh", "the number of a mesh placed in the room").integer(0, int(placed) - 1);
            b.links.push_back(link);
        }
    }
    if (!any) {
        pieces.fail("at least one piece");
    }
    return b;
}

std::array<int, 2> setNavCellOf(const CJsonValue& value, int columns, int rows) {
    const std::vector<CJsonValue> at = value.items(2);
    if (at.size() != 2) {
        value.fail("a cell [column, row]");
    }
    return {at[0].integer(0, columns - 1), at[1].integer(0, rows - 1)};
}

// The rectangle of cells from "from" to "to", row * columns + column each.
std::vector<int> setNavCellsOf(const CJsonValue& owner, int columns, int rows) {
    const std::array<int, 2> from =
        setNavCellOf(owner.at("from", "its first corner cell [column, row]"), columns, rows);
    const CJsonValue toValue = owner.at("to", "its last corner cell [column, row]");
    const std::array<int, 2> to = setNavCellOf(toValue, columns, rows);
    if (to[0] < from[0] || to[1] < from[1]) {
        toValue.fail("a corner cell at or after \"from\" in both column and row");
    }
    std::vector<int> cells;
    for (int r = from[1]; r <= to[1]; ++r) {
        for (int c = from[0]; c <= to[0]; ++c) {
            cells.push_back(r * columns + c);
        }
    }
    return cells;
}

SNavMeshDesc setNavMeshOf(const CJsonValue& nav) {
    nav.allowOnly({"origin", "cell", "columns", "rows", "holes", "parts"});
    const CVector origin =
        nav.has("origin") ? setPointOf(nav.at("origin", ""), "the first cell's corner [x, y, z]") : CVector(0, 0, 0);
    const float cell = nav.at("cell", "the cells' side in feet").number();
    if (!(cell >= 0.5f && cell <= 100.0f)) {
        nav.at("cell", "").fail("a side from 0.5 to 100 feet");
    }
    const int columns = nav.at("columns", "the number of columns of cells").integer(1, kSetNavMostCells);
    const int rows = nav.at("rows", "the number of rows of cells").integer(1, kSetNavMostCells);
    std::vector<int> holes;
    if (nav.has("holes")) {
        for (const CJsonValue& hole : nav.at("holes", "").items(size_t(columns * rows))) {
            hole.allowOnly({"from", "to"});
            for (int c : setNavCellsOf(hole, columns, rows)) {
                holes.push_back(c);
            }
        }
    }
    // Each cell's part, by the rectangles of the parts after the first.
    std::vector<int> partOfCell(size_t(columns * rows), 0);
    std::vector<SNavMeshPartDesc> parts;
    const std::vector<CJsonValue> partValues =
        nav.has("parts") ? nav.at("parts", "").items(kSetNavMostParts) : std::vector<CJsonValue>{};
    for (size_t p = 0; p < partValues.size(); ++p) {
        const CJsonValue& part = partValues[p];
        part.allowOnly(p == 0 ? std::vector<const char*>{"name", "terrain"}
                              : std::vector<const char*>{"name", "terrain", "from", "to"});
        SNavMeshPartDesc built;
        const CJsonValue name = part.at("name", "the part's name");
        built.name = name.text(kSetLongestMeshName);
        for (const SNavMeshPartDesc& other : parts) {
            if (built.name.empty() || strcasecmp(other.name.c_str(), built.name.c_str()) == 0) {
                name.fail("a name no other part has (without regard to case)");
            }
        }
        if (part.has("terrain")) {
            const CJsonValue terrain = part.at("terrain", "");
            const std::vector<CJsonValue> kinds = terrain.items(3);
            built.terrain = 0;
            for (const CJsonValue& kind : kinds) {
                built.terrain |= 1 << kind.choice({"land", "air", "sea"});
            }
            if (built.terrain == 0) {
                terrain.fail("a list of one or more of land, air, sea");
            }
        }
        if (p > 0) {
            for (int c : setNavCellsOf(part, columns, rows)) {
                partOfCell[size_t(c)] = int(p);
            }
        }
        parts.push_back(built);
    }
    SNavMeshDesc desc = gridNavMesh(columns, rows, cell, holes);
    for (CVector& v : desc.vertices) {
        v += origin;
    }
    // The grid's polygons come cell by cell, the holes left out.
    size_t next = 0;
    for (int c = 0; c < columns * rows; ++c) {
        if (std::find(holes.begin(), holes.end(), c) == holes.end()) {
            desc.polygons[next++].part = partOfCell[size_t(c)];
        }
    }
    desc.parts = parts;
    if (desc.polygons.empty()) {
        nav.fail("a mesh of at least one cell that is not a hole");
    }
    return desc;
}

} // namespace

std::vector<SDiscFile> gatherLevelSet(const std::string& source, const std::string& discPath, const std::string& text,
                                      const std::map<std::string, std::string>& made) {
    if (discPath.rfind("sets/", 0) != 0 || discPath.find('/', 5) != std::string::npos) {
        throw CSourceError(source, "", "a level set in sets/, where levels find them");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"meshes", "rooms", "portals", "lights", "waterHeight", "navMesh", "sky", "breakers"});
    SLevelSetDesc set;
    if (root.has("sky")) {
        set.sky = skyOf(root.at("sky", ""));
    }
    if (root.has("waterHeight")) {
        // The set's sea is animated by the water animation named after the set, which another
        // source makes.
        const CJsonValue height = root.at("waterHeight", "");
        set.waterEnabled = true;
        set.waterHeight = height.number();
        if (!(std::fabs(set.waterHeight) <= kModelReach)) {
            height.fail("a sea level within 2000 ft of the set's origin");
        }
        const std::string animation = discPath.substr(0, discPath.size() - 4) + ".wdf";
        if (!made.count(animation)) {
            height.fail("a sea animated by " + animation + ", which no source makes (" + animation + ".json)");
        }
    }

    // The meshes first: rooms place them by name.
    std::vector<std::string> meshNames;
    std::vector<SModelMaterialUse> uses;
    std::vector<int> meshMaterials;
    std::vector<std::vector<SModelFace>> meshFaces;
    std::vector<SModelPoint> meshMiddles;
    if (root.has("meshes")) {
        for (const CJsonValue& mesh : root.at("meshes", "").items(kSetMostMeshes)) {
            const CJsonValue nameValue = mesh.at("name", "the mesh's name");
            const std::string name = nameValue.text(kSetLongestMeshName);
            for (size_t i = 0; i < meshNames.size(); ++i) {
                if (strcasecmp(meshNames[i].c_str(), name.c_str()) == 0) {
                    nameValue.fail("a name no other mesh has (without regard to case), but meshes[" +
                                   std::to_string(i) + "] has it");
                }
            }
            const std::vector<SModelFace> faces = modelFacesOf(mesh, true);
            const SModelPoint at =
                mesh.has("at") ? modelPointOf(mesh.at("at", ""), "the mesh's middle [x, y, z]") : SModelPoint{0, 0, 0};
            const float reach = modelReachOf(faces, at);
            if (!(reach <= kModelReach)) {
                mesh.fail("a mesh within 2000 ft of its origin on every axis");
            }
            meshMaterials.push_back(modelMaterialOf(mesh, uses, made));
            meshNames.push_back(name);
            meshFaces.push_back(faces);
            meshMiddles.push_back(at);
            SMeshDesc built = modelMeshOf(faces, at, modelPositionFraction(reach));
            set.brushMeshes.push_back(std::move(built));
        }
    }
    set.materials = modelMaterialsOf(uses);

    const std::vector<CJsonValue> roomValues = root.at("rooms", "the set's rooms").items(kSetMostRooms);
    if (roomValues.empty()) {
        root.at("rooms", "").fail("at least one room");
    }
    for (const CJsonValue& room : roomValues) {
        room.allowOnly({"name", "min", "max", "outdoor", "showsSky", "sees", "near", "meshes"});
        const CJsonValue nameValue = room.at("name", "the room's name");
        const std::string name = nameValue.text(kSetLongestRoomName);
        for (size_t i = 0; i < set.rooms.size(); ++i) {
            if (strcasecmp(set.rooms[i].name.c_str(), name.c_str()) == 0) {
                nameValue.fail("a name no other room has (without regard to case), but rooms[" + std::to_string(i) +
                               "] has it");
            }
        }
        const CBoundingBox3D box(
            setPointOf(room.at("min", "the room's lowest corner"), "the room's lowest corner [x, y, z]"),
            setPointOf(room.at("max", "the room's highest corner"), "the room's highest corner [x, y, z]"));
        if (!(box.min.x < box.max.x && box.min.y < box.max.y && box.min.z < box.max.z)) {
            room.at("max", "").fail("a corner above \"min\" on every axis");
        }
        for (size_t i = 0; i < set.rooms.size(); ++i) {
            if (setBoxesOverlap(set.rooms[i].box, box)) {
                room.fail("a room that overlaps no other, but it overlaps rooms[" + std::to_string(i) + "]");
            }
        }
        SSetRoom built = boxRoom(name, box);
        built.outdoor = room.has("outdoor") && room.at("outdoor", "").boolean();
        built.showsSky = room.has("showsSky") && room.at("showsSky", "").boolean();
        set.rooms.push_back(std::move(built));
    }
    // Then what rooms name of each other and of the meshes.
    for (size_t r = 0; r < roomValues.size(); ++r) {
        const CJsonValue& room = roomValues[r];
        SSetRoom& built = set.rooms[r];
        for (const char* key : {"sees", "near"}) {
            if (!room.has(key)) {
                continue;
            }
            std::vector<int>& list = key[0] == 's' ? built.pvs : built.nearRooms;
            for (const CJsonValue& other : room.at(key, "").items(kSetMostRooms)) {
                const int index = setRoomIndex(other, set.rooms);
                if (size_t(index) == r || std::find(list.begin(), list.end(), index) != list.end()) {
                    other.fail("another room, named once");
                }
                list.push_back(index);
            }
        }
        if (room.has("meshes")) {
            for (const CJsonValue& placed : room.at("meshes", "").items(kSetMostMeshes)) {
                placed.allowOnly({"mesh", "at", "solid"});
                const CJsonValue meshValue = placed.at("mesh", "the name of one of the set's meshes");
                const std::string meshName = meshValue.text(kSetLongestMeshName);
                const auto it = std::find_if(meshNames.begin(), meshNames.end(), [&](const std::string& n) {
                    return strcasecmp(n.c_str(), meshName.c_str()) == 0;
                });
                if (it == meshNames.end()) {
                    meshValue.fail("the name of one of the set's meshes");
                }
                if (set.brushInstances.size() >= kSetMostMeshes) {
                    placed.fail("at most " + std::to_string(kSetMostMeshes) + " meshes placed in the whole set");
                }
                SSetBrushInstance instance;
                instance.mesh = int(it - meshNames.begin());
                instance.pos =
                    placed.has("at") ? setPointOf(placed.at("at", ""), "the mesh's place [x, y, z]") : CVector(0, 0, 0);
                SSetRenderPart part;
                part.name = meshName;
                part.materialIndex = meshMaterials[size_t(instance.mesh)];
                // Lit as drawn, by the set's lights: a light-mapped part (the writer's default)
                // without a light map or vertex colours is drawn black.
                part.lightingType = 7;
                part.brushInstance = int(set.brushInstances.size());
                set.brushInstances.push_back(instance);
                built.renderParts.push_back(part);
                if (placed.has("solid") && placed.at("solid", "").boolean()) {
                    addSolidTriangles(built, meshFaces[size_t(instance.mesh)], meshMiddles[size_t(instance.mesh)],
                                      instance.pos);
                }
            }
        }
    }
    if (root.has("portals")) {
        for (const CJsonValue& portal : root.at("portals", "").items(kSetMostPortals)) {
            portal.allowOnly({"front", "back", "hull"});
            SSetDoorway doorway;
            doorway.front = setRoomIndex(portal.at("front", "the room in front of the portal"), set.rooms);
            const CJsonValue back = portal.at("back", "the room behind the portal");
            doorway.back = setRoomIndex(back, set.rooms);
            if (doorway.back == doorway.front) {
                back.fail("a room other than the one in front");
            }
            const CJsonValue hull = portal.at("hull", "the portal's corners");
            for (const CJsonValue& corner : hull.items(kSetMostHullCorners)) {
                doorway.hull.push_back(setPointOf(corner, "a corner [x, y, z]"));
            }
            if (doorway.hull.size() < 3) {
                hull.fail("3 to " + std::to_string(kSetMostHullCorners) + " corners");
            }
            set.doorways.push_back(std::move(doorway));
        }
    }
    if (root.has("lights")) {
        for (const CJsonValue& light : root.at("lights", "").items(kSetMostLights)) {
            set.lights.push_back(setLightOf(light, set.rooms, int(set.lights.size())));
        }
    }
    if (root.has("navMesh")) {
        set.navMesh = setNavMeshOf(root.at("navMesh", ""));
    }
    if (root.has("breakers")) {
        for (const CJsonValue& breaker : root.at("breakers", "").items(kSetMostBreakers)) {
            SSetBreaker built = setBreakerOf(breaker, set.rooms);
            // Scripts find breakers by name: the first of two would hide the other.
            for (size_t i = 0; i < set.breakers.size(); ++i) {
                if (strcasecmp(set.breakers[i].name.c_str(), built.name.c_str()) == 0) {
                    breaker.at("name", "")
                        .fail("a name no other breaker has (without regard to case), but breakers[" +
                              std::to_string(i) + "] has it");
                }
            }
            set.breakers.push_back(std::move(built));
        }
    }
    return {{discPath, writeLevelSet(set)}};
}
