// The visibility camera, the portal flood through doorways, the trivial and PVS-only
// computations, and oriented-box culling against the rooms a view sees.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/render/mini3d.h"
#include "engine/visibility/convex_polyhedron.h"
#include "engine/visibility/portal_visibility.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks which rooms a view can see, using a row of three cube rooms small enough to work out by
// hand. The camera tests need no level: they project points, map pixels back and build clip planes
// and frustum solids. The fixture tests write a described level to a temporary disc, load it into
// the global set, aim a camera and compute visibility, then compare the room list, screen
// rectangles or volumes. Doorway states must be changed after the load and before the computation.
// The set is shared by the tests, so the fixture unloads it after each one.
constexpr int kDoor = static_cast<int>(0x80000000u);

// Looking along +x: right is -z, up is +y.
const CMatrix kLookPlusX(0, 0, 1, 0, 1, 0, -1, 0, 0);
// The mirror of the matrix above: the third column, the view direction, becomes -x and the first,
// right, becomes +z.
const CMatrix kLookMinusX(0, 0, -1, 0, 1, 0, 1, 0, 0);
// Looks along +z with right +x and up +y, so a point's z is its depth and its x and y need no
// turning.
const CMatrix kIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);

// With both zooms 1 the screen edges lie where |x| or |y| equals the depth w: screen x = 320 + 320
// x/w and y = 240 - 240 y/w. The pixel values expected below follow from this, as do the near and
// far cases from 0.5 and 1000. Mode 0 is perspective, mode 1 orthographic.
void setCamera(CVisibilityCamera& cam, const CVector& eye, const CMatrix& orient, int mode = 0) {
    cam.setWindow(0, 0, 640, 480);
    cam.setProjection(mode, 1, 1, 0.5f, 1000);
    cam.setView(eye, orient);
}

// The cube spans 10 units on each axis, so rooms made at 0, 10 and 20 share the faces their
// doorways lie in and fill x from 0 to 30.
SSetRoom cubeRoom(const std::string& name, float x0) {
    SSetRoom r;
    r.name = name;
    r.box = CBoundingBox3D(CVector(x0, 0, 0), CVector(x0 + 10, 10, 10));
    return r;
}

// A 4 by 4 opening centred on y = z = 5. From the usual eye (2, 5, 5) the door at x = 10 is 8 away
// and covers 320 ± 80 by 240 ± 60 pixels; the one at x = 20 is 18 away and covers about 320 ± 36
// by 240 ± 27, inside the first.
SSetDoorway doorAt(float x, int front, int back) {
    SSetDoorway d;
    d.hull = {CVector(x, 3, 3), CVector(x, 7, 3), CVector(x, 7, 7), CVector(x, 3, 7)};
    d.front = front;
    d.back = back;
    return d;
}

// Three rooms in a row along x, joined by doorways at x = 10 and x = 20.
SLevelSetDesc threeRooms() {
    SLevelSetDesc d;
    d.rooms = {cubeRoom("west", 0), cubeRoom("middle", 10), cubeRoom("east", 20)};
    d.doorways = {doorAt(10, 0, 1), doorAt(20, 1, 2)};
    // The list mixes doorway ids, marked by the top bit and so negative as int, with plain room
    // indices. Each doorway stands before the room it leads to, going outwards from the owning
    // room.
    d.rooms[0].pvs = {kDoor | 0, 1, kDoor | 1, 2};
    d.rooms[1].pvs = {kDoor | 0, 0, kDoor | 1, 2};
    d.rooms[2].pvs = {kDoor | 1, 1, kDoor | 0, 0};
    return d;
}

// One visibility object serves a whole test, so whatever a test puts in it, such as clip slabs,
// stays for the later computations of that test.
class PortalVisibility : public ::testing::Test {
  protected:
    void TearDown() override { gPortalSet->unload(); }
    // Returns void because ASSERT_TRUE needs that. Calling it again writes the same path anew,
    // which lets a test load one variant after another.
    void load(const SLevelSetDesc& desc) {
        mDisc.add("sets/vis.bst", writeLevelSet(desc));
        mDisc.mount();
        String error;
        CStrList messages;
        ASSERT_TRUE(gPortalSet->load("vis", error, messages)) << static_cast<const char*>(error);
    }
    // Camera, eye point and clip region are set before the computation that works from them. The
    // clip volume is left as it was, so a caller that wants slabs sets mClipVolume first and
    // clears it when done.
    std::vector<int> visibleFrom(const CVector& eye, const CMatrix& orient) {
        setCamera(*mVis, eye, orient);
        mVis->setVisPos(eye);
        mVis->setDefaultClipRegion2D();
        mVis->computeVisibility();
        return visible();
    }
    std::vector<int> visible() const { return {mVis->mVisibleRooms, mVis->mVisibleRooms + mVis->mNumVisibleRooms}; }

