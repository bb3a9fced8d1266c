// The view's frame: far plane, sort order, cheap-shadow receivers, letterbox, visible lights
// and the shadow scenes that share the display list's three scene slots.
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/world_classes.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/physics.h"
#include "engine/render/mini3d.h"
#include "engine/scene/baseview.h"
#include "engine/scene/display_list.h"
#include "tests/support/draw_callbacks.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/report_capture.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {
// The search resumes one character after each match, so overlapping matches count too.
int countInBaseview(const std::string& text, const char* what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The level set's box, fog and name, put back afterwards.
class CSetGuard {
  public:
    // The fixture holds this guard as a member, so the old values are taken before SetUp changes
    // the box and return even when a test stops at a failed assertion.
    CSetGuard()
        : mBox(gPortalSet->mBoundingBox), mFog(gPortalSet->mFogEnabled), mEnd(gPortalSet->mFogEnd),
          mMax(gPortalSet->mFogMax) {
        std::memcpy(mName, gPortalSet->mName, sizeof(mName));
    }
    ~CSetGuard() {
        gPortalSet->mBoundingBox = mBox;
        gPortalSet->mFogEnabled = mFog;
        gPortalSet->mFogEnd = mEnd;
        gPortalSet->mFogMax = mMax;
        std::memcpy(gPortalSet->mName, mName, sizeof(mName));
    }

  private:
    CBoundingBox3D mBox;
    int mFog;
    float mEnd, mMax;
    // sizeof this array sets the length of both copies, so it has to agree with the size of the
    // level set's own name buffer.
    char mName[64];
};

// The two guards are declared before the view and the list. Members are destroyed in reverse
// order, so the camera and the level set are put back after the view and the list are gone.
class BaseViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The queue is global: a light left in it by another test would end up among the visible
        // lights here.
        gDynamicLightQueue->mCount = 0;
        mView.setWindow(0, 0, 640, 480);
        gPortalSet->mBoundingBox = CBoundingBox3D(CVector(-100, -100, -100), CVector(100, 100, 100));
    }
    void TearDown() override { gDynamicLightQueue->mCount = 0; }

    CMini3DCameraGuard mCamera;
    CSetGuard mSet;
    CBaseView mView;
    CDisplayList mList;
};

// A view whose render-to-texture step claims mirror and camera scenes of its own.
class CViewWithExtraScenes : public CBaseView {
  public:
    // extra may be 0 to 2. The display list has three scene slots and the main scene takes one, so
    // a third claim would find no slot, and the loop uses the claimed scene without a check.
    explicit CViewWithExtraScenes(int extra) : mExtra(extra) {}
    void setupRTTScenes(CDisplayList& dl) override {
        for (int i = 0; i < mExtra; ++i) {
            CDisplayListScene* scene = dl.claimScene();
            scene->kind = i == 0 ? kSceneMirror : kSceneRTT;
            scene->visibility.setCameraFromMini3D();
        }
        dl.numExtraScenes = mExtra;
    }
    int mExtra;
};
} // namespace

// The far plane is the diagonal of the level box, held between 2048 and 30000. A half size of 2000
// gives 4000 * 1.7320508 = 6928.2, which is used as it is. Fog replaces it with its end distance
// only when its maximum is 1; at 0.9 the level would still show through.
TEST_F(BaseViewTest, TheFarPlaneFollowsTheLevelBoxAndOpaqueFog) {
    struct Case {
        float half; // the level box is a cube of this half size
        int fog;
        float fogEnd, fogMax, expected;
    };
    const Case cases[] = {
        {144.3376f, 0, 0, 0, 2048.0f},      // diagonal 500
        {11547.005f, 0, 0, 0, 30000.0f},    // diagonal 40000
        {2000.0f, 1, 300.0f, 1.0f, 300.0f}, // opaque fog pulls it in
        {2000.0f, 1, 300.0f, 0.9f, 6928.2031f},
    };
    std::strcpy(gPortalSet->mName, "farplane");
    for (const Case& c : cases) {
        gPortalSet->mBoundingBox = CBoundingBox3D(CVector(-c.half, -c.half, -c.half), CVector(c.half, c.half, c.half));
        gPortalSet->mFogEnabled = c.fog;
        gPortalSet->mFogEnd = c.fogEnd;
        gPortalSet->mFogMax = c.fogMax;
        // Each case starts from an empty list, so the single scene counted below is the main scene
        // claimed by this set-up.
        mList.reset();
        mView.setupViewSettings(mList);
        EXPECT_NEAR(CMini3D::getFarClippingPlane(), c.expected, 0.5f) << c.half << " " << c.fogMax;
        EXPECT_EQ(CMini3D::getNearClippingPlane(), 0.25f);
        EXPECT_EQ(mList.numScenes, 1);
        EXPECT_EQ(mList.view, &mView);
    }
}

