// The effects manager: the effect heap, the cache, the instance pool and handles, and every
// operation on instances (see flarion.h). The report, the overlay and the package handler are
// in flarion_report.cpp.
#include "engine/media/effects/flarion.h"

#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/color_variables.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion_pool.h"
#include "engine/media/effects/frame_instances.h"
#include "engine/render/mini3d.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kEffectDirectory = "fx";

ProfileTag profileTag_flarionProcess("CFlarion_process");
ProfileTag profileTag_flarionAddToDisplayList("CFlarion_addToDisplayList");

// The address as allocated, kept because ourFree needs it and not the aligned base given to
// gFlarionHeap. It also tells init() whether the manager is already running.
void* heapPtr = nullptr;

// A running average in which each new value counts for a tenth: 2.0 followed by 3.0 gives 2.1. The
// exact value -1, set by the constructor, means nothing has been measured yet, and the first
// measurement is then taken whole.
void smooth(float* average, float measured) {
    if (*average == -1.0f) {
        *average = measured;
    } else {
        *average += 0.1f * (measured - *average);
    }
}

// Only a hibernating instance changes state. Moving a released or inactive one therefore does not
// bring it back to active.
void wake(CEffectInstance* instance) {
    if (instance->mState == eEffectHibernating) {
        instance->mState = eEffectActive;
    }
}

} // namespace

// The pool and the cache are defined before the manager, so that they outlive its destructor.
StaticHeap<CEffectInstance, CFlarion::kMaxEffectInstances> effectInstances;
// The list owns its effects: uncacheEffect and resetEffectCache delete what they take out of it.
Array<CEffect*> cachedEffects;
CGarbageHeap gFlarionHeap;

namespace {
CFlarion theFlarion;
}
CFlarion* gFlarion = &theFlarion;

bool flarionBaseName(const char* name, char (&out)[kPathBufferSize]) {
    // The limit applies to the name as passed, with its extension, and is checked before the copy
    // so that a long name is refused rather than cut. "sparks.qfx" gives "sparks", the form under
    // which effects are cached.
    if (!name || std::strlen(name) > size_t(CFlarion::kMaxNameLength)) {
        return false;
    }
    std::snprintf(out, sizeof(out), "%s", name);
    removeExtension(out);
    return true;
}

// The serial starts at its top value, so the first startEffect wraps it to 1.
CFlarion::CFlarion() : mShowDebug(false), mProcessTime(-1.0f), mRenderTime(-1.0f), mHandleSerial(0xFFFF) {}

CFlarion::~CFlarion() {
    kill();
}

// May be called again while running: instances are destroyed before their heap is replaced, while
// the effects in the cache stay.
void CFlarion::init() {
    if (heapPtr) {
        // Started again without a stop: what ran on the old heap goes with it.
        resetEffectInstances();
        gFlarionHeap.kill();
        ourFree(heapPtr);
    }
    heapPtr = ourMalloc(kHeapBlockBytes);
    if (!heapPtr) {
        GTFO("FLARION: Unable to allocate heap");
    }
    // Rounds up to the next multiple of the granule, which has to be a power of two for the mask
    // to work. For a granule of 16, 0x1009 becomes 0x1010. The rounding can skip up to
    // kHeapGranule - 1 bytes, which the allocated block has to hold beyond kHeapSize.
    const uintptr_t base = (reinterpret_cast<uintptr_t>(heapPtr) + (kHeapGranule - 1)) & ~uintptr_t(kHeapGranule - 1);
    gFlarionHeap.init(base, kHeapSize, kHeapGranule, kHeapMaxBlocks);
    kFlarionConstantZeroFloat.mName = "constantZeroFloat";
    kFlarionConstantOneFloat.mName = "constantOneFloat";
    kFlarionConstantZeroVector.mName = "constantZeroVector";
    kFlarionConstantZeroOrient.mName = "constantZeroOrient";
    kFlarionConstantWhiteColor.mName = "constantWhiteColor";
    kFlarionConstantBlackColor.mName = "constantBlackColor";
}