    CTempDisc mDisc;
    std::unique_ptr<CPortalVisibility> mVis = std::make_unique<CPortalVisibility>();
};

} // namespace

// The eye is at the origin looking along +z, so w is simply z. For (-6, 0, 5) the screen x is 320
// - 320 * 6/5 = -64: points off the side are still projected, unclamped.
TEST(VisibilityCamera, OutcodesOnTheEdgeAndBehindTheEye) {
    CVisibilityCamera cam;
    setCamera(cam, CVector(0, 0, 0), kIdentity);
    struct Case {
        CVector p;
        int code;
        float sx, sy;
    };
    const Case cases[] = {
        {CVector(0, 0, 5), 0, 320, 240},
        {CVector(5, 0, 5), kOutRight, 640, 240}, // exactly on the right edge (x = w)
        {CVector(-6, 0, 5), kOutLeft, -64, 240},
        {CVector(0, 5, 5), kOutTop, 320, 0}, // screen y grows downwards
        {CVector(0, -6, 5), kOutBottom, 320, 528},
        {CVector(0, 0, 0.25f), kOutNear, 320, 240},
        {CVector(0, 0, 2000), kOutFar, 320, 240},
    };
    for (const Case& c : cases) {
        float out[2] = {-1, -1};
        // Passes the address of x because worldToScreen reads the point as consecutive floats. The
        // starting -1 values match no expected result, so an output left unwritten would show.
        EXPECT_EQ(cam.worldToScreen(out, &c.p.x), c.code) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_NEAR(out[0], c.sx, 1e-3f);
        EXPECT_NEAR(out[1], c.sy, 1e-3f);
    }
    // w = 0 and w < 0 are behind the eye: negative, near bit set, output untouched.
    for (CVector p : {CVector(1, 0, 0), CVector(0, 0, -3)}) {
        // -7 is a marker: finding it again afterwards shows that nothing was written, as there is
        // no usable division by w here.
        float out[2] = {-7, -7};
        int code = cam.worldToScreen(out, &p.x);
        EXPECT_LT(code, 0);
        EXPECT_TRUE(code & kOutNear);
        EXPECT_EQ(out[0], -7);
    }
}

// An off-centre pixel and an eye away from the origin bring both screen axes and the translation
// into play. The view runs along +x, so the depth can be read straight from w.x - 3.
TEST(VisibilityCamera, ScreenToWorldInvertsTheProjection) {
    for (int mode : {0, 1}) {
        CVisibilityCamera cam;
        setCamera(cam, CVector(3, -2, 7), kLookPlusX, mode);
        for (float depth : {1.0f, 40.0f, 900.0f}) {
            CVector w = cam.screenToWorld(100, 400, depth);
            // The tolerance grows with the depth, since float error does too: 0.01 at depth 1, but
            // 9 at depth 900.
            EXPECT_NEAR(w.x - 3, depth, 1e-2f * depth) << mode; // depth along the view
            float out[2];
            EXPECT_GE(cam.worldToScreen(out, &w.x), 0);
            EXPECT_NEAR(out[0], 100, 0.05f);
            EXPECT_NEAR(out[1], 400, 0.05f);
        }
    }
}