// The list is sorted by rising key. For an opaque node the key is -(far + bias - distance), with
// the distance taken to the near side of the box and 0 when the camera is inside. The box at z =
// 10 reaches from 9 to 11, so its key is -(far - 9). A nearer node has a lower key and comes
// first.
TEST_F(BaseViewTest, OpaqueNearToFarThenTransparentFarToNear) {
    mView.mRenderOptions.usePortalVisibility = false;
    mView.setupViewSettings(mList);
    const float farPlane = mList.scenes[0].visibility.mFar;
    auto add = [&](float z, int flags, float bias) {
        CDisplayListNode* node = mList.addNodeNoTrivialReject(
            CBoundingBox3D(CVector(-1, -1, z - 1), CVector(1, 1, z + 1)), noDraw, flags, 0, nullptr);
        node->sortBias = bias;
        return node;
    };
    // Added in an order that differs from the expected one, so that a list left unsorted cannot
    // pass.
    CDisplayListNode* transparentNear = add(10, kNodeTransparent, 0);
    CDisplayListNode* opaqueFar = add(20, kNodeOpaque, 0);
    CDisplayListNode* transparentFar = add(20, kNodeTransparent, 0);
    CDisplayListNode* opaqueNear = add(10, kNodeOpaque, 0);
    CDisplayListNode* around = add(0, kNodeOpaque, 5.0f); // the camera is inside it
    add(30, kNodeCastsShadows, 0);                        // in no main-scene list
    CDisplayListScene* scene = &mList.scenes[0];
    mView.cullAndSortOneSceneDisplayList(mList, scene);
    // Six nodes were added. The one that only casts shadows is left out.
    ASSERT_EQ(scene->renderCount, 5);
    const CDisplayListNode* expected[5] = {around, opaqueNear, opaqueFar, transparentFar, transparentNear};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(scene->renderList[i].node, expected[i]) << i;
    }
    EXPECT_EQ(scene->renderList[0].key, -(5.0f + farPlane)) << "inside the box: bias + far";
    EXPECT_EQ(scene->renderList[1].key, -(farPlane - 9.0f));
    // Sorting works on renderList; visibleNodes keeps the order in which the nodes came in.
    EXPECT_EQ(scene->visibleNodes[0], transparentNear) << "accepted in insertion order";
}

// The receiver table is a fixed 32 entries. Of the 40 nodes the last 8 are dropped, and entry 31
// is still node 31 because nodes are taken in the order added.
TEST_F(BaseViewTest, TheFirst32CheapShadowReceiversAreKept) {
    mView.setupViewSettings(mList);
    for (int i = 0; i < 40; ++i) {
        mList.addNodeNoTrivialReject(CBoundingBox3D(CVector(0, 0, 0), CVector(1, 1, 1)), noDraw,
                                     kNodeOpaque | kNodeCheapShadowReceiver, 0, nullptr);
    }
    mView.cullAndSortSceneDisplayLists(mList);
    ASSERT_EQ(cheapShadowReceiverCount, 32);
    EXPECT_EQ(cheapShadowReceiverList[31], &mList.nodes[31]);
    EXPECT_EQ(shadowNodeList, nullptr) << "the caster lists live only during the pass";
}

