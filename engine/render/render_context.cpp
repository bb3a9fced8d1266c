// Render options, the render context's mesh and bone-packet drawing, and light selection (see
// render_context.h).
#include "engine/render/render_context.h"

#include "engine/anim/bone_packet.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/math/xform.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_packet.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/diagnostics/profile.h"
#include "engine/runtime/game_hooks.h"
#include "engine/scene/display_list.h"
#include "engine/scene/dynamic_light.h"
#include "engine/world/portal_set.h"
#include "engine/world/room.h"
#include "engine/world/world_classes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool gRenderBoneMeshes = true;

bool isFirstPass(ERenderMode mode) {
    return int(mode) == 0 || int(mode) == 3;
}

namespace {

bool needsClipping = false;
ProfileTag tagRenderMesh("SRenderContext_renderMesh");
ProfileTag tagRenderBoneMeshCommon("SRenderContext_renderBoneMeshCommon");
ProfileTag tagBlendMorphs("SRenderContext_renderBoneMesh_BlendMorphs");
ProfileTag tagBlendMorphsCopy("SRenderContext_renderBoneMesh_BlendMorphs_CopyVerts");

constexpr int kBatchSize = 256;

EMultiTextureBlend blend(int b) {
    return EMultiTextureBlend(b);
}

void saveMaterialState() {
    CMini3D::saveLightEnable = CMini3D::useLighting;
    CMini3D::savePolyType = CMini3D::polyFlag;
    CMini3D::saveCullMode = CMini3D::cullMode;
    CMini3D::allowMaterialRenderStateChanges = 1;
}

void restoreMaterialState() {
    CMini3D::setLightEnable(CMini3D::saveLightEnable);
    CMini3D::setPolyType(CMini3D::savePolyType);
    CMini3D::setCullMode(CMini3D::saveCullMode);
    CMini3D::allowMaterialRenderStateChanges = 0;
}

enum ESelect { eSelectNone, eSelectFull, eSelectTransparency, eSelectWhiteOnce };
enum ESkip { eSkipNone, eSkipBlended, eSkipUnlit };

// How one mode draws a mesh list.
struct SMeshPass {
    ESelect select;
    ESkip skip;
    bool boxTest;
    bool saveState;
};

bool skipped(ESkip skip, const CMaterial* m) {
    switch (skip) {
    case eSkipBlended:
        return m && m->transparency == 8;
    case eSkipUnlit:
        return m && (m->flags & CMaterialGen2::kFlagLightingOff);
    default:
        return false;
    }
}

// A batch of meshes drawn without per-mesh transforms.
class CMeshBatch {
  public:
    void add(CMesh* mesh) {
        if (mCount == kBatchSize) {
            flush();
        }
        mPackets[mCount++] = mesh;
    }
    void flush() {
        if (mCount > 0) {
            if (needsClipping) {
                CMini3D::enableClipping();
            } else {
                CMini3D::disableClipping();
            }
            CRenderPacket::renderPacketList(mPackets, mCount);
            CMini3D::disableClipping();
        }
        needsClipping = false;
        mCount = 0;
    }

  private:
    CRenderPacket* mPackets[kBatchSize];
    int mCount = 0;
};

void drawMeshes(const SMeshPass& pass, CMesh** meshes, CMaterial** materials, int count, const CXForm* transforms) {
    if (pass.saveState) {
        saveMaterialState();
    }
    if (pass.select == eSelectWhiteOnce) {
        CMini3D::selectWhiteDiffuseMaterial();
    }
    CMeshBatch batch;
    const CMaterial* previous = nullptr;
    bool anySelected = false;
    int lastTransparency = 0;
    auto selectFor = [&](CMaterial* m, bool flushFirst) {
        if (pass.select == eSelectFull) {
            if (!anySelected || m != previous) {
                if (flushFirst) {
                    batch.flush();
                }
                if (m) {
                    m->select();
                }
            }
        } else if (pass.select == eSelectTransparency) {
            const int t = m ? m->transparency : 0;
            if (!anySelected || t != lastTransparency) {
                if (flushFirst) {
                    batch.flush();
                }
                if (m) {
                    m->selectTransparent();
                }
                lastTransparency = t;
            }
        }
        anySelected = true;
        previous = m;
    };
    for (int i = 0; i < count; ++i) {
        CMaterial* m = materials[i];
        if (skipped(pass.skip, m)) {
            continue;
        }
        CMesh* mesh = meshes[i];
        if (transforms) {
            CMini3D::instance(transforms[i]);
            selectFor(m, false);
            if (!pass.boxTest) {
                mesh->render();
            } else {
                if (CMini3D::setClipping(mesh->box.min, mesh->box.max)) {
                    mesh->render();
                }
                CMini3D::disableClipping();
            }
            CMini3D::instanceRestore();
            continue;
        }
        selectFor(m, true);
        if (pass.boxTest && !needsClipping) {
            if (!CMini3D::setClipping(mesh->box.min, mesh->box.max)) {
                continue;
            }
            if (CMini3D::getClipEnable()) {
                needsClipping = true;
            }
        }
        batch.add(mesh);
    }
    batch.flush();
    if (pass.saveState) {
        restoreMaterialState();
    }
}

} // namespace

