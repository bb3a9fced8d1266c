// Mirror and camera gizmos: which one gets the frame's reflection or camera scene, the
// reflection camera's zoom, and the reference lists.
#include "engine/level/portal_set.h"
#include "engine/objects/gizmos/mirror_gizmo.h"
#include "engine/objects/gizmos/rtt_gizmo.h"
#include "engine/render/texture.h"
#include "engine/scene/baseview.h"
#include "engine/scene/display_list.h"
#include "tests/support/mini3d_camera_guard.h"

#include <gtest/gtest.h>
#include <memory>

namespace {
// A mirror plane at pos whose normal (its forward axis) points along heading's forward.
void place(CActor& actor, const CVector& pos, float heading) {
    // The heading is the only angle given, so the normal stays level. The box is a flat slab, 2 by
    // 2 units across and half a unit deep in z.
    actor.pos = pos;
    actor.bodyMatrix.genMatrix(CEulerAngles(0.0f, heading, 0.0f));
    actor.boundingBox = CBoundingBox3D(CVector(-1, -1, 0), CVector(1, 1, 0.5f));
}

// Keeps the special texture list and the portal box, both global, from leaking between tests, and
// hands each test a view with its own display list.
class GizmoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mSavedTextures = gSpecialTextures;
        mSavedBox = gPortalSet->mBoundingBox;
        // The list must be empty before the managers ask for their textures. The mirror manager
        // asks first and gets slot 0, the camera manager second and gets slot 1; the tests below
        // rely on those numbers.
        gSpecialTextures.clear();
        gMirrorGizmoManager->reset();
        gRTTGizmoManager->reset();
        gMirrorGizmoManager->setupSpecialTextures();
        gRTTGizmoManager->setupSpecialTextures();
        gPortalSet->mBoundingBox = CBoundingBox3D(CVector(-500, -500, -500), CVector(500, 500, 500));
        mView.setWindow(0, 0, 640, 480);
        mView.setFocalLength(23.0f, EZoomMethod(0));
        mList.reset();
        // This call puts the view's own scene at index 0 of the list, so the first scene a gizmo
        // adds is number 1.
        mView.setupViewSettings(mList); // eye at the origin looking down +z
    }
    void TearDown() override {
        gMirrorGizmoManager->reset();
        gRTTGizmoManager->reset();
        gSpecialTextures = mSavedTextures;
        gPortalSet->mBoundingBox = mSavedBox;
    }

    // Declared first, so it is constructed before the view and the list and destroyed after them.
    CMini3DCameraGuard mCamera;
    SSpecialTextureRequests mSavedTextures;
    CBoundingBox3D mSavedBox;
    CBaseView mView;
    CDisplayList mList;
    std::unique_ptr<CActor> mMirrorOwner = std::make_unique<CActor>();
    CActor* mMirror = mMirrorOwner.get();
};
} // namespace

// Both mirrors face the eye and have a reference, so either could reflect; distance alone decides.
TEST_F(GizmoTest, OnlyTheNearerOfTwoMirrorsReflects) {
    ASSERT_EQ(gMirrorGizmoManager->slot, 0);
    ASSERT_EQ(gRTTGizmoManager->slot, 1);
    auto farOwner = std::make_unique<CMirrorGizmo>(), nearerOwner = std::make_unique<CMirrorGizmo>();
    CMirrorGizmo& far = *farOwner;
    CMirrorGizmo& nearer = *nearerOwner;
    // A heading of pi turns the forward axis from +z to -z, back towards the eye at the origin.
    place(far, CVector(0, 0, 40), 3.1415927f);
    place(nearer, CVector(3, 0, 20), 3.1415927f);
    far.addActorReference(mMirror);
    nearer.addActorReference(mMirror);
    // Neither gizmo was registered by hand: taking a first reference lists it with the manager.
    ASSERT_EQ(gMirrorGizmoManager->numGizmos, 2);
    EXPECT_EQ(gMirrorGizmoManager->addScenesToDisplayList(mList), 1);
    ASSERT_EQ(mList.numScenes, 2);
    const CDisplayListScene& scene = mList.scenes[1];
    EXPECT_EQ(scene.kind, kSceneMirror);
    EXPECT_EQ(scene.mirror, &nearer);
    EXPECT_EQ(nearer.renderTextureSlot, 0);
    EXPECT_EQ(far.renderTextureSlot, -1);
    // The normal times the position is -20 here, so planeDistance carries the opposite sign, and
    // it equals the eye's distance in front of the plane.
    EXPECT_NEAR(nearer.planeNormal.z, -1.0f, 1e-5f);
    EXPECT_NEAR(nearer.planeDistance, 20.0f, 1e-4f);
    // The reflection camera: the eye mirrored in the plane, zoomed from the view's focal length.
    EXPECT_NEAR(scene.visibility.mPos.z, 40.0f, 1e-4f);
    // 23 / 18 is about 1.278. The y zoom is larger by the 640 / 480 shape of the view's window,
    // giving about 1.704.
    EXPECT_NEAR(scene.visibility.mZoomX, 23.0f / 18.0f, 1e-5f);
    EXPECT_NEAR(scene.visibility.mZoomY, 4.0f / 3.0f * 23.0f / 18.0f, 1e-5f);
    EXPECT_EQ(scene.visibility.mFar, 50.0f);
    EXPECT_EQ(scene.visibility.mWindow[2], 256.0f);
}

