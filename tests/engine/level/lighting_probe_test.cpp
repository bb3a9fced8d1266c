// Static lights and lighting probes: light records read from the set, the ambient cube texel
// seen in a direction, and the probe serving a point.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/world_classes.h"
#include "engine/render/texture_struct.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

TEST(LightingProbe, AmbientCubeFaceAndTexelByDirection) {
    uint32_t cube[96];
    for (uint32_t i = 0; i < 96; i++)
        cube[i] = i;
    struct Case {
        CVector dir;
        uint32_t texel; // face * 16 + s + 4 t
    };
    const Case cases[] = {
        {CVector(1, 0, 0), 0 * 16 + 2 + 8},       // u = v = 0: s = t = 2
        {CVector(0, 0, 0), 0 * 16 + 2 + 8},       // a zero direction samples the same
        {CVector(1, 1, 0), 0 * 16 + 2 + 4 * 3},   // |x| = |y|: face 0, v = 0.707 gives t = 3
        {CVector(1, 0, 1), 0 * 16 + 0 + 8},       // |x| = |z|: face 0, u = -0.707 gives s = 0
        {CVector(1, 0, -0.999f), 0 * 16 + 3 + 8}, // u = 0.707: s = 3
        {CVector(-1, 0, 0), 1 * 16 + 2 + 8},      {CVector(0, 1, 0), 2 * 16 + 2 + 8},
        {CVector(0, 0.4f, 0.4f), 2 * 16 + 2 + 0}, // |y| = |z|: face 2, v = -z gives t = 0
        {CVector(0, -1, 0), 3 * 16 + 2 + 8},      {CVector(0, 0, 1), 4 * 16 + 2 + 8},
        {CVector(0.6f, 0, 1), 4 * 16 + 3 + 8},                                            // u = x
        {CVector(0, 0, -1), 5 * 16 + 2 + 8},      {CVector(0.6f, 0, -1), 5 * 16 + 0 + 8}, // u = -x
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLightingProbe::sampleAmbientCube(cube, c.dir), c.texel)
            << c.dir.x << " " << c.dir.y << " " << c.dir.z;
    }
    // Without resident cube memory a probe samples 0.
    CLightingProbe probe{};
    EXPECT_EQ(probe.sampleAmbient(CVector(1, 0, 0)), 0u);
}

// A probe record: position, orientation, its third vector, then the ambient cube's and the
// environment map's texture records; a probe not yet read has the third vector (0, -1, 0) and
// neither texture.
TEST(LightingProbe, TheRecordFillsThePositionTheThirdVectorAndBothTextures) {
    CLightingProbe fresh;
    EXPECT_EQ(fresh.mThirdVector, CVector(0, -1, 0));
    EXPECT_FALSE(fresh.mAmbientCube.isPresent());
    EXPECT_FALSE(fresh.mEnvMap.isPresent());
    EXPECT_FALSE(fresh.hasBothTextures());

    SLevelSetDesc d = generatedLevel(1, 1, 20.0f, 0, 1);
    SSetProbe probe;
    probe.pos = CVector(1, 2, 3);
    probe.orient = CVector(0.5f, 0.25f, 0);
    probe.thirdVector = CVector(0, 0, 1);
    probe.ambientName = "hall_cube";
    probe.envName = "hall_env";
    d.probes = {probe};
    CTempDisc disc;
    disc.add("sets/probe.bst", writeLevelSet(d));
    disc.mount();
    String error;
    CStrList messages;
    ASSERT_TRUE(gPortalSet->load("probe", error, messages)) << static_cast<const char*>(error);
    ASSERT_EQ(gPortalSet->mNumLightingProbes, 1);
    const CLightingProbe& read = gPortalSet->mLightingProbes[0];
    EXPECT_EQ(read.mPos, CVector(1, 2, 3));
    EXPECT_EQ(read.mOrient, CVector(0.5f, 0.25f, 0));
    EXPECT_EQ(read.mThirdVector, CVector(0, 0, 1));
    EXPECT_STREQ(read.mAmbientCube.mName, "hall_cube");
    EXPECT_STREQ(read.mEnvMap.mName, "hall_env");
    EXPECT_TRUE(read.hasBothTextures());
    gPortalSet->unload();
}

namespace {

class ProbeSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        gPortalSet->unload();
        gPortalSet->mLightingProbes = new CLightingProbe[4];
        gPortalSet->mNumLightingProbes = 4;
        for (int i = 0; i < 4; i++) {
            CLightingProbe& p = gPortalSet->mLightingProbes[i];
            p.mPos = CVector(float(i) * 10, 0, 0);
            std::strcpy(p.mAmbientCube.mName, "cube");
            std::strcpy(p.mEnvMap.mName, "env");
        }
        for (int r = 0; r < 3; r++)
            gPortalSet->mRooms[r] = new CRoom;
        gPortalSet->mNumRooms = 3;
    }
    void TearDown() override { gPortalSet->unload(); } // frees the probes and rooms
    static void probes(int room, std::initializer_list<int> list) {
        CRoom* r = gPortalSet->mRooms[room];
        r->mNumLightingProbes = 0;
        for (int p : list)
            r->mLightingProbeIndices[r->mNumLightingProbes++] = p;
    }
};

} // namespace