// ---- SRenderOptions ---------------------------------------------------------------------------

void SRenderOptions::setDefaults() {
    lightingMode = ELightingMode(0);
    fullBright = false;
    lightingModeZero = true;
    dynamicLights = true;
    probeAmbient = false;
    lightingPath = 2;
    buildLightList = true;
    usePortalVisibility = true;
    reservedSwitch = true;
    halfOpacity = false;
    setDrawVariant = 0;
    reservedCount = 1;
    reservedScale = 0.5f;
    reservedLevel = 128;
    setDrawFlag = false;
    reservedFlagA = false;
    reservedFlagB = false;
    setLightingMode(ELightingMode(0));
}

void SRenderOptions::setLightingMode(ELightingMode mode) {
    int m = mode == 4 ? 3 : int(mode);
    fullBright = false;
    lightingModeZero = true;
    dynamicLights = true;
    probeAmbient = true;
    buildLightList = true;
    switch (m) {
    case 1:
    case 2:
        fullBright = true;
        lightingModeZero = false;
        dynamicLights = false;
        probeAmbient = false;
        break;
    case 0:
        probeAmbient = false;
        break;
    case 5:
        lightingModeZero = false;
        break;
    default:
        m = 0;
        probeAmbient = false;
        break;
    }
    lightingMode = ELightingMode(m);
    lightingPath = 2;
}

int SRenderOptions::getLightShadowMethod(const CBasicLightInfo* light) const {
    if (!light->lightSetFlag && !light->lightActorFlag) {
        return 0;
    }
    if (!light->castSetShadows && !light->castActorShadows) {
        return 0;
    }
    if (light->lightType > 2) {
        return 0;
    }
    switch (int(lightingMode)) {
    case 0:
        return lightingPath == 2 ? 3 : 1;
    case 3:
        return 1;
    default:
        return 0;
    }
}

// ---- SRenderContext ---------------------------------------------------------------------------

void SRenderContext::reset() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    options.setDefaults();
    determineMultiTextureBlendModes();
}

void SRenderContext::setRenderOptions(const SRenderOptions& o) {
    options = o;
    determineMultiTextureBlendModes();
}

void SRenderContext::determineMultiTextureBlendModes() {
    if (options.fullBright) {
        for (EMultiTextureBlend& b : setBlend) {
            b = blend(50);
        }
    } else if (options.lightingPath == 2) {
        const int pairs[6] = {66, 66, 67, 67, 50, 50};
        for (int i = 0; i < 6; ++i) {
            setBlend[i] = blend(pairs[i]);
        }
    }
    defaultBlend = blend(62);
}

void SRenderContext::applyBasicLightingState() const {
    CMini3D::setLightEnable(int(options.lightingMode) == 2 ? 0 : 1);
    for (int i = 0; i < SGen2SimpleLightContext::kMaxLights; ++i) {
        CMini3D::setLightColor(0.0f, 0.0f, 0.0f, i);
        CMini3D::setLightVector(CVector(0.0f, 0.0f, 0.0f), i);
    }
    char slot = 0;
    gGameHooks->setMini3DLightsFromPool(slot);
}

