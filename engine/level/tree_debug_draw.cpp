// Drawing a room's triangle tree over the scene for inspecting collision geometry: each visible
// leaf's faces flat-lit in a colour chosen by the options, and the flagged feature edges and
// corners outlined in batched lines.
#include "engine/collision/bounding_volume.h"
#include "engine/ground/math/random.h"
#include "engine/level/room.h"
#include "engine/physics/geom.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"

#include <cstdint>

namespace {

constexpr int kEdgeBatch = 254; // vertices: 127 lines
// Caps the faces drawn per leaf and fixes the buffer layout in renderRecursive, where the indices
// start after 3 * 256 = 768 vertices.
constexpr int kLeafFaces = 256;
constexpr int kPartHalfTransparent = 0x4000;
constexpr float kPullTowardsViewer = 0.005f;
constexpr float kTickLength = 0.1f;
constexpr uint32_t kEdgeColour = 0xFF000000u;
constexpr uint32_t kTickColour = 0xFFFFFFFFu;

// Points into the shared scratch buffer and is set by render() just before the edge walk, so
// addRenderEdge must not be called outside that walk.
SD3DLVertex* renderEdgesVertexList = nullptr;
int renderEdgesVertexCount = 0;

// Spreads a small stable index over the colour cube so neighbours differ visibly.
uint32_t indexColour(uint32_t index) {
    // The product wraps at 32 bits and its top 24 bits become the colour: index 1 gives 0x9E3779.
    // Index 0 would give black, so callers add 1.
    return (index * 2654435761u) >> 8;
}

SD3DLVertex vertex(const CVector& p, uint32_t colour) {
    SD3DLVertex v{};
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.color = colour;
    return v;
}

// Moves a point 0.5% of the way to the viewer, so lines win the depth test against the faces they
// lie on. At 100 units away that is half a unit.
CVector pulled(const CVector& p, const CVector& viewer) {
    return p + (viewer - p) * kPullTowardsViewer;
}

} // namespace

void CBoundingVolumeTree::addToDisplayList(CDisplayList& list) {
    if (!mRoot) {
        return;
    }
    const int flags = list.checkBox(mRoot->mBox, 0x42);
    if (flags & 0x807) {
        // The node keeps the tree itself (no copy): the callback draws it.
        list.addNodeNoTrivialReject(mRoot->mBox, treeRenderCallback, flags, 0, this);
    }
}

void treeRenderCallback(SDisplayListCallbackInfo* info) {
    CDisplayListNode& node = *info->node;
    auto* tree = const_cast<CBoundingVolumeTree*>(static_cast<const CBoundingVolumeTree*>(node.userData));
    CBoundingVolumeTree::SRenderOptions options;
    // The node's flags serve as both mode and highlight mask. With colour mode 4 the mask is never
    // read, as only mode 5 looks at it.
    options.mMode = node.flags;
    options.mColorMode = 4;
    options.mHighlightMask = node.flags;
    options.mDrawEdges = true;
    tree->render(options);
}

// Swaps the scene's lights for a fixed pair, draws the faces, then the outlines, and puts the
// lights back. An empty tree draws nothing, since both walks accept a null root.
void CBoundingVolumeTree::render(const SRenderOptions& options) {
    float ambient[3];
    CMini3D::getAmbientLight(&ambient[0], &ambient[1], &ambient[2]);
    CVector savedDirection[8];
    float savedColour[8][3];
    for (int i = 0; i < 8; ++i) {
        // As stored (world space, normalised), so each comes back exactly.
        savedDirection[i] = CMini3D::iLightDir[i];
        CMini3D::getLightColor(&savedColour[i][0], &savedColour[i][1], &savedColour[i][2], i);
    }
    CMini3D::setLightVector(CVector(0.5f, -1.0f, 1.0f), 0);
    CMini3D::setLightColor(0.48f, 0.48f, 0.5f, 0);
    CMini3D::setLightVector(CVector(-1.0f, 0.8f, 0.5f), 1);
    CMini3D::setLightColor(0.52f, 0.52f, 0.5f, 1);
    // The other six lights are blacked out so that the scene's own lighting cannot tint the debug
    // colours.
    for (int i = 2; i < 8; ++i) {
        CMini3D::setLightColor(0.0f, 0.0f, 0.0f, i);
        CMini3D::setLightVector(CVector(0.0f, 0.0f, 0.0f), i);
    }
    CMini3D::setAmbientLight(0.4f, 0.4f, 0.4f);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    CMini3D::setDefaultMaterialStates();
    CMini3D::selectWhiteTexture(ETextureStage(0));
    renderRecursive(mRoot, options);
    // Faces and edges use the same scratch buffer, so the edge walk may start only once every
    // leaf's faces have been submitted.
    if (options.mDrawEdges) {
        CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
        renderEdgesVertexList = static_cast<SD3DLVertex*>(CMini3D::tempVertexBuffer);
        renderEdgesVertexCount = 0;
        renderEdgesRecursive(mRoot);
        // addRenderEdge draws only when the batch is full, so the last, partly filled one is drawn
        // here.
        if (renderEdgesVertexCount > 0) {
            CMini3D::lineList(renderEdgesVertexList, renderEdgesVertexCount, false);
        }
        renderEdgesVertexCount = 0;
    }
    for (int i = 0; i < 8; ++i) {
        CMini3D::iLightDir[i] = savedDirection[i];
        CMini3D::setLightColor(savedColour[i][0], savedColour[i][1], savedColour[i][2], i);
    }
    CMini3D::setAmbientLight(ambient[0], ambient[1], ambient[2]);
}

