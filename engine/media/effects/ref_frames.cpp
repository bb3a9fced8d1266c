// Reference frames and an effect's frame array (see ref_frames.h).
#include "engine/media/effects/ref_frames.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/frame_instances.h"
#include "engine/render/mini3d.h"

// Computes where each coordinate system of an effect lies, and loads and checks the links between
// them. Definitions hold parent links and variables, while the resulting transforms are written
// into frame instances kept per running effect. A frame does not compute its parents: it reads
// whatever their instances hold at that moment, so the order of computation matters. Loading
// creates all frame objects first, then reads their bodies, and last refuses parent links that
// form a loop. Four shared frames live here as single static objects, reached through reserved
// negative indices.
CQfxWorldFrame theQfxWorldFrame;
CQfxScreenFrame theQfxScreenFrame;
CQfxVelocityFrame theQfxVelocityFrame;
CQfxFaceCameraFrame theQfxFaceCameraFrame;
// Frames are compared by address throughout, which works for the shared ones because lookups hand
// out these same objects.
CFlarionRefFrame* const gQfxWorldFrame = &theQfxWorldFrame;
CFlarionRefFrame* const gQfxScreenFrame = &theQfxScreenFrame;
CFlarionRefFrame* const gQfxVelocityFrame = &theQfxVelocityFrame;
CFlarionRefFrame* const gQfxFaceCameraFrame = &theQfxFaceCameraFrame;

