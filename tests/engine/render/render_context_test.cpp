// Render options and contexts, light insertion, selection and loading into the renderer's light
// slots, and what each pass draws of a mesh or bone-packet list.
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game_hooks.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/world_classes.h"
#include "engine/render/bone_packet.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_context.h"
#include "engine/render/render_packet.h"
#include "engine/scene/display_list.h"
#include "engine/scene/dynamic_light.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/title/test_title_hooks.h"
#include "tools/content/model_writer.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// The mode asked for and the mode stored can differ: 3, 4 and 7 are stored as 0 and end with the
// same flags as mode 0. Every row starts from fresh options, so no flag carries over from the row
// before.
TEST(RenderOptionsTest, LightingModesKeepOnlyTheirOwnValues) {
    struct SCase {
        int mode, stored;
        bool fullBright, zero, dynamic, probe;
    };
    // A row gives the requested mode, the stored mode, then fullBright, lightingModeZero,
    // dynamicLights and probeAmbient. Modes 1 and 2 differ only in the stored number; mode 5 keeps
    // dynamic lights as mode 0 does, but takes probe ambient and clears the zero flag.
    const SCase cases[] = {
        {0, 0, false, true, true, false}, {1, 1, true, false, false, false}, {2, 2, true, false, false, false},
        {3, 0, false, true, true, false}, {4, 0, false, true, true, false},  {5, 5, false, false, true, true},
        {7, 0, false, true, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mode);
        SRenderOptions o;
        o.setDefaults();
        // Starts from a value other than the expected 2, so the check at the end of the loop shows
        // that setLightingMode itself writes the field.
        o.lightingPath = 3;
        o.setLightingMode(ELightingMode(c.mode));
        EXPECT_EQ(int(o.lightingMode), c.stored);
        EXPECT_EQ(o.fullBright, c.fullBright);
        EXPECT_EQ(o.lightingModeZero, c.zero);
        EXPECT_EQ(o.dynamicLights, c.dynamic);
        EXPECT_EQ(o.probeAmbient, c.probe);
        EXPECT_TRUE(o.buildLightList);
        EXPECT_EQ(o.lightingPath, 2);
    }
    SRenderOptions o;
    o.setDefaults();
    EXPECT_TRUE(o.usePortalVisibility);
    EXPECT_EQ(o.reservedLevel, 128);
    EXPECT_EQ(o.reservedScale, 0.5f);
    CBasicLightInfo light;
    light.setDefaults();
    light.castSetShadows = true;
    EXPECT_EQ(o.getLightShadowMethod(&light), 3);
    for (int type : {3, 4}) {
        light.lightType = type;
        for (int mode : {0, 3, 5}) {
            // Written straight to the field, because setLightingMode would store 3 as 0 and the
            // raw value would not reach getLightShadowMethod. Both light types have to give 0
            // although castSetShadows is still set.
            o.lightingMode = ELightingMode(mode);
            EXPECT_EQ(o.getLightShadowMethod(&light), 0);
        }
    }
    EXPECT_TRUE(isFirstPass(ERenderMode(0)));
    EXPECT_TRUE(isFirstPass(ERenderMode(3)));
    EXPECT_FALSE(isFirstPass(ERenderMode(1)));
}

TEST(RenderContextTest, ResetDerivesTheBlendModes) {
    SRenderContext c;
    c.reset();
    EXPECT_EQ(int(c.mode), 0);
    const int expected[6] = {66, 66, 67, 67, 50, 50};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(int(c.setBlend[i]), expected[i]);
    }
    EXPECT_EQ(int(c.defaultBlend), 62);
    SRenderOptions bright;
    bright.setDefaults();
    bright.setLightingMode(ELightingMode(1));
    // reset left 66 and 67 in the first four entries, so finding 50 there shows that
    // setRenderOptions derives the table again. The last two were 50 already and would not show
    // it.
    c.setRenderOptions(bright);
    for (EMultiTextureBlend b : c.setBlend) {
        EXPECT_EQ(int(b), 50);
    }
}