TEST(VisibilityCamera, SidePlanesFenceTheRectangle) {
    CVisibilityCamera cam;
    setCamera(cam, CVector(0, 0, 0), kIdentity);
    CVector n[4];
    float d[4];
    cam.getSideClipPlanesFor2DRegion(160, 120, 480, 360, n, d);
    // Counts the planes that have the point on their inner side. These normals point inwards, so
    // inside means n * p >= d. Depth 50 is arbitrary for a perspective camera, as the planes
    // follow the lines of sight.
    auto inside = [&](float sx, float sy) {
        CVector p = cam.screenToWorld(sx, sy, 50);
        int count = 0;
        for (int i = 0; i < 4; i++)
            count += n[i] * p >= d[i] - 1e-3f;
        return count;
    };
    EXPECT_EQ(inside(320, 240), 4);
    EXPECT_EQ(inside(170, 130), 4);
    EXPECT_EQ(inside(100, 240), 3); // left of the rectangle: only the left plane fails
    // Screen y grows downwards, so 400 lies below the lower edge at 360 and fails that one plane.
    EXPECT_EQ(inside(320, 400), 3);
    // The distances are 0 because the eye is at the origin; from another eye, planes through it
    // would generally have other values.
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(d[i], 0, 1e-3f); // through the eye

    CVisibilityCamera ortho;
    setCamera(ortho, CVector(0, 0, 0), kIdentity, 1);
    ortho.getSideClipPlanesFor2DRegion(160, 120, 480, 360, n, d);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(n[i].z, 0, 1e-5f) << i; // parallel to the view direction
}

TEST(VisibilityCamera, FrustumVolumeHoldsTheViewAndTheBoxHoldsTheFrustum) {
    CVisibilityCamera cam;
    setCamera(cam, CVector(1, 2, 3), kLookPlusX);
    CConvexPolyhedron pyramid;
    cam.get3DVolumeForViewFrustum(&pyramid, false);
    EXPECT_EQ(pyramid.validate(), nullptr);
    EXPECT_EQ(pyramid.countFaces(), 5);
    CConvexPolyhedron box;
    cam.get3DVolumeForViewFrustum(&box, true);
    EXPECT_EQ(box.validate(), nullptr);
    EXPECT_EQ(box.countFaces(), 6);
    // Face normals of a polyhedron point outwards, the reverse of the side clip planes above: a
    // point is outside once normal * q exceeds dist. The 0.01 of slack absorbs rounding at depths
    // near 1000.
    auto holds = [](const CConvexPolyhedron& p, const CVector& q) {
        for (SFace* f = p.faces(); f; f = f->next)
            if (f->normal * q - f->dist > 0.01f)
                return false;
        return true;
    };
    for (float sx : {1.0f, 320.0f, 639.0f})
        for (float depth : {1.0f, 500.0f, 999.0f}) {
            CVector q = cam.screenToWorld(sx, 10, depth);
            EXPECT_TRUE(holds(pyramid, q));
            EXPECT_TRUE(holds(box, q));
        }
    EXPECT_FALSE(holds(pyramid, CVector(-10, 2, 3))); // behind the eye
}

// All three rooms lie straight ahead and the far doorway's rectangle falls within the near one's,
// so nothing cuts the flood short.
TEST_F(PortalVisibility, FloodReachesRoomsThroughOpenDoorwaysInOrder) {
    load(threeRooms());
    EXPECT_EQ(visibleFrom(CVector(2, 5, 5), kLookPlusX), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mVis->mVisRoom, 0);
    // The far room is seen only through the far doorway's rectangle.
    const float* seen = mVis->mRoomInfo[2].visibleRegion;
    // Regions are stored as left, top, right, bottom. The east room may show no more than doorway
    // 1 does, and the last check makes sure its rectangle is not empty.
    const float* door = mVis->mDoorwayInfo[1].projectedRegion;
    EXPECT_GE(seen[0], door[0]);
    EXPECT_LE(seen[2], door[2]);
    EXPECT_LT(seen[0], seen[2]);
    // The PVS list is the eye room and its entries as stored, doorway ids included.
    std::vector<int> pvs(mVis->mPvsRooms, mVis->mPvsRooms + mVis->mNumPvsRooms);
    EXPECT_EQ(pvs, (std::vector<int>{0, kDoor | 0, 1, kDoor | 1, 2}));
    // The side planes of a visible room fence its rectangle.
    const SPortalVisInfo& east = mVis->mRoomInfo[2];
    // The middle of the rectangle at depth 25 is x = 27, within the east room. Being well away
    // from the edges, it must pass all four planes without any tolerance.
    CVector centre = mVis->screenToWorld(0.5f * (seen[0] + seen[2]), 0.5f * (seen[1] + seen[3]), 25);
    for (int i = 0; i < 4; i++)
        EXPECT_GE(east.clipPlaneNormals[i] * centre, east.clipPlaneDists[i]);
    // The results stay in the visibility object until this call hands them to the set's current
    // room and visible list.
    mVis->copyToPortalGlobals();
    EXPECT_EQ(gPortalSet->mCurrentRoom, 0);
    EXPECT_EQ(gPortalSet->mNumVisibleRooms, 3);
}

