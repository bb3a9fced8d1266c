// Props: geoms from the shapes their collision parts name, thin parts widened, the set-up
// failures, geoms following the actor and its enabling, and drawing with the sort bias.
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/prop.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/geom_container.h"
#include "engine/scene/baseview.h"
#include "engine/scene/display_list.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/physical_actor_fixture.h"
#include "tests/support/report_capture.h"
#include "tools/content/model_writer.h"
#include "tools/content/physics_def_writer.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// The tests write small model files with named collision parts into the fixture's disc, then set
// up a prop from one of them and inspect the geoms or display list node that result. place() does
// the whole set-up and leaves the prop in the fixture even when it fails, so a test can look at
// what a failure left behind. Geoms are checked against the part's size and centre and the actor's
// pose. Drawing also depends on the global gRenderProps, which has to be put back after each test.
const float kLong[3] = {1.0f, 1.0f, 3.0f}; // a capsule along z

class PropTest : public PhysicalActorTest {
  protected:
    void SetUp() override {
        PhysicalActorTest::SetUp();
        // The part names mix upper and lower case on purpose of the check: both spellings must be
        // recognised, while the cyl ending is not a supported shape. The files are stored as .smb,
        // though the tests ask for .smf.
        disc->add("models/shapes.smb", writeModelFile(collisionPartsModel({
                                           {"Lid.box", boxCollisionMesh(kOrigin, kUnit)},
                                           {"handle_CAPSULE", boxCollisionMesh(kOrigin, kLong)},
                                           {"pipe_cyl", boxCollisionMesh(kOrigin, kUnit)},
                                       })));
        // Only y is thin, at 0.1 ft, and the centre sits 1 ft above the model's origin, so
        // widening and offset can be told apart.
        const float plateCentre[3] = {0.0f, 1.0f, 0.0f};
        const float plateSize[3] = {2.0f, 0.1f, 3.0f};
        disc->add("models/plate.smb",
                  writeModelFile(collisionPartsModel({{"plate_BOX", boxCollisionMesh(plateCentre, plateSize)}})));
        disc->add("models/bare.smb", writeModelFile(collisionPartsModel({})));
        disc->mount();
    }
    void TearDown() override {
        // The prop is destroyed before the base tear-down, while the fixture it was set up in
        // still stands.
        prop.reset();
        gRenderProps = true;
        PhysicalActorTest::TearDown();
    }
    // A prop of that model placed at `at`; set up with collision parts when asked.
    bool place(const char* model, bool collide, const CVector& at, String& error) {
        // A second call in the same test deletes the earlier prop, but only after the new one has
        // been created. Pointers taken from the old prop are then dead.
        prop.reset(static_cast<CProp*>(CProp::CreateFunc()));
        // The warning text quotes this name, and a test searches for it.
        std::strcpy(prop->name, "shelf");
        prop->modelInstance.setModelName(model);
        prop->useCollisionParts = collide;
        // The pose is given before set-up, so the geoms are expected at this place without a later
        // move.
        prop->setPos(&at, &kMatrixIdentity);
        CStrList warnings;
        return prop->setupGracefully(error, warnings);
    }
    // There is no range check: the index must be below geomCount, which is why tests assert the
    // count first.
    dxGeom* geom(int i) const { return prop->geoms[i]->getSingleGeom(); }

    std::unique_ptr<CProp> prop;
};