// The picture height for 16:9 is p * 640 / (16 / 9), which is 360 with square pixels. The rest is
// split between top and bottom: (480 - 360) / 2 = 60. The pixel aspect p depends on the set-up, so
// the expected value is worked out from it.
TEST_F(BaseViewTest, TheLetterboxBorderFillsTheDifferenceToSixteenByNine) {
    const float p = CMini3D::getPixelAspectRatio();
    mView.setWindow(0, 0, 640, 480);
    EXPECT_EQ(mView.getLetterboxBorderThickness(), int((480.0f - p * 640.0f / (16.0f / 9.0f)) * 0.5f));
    if (p == 1.0f) {
        EXPECT_EQ(mView.getLetterboxBorderThickness(), 60);
    }
    mView.setWindow(0, 0, 640, p * 360.0f);
    EXPECT_EQ(mView.getLetterboxBorderThickness(), 0);
    // The formula would give (200 - 360) / 2 = -80 with square pixels; a negative border is held
    // at 0.
    mView.setWindow(0, 0, 640, p * 200.0f);
    EXPECT_EQ(mView.getLetterboxBorderThickness(), 0) << "wider than 16:9";
}

TEST_F(BaseViewTest, TheVisibleLightTableHolds128) {
    mView.mRenderOptions.usePortalVisibility = false;
    mView.setupViewSettings(mList);
    // The visible volume has to exist before a light is offered, because the light's lit volume is
    // worked out against it.
    mView.computeVisibleVolume(mList);
    CDynamicLightInfo light;
    light.position = CVector(0, 0, 20);
    light.lightActorFlag = 1;
    light.precomputeStuff();
    CReportCapture report;
    // Two lights more than the table holds. Each refused light writes its own warning, hence the
    // count of 2, and the entries already in the table stay.
    for (int i = 0; i < 130; ++i) {
        mView.checkAddVisibleLight(mList, &light);
    }
    EXPECT_EQ(mList.numActiveLights, 128);
    EXPECT_EQ(countInBaseview(report.text(), "WARNING - too many visible lights\n"), 2);
    const CActiveLightInfo& first = mList.activeLights[0];
    EXPECT_EQ(first.shadowSceneIndex, -1);
    EXPECT_EQ(first.litVolume.numSlabs, 3) << "inside the visible volume: its own clip volume";
    EXPECT_EQ(first.shadowVolume.numSlabs, 1) << "no shadow method: the empty volume";
    CDynamicLightInfo dark = light;
    // With neither the set flag nor the actor flag a light has nothing to light and is refused.
    // The table is emptied first, so that a full table cannot be the reason.
    dark.lightSetFlag = 0;
    dark.lightActorFlag = 0;
    mList.numActiveLights = 0;
    mView.checkAddVisibleLight(mList, &dark);
    EXPECT_EQ(mList.numActiveLights, 0);
}

// The set's lights come in through the seen rooms' light lists: each once, only when switched
// on, and a list index at or past the light table or 2,000 is passed over.
TEST_F(BaseViewTest, SetLightsOfSeenRoomsAreOfferedOnceWhenSwitchedOn) {
    mView.mRenderOptions.usePortalVisibility = false;
    mView.setupViewSettings(mList);
    mView.computeVisibleVolume(mList);
    // The lights and the room are made by hand in place of a loaded level. unload at the end of
    // the test clears them out of the global level set.
    gPortalSet->mLights = new CPortalLight[3];
    gPortalSet->mNumLights = 3;
    for (int i = 0; i < 3; ++i) {
        CPortalLight& light = gPortalSet->mLights[i];
        std::snprintf(light.name, sizeof(light.name), "lamp%d", i);
        light.position = CVector(float(i), 0, 20);
        light.lightActorFlag = 1;
        light.precomputeStuff();
    }
    gPortalSet->mLights[1].mEnabled = false;
    gPortalSet->mRooms[0] = new CRoom;
    gPortalSet->mNumRooms = 1;
    CRoom& room = *gPortalSet->mRooms[0];
    // Traced in order: 2 is taken, 1 is switched off, 3 equals the number of lights, 2000 and 2500
    // are too large, -1 is negative, 0 is taken, and the second 2 is a duplicate. That leaves
    // lamp2 and lamp0, in the order of the room's list and not of the light table.
    const int indices[] = {2, 1, 3, 2000, 2500, -1, 0, 2};
    for (int index : indices) {
        room.mLightIndices[room.mNumLights++] = index;
    }
    // The room is marked as seen by hand, since no visibility pass runs in this test.
    mList.scenes[0].visibility.mNumVisibleRooms = 1;
    mList.scenes[0].visibility.mVisibleRooms[0] = 0;
    mView.computeVisibleLightList(mList);
    ASSERT_EQ(mList.numActiveLights, 2);
    EXPECT_STREQ(mList.activeLights[0].name, "lamp2");
    EXPECT_STREQ(mList.activeLights[1].name, "lamp0");

    // Without room lists every switched-on light of the table is offered, in order.
    mView.mRenderOptions.buildLightList = false;
    // The list has render options of its own and set-up is not run again before the next call, so
    // both are changed. The count of 2 afterwards also shows that each call builds the table anew
    // instead of adding to it.
    mList.renderOptions.buildLightList = false;
    mView.computeVisibleLightList(mList);
    ASSERT_EQ(mList.numActiveLights, 2);
    EXPECT_STREQ(mList.activeLights[0].name, "lamp0");
    EXPECT_STREQ(mList.activeLights[1].name, "lamp2");
    gPortalSet->unload();
}

