// The level set's drawing without pictures: actors gated by the rooms the main scene sees, their
// mip demand and render preparation, the instance-stack check, the light-context cache and the
// dynamic-light blend modes, and the triangle-tree debug lines in batches.
#include "engine/actors/actor.h"
#include "engine/collision/bounding_volume.h"
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/set_draw.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_context.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/dynamic_light.h"
#include "engine/scene/render_switches.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/plain_textures.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// An actor that counts what the set's drawing asks of it.
class CCountingActor : public CActor {
  public:
    // Writes the CActor fields directly, so the gating inputs (room, bounds centre, radius, flags)
    // are exactly what the test passes in. snprintf cuts a name that is too long for the array and
    // still terminates it.
    CCountingActor(const char* actorName, int room, const CVector& centre, float radius, unsigned flags) {
        std::snprintf(name, sizeof(name), "%s", actorName);
        bspRoom = room;
        wBoundsCenter = centre;
        boundingSphereRadius = radius;
        actorFlags = flags;
    }
    // Runs before CActor's own destructor, which therefore finds the actor in no room.
    ~CCountingActor() override { bspRoom = -1; }
    // Counts the two directions apart, so a repeated call in the same direction shows up as a
    // count above one instead of being hidden by a flag.
    void prepareRender(bool prepare) override { (prepare ? prepared : unprepared)++; }
    void setMipDemand(EMipDemand demand) override { lastMipDemand = int(demand); }
    // With leaveInstancePushed set, the translate has no matching pop, so the actor returns with
    // the list's instance stack deeper than it found it.
    void addToDisplayList(CDisplayList& list) override {
        ++added;
        if (leaveInstancePushed) {
            list.translate(CVector(1, 0, 0));
        }
    }

    int prepared = 0;
    int unprepared = 0;
    int added = 0;
    // -1 means setMipDemand was never called, which the cases below use as "no demand made".
    int lastMipDemand = -1;
    bool leaveInstancePushed = false;
};

// A set of one empty room in memory, the main scene at the origin seeing room 0.
class SetDrawTest : public ::testing::Test {
  protected:
    // Builds the smallest set the drawing code will walk, after unloading whatever the global set
    // still held. Tests that load a set from disc must unload this hand-made room themselves
    // first.
    void SetUp() override {
        gPortalSet->unload();
        gPortalSet->mRooms[0] = new CRoom;
        gPortalSet->mNumRooms = 1;
        gPortalSet->mBoundingBox = CBoundingBox3D(CVector(-50, -50, -50), CVector(50, 50, 50));
        gPortalSet->mNumLightContextsUsed = 0; // as a scene start leaves it
        gDynamicLightQueue->mCount = 0;
        mList.reset();
        mList.scenes[0].visibility.mPos = CVector(0, 0, 0);
        mList.scenes[0].visibility.mNumPvsRooms = 1;
        mList.scenes[0].visibility.mPvsRooms[0] = 0;
        // Points the engine at the fixture's own game, so the actors put on mGame's list are the
        // ones the set's drawing goes through.
        gGameBase = &mGame;
        // The renderer's scratch pointer is borrowed for the test and put back in TearDown. It
        // points into mScratch, so that vector must not be resized while a test runs.
        mSavedScratch = CMini3D::tempVertexBuffer;
        CMini3D::tempVertexBuffer = mScratch.data();
    }
    void TearDown() override {
        CMini3D::tempVertexBuffer = mSavedScratch;
        // The loop ends only because deleting an actor takes it off the game's list, so
        // getFirstActor then returns the next one or null. It runs while gGameBase still points at
        // mGame.
        while (CActor* actor = mGame.getFirstActor()) {
            delete actor;
        }
        gGameBase = gGame;
        gDynamicLightQueue->mCount = 0;
        gPortalSet->unload();
    }
    // The returned pointer is for inspection only: TearDown deletes whatever is still on mGame's
    // list, so a test must not delete the actor without its leaving that list.
    CCountingActor* add(const char* actorName, int room, const CVector& centre, float radius, unsigned flags) {
        auto* actor = new CCountingActor(actorName, room, centre, radius, flags);
        mGame.addActorToList(actor);
        return actor;
    }
    // Draws one frame from a fresh list. The room count is written after the reset, and entry 0 of
    // the room list stays as SetUp left it, so mSeesRoom alone decides whether room 0 is seen.
    void frame() {
        mList.reset();
        mList.scenes[0].visibility.mNumPvsRooms = mSeesRoom ? 1 : 0;
        gPortalSet->addToDisplayList(mList);
    }

    CMini3DCameraGuard mCamera;
    std::vector<SD3DLVertex> mScratch = std::vector<SD3DLVertex>(16384); // the renderer's 512 KiB
    void* mSavedScratch = nullptr;
    CGame mGame;
    CDisplayList mList;
    bool mSeesRoom = true;
};

} // namespace