namespace {

// The local-to-parent transform of `frame` in the instance: the shared one for a shared frame,
// the instance's own otherwise; identity where there is none.
const CXForm& localToParentOf(const CFlarionRefFrame* frame, CEffectInstance* instance) {
    const SQfxFrameInstance* fi = nullptr;
    // With an instance the lookup goes through that instance by index; the shared table is asked
    // only when there is none. The result is a reference into the frame instance's storage, or to
    // the identity constant, and not a copy.
    if (frame && instance) {
        fi = instance->mFrameInstances.getFrameInstance(frame->getFrameIndex());
    } else if (frame) {
        fi = getSharedFrameInstance(frame->getFrameIndex());
    }
    return fi ? fi->mLocalToParent : kXFormIdentity;
}

// The rotation of `parent` in the instance, then turned by the orientation variable.
CMatrix turnedRotation(const CFlarionRefFrame* parent, const COrientBase* orientation, float time,
                       CEffectInstance* instance) {
    CMatrix parentRotation;
    // Only the rotation of the parent is taken; its position plays no part here.
    localToParentOf(parent, instance).extractDirMatrix_L2P(&parentRotation);
    CMatrix rotation;
    matrixConcatonate(&rotation, parentRotation, orientation->getAsMatrix(time, instance));
    return rotation;
}

void setTransforms(SQfxFrameInstance* fi, const CVector& position, const CMatrix& rotation) {
    // Both directions are set from the same position and rotation. Code that changes one alone
    // would leave the pair describing different frames.
    fi->mLocalToParent.setupLocalToParent(position, rotation);
    fi->mParentToLocal.setupParentToLocal(position, rotation);
}

// A parent index of a frame body; one that names no frame of the effect stops the program.
CFlarionRefFrame* resolveParentFrame(const CFlarionRefFrame& frame, int32_t index) {
    // A frame outside any array cannot resolve an index, not even a shared one, and ends in the
    // same stop.
    CFlarionRefFrame* parent = frame.mFrameArray ? frame.mFrameArray->getFrame(index) : nullptr;
    if (!parent) {
        GTFO("Reference frame %d names frame %d as its parent, which the effect does not have", frame.mFrameIndex,
             index);
    }
    return parent;
}

bool readParentFrame(CInStream& stream, const CFlarionRefFrame& frame, CFlarionRefFrame** out) {
    int32_t index = 0;
    // False means the stream ran short, and the output pointer is then left as it was. An index
    // that was read but names nothing does not return false: it stops the program.
    if (!readLittleEndianInt(stream, &index)) {
        return false;
    }
    *out = resolveParentFrame(frame, index);
    return true;
}

bool dependsThrough(const CFlarionRefFrame* parent, CFlarionRefFrame* frame) {
    // The direct parent is compared first, then the question is passed up the chain. The recursion
    // ends only because parent links form no loop, so anything that relinks frames must keep that
    // true.
    return parent && (parent == frame || parent->dependsOnFrame(frame));
}

// The parents of a frame that belong to the same array (shared frames have no parents).
int parentIndices(const CFlarionRefFrame* frame, int out[2]) {
    const CFlarionRefFrame* parents[2] = {nullptr, nullptr};
    if (frame->getFrameType() == eQfxRefFrame_Child) {
        const CQfxChildFrame* child = static_cast<const CQfxChildFrame*>(frame);
        parents[0] = child->mPositionFrame;
        parents[1] = child->mOrientationFrame;
    } else if (frame->getFrameType() == eQfxRefFrame_Orient) {
        parents[0] = static_cast<const CQfxOrientFrame*>(frame)->mParentFrame;
    }
    // Null parents and shared frames, with their negative indices, are left out, so the count is 0
    // to 2. A child frame that uses one parent for both position and orientation reports it twice.
    int n = 0;
    for (const CFlarionRefFrame* p : parents) {
        if (p && p->getFrameIndex() >= 0) {
            out[n++] = p->getFrameIndex();
        }
    }
    return n;
}

// The first frame whose parents lead back to it, or −1. Depth-first over the parent links
// with an explicit stack, so a long chain in a damaged file cannot overflow the call stack.
int findFrameCycle(const Array<CFlarionRefFrame*>& frames) {
    // A frame on the path is still being followed, while a done one has had all its parents
    // explored. Telling them apart matters: meeting a done frame again just means two frames share
    // a parent, and only meeting one on the path is a loop.
    enum : int8_t { kUnvisited, kOnPath, kDone };
    const int count = frames.mCount;
    Array<int8_t> state;
    state.n(count);
    for (int i = 0; i < count; ++i) {
        state[i] = kUnvisited;
    }
    Array<int> path;
    Array<int> nextParent;
    // Frames may form several unconnected groups, so each one still unvisited starts a search of
    // its own.
    for (int root = 0; root < count; ++root) {
        if (state[root] != kUnvisited) {
            continue;
        }
        // The two arrays form one stack: an entry in one is the frame, the same entry in the other
        // is which parent to look at next. They must grow and shrink together.
        path.add(root);
        nextParent.add(0);
        state[root] = kOnPath;
        while (path.mCount > 0) {
            const int top = path[path.mCount - 1];
            int parents[2];
            const int n = parentIndices(frames[top], parents);
            int& next = nextParent[nextParent.mCount - 1];
            if (next >= n) {
                // All parents are explored without a loop, so the frame is finished and the search
                // steps back to the frame that led here.
                state[top] = kDone;
                path.n(path.mCount - 1);
                nextParent.n(nextParent.mCount - 1);
                continue;
            }
            // The counter is advanced through the reference before anything is added below. Adding
            // to the array may move its storage, after which the reference must not be used.
            const int p = parents[next++];
            // An index beyond the list has no entry in the state array, so it is passed over
            // before the lookups that follow.
            if (p >= count) {
                continue;
            }
            if (state[p] == kOnPath) {
                // If frame 1 names 2 and frame 2 names 1, the search from 1 goes to 2, finds 1
                // still on the path and returns 1.
                return p;
            }
            if (state[p] == kUnvisited) {
                state[p] = kOnPath;
                path.add(p);
                nextParent.add(0);
            }
        }
    }
    return -1;
}

} // namespace

// ---- The frame base and the shared frames ---------------------------------------------------

CFlarionRefFrame::~CFlarionRefFrame() {}

int CFlarionRefFrame::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CFlarionRefFrame::isSameAsParent(const CFlarionRefFrame**) {
    return false;
}
// These defaults suit frames that have neither parents nor variables nor a body in the stream; the
// child and orient frames override them.
bool CFlarionRefFrame::updateParentFrames(CFlarionRefFrame*, CFlarionRefFrame*) {
    return false;
}
bool CFlarionRefFrame::loadBinary(CInStream&) {
    return true;
}
bool CFlarionRefFrame::dependsOnFrame(CFlarionRefFrame*) const {
    return false;
}
void CFlarionRefFrame::removeVariablePointer(CFlarionVariable*) {}

void CQfxWorldFrame::computeXForms(float, SQfxFrameInstance* fi) {
    fi->mLocalToParent = kXFormIdentity;
    fi->mParentToLocal = kXFormIdentity;
}

void CQfxScreenFrame::computeXForms(float, SQfxFrameInstance* fi) {
    // The view is read once and used for both directions, so the two transforms describe the same
    // camera.
    const CVector position = CMini3D::getViewPosition();
    const CEulerAngles angles = CMini3D::getViewOrientation();
    fi->mLocalToParent.setupLocalToParent(position, angles);
    fi->mParentToLocal.setupParentToLocal(position, angles);
}