void CFlarion::kill() {
    // Instances and effects go first, while the heap that instances may have memory on still
    // exists; the raw block is freed last.
    resetEffectCache();
    gFlarionHeap.kill();
    ourFree(heapPtr);
    heapPtr = nullptr;
}

// ---- The cache ------------------------------------------------------------------------------

bool CFlarion::cacheEffect(const char* name, String& error, CStrList& messages) {
    // No name means nothing to do and counts as success.
    if (!name || !*name) {
        return true;
    }
    char base[kPathBufferSize];
    if (!flarionBaseName(name, base)) {
        error.printf("Effect name longer than %d characters", kMaxNameLength);
        debugPrintf("**FAILED** %s\n", static_cast<const char*>(error));
        return false;
    }
    // The extension is taken from the full name, since base has already lost it. A ".glm" name
    // adds a message for the caller but still returns true, and nothing is loaded.
    char extension[kPathBufferSize];
    splitFilename(name, nullptr, nullptr, nullptr, extension);
    if (__kav_stricmp(extension, ".glm") == 0) {
        messages.addf("Glimmet no longer supported.  Please replace '%s' with a Flarion effect.", name);
        debugPrintf("Glimmet no longer supported.  Please replace '%s' with a Flarion effect.\n", name);
        return true;
    }
    CEffect* effect = getEffect(base);
    if (effect && effect->mIsCached) {
        return true;
    }
    // An effect that is in the list but not marked as cached skips the load and goes straight to
    // cache() below.
    if (!effect) {
        debugPrintIndent(1);
        char file[kPathBufferSize + 4];
        std::snprintf(file, sizeof(file), "%s.qfb", base);
        CInStreamFile stream;
        String refusal;
        // The limit is tested before the file is opened. All three failures leave effect null and
        // share the exit below, after the stream is closed and the indent is restored.
        if (cachedEffects.mCount >= kMaxCachedEffects) {
            error.printf("Too many effects already cached (%d)", kMaxCachedEffects);
        } else if (!stream.open(kEffectDirectory, file, eFileModeBinary)) {
            error.printf("Can't open '%s'", file);
        } else {
            effect = new CEffect;
            // A file that ends early or whose module tree cannot run is refused rather than
            // cached half-read.
            if (!effect->loadBinary(stream, refusal)) {
                delete effect;
                effect = nullptr;
                error.printf("Can't load '%s': %s", file, static_cast<const char*>(refusal));
            }
        }
        stream.close();
        debugPrintIndent(-1);
        if (!effect) {
            debugPrintf("**FAILED** %s\n", static_cast<const char*>(error));
            return false;
        }
        effect->mEffectName = base;
        cachedEffects.add(effect);
    }
    // The effect is named and in the list before cache() runs, so a lookup by name made during
    // that call finds it instead of reading the file again.
    debugPrintf("FLARION: Caching '%s'\n", base);
    effect->cache();
    return true;
}

// For callers with no use for the result: the error and messages are dropped, and a failure shows
// only in the debug output.
void CFlarion::cacheEffectUngracefully(const char* name) {
    String error;
    CStrList messages;
    cacheEffect(name, error, messages);
}

// Looks up by base name, so a name with or without its extension finds the same effect. A null or
// overlong name yields null, like an unknown one.
CEffect* CFlarion::getEffect(const char* name) {
    char base[kPathBufferSize];
    if (!flarionBaseName(name, base)) {
        return nullptr;
    }
    for (int i = 0; i < cachedEffects.mCount; ++i) {
        if (cachedEffects[i]->mEffectName == base) {
            return cachedEffects[i];
        }
    }
    return nullptr;
}