// The cases pin the mip threshold from both sides: a surface 9.9 away brings demand 2, while one
// at exactly 10.0 brings none, so the comparison is strict. "roomless" and "everywhere" differ
// only in bit 0x200, which gets an actor drawn without a seen room.
TEST_F(SetDrawTest, ActorsOfSeenRoomsAreAddedWithMipDemandNearTheEye) {
    struct Case {
        const char* name;
        int room;
        float distance; // from the eye to the sphere's surface
        unsigned flags;
        bool drawn;
        int mipDemand;
    } cases[] = {
        {"near", 0, 9.9f, 0x1, true, 2},
        {"atTen", 0, 10.0f, 0x1, true, -1},
        {"far", 0, 40.0f, 0x1, true, -1},
        {"roomless", -1, 20.0f, 0x1, false, -1},
        {"everywhere", -1, 20.0f, 0x201, true, -1},
        {"otherRoom", 7, 20.0f, 0x1, false, -1},
        {"notDrawable", 0, 5.0f, 0x0, false, -1},
    };
    std::vector<CCountingActor*> actors;
    // Bit 0x100 is added to each case so that the master volume cannot cull the actor and only the
    // room, the flags and the distance decide. For "atTen" the centre lies at z = 12, and 12 - 2
    // gives a surface distance of exactly 10.
    for (const Case& c : cases) {
        // A sphere of radius 2 whose surface is `distance` along +z from the eye at the origin.
        actors.push_back(add(c.name, c.room, CVector(0, 0, c.distance + 2.0f), 2.0f, c.flags | 0x100));
    }
    frame();
    for (size_t i = 0; i < actors.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(actors[i]->added, c.drawn ? 1 : 0) << c.name;
        EXPECT_EQ(actors[i]->lastMipDemand, c.mipDemand) << c.name;
        EXPECT_EQ(actors[i]->prepared, c.drawn ? 1 : 0) << c.name;
        EXPECT_EQ(actors[i]->unprepared, 0) << c.name;
    }

    // Render preparation follows changes only: one more frame in view, then two out of it.
    CCountingActor* near = actors[0];
    // The counts run as follows: this second frame in view raises added to 2 but leaves prepared
    // at 1. The two frames out of view give a single unprepare and no further add, and coming back
    // into view prepares once more.
    frame();
    EXPECT_EQ(near->prepared, 1);
    mSeesRoom = false;
    frame();
    frame();
    EXPECT_EQ(near->unprepared, 1);
    EXPECT_EQ(near->added, 2);
    mSeesRoom = true;
    frame();
    EXPECT_EQ(near->prepared, 2);
}

// Calls addToDisplayList directly instead of frame(), whose reset would come between setting the
// volume and drawing. The spheres at z = 40 span 39 to 41, wholly outside the box that ends at 10,
// and the one at z = 5 spans 4 to 6, wholly inside.
TEST_F(SetDrawTest, ActorsOutsideTheMasterVolumeAreNotAddedUnlessTheyAskToBe) {
    mList.masterClipVolume.setToBox(CBoundingBox3D(CVector(-10, -10, -10), CVector(10, 10, 10)));
    CCountingActor* outside = add("outside", 0, CVector(0, 0, 40), 1.0f, 0x1);
    CCountingActor* forced = add("forced", 0, CVector(0, 0, 40), 1.0f, 0x101);
    CCountingActor* inside = add("inside", 0, CVector(0, 0, 5), 1.0f, 0x1);
    gPortalSet->addToDisplayList(mList);
    EXPECT_EQ(outside->added, 0);
    EXPECT_EQ(outside->prepared, 1); // in a seen room, so prepared even when culled
    EXPECT_EQ(forced->added, 1);
    EXPECT_EQ(inside->added, 1);
}

// Two actors are on the list, so the message has to name the one that left the stack unbalanced.
// EXPECT_DEATH runs the draw in a child process, so the list and the actors of this process are
// unchanged afterwards.
TEST_F(SetDrawTest, AnActorLeavingTheInstanceStackPushedIsAFatalStop) {
    add("Tidy", 0, CVector(0, 0, 30), 1.0f, 0x101);
    add("Leaky", 0, CVector(0, 0, 30), 1.0f, 0x101)->leaveInstancePushed = true;
    EXPECT_DEATH(gPortalSet->addToDisplayList(mList), "Actor 'Leaky' left display list stack unbalanced");
}