// In the third case the normal is about (0.56, 0, 0.83). The eye lies some 5.6 units in front of
// the plane, yet the view direction still has a positive part, 0.83, along the normal, so the
// mirror shows its back to the view.
TEST_F(GizmoTest, NoReflectionFromBehindOrLookingAway) {
    struct Case {
        CVector pos;
        float heading;
        const char* what;
    };
    const Case cases[] = {
        {CVector(0, 0, 10), 0.0f, "behind the plane"},
        {CVector(0, 0, -10), 0.0f, "in front, looking away along its normal"},
        {CVector(-10, 0, 0), 0.6f, "in front, looking away by less than 45 degrees"},
    };
    for (const Case& c : cases) {
        auto owner = std::make_unique<CMirrorGizmo>();
        CMirrorGizmo& g = *owner;
        place(g, c.pos, c.heading);
        g.addActorReference(mMirror);
        // Drops whatever follows the view's own scene, so each case starts from the same list.
        mList.numScenes = 1;
        EXPECT_EQ(gMirrorGizmoManager->addScenesToDisplayList(mList), 0) << c.what;
        EXPECT_EQ(mList.numScenes, 1) << c.what;
        // Losing its last reference takes the gizmo off the manager's list while the object still
        // exists.
        g.removeActorReference(mMirror);
        EXPECT_EQ(gMirrorGizmoManager->numGizmos, 0);
    }
}

TEST_F(GizmoTest, MirrorReferencesAreKeptOnceAndListTheGizmo) {
    auto owner = std::make_unique<CMirrorGizmo>();
    CMirrorGizmo& g = *owner;
    auto otherOwner = std::make_unique<CActor>();
    CActor& other = *otherOwner;
    g.addActorReference(mMirror);
    // The second add of the same actor changes nothing, so the count below is 2 and not 3.
    g.addActorReference(mMirror);
    g.addActorReference(&other);
    EXPECT_EQ(g.numReferences, 2);
    EXPECT_EQ(gMirrorGizmoManager->numGizmos, 1);
    g.removeActorReference(mMirror);
    // Removal closes the gap: the remaining reference moves down to index 0.
    EXPECT_EQ(g.references[0], &other);
    EXPECT_EQ(gMirrorGizmoManager->numGizmos, 1);
    // Disabling takes the gizmo off the list but keeps its references, which is why enabling it
    // again is enough to list it.
    g.onEnabled(false);
    EXPECT_EQ(gMirrorGizmoManager->numGizmos, 0);
    g.onEnabled(true);
    EXPECT_EQ(gMirrorGizmoManager->numGizmos, 1);
    {
        auto gone = std::make_unique<CMirrorGizmo>();
        gone->addActorReference(&other);
        EXPECT_EQ(gMirrorGizmoManager->numGizmos, 2);
    }
    EXPECT_EQ(gMirrorGizmoManager->numGizmos, 1) << "a destroyed gizmo leaves the list";
}

// The viewer stands 10 units ahead of the eye, inside the view. The camera gizmo itself need not
// be seen, only an actor that refers to it.
TEST_F(GizmoTest, ACameraGizmoRendersForAVisibleReferenceOnly) {
    auto cameraOwner = std::make_unique<CRTTGizmo>();
    CRTTGizmo& camera = *cameraOwner;
    place(camera, CVector(0, 5, 0), 0.0f);
    auto viewer = std::make_unique<CActor>();
    place(*viewer, CVector(0, 0, 10), 0.0f);
    camera.addActorReference(viewer.get());
    camera.addActorReference(viewer.get());
    EXPECT_EQ(camera.numReferences, 1);
    ASSERT_EQ(gRTTGizmoManager->numGizmos, 1);

    // A farClip of 0 stops the gizmo from rendering even though its reference is in view.
    camera.farClip = 0.0f;
    EXPECT_EQ(gRTTGizmoManager->addScenesToDisplayList(mList), 0) << "switched off";
    camera.farClip = 64.0f;
    EXPECT_EQ(gRTTGizmoManager->addScenesToDisplayList(mList), 1);
    ASSERT_EQ(mList.numScenes, 2);
    EXPECT_EQ(mList.scenes[1].kind, kSceneRTT);
    EXPECT_EQ(mList.scenes[1].rttGizmo, &camera);
    EXPECT_EQ(camera.renderTextureSlot, 1);
    // The gizmo's farClip becomes the far distance of the scene it adds.
    EXPECT_EQ(mList.scenes[1].visibility.mFar, 64.0f);

    // The referencing actor is deleted: it is no longer found, so nothing freed is read and
    // the gizmo renders nothing.
    viewer.reset();
    // Takes the camera's earlier scene off the list again, so the next call starts from the view's
    // scene alone.
    mList.numScenes = 1;
    EXPECT_EQ(gRTTGizmoManager->addScenesToDisplayList(mList), 0);
    // The slot was 1 after the earlier call. It has to fall back to -1, or the gizmo would still
    // claim a picture that was not drawn this time.
    EXPECT_EQ(camera.renderTextureSlot, -1);
}