// Each case alters one thing in the three-room level. Changes to the description run before it is
// written; changes to doorway words run on the loaded set. The doorway cases together fix the
// rule: a doorway is closed when its two words are equal and not zero.
TEST_F(PortalVisibility, WhatBlocksTheFlood) {
    struct Case {
        const char* what;
        void (*change)(SLevelSetDesc&);
        void (*after)();
        CMatrix orient;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"closed near doorway",
         nullptr,
         [] {
             gPortalSet->mDoorways[0].mVisWords[0] = 3;
             gPortalSet->mDoorways[0].mVisWords[1] = 3;
         },
         kLookPlusX,
         {0}},
        {"closed far doorway",
         nullptr,
         [] {
             gPortalSet->mDoorways[1].mVisWords[0] = 1;
             gPortalSet->mDoorways[1].mVisWords[1] = 1;
         },
         kLookPlusX,
         {0, 1}},
        {"equal words of zero leave it open",
         nullptr,
         [] {
             gPortalSet->mDoorways[0].mVisWords[0] = 0;
             gPortalSet->mDoorways[0].mVisWords[1] = 0;
         },
         kLookPlusX,
         {0, 1, 2}},
        {"different words leave it open",
         nullptr,
         [] {
             gPortalSet->mDoorways[0].mVisWords[0] = 2;
             gPortalSet->mDoorways[0].mVisWords[1] = 5;
         },
         kLookPlusX,
         {0, 1, 2}},
        {"eye room without PVS", [](SLevelSetDesc& d) { d.rooms[0].pvs.clear(); }, nullptr, kLookPlusX, {0}},
        {"far room outside the PVS",
         [](SLevelSetDesc& d) {
             // Doorway 1 is still listed and in view, but room 2 is not, and the flood enters only
             // rooms in the eye room's list.
             d.rooms[0].pvs = {kDoor | 0, 1, kDoor | 1};
         },
         nullptr,
         kLookPlusX,
         {0, 1}},
        {"looking away", nullptr, nullptr, kLookMinusX, {0}},
        // The far doorway seen beside the near one's window: apart on one axis, overlapping on
        // the other. Either way the flood stops at it.
        {"far doorway apart across the screen only",
         [](SLevelSetDesc& d) {
             // At depth 18 this opening projects to x of about 402 to 407, just right of the near
             // window's edge at 400, while its y range of 213 to 267 lies within the window's 180
             // to 300.
             d.doorways[1].hull = {CVector(20, 3, 0.1f), CVector(20, 7, 0.1f), CVector(20, 7, 0.4f),
                                   CVector(20, 3, 0.4f)};
         },
         nullptr,
         kLookPlusX,
         {0, 1}},
        {"far doorway apart up the screen only",
         [](SLevelSetDesc& d) {
             // Here x overlaps, but y runs from about 175 to 179, just above the near window's top
             // at 180.
             d.doorways[1].hull = {CVector(20, 9.6f, 3), CVector(20, 9.9f, 3), CVector(20, 9.9f, 7),
                                   CVector(20, 9.6f, 7)};
         },
         nullptr,
         kLookPlusX,
         {0, 1}},
        {"doorway id past the table",
         [](SLevelSetDesc& d) {
             // The set has two doorways, so id 7 names none. It is passed over and the entries
             // after it still count, which is why room 1 is found.
             d.rooms[0].pvs = {kDoor | 7, kDoor | 0, 1};
         },
         nullptr,
         kLookPlusX,
         {0, 1}},
    };
    for (const Case& c : cases) {
        SLevelSetDesc desc = threeRooms();
        if (c.change)
            c.change(desc);
        load(desc);
        if (c.after)
            c.after();
        EXPECT_EQ(visibleFrom(CVector(2, 5, 5), c.orient), c.expected) << c.what;
        // The next case loads its own variant. After the last one TearDown unloads again, so
        // unloading an empty set has to be harmless.
        gPortalSet->unload();
    }
}