TEST_F(SetDrawTest, TheOpaqueNodeCoversTheSetAndSortsFirst) {
    gPortalSet->addToDisplayList(mList);
    ASSERT_EQ(mList.numNodes, 1);
    const CDisplayListNode& node = mList.nodes[0];
    EXPECT_EQ(node.callback, &CPortalSet::opaqueDisplayListCallback);
    // The world-space bit is masked out before comparing, so the check covers the remaining flags
    // exactly, without depending on that bit.
    EXPECT_EQ(node.flags & ~kNodeWorldSpace, 0x1025);
    EXPECT_FLOAT_EQ(node.sortBias, -10000.0f);
    // The fixture's set box runs from -50 to 50, which gives a half extent of 50 on x.
    EXPECT_FLOAT_EQ(node.halfExtents.x, 50.0f);

    // Collision view 1 shows the trees only; with the set switched off nothing but actors.
    mList.reset();
    mList.renderOptions.setDrawVariant = 1;
    gPortalSet->addToDisplayList(mList);
    EXPECT_EQ(mList.numNodes, 0);
}

TEST_F(SetDrawTest, LightContextsAreHandedOutOncePerPartAndTheCacheHasAnEnd) {
    // One part more than the cache has contexts, so the last part is the one that finds it full.
    std::vector<CRenderPart> parts(setdraw::kLightContexts + 1);
    for (size_t i = 0; i < parts.size(); ++i) {
        parts[i].mWorldBox = CBoundingBox3D(CVector(float(i), 0, 0), CVector(float(i) + 1, 1, 1));
        parts[i].mRoomIndex = 0;
    }
    // The second request for the same part must return the same pointer and leave the used count
    // at 1. Otherwise each pass over a part would use up another context.
    SGen2SimpleLightContext* first = setdraw::lightContext(parts[0], mList);
    EXPECT_EQ(setdraw::lightContext(parts[0], mList), first);
    EXPECT_EQ(gPortalSet->mNumLightContextsUsed, 1);
    // Starts at 1 because part 0 already holds a context, so the loop brings the count to exactly
    // kLightContexts, which is still allowed.
    for (int i = 1; i < setdraw::kLightContexts; ++i) {
        setdraw::lightContext(parts[size_t(i)], mList);
    }
    EXPECT_EQ(gPortalSet->mNumLightContextsUsed, setdraw::kLightContexts);
    EXPECT_NE(parts[1].mLightContext, first);
    // The overflowing request happens in the child process, so the count here stays at the limit
    // until it is cleared below.
    EXPECT_DEATH(setdraw::lightContext(parts.back(), mList),
                 "Need to add and increase MAX_PORTAL_GEN2_LIGHT_CONTEXTS in your global!");
    // The parts holding the contexts are local to this test, so the global cache is marked empty
    // before they go.
    gPortalSet->mNumLightContextsUsed = 0;
}

TEST_F(SetDrawTest, DynamicLightsOnTheSetTakeBlendModesZeroToTwoOnly) {
    SDisplayListCallbackInfo info{};
    info.reset();
    info.displayList = &mList;
    info.scene = &mList.scenes[0];
    // With no visible rooms the pass has no parts to draw, but it still goes through the light
    // queue and checks each set light's blend mode.
    mList.scenes[0].visibility.mNumVisibleRooms = 0;
    CDynamicLightInfo& light = gDynamicLightQueue->mLights[0];
    light.setDefaults();
    light.lightSetFlag = 1;
    gDynamicLightQueue->mCount = 1;
    // Both values are taken before the first pass and compared after each mode, so a state left
    // behind by one mode is caught in that mode's own round.
    const int destBlend = CMini3D::destBlendFlag;
    const int polyFlag = CMini3D::polyFlag;
    for (int mode : {0, 1, 2}) {
        light.blendMode = mode;
        CPortalSet::opaqueGen2DisplayListCallback(&info);
        // Everything the light pass changed is put back.
        EXPECT_EQ(CMini3D::destBlendFlag, destBlend) << mode;
        EXPECT_EQ(CMini3D::polyFlag, polyFlag) << mode;
    }
    // Mode 3 is the first value past the accepted range. The light keeps it for the last call of
    // the test, which can return only if the mode is not examined once lightSetFlag is 0.
    light.blendMode = 3;
    EXPECT_DEATH(CPortalSet::opaqueGen2DisplayListCallback(&info), "Invalid lighting mode for dynamic light: 3");
    // A light that does not light the set is never looked at.
    light.lightSetFlag = 0;
    CPortalSet::opaqueGen2DisplayListCallback(&info);
}