void CQfxEffectFrame::computeXForms(float, SQfxFrameInstance* fi) {
    // Without an owning effect instance nothing is written, and the transforms keep their earlier
    // values.
    if (const CEffectInstance* instance = fi->mEffectInstance) {
        setTransforms(fi, instance->mPosition, instance->mOrientation);
    }
}

// ---- Child frame ----------------------------------------------------------------------------

CQfxChildFrame::CQfxChildFrame(CFlarionRefFrameArray* array, int index)
    : CFlarionRefFrame(array, index), mPositionFrame(nullptr), mPosition(&kFlarionConstantZeroVector),
      mOrientationFrame(nullptr), mOrientation(&kFlarionConstantZeroOrient) {}

int CQfxChildFrame::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

void CQfxChildFrame::computeXForms(float time, SQfxFrameInstance* fi) {
    CEffectInstance* instance = fi->mEffectInstance;
    const CVector offset = mPosition->get(time, instance);
    // The offset is measured in the position frame's axes, so it turns and moves with that frame.
    // If the frame is unrotated at (10, 0, 0), an offset of (0, 2, 0) gives (10, 2, 0). The
    // orientation comes from the other parent and does not affect this point.
    const CVector point = offset * localToParentOf(mPositionFrame, instance);
    setTransforms(fi, point, turnedRotation(mOrientationFrame, mOrientation, time, instance));
}

bool CQfxChildFrame::updateParentFrames(CFlarionRefFrame* from, CFlarionRefFrame* to) {
    bool changed = false;
    // The links are tested separately, as both may name the same frame and then both have to
    // change.
    if (mPositionFrame == from) {
        mPositionFrame = to;
        changed = true;
    }
    if (mOrientationFrame == from) {
        mOrientationFrame = to;
        changed = true;
    }
    return changed;
}

bool CQfxChildFrame::loadBinary(CInStream& stream) {
    // The position frame comes first in the stream. Once both reads succeed the frame array is
    // known to exist, since resolving an index needs it, which is why it is used below without a
    // test.
    if (!readParentFrame(stream, *this, &mPositionFrame) || !readParentFrame(stream, *this, &mOrientationFrame)) {
        return false;
    }
    CEffect* effect = mFrameArray->mEffect;
    return effect && effect->readAndAssignVariableBinary(&mPosition, stream) &&
           effect->readAndAssignVariableBinary(&mOrientation, stream);
}

bool CQfxChildFrame::dependsOnFrame(CFlarionRefFrame* frame) const {
    return dependsThrough(mPositionFrame, frame) || dependsThrough(mOrientationFrame, frame);
}

void CQfxChildFrame::removeVariablePointer(CFlarionVariable* variable) {
    // Dropped variables are replaced by the zero constants and not by null, because computeXForms
    // calls through these pointers without checking them.
    if (mPosition == variable) {
        mPosition = &kFlarionConstantZeroVector;
    }
    if (mOrientation == variable) {
        mOrientation = &kFlarionConstantZeroOrient;
    }
}

// ---- Orient frame ---------------------------------------------------------------------------

CQfxOrientFrame::CQfxOrientFrame(CFlarionRefFrameArray* array, int index)
    : CFlarionRefFrame(array, index), mParentFrame(nullptr), mOrientation(&kFlarionConstantZeroOrient),
      mKeepFlag(false) {}

int CQfxOrientFrame::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

void CQfxOrientFrame::computeXForms(float time, SQfxFrameInstance* fi) {
    const CMatrix rotation = turnedRotation(mParentFrame, mOrientation, time, fi->mEffectInstance);
    // The position is fixed at zero even when the parent lies elsewhere: a parent at (10, 0, 0)
    // passes on its turn but not its place.
    setTransforms(fi, CVector(0.0f, 0.0f, 0.0f), rotation);
}

bool CQfxOrientFrame::updateParentFrames(CFlarionRefFrame* from, CFlarionRefFrame* to) {
    if (mParentFrame != from) {
        return false;
    }
    mParentFrame = to;
    return true;
}

bool CQfxOrientFrame::loadBinary(CInStream& stream) {
    if (!readParentFrame(stream, *this, &mParentFrame)) {
        return false;
    }
    CEffect* effect = mFrameArray->mEffect;
    // The variable reference precedes the flag in the stream, and the && keeps that order.
    return effect && effect->readAndAssignVariableBinary(&mOrientation, stream) && readEffectFlag(stream, &mKeepFlag);
}