TEST_F(PortalVisibility, PvsOnlyRoomsAndTheTrivialFallback) {
    SLevelSetDesc desc = threeRooms();
    desc.rooms[0].usePvsOnly = true;
    load(desc);
    // From a PVS-only room: its PVS rooms inside the clip volume, whatever the doorways say.
    gPortalSet->mDoorways[0].mVisWords[0] = gPortalSet->mDoorways[0].mVisWords[1] = 4;
    mVis->mClipVolume.numSlabs = 1;
    // A slab is a direction with a lowest and highest distance along it. Up to x = 25 it reaches
    // into the east room, which starts at 20; lowered to 15 it still meets the middle room but no
    // longer the east one. The view faces away, so the camera's direction plays no part either.
    mVis->mClipVolume.slabs[0] = {CVector(1, 0, 0), -100, 25};
    EXPECT_EQ(visibleFrom(CVector(2, 5, 5), kLookMinusX), (std::vector<int>{0, 1, 2}));
    mVis->mClipVolume.slabs[0] = {CVector(1, 0, 0), -100, 15};
    EXPECT_EQ(visibleFrom(CVector(2, 5, 5), kLookMinusX), (std::vector<int>{0, 1}));
    EXPECT_EQ(mVis->mVisibleVolume.numSlabs, 1); // the clip volume itself

    // An eye outside every room sees every room inside the clip volume, in index order.
    mVis->mClipVolume.numSlabs = 0;
    // No slabs means no limit, so all rooms pass.
    EXPECT_EQ(visibleFrom(CVector(-50, 5, 5), kLookMinusX), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mVis->mVisRoom, -1);
    mVis->mClipVolume.numSlabs = 1;
    // The west room ends at x = 10, short of the slab's start at 12, so it drops out and its state
    // stays 0.
    mVis->mClipVolume.slabs[0] = {CVector(1, 0, 0), 12, 100};
    EXPECT_EQ(visibleFrom(CVector(-50, 5, 5), kLookMinusX), (std::vector<int>{1, 2}));
    EXPECT_EQ(mVis->mRoomInfo[0].state, 0);
}

// The slab keeps y up to 5 and the eye is at y = 4, inside it. The volume must cut both ways: a
// box has to meet a visible room and the slab to count as inside.
TEST_F(PortalVisibility, VisibleVolumeIsTheVisibleRoomsCutByTheClipVolume) {
    load(threeRooms());
    mVis->mClipVolume.numSlabs = 1;
    mVis->mClipVolume.slabs[0] = {CVector(0, 1, 0), -100, 5};
    ASSERT_EQ(visibleFrom(CVector(2, 4, 5), kLookPlusX), (std::vector<int>{0, 1, 2}));
    CBoundingBox3D inside(CVector(25, 1, 1), CVector(26, 2, 2));
    CBoundingBox3D above(CVector(25, 7, 1), CVector(26, 8, 2));  // in a visible room, beyond the slab
    CBoundingBox3D beyond(CVector(35, 1, 1), CVector(36, 2, 2)); // in no room
    EXPECT_FALSE(boxOutsideClipVolume(mVis->mVisibleVolume, inside));
    EXPECT_TRUE(boxOutsideClipVolume(mVis->mVisibleVolume, above));
    EXPECT_TRUE(boxOutsideClipVolume(mVis->mVisibleVolume, beyond));
}