namespace {

// Kept at namespace scope because the back-end hooks are plain function pointers, and a lambda
// that converts to one cannot capture.
std::vector<int> lineListSizes;

// A room whose tree holds `faces` triangles facing the camera at the origin, each with the
// feature bits given.
void loadTreeRoom(CTempDisc& disc, int faces, unsigned features) {
    SLevelSetDesc d;
    SSetRoom room;
    room.name = "tree";
    room.box = CBoundingBox3D(CVector(-40, -40, 0), CVector(40, 40, 40));
    room.collisionParts.push_back(SSetCollisionPart{});
    // Lays the faces out in rows of eight, 2 units apart, on the plane z = 20. Face 9 has column 1
    // and row 1, so its corner A is at (-6, -6, 20). The legs are 1 long, so neighbouring faces
    // never share an edge.
    for (int i = 0; i < faces; ++i) {
        const float x = float(i % 8) * 2.0f - 8.0f;
        const float y = float(i / 8) * 2.0f - 8.0f;
        // Wound so that (B - A) × (C - B) points back at the eye.
        room.triangles.push_back(
            SSetTriangle{CVector(x, y, 20), CVector(x, y + 1, 20), CVector(x + 1, y, 20), 0, features});
    }
    d.rooms.push_back(room);
    disc.add("sets/tree.bst", writeLevelSet(d));
    disc.mount();
    String error;
    CStrList messages;
    ASSERT_TRUE(gPortalSet->load("tree", error, messages)) << static_cast<const char*>(error);
}

} // namespace

TEST_F(SetDrawTest, TreeEdgesGoOutInBatchesOf254AndTheLightsComeBack) {
    CCachedPlainTextures white;
    CTempDisc disc;
    // Drops the fixture's hand-made room, so the loaded one becomes room 0.
    gPortalSet->unload();
    // 64 faces with two flagged edges each: 128 lines.
    loadTreeRoom(disc, 64, 0x3);
    CBoundingVolumeTree* tree = gPortalSet->mRooms[0]->mTriangleTree;
    ASSERT_NE(tree, nullptr);
    CMini3D::setWindow(0, 0, 640, 480);

    // Each light gets a different direction and red value, so a light restored into the wrong
    // slot, or not restored at all, changes a value checked at the end.
    for (int i = 0; i < 8; ++i) {
        CMini3D::setLightVector(CVector(float(i) + 1, 1, 0), i);
        CMini3D::setLightColor(0.1f * float(i), 0.2f, 0.3f, i);
    }
    CMini3D::setAmbientLight(0.25f, 0.5f, 0.75f);
    // The directions are read back from the renderer instead of being assumed equal to the vectors
    // passed in, because the test needs only the state just before the render.
    CVector directions[8];
    for (int i = 0; i < 8; ++i) {
        directions[i] = CMini3D::iLightDir[i];
    }

    auto* savedLineList = pAPIDLLlineListD3DL;
    const int savedMode = APImode;
    lineListSizes.clear();
    // A strip would be recorded as a negative count, so the expected sizes also prove that the
    // edges go out as separate lines.
    pAPIDLLlineListD3DL = [](const SD3DLVertex*, int count, int, bool strip) {
        lineListSizes.push_back(strip ? -count : count);
        return 1;
    };
    APImode = 1;
    // Mode 2 draws only the half-transparent parts' faces: none here, so only lines go out.
    tree->render(CBoundingVolumeTree::SRenderOptions{2, 4, 0, true});
    // The hook and the mode are globals that outlive this test, so they are restored before any
    // expectation is checked.
    pAPIDLLlineListD3DL = savedLineList;
    APImode = savedMode;

    // 64 faces with two edges make 128 lines, or 256 vertices. A batch of 254 holds 127 whole
    // lines, which leaves one line of 2 vertices for the second batch.
    EXPECT_EQ(lineListSizes, (std::vector<int>{254, 2}));
    for (int i = 0; i < 8; ++i) {
        float r, g, b;
        CMini3D::getLightColor(&r, &g, &b, i);
        EXPECT_FLOAT_EQ(r, 0.1f * float(i)) << i;
        EXPECT_FLOAT_EQ(b, 0.3f) << i;
        EXPECT_FLOAT_EQ(CMini3D::iLightDir[i].x, directions[i].x) << i;
        EXPECT_FLOAT_EQ(CMini3D::iLightDir[i].y, directions[i].y) << i;
    }
    float r, g, b;
    CMini3D::getAmbientLight(&r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.25f);
    EXPECT_FLOAT_EQ(b, 0.75f);
}

