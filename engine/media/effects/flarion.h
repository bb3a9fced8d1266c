// The effects manager: the cache of loaded effect definitions (at most 256, by name without
// extension, case ignored), a pool of 256 running instances named by integer handles, a 200 KB
// effect heap for instance memory, the frame's processing and drawing of one group of
// instances, a memory report, a debug overlay and the package handler of "_qfx" chunks. There
// is one manager, reached through gFlarion; the engine runs and draws group 0.
//
// Handles: bits 16 to 30 hold the pool slot, bits 0 to 15 a serial (1 to 65535, never 0); 0
// names no instance. Every operation taking a handle first checks that it names a live instance
// (slot at most 255, serial not 0 and equal to the instance's) and otherwise does nothing and
// returns 0 or false.
#pragma once

#include "engine/ground/memory/garbage_heap.h"

#include <cstdint>

class CBitFont;
class CDeformableModelInstance;
class CDisplayList;
class CDisplayListNode;
class CEffect;
class CEffectInstance;
class CEulerAngles;
class CInStream;
class CMatrix;
class COutStream;
class CStrList;
class CVector;
class CXForm;
class String;

class CFlarion {
  public:
    static constexpr int kMaxCachedEffects = 256;
    static constexpr int kMaxEffectInstances = 256;
    static constexpr int kHeapBlockBytes = 204928; // the effect heap and room to align it
    static constexpr int kHeapSize = 204800;
    static constexpr int kHeapGranule = 128;
    static constexpr int kHeapMaxBlocks = 8192;
    static constexpr int kMaxNameLength = 255; // with the extension

    CFlarion();
    ~CFlarion(); // as kill
    CFlarion(const CFlarion&) = delete;
    CFlarion& operator=(const CFlarion&) = delete;

    // The effect heap (failing: the fatal stop "FLARION: Unable to allocate heap") and the names
    // of the built-in constants.
    void init();
    // Every instance and effect destroyed, the effect heap killed and its memory freed.
    void kill();

    // Loads "fx\<name>.qfb" into the cache and prepares it; true for a null or empty name, for
    // a ".glm" name (which caches nothing and adds a message) and for an effect cached already.
    // False with the error text when the cache is full, the file is missing or refused.
    bool cacheEffect(const char* name, String& error, CStrList& messages);
    void cacheEffectUngracefully(const char* name);
    // Deletes the cached effect and every instance of it; false when it is not cached.
    bool uncacheEffect(const char* name);
    CEffect* getEffect(const char* name);
    void resetEffectInstances(); // destroys every live instance
    void resetEffectCache();     // and deletes every cached effect

    // Starts an instance of a cached effect in the group, its memory from the effect heap or the
    // main heap; 0 when none was started (no free slot, not cached, the memory short). An effect
    // loaded but never prepared is the fatal stop "FLARION: Trying to start effect %s but it
    // hasn't been cached.". The other forms start in group 0 on the effect heap, then set the
    // position, the orientation (identity when none is given) and the duration.
    int startEffect(const char* name, int group, bool useEffectHeap);
    int startEffect(const char* name, const CVector& position);
    int startEffect(const char* name, const CVector& position, const CEulerAngles& angles);
    int startEffect(const char* name, const CVector& position, const CEulerAngles& angles, float duration);
    int startEffect(const char* name, const CVector& position, const CMatrix& orientation);
    int startEffect(const char* name, const CVector& position, const CMatrix& orientation, float duration);
    int startEffectForEver(const char* name, const CVector& position, const CEulerAngles& angles);

    bool killEffect(int handle);    // destroyed at once
    bool releaseEffect(int handle); // emits no more, dies when its particles have
    // True while the instance is released, active or hibernating.
    bool isEffectActive(int handle);
    // The position, orientation and attach operations wake a hibernating instance.
    bool setEffectPosition(int handle, const CVector& position);
    bool setEffectOrientation(int handle, const CEulerAngles& angles);
    bool setEffectOrientation(int handle, const CMatrix& orientation);
    bool setEffectPositionAndOrientation(int handle, const CXForm& transform);
    bool setEffectPositionAndOrientation(int handle, const CVector& position, const CEulerAngles& angles);
    bool setEffectPositionAndOrientation(int handle, const CVector& position, const CMatrix& orientation);
    bool setEffectDuration(int handle, float seconds); // 0 or less: no timeout
    // Follows the pointed-to position and orientation every frame (either may be null: that
    // part is not followed). The pointed-to data must outlive the attachment.
    bool attachEffectPositionAndOrientation(int handle, const CVector* position, const CMatrix* orientation);
    // Follows a tag (at most 23 characters) or a bone of a model placed at the pointed-to world
    // position and orientation; false when the model or either pointer is missing, or the tag
    // name is too long.
    bool attachEffectToDeformableModelTag(int handle, const CDeformableModelInstance* model, const CVector* position,
                                          const CMatrix* orientation, const char* tag);
    bool attachEffectToDeformableModelBone(int handle, const CDeformableModelInstance* model, const CVector* position,
                                           const CMatrix* orientation, int bone);
    bool detachEffect(int handle); // keeps the last position and orientation
    // Sets a colour code input; false unless the effect has a colour code input of that name.
    bool setEffectCodeInput(int handle, const char* variableName, unsigned int argb);
    bool setEffectSetupDisplayListChainDataCallback(int handle,
                                                    void (*callback)(CDisplayList&, CDisplayListNode*, void*),
                                                    void* data);
    CEffectInstance* getEffectInstanceFromHandle(int handle);

    // The screen frame used while processing.
    void setViewForProcess(const CVector& position, const CEulerAngles& angles);
    // Advances the group's instances, newest first, and frees the dead instances of every group.
    void process(float dt, int group);
    // The group's instances' nodes, seen from the renderer's current view.
    void addToDisplayList(CDisplayList& list, int group);
    // The overlay of the cache and the live group-0 instances, when mShowDebug is set.
    void addDebugToDisplayList(CDisplayList& list);
    void getMemoryUsageReport(COutStream& out, bool detailed);
    // One line of overlay text: a 2D text primitive on layer 10000, or drawn at once without a
    // list.
    void renderText(CDisplayList* list, int x, int y, CBitFont* font, unsigned colour, unsigned shadowColour,
                    const char* format, ...) __attribute__((format(printf, 8, 9)));

    bool mShowDebug;
    float mProcessTime; // smoothed milliseconds of process for group 0; -1 before the first
    float mRenderTime;  // the same for addToDisplayList
    int32_t mHandleSerial;

  private:
    int handleOf(CEffectInstance* instance) const;
    void destroyInstance(CEffectInstance* instance);
    int cachedEffectBytes() const;
    CEffect* findEffectNamed(const char* name); // the name as given, no extension removed
};

extern CFlarion* gFlarion;
// The effect heap; instance memory of instances started on it.
extern CGarbageHeap gFlarionHeap;

// The package handler of "_qfx" chunks: loads the effect under the chunk's name, not yet
// prepared (a later cacheEffect of the name prepares it).
bool packageHandler__qfx(int tag, const char* name, CInStream& stream, String& error);