void SRenderContext::renderMesh(CMesh** meshes, CMaterial** materials, int count, const CXForm* transforms) const {
    ProfileScope scope(tagRenderMesh);
    CMini3D::disableClipping();
    needsClipping = false;
    SMeshPass pass;
    switch (int(mode)) {
    case 0:
    case 3:
        pass = {eSelectFull, eSkipNone, true, true};
        break;
    case 1:
        pass = {eSelectWhiteOnce, eSkipBlended, true, false};
        break;
    case 8:
    case 12:
        pass = {eSelectTransparency, eSkipBlended, true, false};
        break;
    case 4:
    case 9:
        pass = {eSelectFull, eSkipUnlit, false, true};
        break;
    case 11:
        pass = {eSelectNone, eSkipNone, true, false};
        break;
    case 14:
        pass = {eSelectNone, eSkipNone, false, false};
        break;
    default:
        return;
    }
    drawMeshes(pass, meshes, materials, count, transforms);
}

void SRenderContext::renderBoneMesh(CBonePacket** packets, CMaterial** materials, int count) const {
    renderBoneMeshCommon(packets, materials, count);
}

void SRenderContext::renderBoneMeshMorph(CBonePacket* packet, CMaterial* material, const SMorph*) const {
    renderBoneMeshCommon(&packet, &material, 1);
}

void SRenderContext::renderBoneMeshCommon(CBonePacket** packets, CMaterial** materials, int count) const {
    if (!gRenderBoneMeshes) {
        return;
    }
    ProfileScope scope(tagRenderBoneMeshCommon);
    const int m = int(mode);
    switch (m) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
        break;
    default:
        GTFO("FIXME! unhandled render mode = %d", m);
    }
    if (m == 13) {
        return;
    }
    CSaveMultiTextureBlend savedBlend;
    auto draw = [&](int first, int n) {
        CBonePacket** list = packets + first;
        CRenderPacket* run[kBatchSize];
        for (int done = 0; done < n;) {
            const int k = n - done < kBatchSize ? n - done : kBatchSize;
            for (int i = 0; i < k; ++i) {
                run[i] = list[done + i];
            }
            CRenderPacket::renderPacketList(run, k);
            done += k;
        }
    };
    if (m == 11) {
        draw(0, count);
        return;
    }
    const bool saveState = m == 0 || m == 3 || m == 4 || m == 9;
    if (saveState) {
        saveMaterialState();
    }
    if (m == 1) {
        CMini3D::selectWhiteDiffuseMaterial();
    }
    for (int start = 0; start < count;) {
        int end = start + 1;
        while (end < count && materials[end] == materials[start]) {
            ++end;
        }
        CMaterial* mat = materials[start];
        bool drawIt = true;
        switch (m) {
        case 0:
        case 3:
            if (mat) {
                mat->select();
            }
            break;
        case 4:
        case 9:
            drawIt = !(mat && (mat->flags & CMaterialGen2::kFlagLightingOff));
            if (drawIt && mat) {
                mat->select();
            }
            break;
        case 1:
            drawIt = !(mat && mat->transparency == 8);
            break;
        case 8:
        case 12:
            drawIt = !(mat && mat->transparency == 8);
            if (drawIt && mat) {
                mat->selectTransparent();
            }
            break;
        case 14:
            drawIt = !mat || mat->transparency == 0;
            break;
        }
        if (drawIt) {
            draw(start, end - start);
        }
        start = end;
    }
    if (saveState) {
        restoreMaterialState();
    }
}

// ---- SGen2SimpleLightContext ------------------------------------------------------------------

int SGen2SimpleLightContext::insert(CBasicLightInfo* light, uint8_t p, bool atFront) {
    int index = 0;
    if (!atFront) {
        const int listed = count > 0 ? count : 0;
        while (index < listed && priority[index] >= p) {
            ++index;
        }
    }
    if (index >= kMaxLights) {
        return -1;
    }
    if (count < kMaxLights) {
        ++count;
    }
    for (int i = count - 1; i > index; --i) {
        priority[i] = priority[i - 1];
        lights[i] = lights[i - 1];
    }
    priority[index] = p;
    lights[index] = light;
    return index;
}