// Expected lines are totals over 4 faces: three edge bits give 3 x 4 = 12, and the tick bit gives
// two short lines per face, so 8. In "behind" the eye stands past the faces' plane and looks back
// at them, so they are in view but turned away.
TEST_F(SetDrawTest, FacesWithoutFlagsOrSeenFromBehindGetNoOutline) {
    struct Case {
        const char* what;
        CVector eye;
        unsigned features;
        int lines; // for 4 faces
    } cases[] = {
        {"edges in front", CVector(0, 0, 0), 0x7, 12},
        {"corner ticks", CVector(0, 0, 0), 0x8, 8},
        {"no flags", CVector(0, 0, 0), 0x0, 0},
        {"behind", CVector(0, 0, 35), 0x7, 0},
    };
    CCachedPlainTextures white;
    for (const Case& c : cases) {
        // Each case has its own disc and reloads the set, because the feature bits are stored in
        // the level data and cannot be changed through the render options.
        CTempDisc disc;
        gPortalSet->unload();
        loadTreeRoom(disc, 4, c.features);
        CMini3D::setWindow(0, 0, 640, 480);
        CMini3D::setViewPosition(c.eye);
        CMatrix turn;
        turn.identity();
        // 20 is the plane the faces lie on. An eye beyond it needs the half turn about y, or the
        // faces would be missing because they are out of view and not because of their winding.
        if (c.eye.z > 20) {
            turn = CMatrix(-1, 0, 0, 0, 1, 0, 0, 0, -1); // looking back down -z at the faces
        }
        CMini3D::setViewOrientation(turn);
        CMini3D::setOrigin(CVector(0, 0, 0));
        auto* savedLineList = pAPIDLLlineListD3DL;
        const int savedMode = APImode;
        lineListSizes.clear();
        pAPIDLLlineListD3DL = [](const SD3DLVertex*, int count, int, bool) {
            lineListSizes.push_back(count);
            return 1;
        };
        APImode = 1;
        gPortalSet->mRooms[0]->mTriangleTree->render(CBoundingVolumeTree::SRenderOptions{2, 4, 0, true});
        pAPIDLLlineListD3DL = savedLineList;
        APImode = savedMode;
        // Adds the batches up, so the check does not depend on how the lines are split. Two
        // vertices per line turn 12 lines into 24.
        int vertices = 0;
        for (int n : lineListSizes) {
            vertices += n;
        }
        EXPECT_EQ(vertices, 2 * c.lines) << c.what;
    }
}

namespace {

// Materials of the set owned by the test: the set forgets them before it unloads.
class CSetMaterials {
  public:
    // Appends at the set's current material count, so the list order gives the material indices:
    // {8, 0} on an empty table makes index 0 blended and index 1 opaque.
    explicit CSetMaterials(std::initializer_list<int> transparencies) {
        for (int t : transparencies) {
            auto* m = new CMaterial;
            m->ready = 1;
            m->transparency = t;
            gPortalSet->mMaterials[gPortalSet->mNumMaterials++] = m;
        }
    }
    // Runs at the end of the test body, before TearDown unloads the set, and leaves no pointer to
    // a deleted material behind. It deletes from slot 0, so it is correct only if the table was
    // empty when the object was built.
    ~CSetMaterials() {
        for (int i = 0; i < gPortalSet->mNumMaterials; ++i) {
            delete gPortalSet->mMaterials[i];
            gPortalSet->mMaterials[i] = nullptr;
        }
        gPortalSet->mNumMaterials = 0;
    }
};

} // namespace

TEST_F(SetDrawTest, TransparentPartsGetANodeWhenSeenResidentShownAndOfAKnownMaterial) {
    CSetMaterials materials({8, 0});
    CRoom& room = *gPortalSet->mRooms[0];
    room.allocGeometryMemory(5, 0);
    const struct {
        int material;
        int flags;
        bool node;
    } parts[] = {
        {0, 0, true},                // blended
        {1, 0, false},               // opaque: the set's own node draws it
        {0, kPartFlagHidden, false}, // hidden
        {2, 0, false},               // past the material table
        {-1, 0, false},              // none
    };
    for (int i = 0; i < 5; ++i) {
        CRenderPart& p = room.mRenderParts[i];
        p.mMaterialIndex = int16_t(parts[i].material);
        p.mFlags = parts[i].flags;
        p.box = CBoundingBox3D(CVector(-1, -1, 9), CVector(1, 1, 11));
        // 77 is a marker that is not this room's index. A part still showing it afterwards was
        // never given its room.
        p.mRoomIndex = 77;
    }
    // Turns off the set's own opaque node, so every node counted below comes from a transparent
    // part.
    gRenderOpaqueSet = false;
    // Seen only by a shadow-map scene: nothing.
    mList.roomFlags[0] = 4;
    gPortalSet->addToDisplayList(mList);
    EXPECT_EQ(mList.numNodes, 0);
    // Seen by the main scene but its block is not resident: nothing, and no room index written.
    mList.roomFlags[0] = 1;
    // A stream size above zero while mStreamed is still false is what makes the room count as not
    // resident.
    room.mStreamSize = 100;
    gPortalSet->addToDisplayList(mList);
    EXPECT_EQ(mList.numNodes, 0);
    EXPECT_EQ(room.mRenderParts[0].mRoomIndex, 77);
    room.mStreamed = true;
    // The list was not reset, but the two earlier calls added nothing, so the single node found
    // below belongs to this call.
    gPortalSet->addToDisplayList(mList);
    // Put back before the ASSERT, which would leave the test at once and keep the global switched
    // off for later tests.
    gRenderOpaqueSet = true;
    ASSERT_EQ(mList.numNodes, 1);
    const CDisplayListNode& node = mList.nodes[0];
    EXPECT_EQ(node.userData, &room.mRenderParts[0]);
    EXPECT_EQ(node.callback, &CPortalSet::transparentDisplayListCallback);
    EXPECT_EQ(node.flags & 0x22, 0x22);
    EXPECT_EQ(node.tag1, 0);
    EXPECT_EQ(node.tag0, -1);                         // no probe
    // The box is 2 units wide on each axis, so its half extents are (1, 1, 1) and their length is
    // the square root of 3, about 1.732. The bias is that length negated.
    EXPECT_FLOAT_EQ(node.sortBias, -std::sqrt(3.0f)); // half the box diagonal
    EXPECT_EQ(room.mRenderParts[2].mRoomIndex, 0) << "a hidden blended part still learns its room";
    EXPECT_EQ(room.mRenderParts[1].mRoomIndex, 77);
}

