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

namespace {

bool readCount(CInStream& in, int* out) {
    unsigned int word;
    if (!readLittleEndianWord(in, &word) || int(word) < 0) {
        return false;
    }
    *out = int(word);
    return true;
}

// Reads and drops n bytes.
bool skipBytes(CInStream& in, long long n) {
    char buffer[256];
    while (n > 0) {
        const int chunk = n < static_cast<long long>(sizeof(buffer)) ? int(n) : int(sizeof(buffer));
        if (in.read(buffer, chunk) != chunk) {
            return false;
        }
        n -= chunk;
    }
    return true;
}

} // namespace

bool CNavMesh::loadBinary(CInStream& in) {
    // Vertices, polygons, components, parts and edge records: the records are read past in
    // their stored layout and the mesh stays empty.
    int vertices, polys, components, parts, edges;
    if (!readCount(in, &vertices) || !readCount(in, &polys) || !readCount(in, &components) || !readCount(in, &parts) ||
        !readCount(in, &edges)) {
        return false;
    }
    if (!skipBytes(in, 12LL * vertices)) {
        return false;
    }
    for (int i = 0; i < polys; ++i) {
        int n;
        if (!skipBytes(in, 48) || !readCount(in, &n) || n < 3 || n > 12 || !skipBytes(in, 12LL * n + 4)) {
            return false;
        }
    }
    for (int i = 0; i < parts; ++i) {
        int rules;
        if (!skipBytes(in, 12) || !readCount(in, &rules) || rules > 4 || !skipBytes(in, 16LL * rules)) {
            return false;
        }
    }
    return skipBytes(in, 28LL * edges);
}
// ---- End of least form -----------------------------------------------------------------------

CEntityClassType CAINode::registryEntry("CAINode", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CAINode::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CAiSplinePath::registryEntry("CAiSplinePath", nullptr, nullptr, 1, &CSplinePath::registryEntry, 0);

void CAiSplinePath::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