TEST_F(PropTest, PartNamesChooseTheShapeAndUnknownNamesWarnAndBecomeBoxes) {
    // The capture has to exist before place(), because the warning is reported during set-up.
    CReportCapture report;
    String error;
    ASSERT_TRUE(place("shapes.smf", true, CVector(0.0f, 0.0f, 0.0f), error)) << static_cast<const char*>(error);
    ASSERT_EQ(prop->geomCount, 3);
    const int expected[3] = {eGeomBox, eGeomCapsule, eGeomBox};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GeomGetClass(geom(i)), expected[i]) << i;
        EXPECT_EQ(GeomGetActor(geom(i)), prop.get());
        EXPECT_EQ(geom(i)->mCategoryBits, 0x1u);
        EXPECT_EQ(GeomGetCollideBits(geom(i)), 0x10d6u);
        EXPECT_EQ(GeomGetBody(geom(i)), nullptr); // static
    }
    const std::string& text = report.text();
    EXPECT_NE(text.find("*** WARNING: CProp:addCollisionGeom - 'shelf' - Unsupported Collision Geometry Type for "
                        "model 'shapes.smf', part 'pipe_cyl', index '2'"),
              std::string::npos)
        << text;
    // A part with a supported name must not be reported, so the warning belongs to the pipe alone.
    EXPECT_EQ(text.find("'Lid.box'"), std::string::npos);
    EXPECT_EQ(prop->actorFlags, kActorFlag_Draws | kActorFlag_Collidable); // and so it never processes
}

TEST_F(PropTest, AThinPartGetsAHalfFootGeomOnTheSamePlaneAndFollowsTheActor) {
    String error;
    const CVector at(10.0f, 0.0f, -4.0f);
    ASSERT_TRUE(place("plate.smf", true, at, error)) << static_cast<const char*>(error);
    ASSERT_EQ(prop->geomCount, 1);
    // Every side carries the same collision skin.
    const auto* box = static_cast<const dxBox*>(geom(0));
    // At 2 ft the x side is not widened, so whatever it has beyond 2 is the skin. The y side then
    // shows the widening from 0.1 to 0.5, with the same skin on top.
    const float skin = box->mSide[0] - 2.0f;
    EXPECT_LT(skin, 0.1f);
    EXPECT_NEAR(box->mSide[1], 0.5f + skin, 1e-5f);
    EXPECT_NEAR(box->mSide[2], 3.0f + skin, 1e-5f);
    const float* p = GeomGetPosition(geom(0));
    EXPECT_NEAR(p[0], 10.0f, 1e-5f);
    // Still the part's own centre height: the plate is widened equally both ways, not just upwards
    // or downwards.
    EXPECT_NEAR(p[1], 1.0f, 1e-5f);
    EXPECT_NEAR(p[2], -4.0f, 1e-5f);

    // Turned a quarter about y: the part's centre stays above the origin, the long side turns.
    CMatrix turned;
    turned.genMatrix(CEulerAngles(0.0f, 1.5707964f, 0.0f));
    const CVector moved(0.0f, 2.0f, 0.0f);
    prop->setPos(&moved, &turned);
    p = GeomGetPosition(geom(0));
    EXPECT_NEAR(p[0], 0.0f, 1e-5f);
    // The actor's height of 2 plus the part's 1; the offset lies on the axis of the turn, so the
    // turn does not shift it.
    EXPECT_NEAR(p[1], 3.0f, 1e-5f);
    EXPECT_NEAR(p[2], 0.0f, 1e-5f);
    // The geom's rotation has four floats to a row and the actor's matrix three, so R[8] and m6
    // are both the first entry of the third row. Checking both off-diagonal entries would expose a
    // transposed matrix.
    const float* R = GeomGetRotation(geom(0));
    EXPECT_NEAR(R[0], turned.m0, 1e-5f);
    EXPECT_NEAR(R[2], turned.m2, 1e-5f);
    EXPECT_NEAR(R[8], turned.m6, 1e-5f);

    prop->onEnabled(false);
    EXPECT_FALSE(GeomIsEnabled(geom(0)));
    prop->onEnabled(true);
    EXPECT_TRUE(GeomIsEnabled(geom(0)));
}