TEST_F(ProbeSearch, NearestUsableProbeOfTheRoomThenOfItsNearRooms) {
    CLightingProbe* p = gPortalSet->mLightingProbes;
    probes(0, {0, 2, 1});
    EXPECT_EQ(gPortalSet->findLightingProbeForPoint(CVector(12, 0, 0), 0), &p[1]);
    EXPECT_EQ(gPortalSet->findLightingProbeForPoint(CVector(15, 0, 0), 0), &p[2]); // 2 comes first
    // A probe missing a texture is passed over; a stale index too.
    p[1].mEnvMap.mName[0] = 0;
    probes(0, {1, 99, -3, 2});
    EXPECT_EQ(gPortalSet->findLightingProbeForPoint(CVector(12, 0, 0), 0), &p[2]);

    // A room without probes takes the nearest of its near rooms, in list order.
    probes(1, {});
    probes(2, {3});
    CRoom* r = gPortalSet->mRooms[1];
    r->mNumNearRooms = 2;
    r->mNearRooms[0] = 2;
    r->mNearRooms[1] = 0;
    EXPECT_EQ(gPortalSet->findLightingProbeForPoint(CVector(0, 0, 0), 1), &p[2]);
    r->mNumNearRooms = 1;
    EXPECT_EQ(gPortalSet->findLightingProbeForPoint(CVector(0, 0, 0), 1), &p[3]);
    r->mNumNearRooms = 0;
    EXPECT_EQ(gPortalSet->findLightingProbeForPoint(CVector(0, 0, 0), 1), nullptr);

    // No room given and none holds the point (no BSP): no probe.
    EXPECT_EQ(gPortalSet->findLightingProbeForPoint(CVector(0, 0, 0), -1), nullptr);
    EXPECT_EQ(gPortalSet->findLightingProbeForPoint(CVector(0, 0, 0), 7), nullptr);
}

// With the table the set builds at load, a probe lacking a texture stands far away instead of
// being passed over: it serves only when nothing nearer is listed.
TEST_F(ProbeSearch, TheProbeTablePutsProbesWithoutTexturesFarAway) {
    CLightingProbe* p = gPortalSet->mLightingProbes;
    p[1].mAmbientCube.mName[0] = 0;
    probes(0, {1, 3, 99});
    probes(1, {1});
    gPortalSet->buildProbeTables();
    const CRoom* r = gPortalSet->mRooms[0];
    ASSERT_EQ(r->mNumProbeTableEntries, 2) << "the index past the probe table has no entry";
    EXPECT_FLOAT_EQ(r->mProbePositions[0].mPos.x, 99999.9f);
    EXPECT_EQ(r->mProbePositions[1].mIndex, 3);
    EXPECT_EQ(gPortalSet->findLightingProbeForPoint(CVector(10, 0, 0), 0), &p[3]);
    EXPECT_EQ(gPortalSet->findLightingProbeForPoint(CVector(10, 0, 0), 1), &p[1]);
    EXPECT_EQ(gPortalSet->mRooms[2]->mNumProbeTableEntries, 0);
    EXPECT_EQ(gPortalSet->findLightingProbeForPoint(CVector(10, 0, 0), 2), nullptr);
}

namespace {

std::string loadLights(const std::vector<SSetLight>& lights, CTempDisc& disc) {
    SLevelSetDesc d;
    SSetRoom room;
    room.name = "only";
    d.rooms.push_back(room);
    d.lights = lights;
    disc.add("sets/lights.bst", writeLevelSet(d));
    disc.mount();
    String error;
    CStrList messages;
    if (!gPortalSet->load("lights", error, messages))
        return static_cast<const char*>(error);
    return "";
}

} // namespace

TEST(PortalLight, RecordsBecomeLightRecordsWithDerivedValues) {
    CTempDisc disc;
    SSetLight omni;
    omni.name = "lamp";
    omni.type = 1;
    omni.color = 0x123456;
    omni.pos = CVector(1, 2, 3);
    omni.size = CVector(4, 6, 8);
    omni.rooms = {0};
    SSetLight glow = omni;
    glow.name = "glow";
    glow.thirdTexture = "glowtex";
    ASSERT_EQ(loadLights({omni, glow}, disc), "");
    ASSERT_EQ(gPortalSet->mNumLights, 2);
    const CPortalLight& l = gPortalSet->mLights[0];
    EXPECT_STREQ(l.name, "lamp");
    EXPECT_EQ(l.lightType, eLightOmni);
    EXPECT_EQ(l.color, 0x123456u);
    EXPECT_FLOAT_EQ(l.position.z, 3);
    EXPECT_FLOAT_EQ(l.fallOff, 2.0f); // half the smallest side: the record's range is derived
    EXPECT_EQ(l.mNumLitRooms, 1);
    EXPECT_TRUE(l.mEnabled);
    EXPECT_EQ(l.ownTexture, nullptr);
    ASSERT_NE(gPortalSet->mLights[1].ownTexture, nullptr);
    EXPECT_STREQ(gPortalSet->mLights[1].ownTexture->name, "glowtex");
    gPortalSet->unload();

    // A light of a kind the engine does not know is a damaged record, not a stop.
    SSetLight odd = omni;
    odd.type = 9;
    EXPECT_NE(loadLights({odd}, disc).find("Light 'lamp' has unknown type 9"), std::string::npos);
    gPortalSet->unload();
}