// The set file's flag after the moon's ambient colour keeps the moon out of lighting mode 0
// with shadow maps; otherwise an outdoor room in view puts it in use.
TEST_F(BaseViewTest, TheMoonFlagOfTheSetKeepsTheMoonOutOfShadowMapLighting) {
    mView.setupViewSettings(mList);
    gPortalSet->mRooms[0] = new CRoom;
    gPortalSet->mRooms[0]->mOutdoor = true;
    gPortalSet->mNumRooms = 1;
    // The colour must not be black: a black moon is never in use, whatever the flag and the path
    // say.
    gPortalSet->setMoonColor(200, 200, 255);
    mList.scenes[0].visibility.mNumVisibleRooms = 1;
    mList.scenes[0].visibility.mVisibleRooms[0] = 0;
    const bool savedFlag = gPortalSet->mMoonEnabled;
    struct Case {
        bool flag;
        int path;
        bool inUse;
    } cases[] = {{true, 3, false}, {false, 3, true}, {true, 2, true}};
    // With path 3 the flag decides: set, it keeps the moon out; clear, it lets the moon in. With
    // path 2 the moon is in use although the flag is set.
    for (const Case& c : cases) {
        gPortalSet->mMoonEnabled = c.flag;
        mList.renderOptions.lightingPath = c.path;
        mView.computeVisibleLightList(mList);
        EXPECT_EQ(mList.moonInUse, c.inUse) << c.flag << " " << c.path;
    }
    // The fixture's guard does not cover the moon, so its flag and colour are put back here.
    gPortalSet->mMoonEnabled = savedFlag;
    gPortalSet->setMoonColor(0, 0, 0);
    gPortalSet->unload();
}

TEST_F(BaseViewTest, ABlackMoonIsNeverInUse) {
    mView.setupViewSettings(mList);
    // Set beforehand, so that the false below has to be written by the call and cannot be a
    // leftover default.
    mList.moonInUse = true;
    mView.computeVisibleLightList(mList);
    EXPECT_FALSE(mList.moonInUse);
    EXPECT_STREQ(mList.moonLight.name, "moon");
}

// computeVisibility lets the view claim its extra scenes before it adds the moon's, so the mirror
// gets slot 1 and the moon slot 2. The render order differs from the slot order: mirror, main,
// then shadow.
TEST_F(BaseViewTest, SceneShadowsAddTheMoonSceneAfterAMirrorScene) {
    CViewWithExtraScenes view(1);
    view.setWindow(0, 0, 640, 480);
    mList.reset();
    view.setupViewSettings(mList);
    view.computeVisibility(mList);
    ASSERT_EQ(mList.numScenes, 3);
    EXPECT_EQ(mList.scenes[0].kind, kSceneMain);
    EXPECT_EQ(mList.scenes[1].kind, kSceneMirror);
    EXPECT_EQ(mList.scenes[2].kind, kSceneShadow);
    EXPECT_EQ(mList.scenes[2].light, &mList.moonLight);
    view.computeSceneRenderList(mList);
    EXPECT_EQ(mList.sceneRenderOrder[0], &mList.scenes[1]);
    EXPECT_EQ(mList.sceneRenderOrder[1], &mList.scenes[0]);
    EXPECT_EQ(mList.sceneRenderOrder[2], &mList.scenes[2]);
}