// insert returns the index at which the light was placed, or -1 when it was refused. The list runs
// from the highest priority to the lowest and holds at most eight lights.
TEST(LightContextTest, InsertKeepsPriorityOrderAndRefusesTheNinth) {
    SGen2SimpleLightContext c{};
    CBasicLightInfo lights[10];
    EXPECT_EQ(c.insert(&lights[0], 10, false), 0);
    EXPECT_EQ(c.insert(&lights[1], 20, false), 0);
    EXPECT_EQ(c.insert(&lights[2], 20, false), 1); // behind the equal one
    // The lowest so far goes to the end: the priorities are now 20, 20, 10, 5.
    EXPECT_EQ(c.insert(&lights[3], 5, false), 3);
    ASSERT_EQ(c.count, 4);
    const CBasicLightInfo* order[4] = {&lights[1], &lights[2], &lights[0], &lights[3]};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.lights[i], order[i]);
    }
    // Fills slots 4 to 7 with one and the same light. insert does not look for duplicates, so a
    // light offered twice is held twice.
    for (int i = 4; i < 8; ++i) {
        c.insert(&lights[4], 3, false);
    }
    // An equal priority goes behind its equals, and behind slot 7 there is no room, so a 3 is
    // refused just as the 1 after it is.
    EXPECT_EQ(c.insert(&lights[5], 3, false), -1);
    EXPECT_EQ(c.insert(&lights[5], 1, false), -1);
    // The last argument puts the light in front whatever its priority. The others move back by one
    // and the light in slot 7 drops out, which is why the count stays at 8 and slot 7 then holds
    // the 3 that was in slot 6.
    EXPECT_EQ(c.insert(&lights[6], 1, true), 0);
    EXPECT_EQ(c.count, 8);
    EXPECT_EQ(c.lights[0], &lights[6]);
    EXPECT_EQ(c.lights[1], &lights[1]);
    EXPECT_EQ(c.priority[7], 3);
}

// attenuation returns false when the light does not reach the node, and otherwise writes a factor
// that is 1 at full strength. The calls that expect true and then read the factor mostly use
// ASSERT, since a factor left over from an earlier call would mean nothing.
TEST(LightContextTest, AttenuationByDistanceConeAndBox) {
    CBasicLightInfo omni;
    omni.setDefaults();
    omni.lightType = eLightOmni;
    omni.position = CVector(0, 0, 0);
    omni.innerFalloff = 2;
    omni.fallOff = 6;
    // Lies outside the range of a factor, so a first call that returned true without writing it
    // would be noticed.
    float a = -1;
    ASSERT_TRUE(SGen2SimpleLightContext::attenuation(omni, CVector(1, 0, 0), 0.5f, &a));
    EXPECT_EQ(a, 1.0f);
    // Distance 4 is past the inner falloff of 2 and still gives full strength; one unit further on
    // the factor is down to 0.75.
    ASSERT_TRUE(SGen2SimpleLightContext::attenuation(omni, CVector(4, 0, 0), 0.5f, &a));
    EXPECT_EQ(a, 1.0f);
    ASSERT_TRUE(SGen2SimpleLightContext::attenuation(omni, CVector(5, 0, 0), 0.5f, &a));
    EXPECT_NEAR(a, 0.75f, 1e-6f);
    EXPECT_FALSE(SGen2SimpleLightContext::attenuation(omni, CVector(20, 0, 0), 1.0f, &a));

    // A spot looking down +z from the origin: the node behind it is not lit, unless the light is
    // of the kind that lights both ways.
    CBasicLightInfo spot = omni;
    spot.lightType = eLightSpot;
    // With the identity matrix the light's own axes are the world's, so the z of a test point is
    // its depth in front of the light and x its offset to the side.
    spot.worldToLight.identity();
    EXPECT_TRUE(SGen2SimpleLightContext::attenuation(spot, CVector(0, 0, 1), 0.5f, &a));
    EXPECT_EQ(a, 1.0f);
    EXPECT_FALSE(SGen2SimpleLightContext::attenuation(spot, CVector(0, 0, -1), 0.5f, &a));
    EXPECT_FALSE(SGen2SimpleLightContext::attenuation(spot, CVector(2, 0, 1), 0.5f, &a)); // outside the cone
    spot.lightType = eLightProjectedOmni;
    EXPECT_TRUE(SGen2SimpleLightContext::attenuation(spot, CVector(0, 0, -1), 0.5f, &a));
    // The point is about 1.12 from the light, where distance alone takes nothing away (the omni
    // above was still at 1 at distance 4). The drop to 0.5 therefore comes from the offset of half
    // the depth to the side: lighting both ways does not switch the sideways fade off.
    ASSERT_TRUE(SGen2SimpleLightContext::attenuation(spot, CVector(0.5f, 0, 1), 0.5f, &a));
    EXPECT_NEAR(a, 0.5f, 1e-6f);

    CBasicLightInfo box;
    box.setDefaults();
    box.lightType = eLightDirectional;
    box.worldBounds.min = CVector(-1, -1, -1);
    box.worldBounds.max = CVector(1, 1, 1);
    box.position = CVector(0, 0, 0);
    box.halfSize = CVector(2, 0, 0);
    // The node is 1 along x from the position and halfSize is 2 there, so the factor is 1 - 1/2 =
    // 0.5.
    ASSERT_TRUE(SGen2SimpleLightContext::attenuation(box, CVector(1, 0, 0), 0.1f, &a));
    EXPECT_NEAR(a, 0.5f, 1e-6f);
    // Even with its size of 1 taken off, the node begins at x = 2, beyond the box's face at x = 1.
    EXPECT_FALSE(SGen2SimpleLightContext::attenuation(box, CVector(3, 0, 0), 1.0f, &a));
}

