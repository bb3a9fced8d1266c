// Reference frames: the frames block, the index encoding, the frame instances of an effect
// instance (at most 96), each frame kind's transforms, the order frames are computed in, the
// editing queries, and the fatal stops for frames whose parents name nothing or loop.
#include "engine/ground/math/scalar_helpers.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/frame_instances.h"
#include "engine/media/effects/ref_frames.h"
#include "engine/render/mini3d.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/engine/media/effects/effects_test_util.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/report_capture.h"
#include "tools/content/effect_writer.h"

#include <gtest/gtest.h>

namespace {

// An effect with the given frames; variable i is a vector constant of value vectors[i].
struct SFramedEffect {
    CEffect effect;
    CEffectInstance instance;

    // The variables go in before the frames are loaded, because loading turns a frame's position
    // index into a pointer to one of them: position 0 ends up as effect.mVariables[0].
    SFramedEffect(const std::vector<SRefFrameDesc>& frames, const std::vector<CVector>& vectors = {}) {
        for (const CVector& v : vectors) {
            CFlarionVariable* variable = effect.createNewVariable(eFlarionVariable_VectorConstant);
            static_cast<CVectorConstant*>(variable)->mValue = v;
            effect.mVariables.add(variable);
        }
        std::string bytes;
        writeFramesBlock(bytes, frames);
        // Starting at -1 means the check for 0 below passes only if the loader stored a count of
        // unread bytes and that count is zero.
        int left = -1;
        EXPECT_TRUE(loadFromBytes(effect.mFrames, bytes, &left));
        EXPECT_EQ(left, 0);
        // What setting an instance up does for its frames.
        instance.mEffect = &effect;
        // This has to come before the frame instances are made. With the flag left on, the memory
        // comes from the effect heap, which has no room here, and setFrameInstanceCount fails.
        instance.mUseEffectHeap = false;
        EXPECT_TRUE(instance.mFrameInstances.setFrameInstanceCount(effect.mFrames.getFrameCount(), &instance));
        // New frame instances start with a null mEffectInstance, so the link back to the owner is
        // set by hand.
        for (int i = 0; i < instance.mFrameInstances.mCount; ++i) {
            instance.mFrameInstances.mInstances[i]->mEffectInstance = &instance;
        }
    }