TEST_F(SetDrawTest, PassesSkipPartsWhoseStreamedPacketIsAbsent) {
    CSetMaterials materials({0});
    CRoom& room = *gPortalSet->mRooms[0];
    room.allocGeometryMemory(1, 0);
    CRenderPart& part = room.mRenderParts[0];
    part.mMaterialIndex = 0;
    part.mLightingType = 3;
    part.mWorldBox = CBoundingBox3D(CVector(-1, -1, 9), CVector(1, 1, 11));
    // The whole test rests on this: with a packet loaded, the unchanged list counts below would
    // mean something else.
    ASSERT_FALSE(part.isStreamingDataLoaded());
    SDisplayListCallbackInfo info{};
    info.reset();
    info.displayList = &mList;
    info.scene = &mList.scenes[0];
    mList.scenes[0].visibility.mNumVisibleRooms = 2;
    mList.scenes[0].visibility.mVisibleRooms[0] = 0;
    // The set has one room, so index 300 lies outside its table. The passes must skip it without
    // reading a room there.
    mList.scenes[0].visibility.mVisibleRooms[1] = 300; // not a room of the set
    // Each pass reaches the part and hands nothing to the packet drawer.
    for (int mode : {0, 8, 11, 14}) {
        info.mode = ERenderMode(mode);
        // Taken afresh for each mode, so the comparison covers only the lists sent by that one
        // pass.
        const int lists = CMini3D::stats.listCount;
        CPortalSet::opaqueDisplayListCallback(&info);
        EXPECT_EQ(CMini3D::stats.listCount, lists) << mode;
    }
    // Unchanged list counts alone would also fit a pass that never got to the room. This value
    // shows that the room was visited and only the part without a packet was skipped.
    EXPECT_EQ(room.mLockFrames, 3) << "the lit pass marked the room drawn";
}

namespace {

struct SDot {
    float x, y, z;
    uint32_t colour;
    // Orders by x and then y, and ignores depth and colour, so the dots can be sorted by screen
    // position and compared with a fixed pattern.
    bool operator<(const SDot& o) const { return x != o.x ? x < o.x : y < o.y; }
};
std::vector<SDot> dots;

// Records the one-pixel quads that reach the back end; other lists are taken and dropped.
class CDotRecorder {
  public:
    // Saves the hooks in the initialiser list, before the body replaces them, and empties dots, so
    // each recorder starts from zero.
    CDotRecorder()
        : mSavedQuadList(pAPIDLLquadList), mSavedPolyListV(pAPIDLLpolyListV), mSavedPolyListD3DL(pAPIDLLpolyListD3DL),
          mSavedMode(APImode) {
        dots.clear();
        pAPIDLLquadList = [](const CVertexDesc*, const void* vertices, int count, int) {
            const auto* v = static_cast<const SD3DTLVertex*>(vertices);
            // Takes a quad as a dot if its top edge is exactly 1 wide and its right edge exactly 1
            // high, and records its top-left corner. A quad from (318, 238) to (319, 239) is
            // stored as (318, 238).
            if (count == 4 && v[1].sx - v[0].sx == 1.0f && v[2].sy - v[1].sy == 1.0f) {
                dots.push_back(SDot{v[0].sx, v[0].sy, v[0].sz, v[0].color});
            }
            return 1;
        };
        pAPIDLLpolyListV = [](const SVertex*, int, const unsigned short*, int, int) { return 1; };
        pAPIDLLpolyListD3DL = [](const SD3DLVertex*, int, const unsigned short*, int, int) { return 1; };
        APImode = 1;
    }
    // Restores the hooks but leaves dots filled, so a test can read the result after the recorder
    // has gone out of scope.
    ~CDotRecorder() {
        pAPIDLLquadList = mSavedQuadList;
        pAPIDLLpolyListV = mSavedPolyListV;
        pAPIDLLpolyListD3DL = mSavedPolyListD3DL;
        APImode = mSavedMode;
    }