// The renderer's light slots, ambient colour, lighting switch and view, put back afterwards.
class CSavedLights {
  public:
    // Must run before a test touches the renderer, since whatever it finds now is what the
    // destructor writes back.
    CSavedLights() {
        std::memcpy(mDirections, CMini3D::iLightDir, sizeof(mDirections));
        std::memcpy(mRed, CMini3D::lightRed, sizeof(mRed));
        std::memcpy(mGreen, CMini3D::lightGreen, sizeof(mGreen));
        std::memcpy(mBlue, CMini3D::lightBlue, sizeof(mBlue));
        CMini3D::getAmbientLight(&mAmbient[0], &mAmbient[1], &mAmbient[2]);
        mEnable = CMini3D::useLighting;
        CMini3D::getViewOrientation(&mView);
    }
    // Being a destructor, it also runs when a failed ASSERT leaves the test early. The ambient
    // colour, the switch and the view go back through the renderer's setters, the light slots by
    // plain copies.
    ~CSavedLights() {
        std::memcpy(CMini3D::iLightDir, mDirections, sizeof(mDirections));
        std::memcpy(CMini3D::lightRed, mRed, sizeof(mRed));
        std::memcpy(CMini3D::lightGreen, mGreen, sizeof(mGreen));
        std::memcpy(CMini3D::lightBlue, mBlue, sizeof(mBlue));
        CMini3D::setAmbientLight(mAmbient[0], mAmbient[1], mAmbient[2]);
        CMini3D::setLightEnable(mEnable);
        CMini3D::setViewOrientation(mView);
    }

  private:
    // The memcpy sizes are taken from these arrays, so their length of eight has to agree with the
    // renderer's light slots. A longer array here would read and write past the renderer's.
    CVector mDirections[8];
    float mRed[8], mGreen[8], mBlue[8], mAmbient[3];
    int mEnable;
    CMatrix mView;
};

class LightLoadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The queue is global, so it is emptied before each test and again afterwards; a light
        // left in it would be added to the counts that the tests check.
        gDynamicLightQueue->mCount = 0;
        mList.renderOptions.setDefaults();
    }
    void TearDown() override { gDynamicLightQueue->mCount = 0; }
    // As a member it is built before SetUp and destroyed after TearDown, so it encloses everything
    // a test does to the light slots.
    CSavedLights mSaved;
    CDisplayList mList;
};