    // Reads the result of the last computeAllXForms. Before the first one the transform is
    // identity and the answer is (0, 0, 0). The frame must be one that has an instance, since a
    // null lookup is not caught here.
    CVector positionOf(int frame) {
        return instance.mFrameInstances.getFrameInstance(frame)->mLocalToParent.extractPos_L2P();
    }
};

SRefFrameDesc effectFrame() {
    return SRefFrameDesc{};
}

// The two frame arguments count the effect's frames from 0, with negative codes for the built-in
// frames, such as -2 for the world. The last two arguments count variables instead, so -5 as an
// orientation is the constant zero turn, not the face-camera frame.
SRefFrameDesc childFrame(int32_t positionFrame, int32_t orientationFrame, int32_t position, int32_t orientation) {
    SRefFrameDesc d;
    d.type = 4;
    d.positionFrame = positionFrame;
    d.orientationFrame = orientationFrame;
    d.position = position;
    d.orientation = orientation;
    return d;
}

// The parent is a frame index and the orientation a variable index, as in childFrame. There is no
// position argument: an orient frame takes only a turn. The integer keep is read back as the
// boolean mKeepFlag.
SRefFrameDesc orientFrame(int32_t parent, int32_t orientation, int32_t keep = 0) {
    SRefFrameDesc d;
    d.type = 5;
    d.parentFrame = parent;
    d.orientation = orientation;
    d.keepFlag = keep;
    return d;
}

TEST(RefFrameTest, TheFramesBlockAndTheIndexEncoding) {
    SFramedEffect fx({effectFrame(), childFrame(-2, 0, 0, -5), orientFrame(1, -5, 1)}, {CVector(1, 2, 3)});
    const CFlarionRefFrameArray& frames = fx.effect.mFrames;
    ASSERT_EQ(frames.getFrameCount(), 3);
    EXPECT_EQ(frames.getFrame(0)->getFrameType(), eQfxRefFrame_Effect);
    const auto* child = static_cast<const CQfxChildFrame*>(frames.getFrame(1));
    ASSERT_EQ(child->getFrameType(), eQfxRefFrame_Child);
    EXPECT_EQ(child->mPositionFrame, gQfxWorldFrame);
    EXPECT_EQ(child->mOrientationFrame, frames.getFrame(0));
    // The pointers themselves are compared. The frame refers to the effect's own variable, so a
    // later change to that variable's value moves the frame at the next compute.
    EXPECT_EQ(child->mPosition, fx.effect.mVariables[0]);
    EXPECT_EQ(child->mOrientation, &kFlarionConstantZeroOrient);
    const auto* orient = static_cast<const CQfxOrientFrame*>(frames.getFrame(2));
    ASSERT_EQ(orient->getFrameType(), eQfxRefFrame_Orient);
    EXPECT_EQ(orient->mParentFrame, child);
    EXPECT_TRUE(orient->mKeepFlag);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frames.getFrame(i)->getFrameIndex(), i);
        EXPECT_EQ(frames.getFrame(i)->mFrameArray, &frames);
    }

    // Negative indexes are fixed codes that do not depend on the effect. The holes at -3 and -6,
    // the far value -100 and the first index past the three frames give null, so a caller must be
    // ready for it.
    struct {
        int index;
        const CFlarionRefFrame* frame;
    } encoding[] = {
        {-1, gQfxScreenFrame},     {-2, gQfxWorldFrame}, {-3, nullptr}, {-4, gQfxVelocityFrame},
        {-5, gQfxFaceCameraFrame}, {-6, nullptr},        {3, nullptr},  {-100, nullptr},
    };
    for (const auto& e : encoding) {
        EXPECT_EQ(frames.getFrame(e.index), e.frame) << e.index;
        if (e.frame) {
            EXPECT_EQ(e.frame->getFrameIndex(), e.index);
            // The built-in frames belong to no effect's array, so code that goes from a frame to
            // its array has to allow for null.
            EXPECT_EQ(e.frame->mFrameArray, nullptr);
        }
    }
    EXPECT_EQ(gQfxWorldFrame->getFrameType(), eQfxRefFrame_World);
    EXPECT_EQ(gQfxScreenFrame->getFrameType(), eQfxRefFrame_Screen);
    EXPECT_EQ(gQfxVelocityFrame->getFrameType(), eQfxRefFrame_Velocity);
    EXPECT_EQ(gQfxFaceCameraFrame->getFrameType(), eQfxRefFrame_FaceCamera);
    // The pointer list is counted by its allocated slots, not by the three in use, and each frame
    // by the size of its own class. The size of the array object itself is left out.
    EXPECT_EQ(frames.getMemorySizeInBytes(),
              frames.mFrameList.mAllocated * int(sizeof(void*)) +
                  int(sizeof(CQfxEffectFrame) + sizeof(CQfxChildFrame) + sizeof(CQfxOrientFrame)));
}

TEST(FrameInstanceTest, NinetySixFrameInstancesAndNoMore) {
    CEffectInstance instance;
    instance.mUseEffectHeap = false;
    SQfxFrameInstanceArray& frames = instance.mFrameInstances;
    ASSERT_TRUE(frames.setFrameInstanceCount(96, &instance));
    EXPECT_EQ(frames.mCount, 96);
    // The figure covers the instances themselves; the list of pointers to them is not part of it.
    EXPECT_EQ(frames.getInstanceMemoryUsed(), 96 * int(sizeof(SQfxFrameInstance)));
    EXPECT_EQ(frames.getFrameInstance(95)->mLocalToParent, kXFormIdentity);
    EXPECT_EQ(frames.getFrameInstance(95)->mEffectInstance, nullptr);
    EXPECT_EQ(frames.getFrameInstance(96), nullptr);
    EXPECT_EQ(frames.getFrameInstance(-2), gQfxWorldFrameInstance);
    EXPECT_EQ(frames.getFrameInstance(-1), gQfxScreenFrameInstance);
    EXPECT_EQ(frames.getFrameInstance(-4), gQfxVelocityFrameInstance);
    EXPECT_EQ(frames.getFrameInstance(-5), gQfxFaceCameraFrameInstance);
    EXPECT_EQ(frames.getFrameInstance(-3), nullptr);

    CReportCapture report;
    // A refused count does not keep the old state: the 96 instances made above are gone
    // afterwards, as the zero count and the null lookup show.
    EXPECT_FALSE(frames.setFrameInstanceCount(97, &instance));
    EXPECT_NE(report.text().find("*** ERROR *** SQfxFrameInstanceArray::setFrameInstanceCount - count 97 exceeds max "
                                 "of 96\n"),
              std::string::npos);
    EXPECT_EQ(frames.mCount, 0);
    EXPECT_EQ(frames.getFrameInstance(0), nullptr);
    EXPECT_FALSE(frames.setFrameInstanceCount(-1, &instance));
    EXPECT_EQ(frames.mCount, 0);
}