void CBoundingVolumeTree::renderRecursive(CBoundingVolumeNode* node, const SRenderOptions& options) {
    // A rejected box prunes the whole subtree. For a leaf that passes, this call also leaves the
    // clipping set for its own box.
    if (!node || !CMini3D::setClippingWithFog(node->mBox.min, node->mBox.max)) {
        return;
    }
    if (!node->isLeafNode()) {
        renderRecursive(node->mFirstChild, options);
        renderRecursive(node->second(), options);
        return;
    }
    const CRoom* room = mRoot->mRoom;
    const CBoundingVolumeLeaf* leaf = node->leaf();
    if (!room || !leaf) {
        return;
    }
    // One leaf at a time in the shared scratch buffer: vertices first, indices after them.
    auto* vertices = static_cast<SD3DLVertex*>(CMini3D::tempVertexBuffer);
    auto* indices = reinterpret_cast<unsigned short*>(vertices + 3 * kLeafFaces);
    // The leaf's place in the tree's block: the same for every frame and every run.
    const uint32_t leafIndex =
        uint32_t(reinterpret_cast<const char*>(leaf) - static_cast<const char*>(mMemory)) / uint32_t(sizeof(void*));
    int drawn = 0;
    // Faces past the cap are left out because the indices begin where their vertices would go.
    for (int f = 0; f < leaf->mNumFaces && f < kLeafFaces; ++f) {
        const uint32_t face = leaf->mFaces[f];
        const int partIndex = facePart(face);
        if (partIndex >= room->mNumCollisionParts) {
            continue;
        }
        const CCollisionPart& part = room->mCollisionParts[partIndex];
        uint32_t alpha = 0xFF;
        if (part.mFlags & kPartHalfTransparent) {
            alpha = 0x80;
        } else if (options.mMode == 2) {
            continue;
        }
        uint32_t rgb;
        switch (options.mColorMode) {
        case 3:
            rgb = indexColour(uint32_t(partIndex) + 1u);
            break;
        case 4:
            // Faces of a leaf step by 32 from the leaf's base colour. The steps raise blue first
            // and carry into green, and the mask keeps the sum out of the alpha byte.
            rgb = (indexColour(leafIndex + 1u) + 32u * uint32_t(f)) & 0xFFFFFFu;
            break;
        case 5:
            // The XOR turns the 0x404E80 bits round, so those count when clear, while 0x100000
            // counts when set. A part with flags 0x404E80 yields 0 and stays grey under any mask.
            rgb = (((part.mFlags & 0x504E80) ^ 0x404E80) & options.mHighlightMask) ? 0xB26666u : 0x808080u;
            break;
        case 6:
            rgb = getGroundTypeDebugColor(part.mPartId) & 0xFFFFFFu;
            break;
        default:
            rgb = 0xFFFFFFu;
            break;
        }
        SCollisionTri tri;
        leaf->getTri(f, tri);
        // Such triangles take a new random colour at each draw, so they flicker and stand out.
        if (tri.isSuspicious()) {
            const uint32_t r = uint32_t(inlineRand()) & 0xFF;
            const uint32_t g = uint32_t(inlineRand()) & 0xFF;
            const uint32_t b = uint32_t(inlineRand()) & 0xFF;
            rgb = r << 16 | g << 8 | b;
        }
        SVertex lit{};
        // Only the first corner is lit, and its intensity colours the whole face, which gives the
        // flat look.
        lit.x = tri.V0.x;
        lit.y = tri.V0.y;
        lit.z = tri.V0.z;
        lit.nx = tri.nx;
        lit.ny = tri.ny;
        lit.nz = tri.nz;
        float intensity[4] = {0, 0, 0, 0}; // blue, green, red, alpha
        CMini3D::lightPoint(&lit, intensity);
        auto channel = [](uint32_t value, float scale) {
            // Clamped before packing, as a larger value would spill into the next channel: 128 at
            // intensity 2.5 gives 320 and is held at 255.
            const int c = int(float(value) * scale);
            return uint32_t(c < 0 ? 0 : (c > 255 ? 255 : c));
        };
        const uint32_t colour = alpha << 24 | channel((rgb >> 16) & 0xFF, intensity[2]) << 16 |
                                channel((rgb >> 8) & 0xFF, intensity[1]) << 8 | channel(rgb & 0xFF, intensity[0]);
        for (int k = 0; k < 3; ++k) {
            // Placed by the count drawn, not by f, so skipped faces leave no gaps. The highest
            // index is 3 * 255 + 2 = 767, well within an unsigned short.
            vertices[3 * drawn + k] = vertex(tri.vertex(k), colour);
            indices[3 * drawn + k] = static_cast<unsigned short>(3 * drawn + k);
        }
        ++drawn;
    }
    if (drawn > 0) {
        CMini3D::setDefaultMaterialStates();
        CMini3D::selectWhiteTexture(ETextureStage(0));
        CMini3D::polyList(vertices, 3 * drawn, indices, drawn);
    }
}

