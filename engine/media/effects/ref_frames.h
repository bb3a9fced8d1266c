// Reference frames: the coordinate systems effect modules work in. An effect defines its own
// (its placement in the world, frames offset and turned from others, turn-only frames, all
// animated by variables over the effect's age); four frames are shared by every effect (the
// world, the camera, and two markers that renderers read as "along the velocity" and "facing
// the camera"). Definitions belong to the effect; each running instance keeps one frame
// instance per frame (frame_instances.h).
#pragma once

#include "engine/ground/strings/kvarray.h"

#include <cstdint>

class CEffect;
class CEffectInstance;
class CFlarionVariable;
class CInStream;
class COrientBase;
class CVectorBase;
struct SQfxFrameInstance;

enum EQfxRefFrameType : int32_t {
    eQfxRefFrame_World = 1,
    eQfxRefFrame_Screen = 2,
    eQfxRefFrame_Effect = 3,
    eQfxRefFrame_Child = 4,
    eQfxRefFrame_Orient = 5,
    eQfxRefFrame_Velocity = 6,
    eQfxRefFrame_FaceCamera = 7,
};

// Frame indices as effect files store them: 0 to F − 1 name the effect's own frames.
constexpr int kQfxScreenFrameIndex = -1;
constexpr int kQfxWorldFrameIndex = -2;
constexpr int kQfxNoFrameIndex = -3;
constexpr int kQfxVelocityFrameIndex = -4;
constexpr int kQfxFaceCameraFrameIndex = -5;

class CFlarionRefFrameArray;

class CFlarionRefFrame {
  public:
    CFlarionRefFrame(CFlarionRefFrameArray* array, int index) : mFrameArray(array), mFrameIndex(index) {}
    virtual ~CFlarionRefFrame();
    CFlarionRefFrame(const CFlarionRefFrame&) = delete;
    CFlarionRefFrame& operator=(const CFlarionRefFrame&) = delete;

    // This frame's transforms at `time` into `instance` (whose owner is the effect instance).
    virtual void computeXForms(float time, SQfxFrameInstance* instance) = 0;
    virtual EQfxRefFrameType getFrameType() const = 0;
    virtual int getMemorySizeInBytes() const;
    virtual bool isSameAsParent(const CFlarionRefFrame** parent); // false
    // Every parent equal to `from` becomes `to`; true when one changed.
    virtual bool updateParentFrames(CFlarionRefFrame* from, CFlarionRefFrame* to);
    // Reads the frame's body; false when the data ended early.
    virtual bool loadBinary(CInStream& stream);
    // True when `frame` is a parent of this one, or of one of its parents.
    virtual bool dependsOnFrame(CFlarionRefFrame* frame) const;
    virtual void removeVariablePointer(CFlarionVariable* variable);

    // The index encoding: the shared frames' fixed indices, the position in the array else.
    int getFrameIndex() const { return mFrameIndex; }

    CFlarionRefFrameArray* mFrameArray; // the owning effect's; null for the shared frames
    int32_t mFrameIndex;
};

// Identity both ways.
class CQfxWorldFrame : public CFlarionRefFrame {
  public:
    CQfxWorldFrame() : CFlarionRefFrame(nullptr, kQfxWorldFrameIndex) {}
    void computeXForms(float time, SQfxFrameInstance* instance) override;
    EQfxRefFrameType getFrameType() const override { return eQfxRefFrame_World; }
};

// The renderer's current view position and orientation.
class CQfxScreenFrame : public CFlarionRefFrame {
  public:
    CQfxScreenFrame() : CFlarionRefFrame(nullptr, kQfxScreenFrameIndex) {}
    void computeXForms(float time, SQfxFrameInstance* instance) override;
    EQfxRefFrameType getFrameType() const override { return eQfxRefFrame_Screen; }
};

// Where the effect instance is and how it is turned.
class CQfxEffectFrame : public CFlarionRefFrame {
  public:
    using CFlarionRefFrame::CFlarionRefFrame;
    void computeXForms(float time, SQfxFrameInstance* instance) override;
    EQfxRefFrameType getFrameType() const override { return eQfxRefFrame_Effect; }
};

