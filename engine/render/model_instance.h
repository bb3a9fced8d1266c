// One placed use of a cached model, embedded by value in the actor or object that shows it: the
// model's name, one cache reference once cached, which parts are shown, the current frame with
// its part transforms, and the instance box. The world transform is the caller's.
#pragma once

#include "engine/ground/math/bbox.h"

class CDisplayList;
class CModel;
class CStrList;
class CXForm;
class String;
class CDisplayListNode;
struct SModelRenderOptions;
struct SRenderContext;
enum EMipDemand : int;

constexpr int kModelInstanceNameSize = 64; // 63 characters and the terminator

class CModelInstance {
  public:
    CModelInstance();
    ~CModelInstance();
    CModelInstance(const CModelInstance&) = delete;
    CModelInstance& operator=(const CModelInstance&) = delete;

    void freeMemory(); // the lists; the model reference stays
    // Names the model to use and releases the one held. A name of 64 characters or more is
    // refused (false, nothing changes): cut short it could name another model.
    bool setModelName(const char* name);
    const char* getModelName() const { return name; }
    bool cache(String& error, CStrList& warnings, bool);
    CModel* getModelPtr() const { return modelPtr; }
    int getMemoryUsage() const;

    bool getPartStatus(int node) const;
    void setPartStatus(int node, bool shown);
    int findPartByName(const char* partName) const;
    int enablePartsByNamePattern(const char* pattern, bool shown);
    bool getTagToBodyMatrix(const char* tag, CXForm* out) const;
    float getCurrentPercent() const;
    float getEndFrame() const;
    float getFrame() const { return frame; }
    void setToFrame(float f);
    void setToPercent(float p);
    const CBoundingBox3D& getBoundingBox() const;

    void render() const;
    void render(const SRenderContext& context, const SModelRenderOptions& options) const;
    CDisplayListNode* addToDisplayList(CDisplayList& list, const SModelRenderOptions& options) const;
    CDisplayListNode* addToDisplayListNoTrivialReject(CDisplayList& list, int flags,
                                                      const SModelRenderOptions& options) const;
    int getDisplayListFlags() const;
    void prepareRender(bool) {}
    void setMipDemand(EMipDemand) {}

    char name[kModelInstanceNameSize];

  private:
    const CModel& model() const; // the model; a fatal stop when not cached
    void refreshTransforms() const;
    void refreshBox() const;

    bool* partStatus = nullptr;
    mutable bool boxDirty = true;
    mutable CBoundingBox3D box;
    mutable bool transformsDirty = true;
    float frame = 0.0f;
    CXForm* transforms = nullptr;
    CModel* modelPtr = nullptr;
};