// The 0.8 build's uncache compares the name as given, extension and all, so "x.qfx" misses "x".
CEffect* CFlarion::findEffectNamed(const char* name) {
    for (int i = 0; i < cachedEffects.mCount; ++i) {
        if (cachedEffects[i]->mEffectName == name) {
            return cachedEffects[i];
        }
    }
    return nullptr;
}

// A module's destructor may uncache another effect (a meta effect's child) while an effect is
// deleted here: each entry leaves the list before its effect is deleted, so that the nested
// removal finds the list whole and nothing is skipped or deleted twice.
bool CFlarion::uncacheEffect(const char* name) {
    CEffect* effect = isEarlyRevision() ? findEffectNamed(name) : getEffect(name);
    if (!effect) {
        return false;
    }
    // The handles are gathered first, because killing an instance takes it out of the list being
    // walked. The array cannot overflow, as it has one entry for each place in the pool.
    int handles[kMaxEffectInstances];
    int count = 0;
    for (CEffectInstance* i = effectInstances.getFirst(); i; i = effectInstances.getNext(i)) {
        if (i->mEffect == effect) {
            handles[count++] = handleOf(i);
        }
    }
    for (int k = 0; k < count; ++k) {
        // Every instance points to its effect through mEffect, so all of them must be gone before
        // the effect is deleted below.
        killEffect(handles[k]);
    }
    for (int i = 0; i < cachedEffects.mCount; ++i) {
        if (cachedEffects[i] == effect) {
            cachedEffects.remove(i, 1);
            break;
        }
    }
    delete effect;
    return true;
}

void CFlarion::resetEffectInstances() {
    // The head is read anew on each pass, so the loop holds no pointer to an instance that has
    // left the list.
    while (CEffectInstance* head = effectInstances.getFirst()) {
        destroyInstance(head);
    }
}

void CFlarion::resetEffectCache() {
    // Instances go first because they point into the effects deleted below.
    resetEffectInstances();
    while (cachedEffects.mCount > 0) {
        CEffect* effect = cachedEffects[0];
        cachedEffects.remove(0, 1);
        delete effect;
    }
}

// ---- Instances and handles ------------------------------------------------------------------

int CFlarion::handleOf(CEffectInstance* instance) const {
    // The slot fills the upper half and the serial the lower: slot 3 with serial 5 gives 0x30005.
    // Serials start at 1, so a valid handle is not 0, even in slot 0.
    return flarionSlotOf(instance) << 16 | int(instance->mSerial);
}

// Turns a handle back into its instance, or null when it is out of range or stale. If slot 3 was
// started again with serial 6, the old handle 0x30005 no longer matches and finds nothing. The
// operations that take a handle rely on this null.
CEffectInstance* CFlarion::getEffectInstanceFromHandle(int handle) {
    if (handle == 0) {
        return nullptr;
    }
    const unsigned slot = (unsigned(handle) >> 16) & 0x7FFFu;
    const unsigned serial = unsigned(handle) & 0xFFFFu;
    if (slot >= unsigned(kMaxEffectInstances) || serial == 0) {
        return nullptr;
    }
    HeapNode<CEffectInstance>& node = effectInstances.mNodes[slot];
    // A free node holds no live instance, so the marker must be tested before its item is read.
    if (node.mPrev == reinterpret_cast<HeapNode<CEffectInstance>*>(kHeapNodeFreeMarker)) {
        return nullptr;
    }
    CEffectInstance* instance = node.item();
    return instance->mSerial == serial ? instance : nullptr;
}

void CFlarion::destroyInstance(CEffectInstance* instance) {
    instance->mState = eEffectInactive;
    effectInstances.remove(instance);
}