// A position variable carried by one frame and an orientation variable turned by another.
class CQfxChildFrame : public CFlarionRefFrame {
  public:
    CQfxChildFrame(CFlarionRefFrameArray* array, int index);
    void computeXForms(float time, SQfxFrameInstance* instance) override;
    EQfxRefFrameType getFrameType() const override { return eQfxRefFrame_Child; }
    int getMemorySizeInBytes() const override;
    bool updateParentFrames(CFlarionRefFrame* from, CFlarionRefFrame* to) override;
    // i32 position-frame index, i32 orientation-frame index, the position and orientation
    // variable references. A frame index naming no frame is a fatal stop.
    bool loadBinary(CInStream& stream) override;
    bool dependsOnFrame(CFlarionRefFrame* frame) const override;
    void removeVariablePointer(CFlarionVariable* variable) override;

    CFlarionRefFrame* mPositionFrame;
    CVectorBase* mPosition;
    CFlarionRefFrame* mOrientationFrame;
    COrientBase* mOrientation;
};

// Turned by an orientation variable from its parent frame, at the world origin.
class CQfxOrientFrame : public CFlarionRefFrame {
  public:
    CQfxOrientFrame(CFlarionRefFrameArray* array, int index);
    void computeXForms(float time, SQfxFrameInstance* instance) override;
    EQfxRefFrameType getFrameType() const override { return eQfxRefFrame_Orient; }
    int getMemorySizeInBytes() const override;
    bool updateParentFrames(CFlarionRefFrame* from, CFlarionRefFrame* to) override;
    // i32 parent-frame index, the orientation variable reference, i32 flag. A frame index
    // naming no frame is a fatal stop.
    bool loadBinary(CInStream& stream) override;
    bool dependsOnFrame(CFlarionRefFrame* frame) const override;
    void removeVariablePointer(CFlarionVariable* variable) override;

    CFlarionRefFrame* mParentFrame;
    COrientBase* mOrientation;
    bool mKeepFlag; // read, not used
};

// Markers: renderers read them as orientation modes; their instances stay identity.
class CQfxVelocityFrame : public CFlarionRefFrame {
  public:
    CQfxVelocityFrame() : CFlarionRefFrame(nullptr, kQfxVelocityFrameIndex) {}
    void computeXForms(float, SQfxFrameInstance*) override {}
    EQfxRefFrameType getFrameType() const override { return eQfxRefFrame_Velocity; }
};

class CQfxFaceCameraFrame : public CFlarionRefFrame {
  public:
    CQfxFaceCameraFrame() : CFlarionRefFrame(nullptr, kQfxFaceCameraFrameIndex) {}
    void computeXForms(float, SQfxFrameInstance*) override {}
    EQfxRefFrameType getFrameType() const override { return eQfxRefFrame_FaceCamera; }
};

extern CQfxWorldFrame theQfxWorldFrame;
extern CQfxScreenFrame theQfxScreenFrame;
extern CQfxVelocityFrame theQfxVelocityFrame;
extern CQfxFaceCameraFrame theQfxFaceCameraFrame;
extern CFlarionRefFrame* const gQfxWorldFrame;
extern CFlarionRefFrame* const gQfxScreenFrame;
extern CFlarionRefFrame* const gQfxVelocityFrame;
extern CFlarionRefFrame* const gQfxFaceCameraFrame;

// An effect's frames; frame 0 is the effect's own.
class CFlarionRefFrameArray {
  public:
    explicit CFlarionRefFrameArray(CEffect* effect) : mEffect(effect) {}
    ~CFlarionRefFrameArray(); // deletes the frames
    CFlarionRefFrameArray(const CFlarionRefFrameArray&) = delete;
    CFlarionRefFrameArray& operator=(const CFlarionRefFrameArray&) = delete;

    // By the index encoding; null for −3, below −5, or not below the frame count.
    CFlarionRefFrame* getFrame(int index) const;
    int getFrameCount() const { return mFrameList.mCount; }
    // Types 3, 4 and 5, with null parents, owned by this array; any other type is the fatal
    // stop "createNewReferenceFrame() - Out of memory\n".
    CFlarionRefFrame* createNewReferenceFrame(EQfxRefFrameType type);
    // The frames block: i32 count F, F types, then F bodies. Frames may name later frames;
    // once all are read, frames whose parents lead back to themselves are a fatal stop. False
    // when the data ended early.
    bool loadBinary(CInStream& stream);
    // Each frame, in index order, into the instance's frame instance of the same index: a
    // frame that names a later one sees that frame's transforms of the previous step.
    void computeAllXForms(float time, CEffectInstance* instance);
    void removeVariablePointer(CFlarionVariable* variable);
    int getMemorySizeInBytes() const;

    CEffect* mEffect; // resolves the variable references of the bodies
    Array<CFlarionRefFrame*> mFrameList;
};