TEST(FrameInstanceTest, RunningOutOfInstanceMemoryLeavesNothing) {
    // The effect heap comes with the manager: until then it has no room at all.
    CEffectInstance instance;
    // The heap is the default source of memory, and the failure below rests on it; the other tests
    // switch it off first.
    ASSERT_TRUE(instance.mUseEffectHeap);
    CReportCapture report;
    EXPECT_FALSE(instance.mFrameInstances.setFrameInstanceCount(3, &instance));
    EXPECT_NE(report.text().find("Flarion heap full, cannot allocate frame instances."), std::string::npos);
    // A failed call leaves neither a count nor an owner, so nothing later can take the array for a
    // filled one.
    EXPECT_EQ(instance.mFrameInstances.mCount, 0);
    EXPECT_EQ(instance.mFrameInstances.mEffectInstance, nullptr);
}

// Builds the expected transform straight from a position and a rotation, without going through the
// frames. A local point is then mapped by writing it on the left, as in point * transform.
CXForm placement(const CVector& position, const CMatrix& rotation) {
    CXForm x;
    x.setupLocalToParent(position, rotation);
    return x;
}

TEST(RefFrameTest, AChildOfTheWorldStaysWhereverTheEffectIs) {
    // Frame 1 sits at (1, 0, 0) in the world; frame 2 at (1, 0, 0) in the effect's frame.
    SFramedEffect fx({effectFrame(), childFrame(-2, -2, 0, -5), childFrame(0, 0, 0, -5)}, {CVector(1, 0, 0)});
    const CMatrix turned = GenMatrix(CEulerAngles(0.3f, 1.2f, -0.4f));
    const CVector places[] = {CVector(0, 0, 0), CVector(10, -5, 2), CVector(-3, 7, 100)};
    for (const CVector& place : places) {
        fx.instance.mPosition = place;
        fx.instance.mOrientation = turned;
        fx.effect.mFrames.computeAllXForms(0.0f, &fx.instance);
        EXPECT_EQ(fx.positionOf(1), CVector(1, 0, 0));
        // The local point is turned first and then moved. At the place (10, -5, 2) the child
        // therefore stays one unit away from that place, in the direction the effect's turn gives.
        EXPECT_TRUE(vectorNear(fx.positionOf(2), CVector(1, 0, 0) * placement(place, turned), 1e-4f));
        // The child turned with the effect's frame: its rotation is the effect's.
        CMatrix rotation;
        fx.instance.mFrameInstances.getFrameInstance(2)->mLocalToParent.extractDirMatrix_L2P(&rotation);
        EXPECT_TRUE(rotation.isEqualToWithinTolerance(turned, 1e-5f));
        // Each frame instance holds its transform and the inverse.
        const SQfxFrameInstance* fi = fx.instance.mFrameInstances.getFrameInstance(2);
        // There and back must give the same point. The tolerance is wider here because one place
        // lies 100 units out, and adding and removing that offset costs float digits.
        EXPECT_TRUE(vectorNear((CVector(3, 4, 5) * fi->mLocalToParent) * fi->mParentToLocal, CVector(3, 4, 5), 1e-3f));
    }
}