bool SGen2SimpleLightContext::attenuation(const CBasicLightInfo& light, const CVector& pos, float radius, float* out) {
    float a = 0.0f;
    const int type = light.lightType;
    if (type == eLightSpot || type == eLightOmni || type == eLightProjectedOmni || type == eLightFakeSpot) {
        const float x = (pos - light.position).length() - light.innerFalloff;
        if (x < 0.0f) {
            a = 1.0f;
        } else {
            if (x > light.fallOff + radius) {
                return false;
            }
            a = light.fallOff <= light.innerFalloff ? 0.0f : (light.fallOff - x) / (light.fallOff - light.innerFalloff);
            if (a <= 0.0f) {
                return false;
            }
        }
        if (type != eLightOmni) {
            const CVector p = pos * light.worldToLight;
            float z = p.z;
            if (z <= 0.0f) {
                if (type != eLightProjectedOmni) {
                    return false;
                }
                z = std::fabs(z);
            }
            if (std::fabs(p.x) > z || std::fabs(p.y) > z) {
                return false;
            }
            const float aspect = light.aspect < 1.0f ? light.aspect : 1.0f;
            const float u = p.x / z, v = aspect * p.y / z;
            a *= 1.0f - std::sqrt(u * u + v * v);
        }
    } else if (type == eLightDirectional) {
        CVector c = pos;
        c.x = std::fmin(std::fmax(c.x, light.worldBounds.min.x), light.worldBounds.max.x);
        c.y = std::fmin(std::fmax(c.y, light.worldBounds.min.y), light.worldBounds.max.y);
        c.z = std::fmin(std::fmax(c.z, light.worldBounds.min.z), light.worldBounds.max.z);
        if ((c - pos).length() > radius) {
            return false;
        }
        a = 1.0f;
        const float cs[3] = {c.x, c.y, c.z};
        const float ls[3] = {light.position.x, light.position.y, light.position.z};
        const float boxFalloff[3] = {light.halfSize.x, light.halfSize.y, light.halfSize.z};
        for (int k = 0; k < 3; ++k) {
            if (boxFalloff[k] > 0.0f) {
                a *= 1.0f - std::fabs(cs[k] - ls[k]) / boxFalloff[k];
            }
        }
    }
    *out = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
    return true;
}

void SGen2SimpleLightContext::setup(const CVector& pos, float radius, int room, CDisplayList& list, bool forSetGeometry,
                                    bool forShadow) {
    const SRenderOptions& options = list.renderOptions;
    ambient[0] = ambient[1] = ambient[2] = 0.0f;
    if (options.fullBright) {
        count = -2;
        return;
    }
    if (int(options.lightingMode) == 2) {
        count = -1;
        return;
    }
    count = 0;
    const CRoom* inRoom = room >= 0 && room < gPortalSet->mNumRooms ? gPortalSet->mRooms[room] : nullptr;
    if (!forShadow) {
        gPortalSet->getAmbientForRoom(room, &ambient[0], &ambient[1], &ambient[2]);
        if (options.probeAmbient && !forSetGeometry && inRoom && inRoom->mNumLightingProbes > 0) {
            // The probes' colours are averaged with the room's own ambient in the sum.
            const int probes = std::min(int(inRoom->mNumLightingProbes), kRoomMaxProbes);
            for (int i = 0; i < probes; ++i) {
                const int index = inRoom->mLightingProbeIndices[i];
                if (index < 0 || index >= gPortalSet->mNumLightingProbes) {
                    continue;
                }
                const CLightingProbe& probe = gPortalSet->mLightingProbes[index];
                const uint32_t c = probe.sampleAmbient(probe.mPos - pos);
                ambient[0] += float((c >> 16) & 0xFF) / 255.0f;
                ambient[1] += float((c >> 8) & 0xFF) / 255.0f;
                ambient[2] += float(c & 0xFF) / 255.0f;
            }
            for (float& channel : ambient) {
                channel /= float(inRoom->mNumLightingProbes);
            }
        }
    }
    if (inRoom) {
        // Indices come from the level file: one past the set's lights is skipped, not read.
        const int lights = std::min(int(inRoom->mNumLights), kRoomMaxLights);
        for (int i = 0; i < lights; ++i) {
            const int index = inRoom->mLightIndices[i];
            if (index < 0 || index >= kMaxSetLights || index >= gPortalSet->mNumLights) {
                continue;
            }
            CPortalLight& light = gPortalSet->mLights[index];
            if ((!forSetGeometry && !light.lightActorFlag) || (forSetGeometry && !light.lightSetFlag) ||
                (forShadow && !light.castActorShadows)) {
                continue;
            }
            float a;
            if (attenuation(light, pos, radius, &a)) {
                insert(&light, uint8_t(255.0f * a), false);
            }
        }
    }
    // The display list's sun would come here, in front at priority 255; nothing defines its
    // switch, its direction or which rooms it reaches (the set file carries none of them), so
    // there is no sun to offer.
    if (forSetGeometry) {
        return;
    }
    for (int i = 0; i < gDynamicLightQueue->mCount; ++i) {
        CDynamicLightInfo& light = gDynamicLightQueue->mLights[i];
        if (!light.lightActorFlag || (forShadow && !light.castActorShadows) || light.lightType != eLightOmni) {
            continue;
        }
        float a;
        if (attenuation(light, pos, radius, &a)) {
            insert(&light, uint8_t(255.0f * a), false);
        }
    }
}