bool CQfxOrientFrame::dependsOnFrame(CFlarionRefFrame* frame) const {
    return dependsThrough(mParentFrame, frame);
}

void CQfxOrientFrame::removeVariablePointer(CFlarionVariable* variable) {
    if (mOrientation == variable) {
        mOrientation = &kFlarionConstantZeroOrient;
    }
}

// ---- The frame array ------------------------------------------------------------------------

CFlarionRefFrameArray::~CFlarionRefFrameArray() {
    // Entries are deleted as owned objects, so the shared static frames must never be put into
    // this list.
    for (int i = 0; i < mFrameList.mCount; ++i) {
        delete mFrameList[i];
    }
}

CFlarionRefFrame* CFlarionRefFrameArray::getFrame(int index) const {
    switch (index) {
    case kQfxScreenFrameIndex:
        return gQfxScreenFrame;
    case kQfxWorldFrameIndex:
        return gQfxWorldFrame;
    case kQfxVelocityFrameIndex:
        return gQfxVelocityFrame;
    case kQfxFaceCameraFrameIndex:
        return gQfxFaceCameraFrame;
    default:
        return index >= 0 && index < mFrameList.mCount ? mFrameList[index] : nullptr;
    }
}

CFlarionRefFrame* CFlarionRefFrameArray::createNewReferenceFrame(EQfxRefFrameType type) {
    // The new frame takes the current count as its index but is not added here. The caller must
    // append it before creating another, or two frames would carry the same index and write to the
    // same frame instance.
    const int index = mFrameList.mCount;
    switch (type) {
    case eQfxRefFrame_Effect:
        return new CQfxEffectFrame(this, index);
    case eQfxRefFrame_Child:
        return new CQfxChildFrame(this, index);
    case eQfxRefFrame_Orient:
        return new CQfxOrientFrame(this, index);
    default:
        GTFO("createNewReferenceFrame() - Out of memory\n");
    }
}

bool CFlarionRefFrameArray::loadBinary(CInStream& stream) {
    int32_t count = 0;
    // A negative count is refused like a short read; a count of 0 is accepted and leaves the list
    // as it is.
    if (!readLittleEndianInt(stream, &count) || count < 0) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t type = 0;
        if (!readLittleEndianInt(stream, &type)) {
            return false;
        }
        // All objects exist before the first body is read. Otherwise frame 1 naming frame 2 as its
        // parent would find nothing and stop the program. After a failed read, the frames made so
        // far stay in the list until the array is destroyed.
        mFrameList.add(createNewReferenceFrame(EQfxRefFrameType(type)));
    }
    for (int i = 0; i < mFrameList.mCount; ++i) {
        if (!mFrameList[i]->loadBinary(stream)) {
            return false;
        }
    }
    // Computing a frame reads its parents' instances: a loop of parents has no first frame.
    const int looped = findFrameCycle(mFrameList);
    // The check can run only now, because the parent links are filled in by the bodies.
    if (looped >= 0) {
        GTFO("Reference frame %d depends on itself through its parent frames", looped);
    }
    return true;
}

void CFlarionRefFrameArray::computeAllXForms(float time, CEffectInstance* instance) {
    for (int i = 0; i < mFrameList.mCount; ++i) {
        // List position and frame index have to match here, as the position picks the instance to
        // write. A frame for which the effect instance returns none is skipped.
        if (SQfxFrameInstance* fi = instance->mFrameInstances.getFrameInstance(i)) {
            mFrameList[i]->computeXForms(time, fi);
        }
    }
}

void CFlarionRefFrameArray::removeVariablePointer(CFlarionVariable* variable) {
    for (int i = 0; i < mFrameList.mCount; ++i) {
        mFrameList[i]->removeVariablePointer(variable);
    }
}

int CFlarionRefFrameArray::getMemorySizeInBytes() const {
    // The pointer storage is counted by capacity and not by use: room for 8 pointers of 8 bytes is
    // 64 bytes even with 3 frames in it. Each frame then adds its own size through the virtual
    // call; the array object itself is not included.
    int bytes = mFrameList.mAllocated * int(sizeof(CFlarionRefFrame*));
    for (int i = 0; i < mFrameList.mCount; ++i) {
        bytes += mFrameList[i]->getMemorySizeInBytes();
    }
    return bytes;
}
