// Start-up registration of AI and navigation (see ai_classes.h).
#include "engine/ai/ai_classes.h"

#include "engine/characters/character_classes.h"
#include "engine/entity/actor.h"
#include "engine/files/stream/set_reader.h"

void AIGlobals::initClass() {}

void STerrainTypeInfo::initClass() {}

void CNavMesh::initClass() {}
void CNavMesh::reset() {}
void CNavMesh::empty() {}
void CObstacleAvoidance::reset() {}
void CObstacleAvoidance::process(float) {}

namespace {
CNavMesh ourNavMesh;
CObstacleAvoidance ourObstacleAvoidance;
} // namespace

CNavMesh* gNavMesh = &ourNavMesh;
CObstacleAvoidance* gObstacleAvoidance = &ourObstacleAvoidance;

// ---- Least form until the navigation mesh is built ------------------------------------------

bool CNavMesh::loadBinary(CSetReader& in) {
    // Vertices, polygons, components, parts and edge records: the records are read past in
    // their stored layout and the mesh stays empty. A polygon takes at least 92 bytes (three
    // corners), a part 16.
    constexpr int kLimit = 0x7FFFFFFF;
    const int vertices = in.count("navigation vertex", kLimit, 12);
    const int polys = in.count("navigation polygon", kLimit, 92);
    in.count("navigation component", kLimit);
    const int parts = in.count("navigation part", kLimit, 16);
    const int edges = in.count("navigation edge", kLimit, 28);
    in.skip(12 * vertices);
    for (int i = 0; i < polys && in.ok(); ++i) {
        in.skip(48);
        const int32_t corners = in.i32();
        if (in.ok() && (corners < 3 || corners > 12)) {
            return in.fail("Bad navigation polygon corner count %d (3 to 12)", int(corners));
        }
        in.skip(12 * corners + 4);
    }
    for (int i = 0; i < parts && in.ok(); ++i) {
        in.skip(12);
        in.skip(16 * in.count("navigation part rule", 4));
    }
    in.skip(28 * edges);
    return in.ok();
}
// ---- End of least form -----------------------------------------------------------------------

CEntityClassType CAINode::registryEntry("CAINode", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CAINode::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CMediumPeople::registryEntry("CMediumPeople", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CMediumPeople::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CAiSplinePath::registryEntry("CAiSplinePath", nullptr, nullptr, 1, &CSplinePath::registryEntry, 0);

void CAiSplinePath::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