  private:
    decltype(pAPIDLLquadList) mSavedQuadList;
    decltype(pAPIDLLpolyListV) mSavedPolyListV;
    decltype(pAPIDLLpolyListD3DL) mSavedPolyListD3DL;
    int mSavedMode;
};

// Doorway 0: a flat 4 ft square standing across the view at 45 degrees, centred 20 ft ahead.
// Doorway 1: degenerate, four points ahead of the camera and one behind it.
void addTwoDoorways() {
    gPortalSet->mDoorways = new SDoorway[2];
    gPortalSet->mNumDoorways = 2;
    SDoorway& flat = gPortalSet->mDoorways[0];
    const CVector centre(0, 0, 20);
    // (1, 0, -1) has length √2, so the scaled vector has length 2, about (1.41, 0, -1.41). Going
    // that far both ways gives a width of 4, and up does the same for the height.
    const CVector across = CVector(1, 0, -1) * (2.0f / std::sqrt(2.0f));
    const CVector up(0, 2, 0);
    const CVector flatPoints[4] = {centre - across - up, centre + across - up, centre + across + up,
                                   centre - across + up};
    for (const CVector& p : flatPoints) {
        flat.mHullPoints[flat.mNumHullPoints++] = p;
    }
    SDoorway& blob = gPortalSet->mDoorways[1];
    // The points do not lie in one plane, so no rotated box can be thin around them. The one at z
    // = -5 is the point behind the camera.
    const CVector blobPoints[5] = {CVector(-1, -1, 19), CVector(1, -1, 19), CVector(0, 1, 19), CVector(0, 0, 21),
                                   CVector(0, 0, -5)};
    for (const CVector& p : blobPoints) {
        blob.mHullPoints[blob.mNumHullPoints++] = p;
    }
}

// The node's userData is the doorway index itself cast to a pointer, not an address, and index 0
// becomes null. The callback is therefore matched as well. The result points into the list's own
// nodes and is null if there is no match.
const CDisplayListNode* doorwayNode(const CDisplayList& list, int d) {
    for (int i = 0; i < list.numNodes; ++i) {
        const CDisplayListNode& node = list.nodes[i];
        if (node.callback == &CPortalSet::renderDoorwayCallback &&
            node.userData == reinterpret_cast<void*>(intptr_t(d))) {
            return &node;
        }
    }
    return nullptr;
}

} // namespace

TEST_F(SetDrawTest, ARotatedFlatDoorwayGetsAThinOrientedBoxAndItsOrientation) {
    addTwoDoorways();
    CBoundingBox3D axisAligned;
    gPortalSet->mDoorways[0].getBoundingBox(&axisAligned);
    // Turned by 45 degrees, the square spans about 2.83 on x and z and 4 on y, so its world box
    // looks thick although the doorway is flat.
    EXPECT_TRUE(SDoorway::isDegenerate(axisAligned)); // no axis of the world box is thin

    mList.renderOptions.setDrawFlag = true;
    gPortalSet->addToDisplayList(mList);
    const CDisplayListNode* node = doorwayNode(mList, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->flags & ~kNodeWorldSpace, 0x52);
    const float extents[3] = {node->halfExtents.x, node->halfExtents.y, node->halfExtents.z};
    // Which local axis comes out thin is not fixed, so the test looks for the smallest extent and
    // uses that index for the later checks.
    int thin = 0;
    for (int a = 0; a < 3; ++a) {
        if (extents[a] < extents[thin]) {
            thin = a;
        }
    }
    EXPECT_LT(extents[thin], 0.01f);
    for (int a = 0; a < 3; ++a) {
        if (a != thin) {
            EXPECT_NEAR(extents[a], 2.0f, 0.01f) << a;
        }
    }
    EXPECT_NEAR((node->centre - CVector(0, 0, 20)).length(), 0.0f, 1e-3f);
    // The thin local axis is the doorway's normal in the world.
    CVector axis(0, 0, 0);
    (&axis.x)[thin] = 1.0f;
    const CVector normal = node->orientation.xformB2I(axis);
    // The doorway runs along (1, 0, -1), so its normal is (1, 0, 1) scaled to length 1. The
    // absolute value accepts a normal pointing either way.
    EXPECT_NEAR(std::fabs(normal * (CVector(1, 0, 1) * (1.0f / std::sqrt(2.0f)))), 1.0f, 1e-4f);
    EXPECT_FALSE(SDoorway::isDegenerate(CBoundingBox3D(-node->halfExtents, node->halfExtents)));
    ASSERT_NE(doorwayNode(mList, 1), nullptr);
}