TEST_F(LightLoadingTest, ANodeAtAnOmniLightGetsFullPriorityAndADownwardVector) {
    CDynamicLightInfo light;
    light.lightType = eLightOmni;
    light.position = CVector(3, 4, 5);
    light.innerFalloff = 0;
    light.fallOff = 10;
    // Red 255, green 128, blue 0. Times the intensity of 1.5 this gives 1.5, about 0.753 and 0 in
    // the slot.
    light.color = 0x00FF8000;
    light.intensity = 1.5f;
    gDynamicLightQueue->addDynamicLightNextFrame(light);
    CDynamicLightInfo far = light;
    // 300 away with a falloff of 10: queued like the first, but out of reach of the node.
    far.position = CVector(300, 0, 0);
    gDynamicLightQueue->addDynamicLightNextFrame(far);
    CDynamicLightInfo spot = light;
    spot.lightType = eLightSpot; // queued spots are not taken
    gDynamicLightQueue->addDynamicLightNextFrame(spot);

    SGen2SimpleLightContext c{};
    // setup chooses the lights for a node at this position and size; the arguments after it are
    // the room index, the display list whose options apply, whether the node is set geometry, and
    // whether this is a shadow pass. Nothing reaches the renderer until setRenderState.
    c.setup(CVector(3, 4, 5), 1.0f, 0, mList, false, false);
    ASSERT_EQ(c.count, 1);
    EXPECT_EQ(c.priority[0], 255);
    c.setRenderState(CVector(3, 4, 5), false);
    // The node sits exactly on the light, so there is no direction between them to normalise. The
    // vector has to fall back to straight down and not come out as a division by zero.
    const CVector v = CMini3D::iLightDir[0];
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, -1.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_NEAR(CMini3D::lightRed[0], 1.5f, 1e-6f);
    EXPECT_NEAR(CMini3D::lightGreen[0], 1.5f * 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(CMini3D::lightBlue[0], 0.0f);
    // The pool's free slot and every slot after the listed light are black.
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(CMini3D::lightRed[i], 0.0f) << i;
    }
    EXPECT_EQ(CMini3D::useLighting, 1);

    // Set geometry takes no dynamic light; lighting mode 2 switches lighting off.
    c.setup(CVector(3, 4, 5), 1.0f, 0, mList, true, false);
    EXPECT_EQ(c.count, 0);
    mList.renderOptions.setLightingMode(ELightingMode(2));
    // Mode 2 turns fullBright on as well. Clearing it shows that the mode alone gives the count of
    // -1; mode 1 below, with fullBright left on, gives -2. Counts below zero are states and not
    // numbers of lights, so code that loops over or indexes by count has to allow for them.
    mList.renderOptions.fullBright = false;
    c.setup(CVector(3, 4, 5), 1.0f, 0, mList, false, false);
    EXPECT_EQ(c.count, -1);
    c.setRenderState(CVector(3, 4, 5), false);
    EXPECT_EQ(CMini3D::useLighting, 0);
    mList.renderOptions.setLightingMode(ELightingMode(1));
    c.setup(CVector(3, 4, 5), 1.0f, 0, mList, false, false);
    EXPECT_EQ(c.count, -2);
}

// A pool as the game's: it leaves the slot it is given free and places one light after it.
class COnePoolLightHooks : public CTestTitleHooks {
  public:
    // slot comes in as the first slot after the listed lights and must go out as the first one not
    // used. With two listed lights it enters as 2, slot 2 stays free, slot 3 gets the grey light,
    // and it leaves as 4, from where the rest are blacked out.
    void setMini3DLightsFromPool(char& slot) override {
        ++slot;
        CMini3D::setLightColor(0.25f, 0.25f, 0.25f, slot);
        CMini3D::setLightVector(CVector(1, 0, 0), slot);
        ++slot;
    }
};

// A level-set part sets its context up once and applies it every frame it is drawn.
TEST_F(LightLoadingTest, AContextAppliedAgainLoadsTheSameLights) {
    COnePoolLightHooks hooks;
    CGameHooks* const savedHooks = gGameHooks;
    // The hooks object is a local, so the old pointer has to be back before the test returns. The
    // checks below are EXPECT and not ASSERT for that reason: none of them can return early past
    // the restoring line.
    gGameHooks = &hooks;
    CBasicLightInfo lights[2];
    SGen2SimpleLightContext c{};
    for (int i = 0; i < 2; ++i) {
        lights[i].setDefaults();
        lights[i].lightType = eLightOmni;
        lights[i].position = CVector(0, float(10 * (i + 1)), 0);
        lights[i].color = 0x00FFFFFF;
        lights[i].intensity = 1.0f;
        // Priorities 255 and 155. The priority also scales the colour, so the second white light
        // arrives at 155/255, about 0.61.
        c.insert(&lights[i], uint8_t(255 - 100 * i), false);
    }
    // Repeats the call without a new setup. The pool's light goes into the renderer's slots only;
    // were it added to the context, count would grow by a slot or more with each frame.
    for (int frame = 0; frame < 3; ++frame) {
        c.setRenderState(CVector(0, 0, 0), false);
        EXPECT_EQ(c.count, 2) << frame;
        EXPECT_EQ(CMini3D::lightRed[0], 1.0f) << frame;
        EXPECT_NEAR(CMini3D::lightRed[1], 155.0f / 255.0f, 1e-6f) << frame;
        // The light is above the node and the vector points down: directions run from the light to
        // the node.
        EXPECT_EQ(CMini3D::iLightDir[1].y, -1.0f) << frame;
        EXPECT_EQ(CMini3D::lightRed[2], 0.0f) << frame; // the pool's free slot
        EXPECT_EQ(CMini3D::lightRed[3], 0.25f) << frame;
        for (int i = 4; i < 8; ++i) {
            EXPECT_EQ(CMini3D::lightRed[i], 0.0f) << frame << " " << i;
        }
        if (c.count != 2) {
            break; // a list that grew names lights it never held
        }
    }
    gGameHooks = savedHooks;
}

