// The physics debug view: the colour of each body state and what is drawn per geom class.
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/physics.h"
#include "engine/physics/primitive_cylinder.h"
#include "engine/physics/space.h"
#include "engine/scene/display_list.h"
#include "engine/scene/physics_debug.h"

#include <gtest/gtest.h>

namespace {

// Builds geoms by hand and checks the debug view's answers against tables: the colour for a given
// body and geom state, then how many primitives a geom adds to a display list. Geoms made with a
// null space are destroyed one by one by the test that made them. The last test goes through
// gPhysics instead, so its work has to sit between init and kill.
TEST(PhysicsDebugTest, ColourTellsTheBodyState) {
    dxWorld* w = WorldCreate();
    struct Case {
        const char* name;
        bool onBody;
        bool geomEnabled;
        unsigned bodyFlags; // besides disabled, which follows asleep
        bool asleep;
        float timer;
        unsigned colour;
    } cases[] = {
        {"static, enabled", false, true, 0, false, 1.0f, 0x3f9900cc},
        {"static, disabled", false, false, 0, false, 1.0f, 0x3fff9900},
        {"locked", true, true, kBodyLocked, true, 1.0f, 0x3f000000},
        {"locked beats a disabled geom", true, false, kBodyLocked, true, 1.0f, 0x3f000000},
        {"geom disabled", true, false, 0, false, 1.0f, 0x3fff9900},
        {"asleep", true, true, 0, true, 1.0f, 0x3fff0000},
        {"counting down to sleep", true, true, 0, false, 0.999f, 0x3f0000ff},
        {"awake", true, true, 0, false, 1.0f, 0x3f00ff00},
    };
    for (const Case& k : cases) {
        dxGeom* g = CreateBox(nullptr, 1, 1, 1);
        dxBody* b = nullptr;
        if (k.onBody) {
            b = BodyCreate(w);
            GeomSetBody(g, b);
            // The asleep rows skip this call and keep the disabled state that BodyCreate left.
            if (!k.asleep) {
                BodyEnable(b);
            }
            // The flags are added with |= so that the disabled state survives, and the timer is
            // written after BodyEnable so that the row's value is the one tested.
            b->flags |= k.bodyFlags;
            b->autoDisableTimer = k.timer;
        }
        if (!k.geomEnabled) {
            GeomDisable(g);
        }
        EXPECT_EQ(physicsDebugColour(g), k.colour) << k.name;
        // The geom outlives its body and still needs its own destroy.
        if (b) {
            BodyDestroy(b);
        }
        GeomDestroy(g);
    }
    WorldDestroy(w);
}

TEST(PhysicsDebugTest, PrimitivesPerClass) {
    CDisplayList dl;
    struct Case {
        const char* name;
        dxGeom* geom;
        int prims;
    } cases[] = {
        {"sphere", CreateSphere(nullptr, 1), 1},
        {"box", CreateBox(nullptr, 1, 2, 3), 1},
        {"capsule of length 3", CreateCapsule(nullptr, 0.5f, 3.0f), 3},
        {"capsule of length 3.5 is not drawn", CreateCapsule(nullptr, 0.5f, 3.5f), 0},
        {"cylinder", CreateCylinder(nullptr, 1, 2), 1},
        {"plane", CreatePlane(nullptr, 0, 1, 0, 2), 1},
        {"plane without a normal", CreatePlane(nullptr, 0, 0, 0, 2), 0},
    };
    for (const Case& k : cases) {
        // All rows share one list, so the result has to count this call's primitives alone, not
        // the list's total.
        EXPECT_EQ(addGeomToDisplayList(dl, k.geom, 0x3f00ff00, nullptr, nullptr), k.prims) << k.name;
        GeomDestroy(k.geom);
    }
}

TEST(PhysicsDebugTest, NothingIsDrawnWhileTheMainSpaceIsEmpty) {
    gPhysics->init();
    CDisplayList dl;
    dxSpace* other = SimpleSpaceCreate(nullptr);
    CreateSphere(other, 1);
    EXPECT_EQ(gPhysics->addDebug3DToDisplayList(dl, other), 0);
    CreateSphere(gPhysics->mSpace, 1);
    CreateCapsule(gPhysics->mSpace, 0.5f, 2.0f);
    // Null stands for the main space: 1 for the sphere plus 3 for the capsule.
    EXPECT_EQ(gPhysics->addDebug3DToDisplayList(dl, nullptr), 4);
    // The main space only decides whether anything is drawn: it holds two geoms, yet the count is
    // that of the one sphere in the space passed in.
    EXPECT_EQ(gPhysics->addDebug3DToDisplayList(dl, other), 1);
    SpaceDestroy(other);
    gPhysics->kill();
}

} // namespace
