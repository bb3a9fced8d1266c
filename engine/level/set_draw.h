// What the level set's drawing callbacks share: the switches, the part classification (lighting
// class, placement, material category), the render-packet batch and the light-context cache.
// One display-list pass runs at a time, so one instance of each serves every callback.
#pragma once

#include "engine/ground/math/bbox.h"

class CDisplayList;
class CMaterial;
class CPortalSet;
class CRenderPart;
class CRoom;
struct SDisplayListCallbackInfo;
struct SGen2SimpleLightContext;
struct SRenderContext;
struct SRenderOptions;

// One-bit-alpha parts are drawn into shadow maps while this is set.
extern bool gRenderSetTransparentShadowPieces;

namespace setdraw {

constexpr int kBatchSize = 2048;
constexpr int kLightContexts = 1024;
constexpr int kClasses = 7;
constexpr int kPlacements = 3;

// 1 under its own transform, 2 a brush instance, 0 as it stands.
int placementKind(const CRenderPart& part);
// 0 dynamically lit, 1 light-mapped, 2 vertex-lit; -1 not drawn by a lit pass.
int lightingClass(const CRenderPart& part, const SRenderOptions& options);
// The part's material, or null when its index is outside the set's table.
CMaterial* partMaterial(const CPortalSet& set, const CRenderPart& part);
// Blend mode 8 or more, or the vertex-alpha flag.
bool isBlended(const CMaterial& material);
// Blend mode 0 or 1 without the vertex-alpha flag.
bool isOpaqueOrOneBit(const CMaterial& material);
bool isPerPixelLit(const CMaterial& material);
// The blend mode of a lighting class, paired by whether the pass has a sun.
int classBlend(const SDisplayListCallbackInfo& info, int lightingClass);
// Some slab of the clip volume has the whole box on its far side (null: nothing is culled).
bool culledByClipVolume(const SDisplayListCallbackInfo& info, const CBoundingBox3D& box);

// The part's light context, handed out and set up on first use; a fatal stop past the cache.
SGen2SimpleLightContext* lightContext(CRenderPart& part, CDisplayList& list);
// Applies the part's light context (made on first use).
void applyLightContext(CRenderPart& part, CDisplayList& list);

// The render-packet batch.
void clearBatch();
// Flushes first when full; the caller settles clipping.
void batchPart(CRenderPart& part);
// Draws what the batch holds and empties it.
void flushBatch();
// The first lit pass: clipping follows what the batched parts needed.
void batchPartTrackingClipping(CRenderPart& part);
void flushBatchTrackingClipping();
// The room's light map on stage 3 while its block is resident, else white.
void setLightmap(const CRoom& room);
// Kind 1 under its transform, kind 2 as its brush mesh, with the light context when asked.
void drawPartIndividually(CPortalSet& set, CRenderPart& part, CDisplayList* lightList);

} // namespace setdraw
