// Model instances (see model_instance.h) and their text form in level files: the model's name.
#include "engine/render/model_instance.h"

#include "engine/files/text/value_text.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/render/material.h"
#include "engine/render/model.h"
#include "engine/render/model_cache.h"
#include "engine/render/render_context.h"

#include <cstdio>
#include <cstring>

// Ties a model name to a shared cache entry and keeps what differs between uses of that model:
// shown parts, current frame, part transforms and bounding box. setModelName only stores the name
// and drops the old reference; cache must follow before anything that goes through model(), which
// stops fatally without a model. Changing the frame or a part's visibility merely sets dirty
// flags, and the transforms and box are recomputed when a render or a box query needs them.
CModelInstance::CModelInstance() : name() {}

CModelInstance::~CModelInstance() {
    freeMemory();
    CModelCache::removeReference(modelPtr);
}

void CModelInstance::freeMemory() {
    ourFree(partStatus);
    ourFree(transforms);
    partStatus = nullptr;
    transforms = nullptr;
}

bool CModelInstance::setModelName(const char* modelName) {
    const char* text = modelName ? modelName : "";
    // The terminator needs a place too, so 63 characters fit and 64 are refused. The test comes
    // before any change, which leaves the old name and model intact on refusal.
    if (std::strlen(text) >= sizeof(name)) {
        debugPrintf("CModelInstance::setModelName - name %.32s... is %d characters long, max is %d\n", text,
                    int(std::strlen(text)), int(sizeof(name)) - 1);
        return false;
    }
    std::snprintf(name, sizeof(name), "%s", text);
    // The reference goes even when the new name equals the old one, so cache has to be called
    // again in either case.
    CModelCache::removeReference(modelPtr);
    modelPtr = nullptr;
    return true;
}

const CModel& CModelInstance::model() const {
    if (!modelPtr) {
        GTFO("Tried to do something with model %s, but modelPtr not set.  (CModelInstance::cache not called.)", name);
    }
    return *modelPtr;
}

// Takes a reference to the named model and builds the per-instance lists for it. If the load
// fails, the model and lists held before remain as they were.
bool CModelInstance::cache(String& error, CStrList& warnings, bool) {
    if (name[0] == 0) {
        error = "No model name specified";
        return false;
    }
    CModel* loaded = CModelCache::load(name, error, warnings);
    if (!loaded) {
        return false;
    }
    // The old reference is released only after the new one is taken. If both are the same model,
    // its count goes from 1 to 2 and back to 1; the other order would free it and load it again.
    CModelCache::removeReference(modelPtr);
    modelPtr = loaded;
    freeMemory();
    const int N = loaded->getNodeCount();
    // At least one element is requested even for a model without nodes, so the request is never
    // for zero bytes.
    partStatus = static_cast<bool*>(ourMalloc(N > 0 ? N : 1));
    // Only a model with two or more frames gets a transform list; elsewhere a null list means the
    // model does not animate.
    if (loaded->frameCount >= 2) {
        transforms = static_cast<CXForm*>(ourMalloc((N > 0 ? N : 1) * int(sizeof(CXForm))));
    }
    if (partStatus && (loaded->frameCount < 2 || transforms)) {
        for (int n = 0; n < N; ++n) {
            partStatus[n] = true;
        }
        boxDirty = true;
    }
    // The new list holds no values yet; this flag makes refreshTransforms fill it before it is
    // used.
    transformsDirty = true;
    // An entry found by name comes back from CModelCache::load without its own cache call, so it
    // is made here. If it fails, the instance still holds its reference.
    return loaded->cache(error, warnings);
}

int CModelInstance::getMemoryUsage() const {
    const CModel& m = model();
    const int N = m.getNodeCount();
    // A fixed 112 bytes, one per node for the shown flags, and 64 per node when animated: 10 nodes
    // give 122 for a still model and 762 for an animated one.
    return 112 + N + (m.frameCount >= 2 ? 64 * N : 0);
}

bool CModelInstance::getPartStatus(int node) const {
    const CModel& m = model();
    if (node < 0 || node >= m.getNodeCount()) {
        GTFO("Invalid part index %d.\nModel %s only has %d parts.", node, name, m.getPartCount());
    }
    return partStatus[node];
}

void CModelInstance::setPartStatus(int node, bool shown) {
    const CModel& m = model();
    if (!partStatus) {
        GTFO("Part status list for model %s not yet allocated.", name);
    }
    // A negative index is ignored, so the -1 that findPartByName returns for an unknown name can
    // be passed straight in.
    if (node < 0) {
        return;
    }
    if (node >= m.getNodeCount()) {
        GTFO("Invalid part index %d.\nModel %s only has %d parts.", node, name, m.getPartCount());
    }
    partStatus[node] = shown;
    boxDirty = true;
}