void CBoundingVolumeTree::renderEdgesRecursive(CBoundingVolumeNode* node) {
    if (!node || !CMini3D::setClippingWithFog(node->mBox.min, node->mBox.max)) {
        return;
    }
    if (!node->isLeafNode()) {
        renderEdgesRecursive(node->mFirstChild);
        renderEdgesRecursive(node->second());
        return;
    }
    const CBoundingVolumeLeaf* leaf = node->leaf();
    if (!leaf) {
        return;
    }
    const CVector viewer = CMini3D::getViewPosition();
    for (int f = 0; f < leaf->mNumFaces; ++f) {
        // Bits 0 to 2 flag the edges and bits 3 to 5 the corners, as the two tests below read
        // them.
        const int features = faceFeatureFlags(leaf->mFaces[f]);
        if (!features) {
            continue;
        }
        SCollisionTri tri;
        leaf->getTri(f, tri);
        // The normal is left at its raw length, since only the sign of the comparison with the
        // triangle's plane matters.
        const CVector n = (tri.V1 - tri.V0).crossProduct(tri.V2 - tri.V1);
        if (n.dotProduct(viewer) < n.dotProduct(tri.V0)) {
            continue; // seen from behind
        }
        CVector p[3] = {pulled(tri.V0, viewer), pulled(tri.V1, viewer), pulled(tri.V2, viewer)};
        for (int e = 0; e < 3; ++e) {
            if (features & (1 << e)) {
                // Edge e runs from corner e to the next, so edge 2 closes the triangle from corner
                // 2 to corner 0.
                addRenderEdge(p[e], p[(e + 1) % 3], kEdgeColour);
            }
        }
        // A second pull brings the corner ticks in front of the edge lines just added.
        for (CVector& q : p) {
            q = pulled(q, viewer);
        }
        for (int c = 0; c < 3; ++c) {
            if (features & (8 << c)) {
                const CVector& at = p[c];
                const CVector& next = p[(c + 1) % 3];
                const CVector& previous = p[(c + 2) % 3];
                // Each flagged corner gets two ticks, covering a tenth of the edge to either
                // neighbour.
                addRenderEdge(at, at + (next - at) * kTickLength, kTickColour);
                addRenderEdge(at, at + (previous - at) * kTickLength, kTickColour);
            }
        }
    }
}

void CBoundingVolumeTree::addRenderEdge(const CVector& a, const CVector& b, unsigned int color) {
    // Vertices are added in pairs and the limit is even, so a count below 254 always leaves room
    // for both. The buffer is reused from its start after each draw.
    if (renderEdgesVertexCount >= kEdgeBatch) {
        CMini3D::lineList(renderEdgesVertexList, renderEdgesVertexCount, false);
        renderEdgesVertexCount = 0;
    }
    renderEdgesVertexList[renderEdgesVertexCount++] = vertex(a, color);
    renderEdgesVertexList[renderEdgesVertexCount++] = vertex(b, color);
}
