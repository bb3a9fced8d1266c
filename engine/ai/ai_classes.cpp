// Start-up registration of AI and navigation (see ai_classes.h).
#include "engine/ai/ai_classes.h"

#include "engine/characters/character_classes.h"
#include "engine/entity/actor.h"
#include "engine/files/stream/stream.h"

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

bool CNavMesh::loadBinary(CInStream& in) {
    // Vertex, polygon, component, part and edge counts.
    for (int i = 0; i < 5; ++i) {
        unsigned int count;
        if (!readLittleEndianWord(in, &count) || count != 0) {
            return false;
        }
    }
    return true;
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
