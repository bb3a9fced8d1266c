// Debug actor names: which actors get a label, where it floats and in which colour, the cap of
// 256 labels a frame, and the one display-list node that carries them.
#include "engine/actors/actor.h"
#include "engine/characters/character_classes.h"
#include "engine/game/game.h"
#include "engine/game/tools/debug_actor_names.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The box reaches 1 below the actor and 2 above it, so a label placed from its bottom or centre
// would miss the expected heights. An actor at y 0 has its box top at 2 and its label at 2.75.
const CBoundingBox3D kActorBox(CVector(-1, -1, -1), CVector(1, 2, 1));

class CLabelledActor : public CActor {
  public:
    CLabelledActor(const char* actorName, const CVector& at) {
        std::snprintf(name, sizeof(name), "%s", actorName);
        pos = at;
        // With an identity body matrix the box keeps its axes, so the label's place follows from
        // the position and the box alone.
        bodyMatrix.identity();
        setBoundingBox(kActorBox);
    }
};

// A spline path draws its label in its own line colour.
class CLabelledPath : public CSplinePath {
  public:
    CLabelledPath(const char* actorName, const CVector& at, unsigned colour)
        : CSplinePath(int(sizeof(CSplinePath::SSplineKey))) {
        std::snprintf(name, sizeof(name), "%s", actorName);
        pos = at;
        bodyMatrix.identity();
        setBoundingBox(kActorBox);
        renderLineColor = colour;
    }
    // Code that asks this actor for its class gets the spline path's own registry entry.
    CEntityClassType* getClassType() const override { return &CSplinePath::registryEntry; }
};

class DebugActorNamesTest : public ::testing::Test {
  protected:
    // The camera is static state of CMini3D that outlives the fixture, so position, orientation
    // and zoom are saved before they are overwritten, and TearDown writes them back.
    void SetUp() override {
        CMini3D::getViewOrientation(&mSavedOrientation);
        mSavedPosition = CMini3D::getViewPosition();
        mSavedZoomX = CMini3D::zoomX;
        mSavedZoomY = CMini3D::zoomY;
        CMini3D::setZoomValues(1.0f, 1.0f);
        CMatrix identity;
        identity.identity();
        CMini3D::setViewPosition(CVector(0, 0, 0));
        CMini3D::setViewOrientation(identity);
        CMini3D::setOrigin(CVector(0, 0, 0));
        // What the view sees: a box ahead of the camera.
        mList.visibleVolume.setToBox(CBoundingBox3D(CVector(-50, -50, 1), CVector(50, 50, 100)));
    }
    void TearDown() override {
        // Asks for the first actor anew on each pass, because a deleted actor can't be asked for
        // its successor. The loop ends only if deleting an actor also takes it off the game's
        // list.
        while (CActor* actor = mGame.getFirstActor()) {
            delete actor;
        }
        CMini3D::setZoomValues(mSavedZoomX, mSavedZoomY);
        CMini3D::setViewPosition(mSavedPosition);
        CMini3D::setViewOrientation(mSavedOrientation);
        CMini3D::setOrigin(CVector(0, 0, 0));
        gGameBase = gGame;
    }
    // Arguments go by value, so a string literal arrives as the plain pointer the constructors
    // take. TearDown deletes the actor, so a test must not.
    template <class T, class... Args> T* add(Args... args) {
        T* actor = new T(args...);
        mGame.addActorToList(actor);
        return actor;
    }

    CGame mGame;
    CDisplayList mList;
    CMatrix mSavedOrientation;
    CVector mSavedPosition;
    float mSavedZoomX = 1.0f, mSavedZoomY = 1.0f;
};

TEST_F(DebugActorNamesTest, VisibleActorsGetLabelsAboveTheirBoxesInListOrder) {
    add<CLabelledActor>("Gate", CVector(3, 0, 20));
    add<CLabelledActor>("Offside", CVector(200, 0, 20)); // outside what the view sees
    add<CLabelledPath>("Route", CVector(-4, 1, 30), 0xFF123456u);
    add<CLabelledActor>("Behind", CVector(0, 0, -20));
    add<CLabelledActor>("Tower", CVector(0, -5, 60));

    const SActorNameDisplayListData& labels = setupActorNameDisplayListData(mList);
    const struct {
        const char* name;
        CVector position;
        unsigned colour;
    } expected[] = {
        {"Gate", CVector(3, 2.75f, 20), 0xFF00FF00u},
        {"Route", CVector(-4, 3.75f, 30), 0xFF123456u},
        {"Tower", CVector(0, -2.25f, 60), 0xFF00FF00u},
    };
    // Has to stop the test on failure: the loop runs to labels.count, and a count above 3 would
    // read past the end of expected.
    ASSERT_EQ(labels.count, 3);
    for (int i = 0; i < labels.count; ++i) {
        const SActorNameDisplayListEntry& e = labels.entries[i];
        EXPECT_STREQ(e.name, expected[i].name);
        EXPECT_FLOAT_EQ(e.position.x, expected[i].position.x) << e.name;
        EXPECT_FLOAT_EQ(e.position.y, expected[i].position.y) << e.name;
        EXPECT_FLOAT_EQ(e.position.z, expected[i].position.z) << e.name;
        EXPECT_EQ(e.colour, expected[i].colour) << e.name;
    }

    // One node carries a copy of the labels; its box encloses their points.
    mGame.addDebugActorName3DToDisplayList(mList);
    ASSERT_EQ(mList.numNodes, 1);
    const CDisplayListNode& node = mList.nodes[0];
    EXPECT_EQ(node.callback, actorNameDisplayListCallback);
    const auto* carried = static_cast<const SActorNameDisplayListData*>(node.userData);
    ASSERT_NE(carried, nullptr);
    ASSERT_EQ(carried->count, 3);
    EXPECT_STREQ(carried->entries[2].name, "Tower");
    // The centre is the middle of the extremes of the three label points: x (-4 + 3) / 2 = -0.5, y
    // (-2.25 + 3.75) / 2 = 0.75, z (20 + 60) / 2 = 40.
    EXPECT_FLOAT_EQ(node.centre.x, -0.5f);
    EXPECT_FLOAT_EQ(node.centre.y, 0.75f);
    EXPECT_FLOAT_EQ(node.centre.z, 40.0f);
}

TEST_F(DebugActorNamesTest, AtMost256LabelsTheFirstInListOrder) {
    // The 300 actors form a grid 20 wide: x runs from -10 to 9, y from 0 to 14, at z 40. They
    // stand inside the visible box, so the cap alone can drop labels.
    for (int i = 0; i < 300; ++i) {
        char actorName[16];
        std::snprintf(actorName, sizeof(actorName), "A%03d", i);
        // The buffer is rewritten on each pass; that works because the actor's constructor copies
        // the text into its own name.
        add<CLabelledActor>(actorName, CVector(float(i % 20) - 10.0f, float(i / 20), 40));
    }
    const SActorNameDisplayListData& labels = setupActorNameDisplayListData(mList);
    ASSERT_EQ(labels.count, kMaxActorNameLabels);
    EXPECT_STREQ(labels.entries[0].name, "A000");
    EXPECT_STREQ(labels.entries[255].name, "A255");
}

TEST_F(DebugActorNamesTest, NothingVisibleAddsNoNode) {
    // z 500 lies well beyond the visible box, which ends at z 100.
    add<CLabelledActor>("Far", CVector(0, 0, 500));
    mGame.addDebugActorName3DToDisplayList(mList);
    EXPECT_EQ(mList.numNodes, 0);
}

} // namespace