TEST_F(LightLoadingTest, WithEightLightsTheFillLightTakesTheLastSlot) {
    SGen2SimpleLightContext c{};
    CBasicLightInfo lights[8];
    for (int i = 0; i < 8; ++i) {
        lights[i].setDefaults();
        lights[i].lightType = eLightOmni;
        lights[i].position = CVector(float(i + 1), 0, 0);
        lights[i].color = 0x00FFFFFF;
        lights[i].intensity = 4.0f; // limited to 2
        // Priorities run from 200 down to 193. The limit applies after the priority has scaled the
        // intensity: 4 * 200/255 is about 3.14 and is cut to 2, while cutting first would give
        // about 1.57.
        c.insert(&lights[i], uint8_t(200 - i), false);
    }
    // Fixes the view, so that the result does not depend on the one an earlier test left behind.
    CMini3D::setViewOrientation(kMatrixIdentity);
    c.setRenderState(CVector(0, 0, 0), true);
    EXPECT_EQ(CMini3D::lightRed[0], 2.0f);
    EXPECT_NEAR(CMini3D::iLightDir[6].x, -1.0f, 1e-6f);
    // The eighth listed light would have given 2 here, as 4 * 193/255 is about 3.03 before the
    // limit. Red 1 with blue 200/255 shows that the fill light replaced it.
    EXPECT_EQ(CMini3D::lightRed[7], 1.0f);
    EXPECT_NEAR(CMini3D::lightBlue[7], 200.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(CMini3D::iLightDir[7].length(), 1.0f, 1e-5f);
}

// ---- Drawing lists by pass -------------------------------------------------------------------

class PassDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setUpTexturedScene();
        // Set here and again in TearDown because one of the tests switches this global off.
        gRenderBoneMeshes = true;
    }
    void TearDown() override { gRenderBoneMeshes = true; }

    // Builds a one-triangle packet of either type and keeps it alive until the fixture goes. The
    // bytes are those of a mesh file, whatever T is.
    template <typename T> T* packet() {
        SGXPacket gx;
        gx.vertices = {SGXVertex{{0, 0, 5}, {0, 0, -64}, 0, 0}, SGXVertex{{1, 0, 5}, {0, 0, -64}, 1, 0},
                       SGXVertex{{0, 1, 5}, {0, 0, -64}, 0, 1}};
        gx.triangles = {0, 1, 2};
        const SRenderPacketDesc desc = gxRenderPacket(gx);
        SMeshDesc mesh;
        mesh.packet = desc;
        const std::string bytes = writeMeshHeader(mesh) + writeRenderPacketData(desc);
        CInStreamMemory in(bytes.data(), int(bytes.size()));
        auto* p = new T;
        // The owner list holds void pointers, so the deleter has to remember T; deleting through
        // void would not run the destructor.
        mOwned.emplace_back(p, [](void* q) { delete static_cast<T*>(q); });
        // Skips the mesh's own 28 bytes to reach the packet header. The qualified calls then read
        // just the packet part, also where T has loaders of its own.
        in.seek(28, 0);
        p->CRenderPacket::loadHeader(in);
        p->CRenderPacket::loadData(in);
        return p;
    }
    // Triangles drawn by the mesh routine in a mode.
    int meshTriangles(int mode, std::vector<CMaterial*> materials) {
        SRenderContext c;
        c.reset();
        c.mode = ERenderMode(mode);
        std::vector<CMesh*> meshes;
        std::vector<CXForm> transforms(materials.size());
        for (size_t i = 0; i < materials.size(); ++i) {
            meshes.push_back(packet<CMesh>());
            transforms[i].identity();
        }
        // The counter is a running total, so only the difference counts. Every packet holds one
        // triangle, which makes the result the number of meshes drawn.
        const int before = CMini3D::stats.polyCount;
        c.renderMesh(meshes.data(), materials.data(), int(meshes.size()), nullptr);
        return CMini3D::stats.polyCount - before;
    }
    int boneTriangles(int mode, std::vector<CMaterial*> materials) {
        SRenderContext c;
        c.reset();
        c.mode = ERenderMode(mode);
        std::vector<CBonePacket*> packets;
        for (size_t i = 0; i < materials.size(); ++i) {
            packets.push_back(packet<CBonePacket>());
        }
        const int before = CMini3D::stats.polyCount;
        c.renderBoneMesh(packets.data(), materials.data(), int(packets.size()));
        return CMini3D::stats.polyCount - before;
    }
    std::vector<std::unique_ptr<void, void (*)(void*)>> mOwned;
};