TEST(RefFrameTest, AnOrientFrameTurnsWithItsParentAtTheOrigin) {
    SFramedEffect fx({effectFrame(), orientFrame(0, -5)});
    CEffect* owner = &fx.effect;
    // Its own turn: heading 90 degrees after the effect's.
    CFlarionVariable* turn = owner->createNewVariable(eFlarionVariable_OrientConstant);
    owner->mVariables.add(turn);
    static_cast<COrientConstant*>(turn)->mMatrix = GenMatrix(CEulerAngles(0.0f, kHalfPi, 0.0f));
    // The frame was loaded with the constant zero turn, before this variable existed, so its
    // pointer is changed directly to the new one.
    static_cast<CQfxOrientFrame*>(owner->mFrames.getFrame(1))->mOrientation = static_cast<COrientBase*>(turn);

    fx.instance.mPosition = CVector(4, 5, 6);
    fx.instance.mOrientation = GenMatrix(CEulerAngles(0.0f, 0.5f, 0.0f));
    owner->mFrames.computeAllXForms(0.0f, &fx.instance);
    // The effect stands at (4, 5, 6), yet the frame's own position stays zero: only the parent's
    // turn is taken over.
    EXPECT_EQ(fx.positionOf(1), CVector(0, 0, 0));
    CMatrix rotation;
    fx.instance.mFrameInstances.getFrameInstance(1)->mLocalToParent.extractDirMatrix_L2P(&rotation);
    // Both turns are about the same axis, so the headings simply add: 0.5 + 1.5708 is about 2.07
    // radians.
    EXPECT_TRUE(rotation.isEqualToWithinTolerance(GenMatrix(CEulerAngles(0.0f, 0.5f + kHalfPi, 0.0f)), 1e-5f));
}

TEST(RefFrameTest, AFrameNamingALaterOneSeesItsLastStep) {
    // Frame 1 is placed by frame 2, computed after it.
    SFramedEffect fx({effectFrame(), childFrame(2, -2, 0, -5), childFrame(-2, -2, 1, -5)},
                     {CVector(1, 0, 0), CVector(5, 0, 0)});
    fx.effect.mFrames.computeAllXForms(0.0f, &fx.instance);
    EXPECT_EQ(fx.positionOf(1), CVector(1, 0, 0)); // identity on the first step
    EXPECT_EQ(fx.positionOf(2), CVector(5, 0, 0));
    static_cast<CVectorConstant*>(fx.effect.mVariables[1])->mValue = CVector(0, 9, 0);
    fx.effect.mFrames.computeAllXForms(0.1f, &fx.instance);
    // Frames are computed in index order, so frame 1 reads what frame 2 held after the previous
    // step: 5 + 1 = 6 along x. Frame 2 only then moves to (0, 9, 0), which frame 1 does not see
    // until a further step.
    EXPECT_EQ(fx.positionOf(1), CVector(6, 0, 0));
    EXPECT_EQ(fx.positionOf(2), CVector(0, 9, 0));
}

TEST(RefFrameTest, TheScreenFrameFollowsTheCamera) {
    // The view is set through static calls and so is shared by whatever runs in this process,
    // which is why the guard is made before the first change.
    CMini3DCameraGuard camera;
    const CEulerAngles look(0.2f, -0.7f, 0.1f);
    CMini3D::setViewPosition(CVector(3, 2, 1));
    CMini3D::setViewOrientation(look);
    SQfxFrameInstance fi;
    fi.reset();
    theQfxScreenFrame.computeXForms(0.0f, &fi);
    CXForm want;
    // The orientation is read back from the camera instead of being converted from the angles
    // again, so both sides start from the same matrix and can be compared exactly.
    want.setupLocalToParent(CVector(3, 2, 1), CMini3D::getViewOrientation());
    EXPECT_EQ(fi.mLocalToParent, want);
    want.setupParentToLocal(CVector(3, 2, 1), CMini3D::getViewOrientation());
    EXPECT_EQ(fi.mParentToLocal, want);

    // The world frame is identity; the two markers leave their instance alone.
    fi.mLocalToParent.setupTranslate(CVector(1, 1, 1));
    theQfxWorldFrame.computeXForms(0.0f, &fi);
    EXPECT_EQ(fi.mLocalToParent, kXFormIdentity);
    EXPECT_EQ(fi.mParentToLocal, kXFormIdentity);
    fi.mLocalToParent.setupTranslate(CVector(1, 1, 1));
    theQfxVelocityFrame.computeXForms(0.0f, &fi);
    theQfxFaceCameraFrame.computeXForms(0.0f, &fi);
    EXPECT_EQ(fi.mLocalToParent.extractPos_L2P(), CVector(1, 1, 1));
}