// Returns 0 whenever no instance runs afterwards: no free slot, an unknown effect or a failed
// setup. An effect that is in the list but not cached is instead a fatal stop.
int CFlarion::startEffect(const char* name, int group, bool useEffectHeap) {
    if (effectInstances.isFull()) {
        debugPrintf("FLARION: **WARNING** No free effect slots\n");
        return 0;
    }
    CEffect* effect = getEffect(name);
    if (!effect) {
        return 0;
    }
    if (!effect->mIsCached) {
        GTFO("FLARION: Trying to start effect %s but it hasn't been cached.", name);
    }
    CEffectInstance* instance = effectInstances.add();
    // Pool slots are used again, so whatever the last instance left behind is cleared before the
    // fields are filled.
    instance->reset();
    // The serial has to fit the handle's 16 bits, so 0xFFFF is followed by 1. Zero is passed over
    // because getEffectInstanceFromHandle refuses it.
    if (++mHandleSerial > 0xFFFF) {
        mHandleSerial = 1;
    }
    instance->mSerial = uint32_t(mHandleSerial);
    instance->mGroup = group;
    instance->mEffect = effect;
    instance->mDuration = effect->mDefaultDuration;
    instance->mState = eEffectActive;
    instance->mUseEffectHeap = useEffectHeap;
    const int handle = handleOf(instance);
    // Setup comes after the fields are filled, as it is handed the instance to work on. If it
    // fails, the half-built instance goes through killEffect like any other, which gives its slot
    // back.
    if (!effect->setupEffectInstance(instance)) {
        debugPrintf("FLARION: Effect heap full.  Unable to start effect %s.\n", name);
        killEffect(handle);
        return 0;
    }
    return handle;
}

// No check is needed after a failed start: the handle is then 0, the setters refuse it, and 0 is
// returned. The overloads below build on this in the same way. The position is set only after the
// effect's setup has run.
int CFlarion::startEffect(const char* name, const CVector& position) {
    const int handle = startEffect(name, 0, true);
    setEffectPosition(handle, position);
    return handle;
}

int CFlarion::startEffect(const char* name, const CVector& position, const CEulerAngles& angles) {
    const int handle = startEffect(name, position);
    setEffectOrientation(handle, angles);
    return handle;
}

int CFlarion::startEffect(const char* name, const CVector& position, const CEulerAngles& angles, float duration) {
    const int handle = startEffect(name, position, angles);
    setEffectDuration(handle, duration);
    return handle;
}

int CFlarion::startEffect(const char* name, const CVector& position, const CMatrix& orientation) {
    const int handle = startEffect(name, position);
    setEffectOrientation(handle, orientation);
    return handle;
}

int CFlarion::startEffect(const char* name, const CVector& position, const CMatrix& orientation, float duration) {
    const int handle = startEffect(name, position, orientation);
    setEffectDuration(handle, duration);
    return handle;
}

// A duration of 0 stands for no end here and replaces the effect's default duration.
int CFlarion::startEffectForEver(const char* name, const CVector& position, const CEulerAngles& angles) {
    return startEffect(name, position, angles, 0.0f);
}

bool CFlarion::killEffect(int handle) {
    CEffectInstance* instance = getEffectInstanceFromHandle(handle);
    if (!instance) {
        return false;
    }
    destroyInstance(instance);
    return true;
}

// Only marks the instance. It stays in the pool, its handle still resolves and isEffectActive
// still reports true, until it becomes inactive and process() removes it.
bool CFlarion::releaseEffect(int handle) {
    CEffectInstance* instance = getEffectInstanceFromHandle(handle);
    if (!instance) {
        return false;
    }
    instance->mState = eEffectReleased;
    return true;
}

bool CFlarion::isEffectActive(int handle) {
    const CEffectInstance* instance = getEffectInstanceFromHandle(handle);
    return instance && (instance->mState == eEffectReleased || instance->mState == eEffectActive ||
                        instance->mState == eEffectHibernating);
}

// Also wakes a hibernating instance, so that one moved to a new place is active again.
bool CFlarion::setEffectPosition(int handle, const CVector& position) {
    CEffectInstance* instance = getEffectInstanceFromHandle(handle);
    if (!instance) {
        return false;
    }
    instance->mPosition = position;
    wake(instance);
    return true;
}