void SGen2SimpleLightContext::setupForNode(SDisplayListCallbackInfo& info) {
    const int room = gPortalSet->findRoomForPoint(info.node->position);
    if (room < 0) {
        GTFO("SGen2SimpleLightContext::setupForPoint - invalid room index %d\n", room);
    }
    setup(info.node->position, info.node->radius, room, *info.displayList, false, false);
}

void SGen2SimpleLightContext::setupForShadowNode(SDisplayListCallbackInfo& info) {
    const int room = gPortalSet->findRoomForPoint(info.node->position);
    if (room < 0) {
        GTFO("SGen2SimpleLightContext::setupForPoint - invalid room index %d\n", room);
    }
    setup(info.node->position, info.node->radius, room, *info.displayList, false, true);
}

void SGen2SimpleLightContext::setRenderState(const CVector& pos, bool extraLight) {
    if (count == -2) {
        return;
    }
    if (count == -1) {
        CMini3D::setLightEnable(0);
        return;
    }
    int n = count;
    if (extraLight && count + 1 > kMaxLights) {
        n = kMaxLights - 1;
    }
    for (int i = 0; i < n; ++i) {
        const CBasicLightInfo& light = *lights[i];
        CVector direction;
        if (light.lightType == eLightDirectional) {
            direction = light.orientation.getBodyZAxisInInertialSpace();
        } else {
            direction = pos - light.position;
            if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) {
                direction = CVector(0.0f, -1.0f, 0.0f);
            } else {
                direction.normalize();
            }
        }
        CMini3D::setLightVector(direction, i);
        const float s = priority[i] / 255.0f;
        float channel[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned byte = (light.color >> (16 - 8 * c)) & 0xFF;
            channel[c] = std::fmin((1.0f / 255.0f) * s * float(byte) * light.intensity, 2.0f);
        }
        CMini3D::setLightColor(channel[0], channel[1], channel[2], i);
    }
    if (extraLight) {
        CVector fill = orient2Delta(CEulerAngles(-0.75f, 3.881813f, 0.0f));
        CMatrix view;
        CMini3D::getViewOrientation(&view);
        fill = view.xformB2I(fill);
        fill.normalize();
        CMini3D::setLightVector(fill, n);
        CMini3D::setLightColor(1.0f, 1.0f, 200.0f / 255.0f, n);
    } else if (n < kMaxLights) {
        CMini3D::setLightColor(0.0f, 0.0f, 0.0f, n);
        CMini3D::setLightVector(CVector(0.0f, 0.0f, 0.0f), n);
    }
    char slot = char(count);
    gGameHooks->setMini3DLightsFromPool(slot);
    count = int8_t(slot);
    for (int i = count; i < kMaxLights; ++i) {
        CMini3D::setLightColor(0.0f, 0.0f, 0.0f, i);
        CMini3D::setLightVector(CVector(0.0f, 0.0f, 0.0f), i);
    }
    CMini3D::setAmbientLight(ambient[0], ambient[1], ambient[2]);
    CMini3D::setLightEnable(1);
}