int CModelInstance::findPartByName(const char* partName) const {
    const CModel& m = model();
    // Parts are the first nodes, so the index found also serves as a node index for setPartStatus.
    for (int p = 0; p < m.getPartCount(); ++p) {
        if (__kav_stricmp(m.getNodeName(p), partName) == 0) {
            return p;
        }
    }
    return -1;
}

int CModelInstance::enablePartsByNamePattern(const char* pattern, bool shown) {
    const CModel& m = model();
    int matched = 0;
    // Unlike findPartByName, this covers all nodes, collision meshes and tags included. The return
    // value counts matches, not flags that changed.
    for (int n = 0; n < m.getNodeCount(); ++n) {
        if (simplePatternMatch(pattern, m.getNodeName(n), false)) {
            setPartStatus(n, shown);
            ++matched;
        }
    }
    return matched;
}

bool CModelInstance::getTagToBodyMatrix(const char* tag, CXForm* out) const {
    const CModel& m = model();
    // Tags follow the parts and collision meshes: with 5 parts, 2 collision meshes and 9 nodes,
    // only nodes 7 and 8 are searched. When no tag matches, out is left untouched.
    for (int n = m.getPartCount() + m.collisionMeshCount; n < m.getNodeCount(); ++n) {
        if (__kav_stricmp(m.getNodeName(n), tag) != 0) {
            continue;
        }
        // A still model uses frame 0. If the list is stale, only this one node is computed for the
        // current frame, and the list stays marked dirty; otherwise the stored matrix is copied.
        if (!transforms) {
            *out = m.getPartToWorldMatrix(n, 0);
        } else if (transformsDirty) {
            *out = m.getPartToWorldMatrix(n, frame);
        } else {
            *out = transforms[n];
        }
        return true;
    }
    return false;
}

float CModelInstance::getCurrentPercent() const {
    const CModel& m = model();
    // Despite the name, the result is a fraction from 0 to 1: frame 5 of 11 frames gives 5 / 10 =
    // 0.5. The test for fewer than two frames avoids dividing by zero.
    return m.frameCount < 2 ? 0.0f : frame / float(m.frameCount - 1);
}

float CModelInstance::getEndFrame() const {
    return float(model().frameCount - 1);
}

void CModelInstance::setToFrame(float f) {
    if (!transforms) {
        return;
    }
    boxDirty = true;
    transformsDirty = true;
    const float last = float(modelPtr->frameCount - 1);
    // Clamps to the first and last frame: with 10 frames, 12.5 becomes 9 and -1 becomes 0.
    // Fractional frames are kept.
    frame = f < 0.0f ? 0.0f : (f > last ? last : f);
}

void CModelInstance::setToPercent(float p) {
    const CModel& m = model();
    if (m.frameCount >= 2 && transforms) {
        // The inverse of getCurrentPercent: 0.25 of 9 frames is frame 2. Values outside 0 to 1 are
        // clamped by setToFrame.
        setToFrame(p * float(m.frameCount - 1));
    }
}

void CModelInstance::refreshTransforms() const {
    if (transforms && transformsDirty) {
        const CModel& m = model();
        for (int n = 0; n < m.getNodeCount(); ++n) {
            transforms[n] = m.getPartToWorldMatrix(n, frame);
        }
        transformsDirty = false;
    }
}

void CModelInstance::refreshBox() const {
    if (boxDirty) {
        // The box is computed from the transforms, so they must be current first. Hidden parts
        // reach the calculation through partStatus, which is why setPartStatus marks the box
        // dirty.
        refreshTransforms();
        model().calcBoundingBox(&box, transforms, partStatus);
        boxDirty = false;
    }
}

const CBoundingBox3D& CModelInstance::getBoundingBox() const {
    // Called for its fatal stop alone: after setModelName has released the model, a box still
    // marked clean would otherwise be returned for the former one.
    model();
    refreshBox();
    return box;
}

void CModelInstance::render() const {
    SRenderContext context;
    context.reset();
    const SModelRenderOptions options;
    render(context, options);
}

void CModelInstance::render(const SRenderContext& context, const SModelRenderOptions& options) const {
    const CModel& m = model();
    refreshTransforms();
    m.render(partStatus, transforms, context, options);
}

bool CRWBase::readText_CModelInstance(CInStream& in, CModelInstance* out, String& err) {
    // A name the instance cannot hold is refused rather than cut: a shortened name could name
    // another model.
    char text[kModelInstanceNameSize];
    if (!readText_cstring(in, text, sizeof(text), err)) {
        return false;
    }
    // The buffer is as large as the instance's name, so a terminated string in it always passes
    // the length check. The model itself is not loaded until cache is called.
    out->setModelName(text);
    return true;
}

bool CRWBase::writeText_CModelInstance(COutStream& out, const CModelInstance* value, String& err) {
    return writeText_cstring(out, value->getModelName(), err);
}