bool CFlarion::setEffectOrientation(int handle, const CEulerAngles& angles) {
    CMatrix orientation;
    orientation.genMatrix(angles);
    return setEffectOrientation(handle, orientation);
}

bool CFlarion::setEffectOrientation(int handle, const CMatrix& orientation) {
    CEffectInstance* instance = getEffectInstanceFromHandle(handle);
    if (!instance) {
        return false;
    }
    instance->mOrientation = orientation;
    wake(instance);
    return true;
}

// Splits the transform into a position and a matrix, the form in which an instance stores its
// placement.
bool CFlarion::setEffectPositionAndOrientation(int handle, const CXForm& transform) {
    CMatrix orientation;
    transform.extractDirMatrix_L2P(&orientation);
    return setEffectPositionAndOrientation(handle, transform.extractTrans(), orientation);
}

bool CFlarion::setEffectPositionAndOrientation(int handle, const CVector& position, const CEulerAngles& angles) {
    CMatrix orientation;
    orientation.genMatrix(angles);
    return setEffectPositionAndOrientation(handle, position, orientation);
}

bool CFlarion::setEffectPositionAndOrientation(int handle, const CVector& position, const CMatrix& orientation) {
    // Both calls look up the same handle, so a bad one fails at the first and leaves nothing
    // half-set.
    return setEffectPosition(handle, position) && setEffectOrientation(handle, orientation);
}

bool CFlarion::setEffectDuration(int handle, float seconds) {
    CEffectInstance* instance = getEffectInstanceFromHandle(handle);
    if (!instance) {
        return false;
    }
    // Unlike the placement setters, this does not wake a hibernating instance.
    instance->mDuration = seconds;
    return true;
}

bool CFlarion::attachEffectPositionAndOrientation(int handle, const CVector* position, const CMatrix* orientation) {
    CEffectInstance* instance = getEffectInstanceFromHandle(handle);
    if (!instance) {
        return false;
    }
    // The pointers themselves are kept, not the values, so the caller's position and orientation
    // must outlive the attachment. The model is cleared so that none remains from an earlier
    // attachment.
    instance->mAttachType = eAttachPointers;
    instance->mAttachModel = nullptr;
    instance->mAttachPosition = position;
    instance->mAttachOrientation = orientation;
    wake(instance);
    return true;
}

namespace {

// Both model attachments: the model placed by the two pointers (all three needed), followed by
// a bone, or by a tag (bone -1).
bool attachToModel(CEffectInstance* instance, const CDeformableModelInstance* model, const CVector* position,
                   const CMatrix* orientation, int bone, const char* tag) {
    // The null instance of a bad handle is caught here too, so the two callers pass on the lookup
    // unchecked.
    if (!instance || !model || !position || !orientation) {
        return false;
    }
    instance->mAttachType = eAttachModel;
    instance->mAttachModel = model;
    instance->mAttachPosition = position;
    instance->mAttachOrientation = orientation;
    instance->mAttachBone = bone;
    // The tag is copied, so the caller's string may go away; the model, position and orientation
    // are held by pointer and may not while attached.
    std::snprintf(instance->mAttachTag, sizeof(instance->mAttachTag), "%s", tag);
    wake(instance);
    return true;
}

} // namespace

bool CFlarion::attachEffectToDeformableModelTag(int handle, const CDeformableModelInstance* model,
                                                const CVector* position, const CMatrix* orientation, const char* tag) {
    // The >= leaves room for the terminating zero. A longer tag is refused, as a shortened one
    // could name something else.
    if (!tag || std::strlen(tag) >= size_t(CEffectInstance::kAttachTagSize)) {
        return false;
    }
    return attachToModel(getEffectInstanceFromHandle(handle), model, position, orientation, -1, tag);
}