TEST_F(SetDrawTest, DebugDotsMarkTheHullPointsTheCameraSeesOfDegenerateDoorwaysOnly) {
    CCachedPlainTextures white;
    CMini3D::setWindow(0, 0, 640, 480);
    CMini3D::setOrigin(CVector(0, 0, 0));
    addTwoDoorways();
    {
        CDotRecorder recorder;
        gPortalSet->mDoorways[1].renderDebug(0xFF102030u);
    }
    // Nine dots for each of the four points ahead; the point behind the camera gives none.
    ASSERT_EQ(dots.size(), 36u);
    STVertex ahead;
    const CVector last(0, 0, 21);
    // Projects the hull point at z = 21 with the same camera, which gives the screen position its
    // nine dots should surround.
    CMini3D::rotatePoint(&last.x, &ahead);
    std::vector<SDot> around;
    for (const SDot& d : dots) {
        EXPECT_EQ(d.colour, 0xFF102030u);
        if (std::fabs(d.x - ahead.sx) <= 2.0f && std::fabs(d.y - ahead.sy) <= 2.0f) {
            around.push_back(d);
            // The camera is at the origin looking along +z, so the depth carried by each dot is
            // the hull point's own z.
            EXPECT_FLOAT_EQ(d.z, 21.0f);
        }
    }
    std::sort(around.begin(), around.end());
    std::vector<std::pair<float, float>> offsets;
    for (const SDot& d : around) {
        offsets.emplace_back(d.x - ahead.sx, d.y - ahead.sy);
    }
    // The pattern is two diagonals of five dots crossing on the projected point, 5 + 5 - 1 = 9,
    // listed in the sorted order.
    EXPECT_EQ(offsets, (std::vector<std::pair<float, float>>{
                           {-2, -2}, {-2, 2}, {-1, -1}, {-1, 1}, {0, 0}, {1, -1}, {1, 1}, {2, -2}, {2, 2}}));

    // Through the doorway nodes: only the degenerate doorway marks its points.
    mList.renderOptions.setDrawFlag = true;
    gPortalSet->addToDisplayList(mList);
    // The recorder is created anew in each round and clears dots, so the flat doorway's zero and
    // the other one's 36 are counted separately.
    for (int d : {0, 1}) {
        SDisplayListCallbackInfo info{};
        info.node = const_cast<CDisplayListNode*>(doorwayNode(mList, d));
        ASSERT_NE(info.node, nullptr) << d;
        CDotRecorder recorder;
        CPortalSet::renderDoorwayCallback(&info);
        EXPECT_EQ(dots.size(), d == 1 ? 36u : 0u) << d;
    }
}

TEST_F(SetDrawTest, ANodeJustOutOfEveryRoomIsLitByTheRoomAboveOrByNoRoomWithoutStopping) {
    CTempDisc disc;
    gPortalSet->unload();
    loadTreeRoom(disc, 1, 0x0); // one room, y from -40 to 40
    const float savedAmbient[3] = {gPortalSet->mAmbient[0], gPortalSet->mAmbient[1], gPortalSet->mAmbient[2]};
    // A value other than zero makes the two outcomes distinct: 0.25 means the node took a room's
    // ambient, 0 means it was lit by no room.
    gPortalSet->mAmbient[0] = gPortalSet->mAmbient[1] = gPortalSet->mAmbient[2] = 0.25f;
    // A light beside the far node only: a node outside every room still gets the dynamic lights.
    CDynamicLightInfo& light = gDynamicLightQueue->mLights[0];
    light.setDefaults();
    light.lightActorFlag = 1;
    light.lightType = eLightOmni;
    // The light sits exactly on the far node. It is 100 units from the inside node and 59.99 from
    // the one just under the floor, and neither of those is expected to pick it up.
    light.position = CVector(0, -100, 20);
    gDynamicLightQueue->mCount = 1;
    struct Case {
        const char* what;
        CVector at;
        float radius;
        float ambient; // the room's when the node is lit as in it
        int lights;
    } cases[] = {
        {"inside", CVector(0, 0, 20), 1.0f, 0.25f, 0},
        {"feet a hair under the floor", CVector(0, -40.01f, 20), 1.0f, 0.25f, 0},
        {"far below every room", CVector(0, -100, 20), 1.0f, 0.0f, 1},
    };
    for (const Case& c : cases) {
        CDisplayListNode node{};
        node.position = c.at;
        node.radius = c.radius;
        SDisplayListCallbackInfo info{};
        info.reset();
        info.displayList = &mList;
        info.node = &node;
        for (bool shadow : {false, true}) {
            // A fresh, zeroed context for each pass keeps the lights and ambient of the previous
            // case out of this one. The shadow setup is expected to gather no lights, even for the
            // node that stands on the light.
            SGen2SimpleLightContext lights{};
            shadow ? lights.setupForShadowNode(info) : lights.setupForNode(info);
            EXPECT_EQ(lights.count, shadow ? 0 : c.lights) << c.what << (shadow ? " (shadow)" : "");
            if (!shadow) {
                EXPECT_FLOAT_EQ(lights.ambient[0], c.ambient) << c.what;
            }
        }
    }
    gDynamicLightQueue->mCount = 0;
    // mAmbient belongs to the global set, which outlives this test, so the saved values are copied
    // back here.
    std::copy(savedAmbient, savedAmbient + 3, gPortalSet->mAmbient);
}