TEST_F(PropTest, SetUpFailuresSwitchCollisionPartsOff) {
    String error;
    EXPECT_FALSE(place("bare.smf", true, CVector(0.0f, 0.0f, 0.0f), error));
    EXPECT_STREQ(error, "Model for CProp does not have any collision parts.");
    // Set-up itself clears the flag that place() had set, and no geom is left behind.
    EXPECT_FALSE(prop->useCollisionParts);
    EXPECT_EQ(prop->geoms.mCount, 0);

    // The same model without collision parts asked for is a plain drawn prop.
    error = "";
    ASSERT_TRUE(place("bare.smf", false, CVector(0.0f, 0.0f, 0.0f), error)) << static_cast<const char*>(error);
    EXPECT_EQ(prop->actorFlags, kActorFlag_Draws);
    EXPECT_EQ(prop->geoms.mCount, 0);

    // A missing model fails even when no collision parts are asked for.
    EXPECT_FALSE(place("nothere.smf", false, CVector(0.0f, 0.0f, 0.0f), error));
}

TEST_F(PropTest, APropIsDrawnWithItsSortBiasAndNotAtAllWithPropsOff) {
    CMini3DCameraGuard camera; // at the origin looking down +z
    String error;
    ASSERT_TRUE(place("shapes.smf", true, CVector(0.0f, 0.0f, 10.0f), error)) << static_cast<const char*>(error);
    CDisplayList list;
    list.reset();
    CDisplayListNode* node = prop->addPropToDisplayList(list);
    ASSERT_NE(node, nullptr);
#if VELBIN_PROP_SORT_BIAS
    EXPECT_TRUE(prop->mUseStupidVelbinBias);
    EXPECT_EQ(node->sortBias, kPropSortBias);
    // With the flag off, the same prop must give a node without bias. The check after the #endif
    // therefore serves both builds: here it sees this second node, otherwise the first.
    prop->mUseStupidVelbinBias = false;
    list.reset();
    node = prop->addPropToDisplayList(list);
    ASSERT_NE(node, nullptr);
#endif
    EXPECT_EQ(node->sortBias, 0.0f);

    // This switches off drawing only: no node is returned, yet the geom stays enabled.
    gRenderProps = false;
    list.reset();
    EXPECT_EQ(prop->addPropToDisplayList(list), nullptr);
    // Their geoms still collide.
    EXPECT_TRUE(GeomIsEnabled(geom(0)));
}

TEST_F(PropTest, APropTurnsTowardsTheCameraOnlyOnTheAxesItsFlagsName) {
    CMini3DCameraGuard camera;
    String error;
    ASSERT_TRUE(place("shapes.smf", false, CVector(0.0f, 0.0f, 10.0f), error)) << static_cast<const char*>(error);
    const CEulerAngles own(0.2f, 0.5f, 0.0f);
    prop->setPosEulerAngles(nullptr, &own);
    CBaseView view;
    view.mPos = CVector(-10.0f, 10.0f, 0.0f); // up and to the left: both angles differ
    // The offset is (-10, 10, -10), so neither angle matches the prop's own 0.2 and 0.5, and a
    // wrongly turned axis would show.
    const CEulerAngles toCamera = delta2Orient(view.mPos - prop->pos);
    struct Case {
        unsigned flags;
        float pitch, heading;
    } cases[] = {
        {0x0, own.pitch, own.heading},
        {0x2, own.pitch, toCamera.heading},
        {0x4, toCamera.pitch, own.heading},
        {0x6, toCamera.pitch, toCamera.heading},
    };
    for (const Case& c : cases) {
        // Flag 0x2 replaces the heading and 0x4 the pitch; 0x6 replaces both, and 0x0 keeps the
        // prop's own angles.
        prop->propFlags = c.flags;
        CDisplayList list;
        list.reset();
        list.view = &view;
        CDisplayListNode* node = prop->addPropToDisplayList(list);
        ASSERT_NE(node, nullptr) << c.flags;
        CMatrix expected;
        // Comparing matrices rather than angles means that two spellings of the same turn count as
        // equal.
        expected.genMatrix(CEulerAngles(c.pitch, c.heading, 0.0f));
        EXPECT_TRUE(node->orientation.isEqualToWithinTolerance(expected, 1e-5f)) << c.flags;
        list.view = nullptr;
    }
}

} // namespace