bool CFlarion::attachEffectToDeformableModelBone(int handle, const CDeformableModelInstance* model,
                                                 const CVector* position, const CMatrix* orientation, int bone) {
    // Negative bones are refused because -1 marks an attachment by tag.
    return bone >= 0 && attachToModel(getEffectInstanceFromHandle(handle), model, position, orientation, bone, "");
}

bool CFlarion::detachEffect(int handle) {
    CEffectInstance* instance = getEffectInstanceFromHandle(handle);
    if (!instance) {
        return false;
    }
    // The pointers stay as they were, so code that reads them must test mAttachType first. The
    // instance's own mPosition and mOrientation are not updated from the attachment.
    instance->mAttachType = eAttachNone;
    return true;
}

bool CFlarion::setEffectCodeInput(int handle, const char* variableName, unsigned int argb) {
    CEffectInstance* instance = getEffectInstanceFromHandle(handle);
    if (!instance) {
        return false;
    }
    const CFlarionVariable* variable = instance->mEffect->getVariableFromName(variableName);
    // The type must be checked before the cast below, since any kind of variable can be found by
    // name.
    if (!variable || variable->mType != eFlarionVariable_ColorCodeInput) {
        return false;
    }
    // The variable belongs to the effect, which its instances share; passing the instance says
    // whose value is meant.
    static_cast<const CColorCodeInput*>(variable)->setValue(argb, instance);
    return true;
}

bool CFlarion::setEffectSetupDisplayListChainDataCallback(int handle,
                                                          void (*callback)(CDisplayList&, CDisplayListNode*, void*),
                                                          void* data) {
    CEffectInstance* instance = getEffectInstanceFromHandle(handle);
    if (!instance) {
        return false;
    }
    instance->mChainCallback = callback;
    // Kept as given, so the data must stay valid for as long as the callback can be called.
    instance->mChainData = data;
    return true;
}

// ---- The frame ------------------------------------------------------------------------------

void CFlarion::setViewForProcess(const CVector& position, const CEulerAngles& angles) {
    // Both directions are set from the same view, so that they stay inverse to each other.
    gQfxScreenFrameInstance->mLocalToParent.setupLocalToParent(position, angles);
    gQfxScreenFrameInstance->mParentToLocal.setupParentToLocal(position, angles);
}

void CFlarion::process(float dt, int group) {
    ProfileScope scope(profileTag_flarionProcess);
    float measured = 0.0f;
    {
        // The inner block ends the timer before measured is read below.
        ProfileTime timer(&measured);
        // Newest first; instances started during the walk join the head and wait for the next.
        CEffectInstance* instance = effectInstances.getFirst();
        while (instance) {
            if (instance->mGroup == group) {
                instance->mEffect->process(dt, instance);
            }
            // The next instance is read only after processing, which may have removed or started
            // others; a pointer taken earlier could be out of date.
            CEffectInstance* next = effectInstances.getNext(instance);
            // Inactive instances are removed here, after the step to the next one, so the walk
            // does not read a removed node. This covers all groups, not only the one being
            // processed.
            if (instance->mState == eEffectInactive) {
                destroyInstance(instance);
            }
            instance = next;
        }
    }
    // Only group 0 feeds the average, so calls for other groups do not disturb it.
    if (group == 0) {
        smooth(&mProcessTime, measured);
    }
}

void CFlarion::addToDisplayList(CDisplayList& list, int group) {
    ProfileScope scope(profileTag_flarionAddToDisplayList);
    float measured = 0.0f;
    {
        ProfileTime timer(&measured);
        // The view is set before any effect adds to the list, so that whatever is placed relative
        // to the screen frame uses the view of this rendering.
        setViewForProcess(CMini3D::getViewPosition(), CMini3D::getViewOrientation());
        for (CEffectInstance* i = effectInstances.getFirst(); i; i = effectInstances.getNext(i)) {
            if (i->mGroup == group) {
                i->mEffect->addToDisplayList(list, i);
            }
        }
    }
    if (group == 0) {
        smooth(&mRenderTime, measured);
    }
}