TEST_F(PortalVisibility, OrientedBoxCulling) {
    load(threeRooms());
    // Equal nonzero words close the doorway. This must come before the computation, which would
    // otherwise list the east room.
    gPortalSet->mDoorways[1].mVisWords[0] = gPortalSet->mDoorways[1].mVisWords[1] = 1; // east unseen
    ASSERT_EQ(visibleFrom(CVector(2, 5, 5), kLookPlusX), (std::vector<int>{0, 1}));
    const CVector half(0.5f, 0.5f, 0.5f);
    struct Case {
        const char* what;
        CVector pos;
        bool culled;
    };
    // The box reaches 0.5 each way. At x = 20 it spans 19.5 to 20.5, so the visible middle room is
    // enough to keep it. At x = 2.2 its corners lie on both sides of the eye plane at x = 2 and
    // have no complete screen rectangle, so it is kept rather than culled.
    const Case cases[] = {
        {"in the middle room through the doorway", CVector(15, 5, 5), false},
        {"in the unseen east room", CVector(25, 5, 5), true},
        {"straddling into the middle room", CVector(20, 5, 5), false},
        {"wholly left of the screen", CVector(4, 5, 40), true},
        {"behind the eye", CVector(-5, 5, 5), true},
        {"straddling the eye plane", CVector(2.2f, 5, 5), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gPortalSet->cullOrientedBoxWithPortalVisibility(c.pos, kIdentity, half, 0.9f, mVis.get()), c.culled)
            << c.what;

    // A box whose rectangle ends exactly where a room's region begins counts as apart.
    CVector pos(15, 5, 5);
    float maxX = -1e30f;
    for (int i = 0; i < 8; i++) {
        // The three low bits of i choose the sign on each axis, giving all eight corners; the box
        // is unrotated, so the offsets apply directly. The greatest screen x comes from the nearer
        // face at depth 12.5: 320 + 320 * 0.5 / 12.5 = 332.8.
        CVector corner = pos + CVector(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        float out[2];
        mVis->worldToScreen(out, &corner.x);
        maxX = std::max(maxX, out[0]);
    }
    float* region = mVis->mRoomInfo[1].visibleRegion;
    // Overwrites the computed left edge of the middle room's region. Taking maxX from the same
    // worldToScreen makes the two edges meet exactly; moving the region one pixel left then makes
    // them overlap, and the box is kept.
    region[0] = maxX;
    EXPECT_TRUE(gPortalSet->cullOrientedBoxWithPortalVisibility(pos, kIdentity, half, 0.9f, mVis.get()));
    region[0] = maxX - 1;
    EXPECT_FALSE(gPortalSet->cullOrientedBoxWithPortalVisibility(pos, kIdentity, half, 0.9f, mVis.get()));

    // Without a BSP a box is culled only by the camera: the screen test comes first.
    gPortalSet->unload();
    // The first box is off the left of the screen and stays culled. The second was culled above
    // for lying in the unseen east room, and with no rooms to consult it is now kept.
    EXPECT_TRUE(gPortalSet->cullOrientedBoxWithPortalVisibility(CVector(4, 5, 40), kIdentity, half, 0.9f, mVis.get()));
    EXPECT_FALSE(gPortalSet->cullOrientedBoxWithPortalVisibility(CVector(25, 5, 5), kIdentity, half, 0.9f, mVis.get()));
}

TEST_F(PortalVisibility, VisibleRoomListFromTheRenderersCamera) {
    load(threeRooms());
    // Gives the renderer's own camera the same window, zoom, clip distances and view as setCamera,
    // so the list should match the flood test's.
    CMini3D::setWindow(0, 0, 640, 480);
    CMini3D::setProjectionMode(0);
    CMini3D::setZoomValues(1, 1);
    CMini3D::setNearFarClippingPlane(0.5f, 1000);
    CMini3D::setViewPosition(CVector(2, 5, 5));
    CMini3D::setViewOrientation(kLookPlusX);
    // With no point given, the flood starts from the renderer's view position, here in the west
    // room.
    gPortalSet->computeVisibleRoomList(nullptr, 0);
    EXPECT_EQ(gPortalSet->mCurrentRoom, 0);
    EXPECT_EQ(std::vector<int>(gPortalSet->mVisibleRooms, gPortalSet->mVisibleRooms + gPortalSet->mNumVisibleRooms),
              (std::vector<int>{0, 1, 2}));
    // The flood starts in the room of the point given; the camera there looks along +x, so the
    // west room is behind it.
    const CVector middle(12, 5, 5);
    // The camera moves along with the point, so doorway 1 is 8 ahead and doorway 0 is 2 behind.
    // The list begins with the starting room, not with index 0.
    CMini3D::setViewPosition(middle);
    gPortalSet->computeVisibleRoomList(&middle, 0);
    EXPECT_EQ(gPortalSet->mCurrentRoom, 1);
    EXPECT_EQ(std::vector<int>(gPortalSet->mVisibleRooms, gPortalSet->mVisibleRooms + gPortalSet->mNumVisibleRooms),
              (std::vector<int>{1, 2}));
}