TEST_F(PassDrawTest, EachModeDrawsItsShareOfAList) {
    CMaterial opaque, blended, unlit;
    opaque.ready = blended.ready = unlit.ready = 1; // cached: no texture slots in use
    blended.transparency = 8;
    unlit.flags = CMaterialGen2::kFlagLightingOff;
    // One triangle for each entry, so the expected numbers can be read off this list: without the
    // unlit material 3 remain, and without the blended one 3 as well.
    const std::vector<CMaterial*> mix = {&opaque, &blended, &unlit, &opaque};
    struct SCase {
        // A bones value of -1 means that the bone routine is not called in that mode.
        int mode, meshes, bones;
    };
    // Lit-only modes skip the unlit material; mode 14 draws every mesh but only opaque bone runs.
    const SCase cases[] = {{4, 3, 3}, {9, 3, 3}, {14, 4, 3}, {13, 0, 0}, {2, 0, -1}, {20, 0, -1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(meshTriangles(c.mode, mix), c.meshes);
        if (c.bones >= 0) {
            EXPECT_EQ(boneTriangles(c.mode, mix), c.bones);
        }
    }
    EXPECT_EQ(CMini3D::allowMaterialRenderStateChanges, 0);
}

TEST_F(PassDrawTest, BoneListsStopInModesWithoutABranch) {
    CMaterial opaque;
    // The statement runs in a child process, so stopping there leaves this process and its
    // counters as they were.
    EXPECT_DEATH(boneTriangles(6, {&opaque}), "FIXME! unhandled render mode = 6");
    EXPECT_DEATH(boneTriangles(15, {&opaque}), "FIXME! unhandled render mode = 15");
    // With the switch off the routine returns before it looks at the mode: 6, which stopped above,
    // now simply draws nothing.
    gRenderBoneMeshes = false;
    EXPECT_EQ(boneTriangles(6, {&opaque}), 0);
    EXPECT_EQ(boneTriangles(0, {&opaque}), 0);
}

} // namespace

namespace {

// One room of the level set holding the given light list over a table of set lights; the set
// is put back as it was found.
class CRoomLights {
  public:
    // Saves the set's fields before pointing them at this object's room and lights. The object
    // must outlive every use of the set in the test.
    explicit CRoomLights(int lightCount) : mLights(new CPortalLight[size_t(lightCount)]) {
        mSavedRooms = gPortalSet->mNumRooms;
        mSavedRoom = gPortalSet->mRooms[0];
        mSavedLightCount = gPortalSet->mNumLights;
        mSavedLights = gPortalSet->mLights;
        gPortalSet->mNumRooms = 1;
        gPortalSet->mRooms[0] = &mRoom;
        gPortalSet->mNumLights = lightCount;
        gPortalSet->mLights = mLights.get();
        for (int i = 0; i < lightCount; ++i) {
            mLights[i].setDefaults();
        }
    }
    // The body runs before the members are destroyed, so the set has its old pointers back by the
    // time the room and the light table go.
    ~CRoomLights() {
        gPortalSet->mNumRooms = mSavedRooms;
        gPortalSet->mRooms[0] = mSavedRoom;
        gPortalSet->mNumLights = mSavedLightCount;
        gPortalSet->mLights = mSavedLights;
    }
    // A copy would restore the set a second time, and the set would still point into the first
    // object.
    CRoomLights(const CRoomLights&) = delete;
    CRoomLights& operator=(const CRoomLights&) = delete;