// With a mirror scene and a camera scene every slot is taken: the moon scene is skipped with a
// warning rather than written past the pool.
TEST_F(BaseViewTest, NoMoonSceneWhenEverySlotIsTaken) {
    CViewWithExtraScenes view(2);
    view.setWindow(0, 0, 640, 480);
    CReportCapture report;
    mList.reset();
    view.setupViewSettings(mList);
    view.computeVisibility(mList);
    EXPECT_EQ(mList.numScenes, 3);
    EXPECT_EQ(mList.scenes[2].kind, kSceneRTT);
    // The camera scene in the last slot must not have been turned into the moon's: it still has no
    // light.
    EXPECT_EQ(mList.scenes[2].light, nullptr);
    EXPECT_NE(report.text().find("** Warning ** too many scenes in display list\n"), std::string::npos);
}

// The shadow-map technique with slots that the back end does not make here: a shadow-casting
// spot takes the one spot slot; without slots it gets none.
TEST_F(BaseViewTest, ShadowMapScenesTakeTheFreeSpotSlots) {
    // The slots are a global, saved whole and put back after the loop, because the test sets both
    // their count and a size.
    const SShadowMapSlots saved = gShadowMapSlots;
    for (int slots : {1, 0}) {
        gShadowMapSlots.spotCount = slots;
        gShadowMapSlots.spotSize[0] = 256;
        mView.mRenderOptions.usePortalVisibility = false;
        mView.mRenderOptions.lightingPath = 3;
        mList.reset();
        mView.setupViewSettings(mList);
        CDynamicLightInfo spot;
        spot.lightType = eLightSpot;
        spot.size = CVector(10, 10, 30);
        spot.position = CVector(0, 0, 5);
        spot.castActorShadows = 1;
        spot.precomputeStuff();
        // Emptied in each round, so that the second round does not see the first round's spot as
        // well.
        gDynamicLightQueue->mCount = 0;
        gDynamicLightQueue->addDynamicLightNextFrame(spot);
        mView.computeVisibility(mList);
        ASSERT_EQ(mList.numActiveLights, 1);
        if (slots == 1) {
            ASSERT_EQ(mList.numScenes, 2);
            EXPECT_EQ(mList.scenes[1].kind, kSceneShadow);
            EXPECT_EQ(mList.scenes[1].light, &mList.activeLights[0]);
            // This is 0 although the scene stands at scenes[1], so it is not an index into
            // mList.scenes. A light without a shadow scene has -1.
            EXPECT_EQ(mList.activeLights[0].shadowSceneIndex, 0);
            // The shadow scene's window takes its width from the slot's size, set to 256 above.
            EXPECT_EQ(mList.scenes[1].visibility.mWindow[2], 256.0f);
        } else {
            EXPECT_EQ(mList.numScenes, 1);
            EXPECT_EQ(mList.activeLights[0].shadowSceneIndex, -1);
        }
    }
    gShadowMapSlots = saved;
}

// A view adds the rigid-body world's shapes to its debug drawing only with the game's
// physics-debug switch on.
TEST_F(BaseViewTest, PhysicsDebugNodesFollowTheirSwitch) {
    CGameBase* savedGame = gGameBase;
    CGame game; // takes the global while it lives
    // The physics world is global and may already be running. It is started, and later shut down,
    // only when this test has to make its own, so a world that others use is left alone.
    const bool ownWorld = !gPhysics->mWorld;
    if (ownWorld) {
        gPhysics->init();
    }
    // The box needs the space, so it is created after the world is there and destroyed before the
    // world may go.
    dxGeom* box = CreateBox(gPhysics->mSpace, 1, 1, 1);
    mView.mRenderOptions.usePortalVisibility = false;
    mView.setupViewSettings(mList);
    const int before = mList.numNodes;
    mView.addDebugToDisplayList(mList);
    EXPECT_EQ(mList.numNodes, before) << "switch off: no debug geometry";
    // The switch is set on the local game, which the view reaches through gGameBase; that pointer
    // goes back to the saved game at the end.
    game.setPhysicsDebugDraw(1);
    mView.addDebugToDisplayList(mList);
    EXPECT_GT(mList.numNodes, before) << "switch on: the box is drawn";
    GeomDestroy(box);
    if (ownWorld) {
        gPhysics->kill();
    }
    gGameBase = savedGame;
}
