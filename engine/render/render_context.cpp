// Render options, the render context's mesh and bone-packet drawing, and the light list (see
// render_context.h; the choice of lights is the level's, in engine/level/light_selection.cpp).
#include "engine/render/render_context.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"
#include "engine/render/bone_packet.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_packet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Draws mesh and bone-packet lists in the way the context's mode asks for, and keeps the options,
// blend modes and light list that go with a pass. renderMesh turns the mode into an SMeshPass and
// drawMeshes walks the list with it: meshes with transforms are drawn singly, the others are
// gathered in a CMeshBatch that is flushed before the material changes. Bone lists take their own
// path through renderBoneMeshCommon. Both paths end in CRenderPacket::renderPacketList, which
// draws with the state current at that moment, so selection must come first. needsClipping is
// file-wide and carries the box test's result from drawMeshes to the flush.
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

// There is one set of saved values, not a stack: a second save before the restore overwrites the
// first. The pair also brackets allowMaterialRenderStateChanges, raised here and cleared by
// restoreMaterialState.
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

// A null material is not skipped by either test; its mesh is drawn with the state already current.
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
        // The whole batch is drawn under one clipping setting, and clipping is off again
        // afterwards. The flag is cleared even for an empty batch, so the next batch starts its
        // box tests afresh.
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
    // Selects a material only when it differs from the last one. Gathered meshes draw later, so
    // those already in the batch must be flushed before the state changes under them; with
    // transforms each mesh is drawn at once and no flush is needed.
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
            // Different materials with equal transparency share a batch here: values 0, 0, 2
            // select on the first and third mesh only. A null material counts as 0.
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
        // Skipping comes before selectFor, so a skipped mesh does not split a batch: materials A,
        // skipped B, A stay together with one selection.
        if (skipped(pass.skip, m)) {
            continue;
        }
        CMesh* mesh = meshes[i];
        // One renderPacketList call draws all its packets with the same matrices, so a mesh with
        // its own transform cannot join a batch. instance and instanceRestore must stay paired: a
        // mesh that fails the box test still reaches the restore.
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
        // While the flag is set, further meshes are added without a box test, until a flush clears
        // it.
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
    // Mode 0 writes the same seven values already set above, so the fields agree with what a later
    // setLightingMode(0) would leave.
    setLightingMode(ELightingMode(0));
}

// buildLightList ends true and lightingPath 2 for every mode, so a caller that wants other values
// must set them after this call. Mode 5 is the one that keeps probeAmbient true. Mode 4 is mapped
// to 3, which has no case, so the default stores 0.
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

// ---- SRenderContext ---------------------------------------------------------------------------

void SRenderContext::reset() {
    // Leaves the light pointers null and the mode 0. The options must follow the clearing, and the
    // blend modes the options, because each step reads or overwrites what the one before it wrote.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    options.setDefaults();
    determineMultiTextureBlendModes();
}

void SRenderContext::setRenderOptions(const SRenderOptions& o) {
    options = o;
    determineMultiTextureBlendModes();
}

// Full bright wins over the lighting path. With full bright off and a path other than 2, setBlend
// keeps its former values.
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
    // All eight slots are blackened first, so lights loaded for earlier drawing cannot linger in
    // slots the pool does not fill. The pool starts at slot 0, as no chosen lights precede it
    // here.
    for (int i = 0; i < SGen2SimpleLightContext::kMaxLights; ++i) {
        CMini3D::setLightColor(0.0f, 0.0f, 0.0f, i);
        CMini3D::setLightVector(CVector(0.0f, 0.0f, 0.0f), i);
    }
    char slot = 0;
    addPoolLights(slot);
}

void SRenderContext::renderMesh(CMesh** meshes, CMaterial** materials, int count, const CXForm* transforms) const {
    ProfileScope scope(tagRenderMesh);
    CMini3D::disableClipping();
    // drawMeshes skips its box test while this is set, so a leftover true would let meshes outside
    // the view into the first batch.
    needsClipping = false;
    SMeshPass pass;
    // The modes that select whole materials (0, 3, 4 and 9) are also those that save and restore
    // material state. A mode not listed, such as 13, draws nothing and reports nothing, whereas
    // renderBoneMeshCommon reports a mode it does not know.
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
    // Declared before any material is selected and alive until the function returns, so it spans
    // the early return of mode 11 as well.
    CSaveMultiTextureBlend savedBlend;
    // A CBonePacket** does not convert to a CRenderPacket**, though each pointer in it does, so
    // the pointers are copied into a local array in chunks: 600 packets go out as 256, 256 and 88.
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
    // Neighbours with the same material pointer form one run, selected once. The list order is
    // kept, so A, A, B, A gives three runs and selects A twice.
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
    // Equal priorities keep their order of arrival: into 9, 5, 5 a light of 7 lands at index 1 and
    // one of 5 at index 3. A front insert takes index 0 without comparing, so the list stays in
    // falling order only if p is at least priority[0].
    if (!atFront) {
        const int listed = count > 0 ? count : 0;
        while (index < listed && priority[index] >= p) {
            ++index;
        }
    }
    // Reached only when the list is full and all eight entries have priority p or higher; the list
    // is left unchanged.
    if (index >= kMaxLights) {
        return -1;
    }
    if (count < kMaxLights) {
        ++count;
    }
    // Shifts from the end so that no entry is overwritten before it is copied. If the list was
    // already full, count stays 8 and the last light drops out.
    for (int i = count - 1; i > index; --i) {
        priority[i] = priority[i - 1];
        lights[i] = lights[i - 1];
    }
    priority[index] = p;
    lights[index] = light;
    return index;
}