TEST(RefFrameTest, EditingQueries) {
    SFramedEffect fx({effectFrame(), childFrame(0, -2, 0, -5), orientFrame(1, -5), effectFrame()}, {CVector(2, 0, 0)});
    CFlarionRefFrameArray& frames = fx.effect.mFrames;
    CFlarionRefFrame* f0 = frames.getFrame(0);
    CFlarionRefFrame* f1 = frames.getFrame(1);
    CFlarionRefFrame* f2 = frames.getFrame(2);
    CFlarionRefFrame* f3 = frames.getFrame(3);
    // A child frame has two parents, one for position and one for orientation, and a dependency on
    // either counts: frame 0 through the position, the world through the orientation.
    EXPECT_TRUE(f1->dependsOnFrame(f0));
    EXPECT_TRUE(f1->dependsOnFrame(gQfxWorldFrame));
    EXPECT_TRUE(f2->dependsOnFrame(f0)); // through frame 1
    EXPECT_FALSE(f2->dependsOnFrame(f3));
    EXPECT_FALSE(f0->dependsOnFrame(f1));
    const CFlarionRefFrame* same = nullptr;
    EXPECT_FALSE(f1->isSameAsParent(&same));

    // The call replaces the first frame by the second wherever it is named as a parent, and tells
    // whether anything changed. Frame 2 now hangs from frame 3, which has no parent, so its link
    // to frame 0 is gone. A repeat finds nothing to replace.
    EXPECT_TRUE(f2->updateParentFrames(f1, f3));
    EXPECT_FALSE(f2->dependsOnFrame(f0));
    EXPECT_FALSE(f2->updateParentFrames(f1, f3));
    EXPECT_FALSE(f0->updateParentFrames(f1, f3));

    // Dropping the position variable leaves the frame at its parent's origin.
    frames.removeVariablePointer(fx.effect.mVariables[0]);
    // The pointer goes to the shared zero vector and not to null, so the next compute can still
    // read a position. Frame 1 then lands on the effect's (7, 0, 0) instead of (9, 0, 0).
    EXPECT_EQ(static_cast<CQfxChildFrame*>(f1)->mPosition, &kFlarionConstantZeroVector);
    fx.instance.mPosition = CVector(7, 0, 0);
    frames.computeAllXForms(0.0f, &fx.instance);
    EXPECT_EQ(fx.positionOf(1), CVector(7, 0, 0));
}

std::string framesBlock(const std::vector<SRefFrameDesc>& frames) {
    std::string bytes;
    writeFramesBlock(bytes, frames);
    return bytes;
}

TEST(RefFrameDeathTest, ParentsThatNameNoFrameOrLoopStop) {
    CEffect effect;
    // The messages are regular expressions, hence the escaped parentheses. In the longer loop
    // frame 1 names 2, 2 names 3 and 3 names 1, so [123] accepts whichever of them the check
    // reports.
    struct {
        std::vector<SRefFrameDesc> frames;
        const char* message;
    } cases[] = {
        {{effectFrame(), childFrame(3, -2, -4, -5)},
         "Reference frame 1 names frame 3 as its parent, which the effect does not have"},
        {{effectFrame(), childFrame(-2, -3, -4, -5)}, "Reference frame 1 names frame -3 as its parent"},
        {{orientFrame(-6, -5)}, "Reference frame 0 names frame -6 as its parent"},
        {{effectFrame(), orientFrame(1, -5)}, "Reference frame 1 depends on itself through its parent frames"},
        {{effectFrame(), childFrame(-2, 2, -4, -5), orientFrame(3, -5), childFrame(1, 0, -4, -5)},
         "Reference frame [123] depends on itself through its parent frames"},
        {{{1}}, "createNewReferenceFrame\\(\\) - Out of memory"},
        {{{6}}, "createNewReferenceFrame\\(\\) - Out of memory"},
    };
    for (const auto& c : cases) {
        // The block is written outside the death statement, so a stop while writing it cannot pass
        // for the expected one.
        const std::string bytes = framesBlock(c.frames);
        EXPECT_DEATH(
            {
                CEffect fresh;
                loadFromBytes(fresh.mFrames, bytes);
            },
            c.message);
    }
    // A chain without a loop is fine however the frames are ordered.
    const std::string chain = framesBlock({childFrame(2, -2, -4, -5), orientFrame(2, -5), effectFrame()});
    EXPECT_TRUE(loadFromBytes(effect.mFrames, chain));
}

} // namespace