    CPortalLight& light(int i) { return mLights[i]; }
    // Replaces the room's list. Indices are stored unchecked, so that a test can plant bad ones;
    // their number must fit the room's index array.
    void list(std::initializer_list<int> indices) {
        mRoom.mNumLights = 0;
        for (int index : indices) {
            mRoom.mLightIndices[mRoom.mNumLights++] = index;
        }
    }

  private:
    CRoom mRoom;
    std::unique_ptr<CPortalLight[]> mLights;
    int mSavedRooms;
    CRoom* mSavedRoom;
    int mSavedLightCount;
    CPortalLight* mSavedLights;
};

} // namespace

TEST_F(LightLoadingTest, RoomLightsAreTakenByTheirRoomsListInPriorityOrder) {
    CRoomLights set(5);
    // 0: an omni 5 away that fades over 10; 1: a spot behind the node; 2: the projected omni in
    // the same place; 3: lights only the set; 4: an omni at the node.
    for (int i = 0; i < 5; ++i) {
        // Every light starts as an omni at the node that lights actors only and casts no actor
        // shadows; the lines after the loop change just what sets each one apart.
        CPortalLight& l = set.light(i);
        l.lightType = eLightOmni;
        l.innerFalloff = 0.0f;
        l.fallOff = 10.0f;
        l.size = CVector(20, 20, 20);
        l.lightActorFlag = 1;
        l.lightSetFlag = 0;
        l.castActorShadows = 0;
        l.position = CVector(0, 0, 0);
    }
    set.light(0).position = CVector(5, 0, 0);
    set.light(1).lightType = eLightSpot;
    set.light(2).lightType = eLightProjectedOmni;
    for (int i : {1, 2}) {
        CPortalLight& l = set.light(i);
        l.position = CVector(0, 0, 2); // looking down +z, away from the node at the origin
        l.angles = CEulerAngles(0, 0, 0);
        // Comes after the position and the angles, since the matrix is worked out from them.
        l.computeWorldToLightMatrix(nullptr);
    }
    set.light(3).lightActorFlag = 0;
    set.light(3).lightSetFlag = 1;
    // Indices past the set's lights and past the largest table come from damaged files.
    set.list({0, 1, 2, 3, 5, 2000, 4});

    // SetUp emptied the dynamic queue, so the counts below are of room lights alone.
    SGen2SimpleLightContext c{};
    c.setup(CVector(0, 0, 0), 1.0f, 0, mList, false, false);
    ASSERT_EQ(c.count, 3);
    // Light 4 is last in the room's list and still comes first, so priority decides and not list
    // order.
    EXPECT_EQ(c.lights[0], &set.light(4));
    EXPECT_EQ(c.priority[0], 255);
    EXPECT_EQ(c.lights[1], &set.light(2)) << "the projected omni lights behind itself";
    EXPECT_EQ(c.lights[2], &set.light(0));
    // Half of 255 is 127.5, which the conversion cuts to 127.
    EXPECT_EQ(c.priority[2], uint8_t(255.0f * 0.5f));

    // The set's geometry takes only the lights that light the set.
    c.setup(CVector(0, 0, 0), 1.0f, 0, mList, true, false);
    ASSERT_EQ(c.count, 1);
    EXPECT_EQ(c.lights[0], &set.light(3));
    // Shadow passes take only lights that cast actor shadows.
    set.light(4).castActorShadows = 1;
    c.setup(CVector(0, 0, 0), 1.0f, 0, mList, false, true);
    ASSERT_EQ(c.count, 1);
    EXPECT_EQ(c.lights[0], &set.light(4));
    // Outside the set's rooms nothing is offered.
    c.setup(CVector(0, 0, 0), 1.0f, 3, mList, false, false);
    EXPECT_EQ(c.count, 0);
}
