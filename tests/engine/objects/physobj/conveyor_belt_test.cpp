// The conveyor belt: what rests on it is carried along the belt's own forward axis, scripts set
// its speed, its box, and the view contact processing reads.
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/conveyor_belt.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_actors.h"
#include "engine/physics/geom.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/physical_actor_fixture.h"

#include <gtest/gtest.h>

namespace {

// Checks how a belt moves the actors resting on it, and what box, geom and contact view it offers
// after set-up. Fields and pose are given first, then set-up runs, and riders are attached with
// restOnActor before process is called. Each call moves them by speed times elapsed time, and a
// rider has to be attached again before the next one.
class ConveyorBeltTest : public PhysicalActorTest {};

TEST_F(ConveyorBeltTest, CarriesRestingActorsAlongItsOwnForwardAxis) {
    auto* belt = static_cast<CConbelt*>(createActorOfType("CConbelt", nullptr, 0));
    belt->movementSpeed = 2.0f;
    CMatrix turned;
    turned.genMatrix(CEulerAngles(0.0f, 1.5707964f, 0.0f)); // heading 90°: forward is +x
    const CVector at(0.0f, 0.0f, 0.0f);
    belt->setPos(&at, &turned);
    String error;
    CStrList warnings;
    ASSERT_TRUE(belt->setupGracefully(error, warnings));
    // The riders are belts too, but this test never processes them, so only the belt below can
    // move them.
    CActor* rider = make("CConbelt", CVector(0.0f, 1.0f, 0.0f));
    CActor* other = make("CConbelt", CVector(1.0f, 1.0f, 0.0f));
    rider->restOnActor(belt, 0);
    other->restOnActor(belt, 0);

    // 2 ft/s for 0.5 s is 1 ft along +x. Moving a rider ends its resting, so the second rider
    // shows that nobody is skipped when the first one drops out.
    belt->process(0.5f);
    EXPECT_NEAR(rider->pos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(rider->pos.z, 0.0f, 1e-5f);
    EXPECT_NEAR(other->pos.x, 2.0f, 1e-5f);
    EXPECT_EQ(belt->pos, at); // the belt itself stays

    alignas(4) static unsigned char block[8];
    kelvoSetPointer(block, 0, belt);
    kelvoSetFloat(block, 4, -1.0f);
    CConbelt_setSpeed_proxy(block);
    rider->restOnActor(belt, 0); // a move by warp ends the resting; riders find their support again
    // -1 ft/s for 0.5 s brings the rider back from 1 to 0.5: a negative speed runs the belt
    // backwards.
    belt->process(0.5f);
    EXPECT_NEAR(rider->pos.x, 0.5f, 1e-5f);
    rider->restOnActor(belt, 0);
    belt->process(0.0f); // no time: poses unchanged
    EXPECT_NEAR(rider->pos.x, 0.5f, 1e-5f);
    EXPECT_EQ(belt->getInertialVelocity(), CVector(0, 0, 0));

    kelvoSetPointer(block, 0, static_cast<const void*>(nullptr));
    CConbelt_setSpeed_proxy(block);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CConbelt::setConveyorSpeed - called on NULL object");
    deleteActor(belt);
}

TEST_F(ConveyorBeltTest, SizeGivesTheBoxAndTheGeomAndContactsSeeTheBelt) {
    auto* belt = static_cast<CConbelt*>(createActorOfType("CConbelt", nullptr, 0));
    belt->size = CVector(2.0f, 0.5f, 10.0f);
    belt->currentDirection = 3;
    String error;
    CStrList warnings;
    ASSERT_TRUE(belt->setupGracefully(error, warnings));
    // The box is centred in x and z but starts at y = 0, so the belt's position is the middle of
    // its underside.
    EXPECT_EQ(belt->boundingBox.min, CVector(-1.0f, 0.0f, -5.0f));
    EXPECT_EQ(belt->boundingBox.max, CVector(1.0f, 0.5f, 5.0f));
    ASSERT_NE(belt->geom, nullptr);
    const float* p = GeomGetPosition(belt->geom);
    // A geom is placed by its centre, so it sits half the height of 0.5 above the belt's position
    // to cover the same space.
    EXPECT_EQ(CVector(p[0], p[1], p[2]), CVector(0.0f, 0.25f, 0.0f));
    EXPECT_EQ(GeomGetMaterial(belt->geom), EGeomMaterial(5));
    EXPECT_FALSE(belt->actorFlags & kActorFlag_Draws);
    const CConveyorContactView* view = conveyorContactView(belt);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getCurrentDirection(), 3);
    // No speed is set in this test, so 1 is the value a new belt starts with.
    EXPECT_EQ(view->getMovementSpeed(), 1.0f);
    EXPECT_EQ(CConbelt::directionOf(3), CVector(-1, 0, 0));
    // A number without a direction, such as 7, gives the zero vector.
    EXPECT_EQ(CConbelt::directionOf(7), CVector(0, 0, 0));
    deleteActor(belt);
}

} // namespace
