// The level set's script classes: every native found under its exact prototype and called
// through the export table with argument blocks laid out as scripts lay them out.
#include "engine/environment/wind.h"
#include "engine/level/breaker.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/world_classes.h"
#include "engine/scene/scene_classes.h"
#include "engine/scene/skybox.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "engine/script/kelvo_string.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <string>

namespace {

// Runs the script natives the way a script would. The fixture starts the virtual machine,
// registers the classes that export natives, and borrows the stack of the last thread as an
// argument block. A test writes arguments into the block at byte offsets, call() looks the native
// up by its symbol and runs it there, and a result is read back from offset 0. Successive calls in
// a test share the block, so a result can land on an argument of the call before, which must then
// be written again. The portal set is global and is emptied around every test; the skybox and wind
// test saves and restores its own globals.
class WorldScript : public ::testing::Test {
  protected:
    void SetUp() override {
        KelvoVirtualMachine::init();
        CRoom::initClass();
        CPortalLight::initClass();
        PortalGlobals::initClass();
        // The stack exists once the machine is initialised and must not be used after kill() in
        // TearDown. Clearing 64 bytes covers the argument blocks; the breaker test places its
        // damage record just past them.
        mBlock = KelvoVirtualMachine::thread(KELVO_MAX_THREADS - 1)->stack;
        std::memset(mBlock, 0, 64);
        gPortalSet->unload();
    }
    void TearDown() override {
        gPortalSet->unload(); // frees the rooms and lights the tests put in
        KelvoVirtualMachine::kill();
    }

    // The native exported under a symbol; fails the test when there is none.
    static KelvoNativeFunction native(const std::string& symbol) {
        const KelvoExport* e = KelvoVirtualMachine::findExport(symbol.c_str());
        EXPECT_NE(e, nullptr) << symbol;
        // EXPECT_NE records the failure but does not return, so this check keeps the null export
        // from being dereferenced below.
        if (!e)
            return nullptr;
        EXPECT_EQ(e->kind, KelvoExport::eNative) << symbol;
        // The export holds the function's address in 32 bits. Going through uint32_t zero-extends
        // it; an address with the top bit set would otherwise be sign-extended when widened to a
        // pointer.
        return reinterpret_cast<KelvoNativeFunction>(static_cast<uintptr_t>(static_cast<uint32_t>(e->value)));
    }
    void call(const std::string& symbol) {
        // Cleared before the lookup, so after call() the code and message belong to that one call
        // and not to an earlier one.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        KelvoVirtualMachine::nativeFunctionExceptionMessage = "";
        if (KelvoNativeFunction f = native(symbol))
            f(mBlock);
    }
    void setString(int offset, const char* text) {
        // The slot may hold an old pointer or number from the previous call, so it is made a
        // string before text is put in it.
        kelvoStringConstruct(mBlock + offset);
        kelvoStringSetText(mBlock + offset, text);
    }
    // Takes at most four names, the size of mOwnedRooms, and each must fit mName with its
    // terminator. It fills the set from index 0 and overwrites the count, so it is meant for one
    // call on an empty set.
    void addRooms(std::initializer_list<const char*> names) {
        int i = 0;
        for (const char* name : names) {
            mOwnedRooms[i] = new CRoom;
            std::strcpy(mOwnedRooms[i]->mName, name);
            gPortalSet->mRooms[i] = mOwnedRooms[i];
            i++;
        }
        gPortalSet->mNumRooms = i;
    }

    uint8_t* mBlock = nullptr;
    // Kept to compare results against. The portal set frees these rooms when it unloads, so a test
    // must not delete them.
    CRoom* mOwnedRooms[4] = {};
};

// A symbol is the return type, the class and method, the object's type in braces, then the
// argument types with no space after the commas.
const char* kRoomGetName = "string CRoom::getName{@CRoom}()";
const char* kRoomEnablePart = "int CRoom::enablePart{@CRoom}(string,bool)";
const char* kLightEnable = "void CPortalLight::enable{@CPortalLight}(bool)";
const char* kLightIsEnabled = "bool CPortalLight::isEnabled{@CPortalLight}()";
const char* kLightSetColor = "void CPortalLight::setColor{@CPortalLight}(float,float,float)";
const char* kLightGetColor = "vector CPortalLight::getColor{@CPortalLight}()";
const char* kLightSetIntensity = "void CPortalLight::setIntensity{@CPortalLight}(float)";
const char* kLightGetIntensity = "float CPortalLight::getIntensity{@CPortalLight}()";

} // namespace

TEST_F(WorldScript, EveryPrototypeIsExported) {
    const char* symbols[] = {
        kRoomGetName,
        kRoomEnablePart,
        kLightEnable,
        kLightIsEnabled,
        kLightSetColor,
        kLightGetColor,
        kLightSetIntensity,
        kLightGetIntensity,
        "@CPortalLight findLightByName(string)",
        "void enableAllLights(bool)",
        "void resetBreakers()",
        "@CBreaker findBreakerByName(string)",
        "@CRoom findRoomByName(string)",
        "@CRoom findRoomForPoint(vector)",
        "void setSkyboxAngle(float,float,float,bool)",
        "void setFog(int,int,int,float,float,float,float)",
        "void setGlobalWindHeading(float)",
        "void setGlobalWindPitch(float)",
        "void setGlobalWindMagnitudeMax(float)",
        "void setGlobalWindMagnitudeMin(float)",
    };
    // EXPECT instead of ASSERT, so one run names every missing prototype.
    for (const char* s : symbols)
        EXPECT_NE(KelvoVirtualMachine::findExport(s), nullptr) << s;
}

TEST_F(WorldScript, ClassNativesOnANullObjectRaiseTheirMessage) {
    struct Case {
        const char* symbol;
        // The object pointer comes after the room for the result, so the offset follows from the
        // return type: 0 for void, 4 for a string, int, bool or float, and 12 for the three floats
        // of a vector.
        int objectOffset;
        const char* message;
    };
    const Case cases[] = {
        {kRoomGetName, 4, "CRoom::getName - called on NULL object"},
        {kRoomEnablePart, 4, "CRoom::enableParts - called on NULL object"},
        {kLightEnable, 0, "CPortalLight::enable - called on NULL object"},
        {kLightIsEnabled, 4, "CPortalLight::isEnabled - called on NULL object"},
        {kLightSetColor, 0, "CPortalLight::setColor - called on NULL object"},
        {kLightGetColor, 12, "CPortalLight::getColor - called on NULL object"},
        {kLightSetIntensity, 0, "CPortalLight::setIntensity - called on NULL object"},
        {kLightGetIntensity, 4, "CPortalLight::getIntensity - called on NULL object"},
    };
    for (const Case& c : cases) {
        // Wipes what the previous case left, so the native sees zeros for its other arguments too.
        std::memset(mBlock, 0, 64);
        kelvoSetPointer(mBlock, c.objectOffset, static_cast<const void*>(nullptr));
        call(c.symbol);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, -10) << c.symbol;
        EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage), c.message);
    }
}

TEST_F(WorldScript, LightColourIntensityAndSwitch) {
    CPortalLight* light = new CPortalLight;
    kelvoSetPointer(mBlock, 0, light);
    kelvoSetFloat(mBlock, 4, 2.0f);
    kelvoSetFloat(mBlock, 8, -1.0f);
    kelvoSetFloat(mBlock, 12, 0.5f);
    call(kLightSetColor);
    // Channels are clamped to 0..1, scaled by 255 and truncated, with red highest: 2.0 gives FF,
    // -1.0 gives 00, and 0.5 gives 127.5, cut to 127 or 7F. Reading back therefore yields 127/255,
    // not 0.5.
    EXPECT_EQ(light->color, 0x00FF007Fu);
    // Bytes 0 to 11 take the returned vector, so the light moves to 12, where the blue argument
    // was.
    kelvoSetPointer(mBlock, 12, light);
    call(kLightGetColor);
    float v[3];
    kelvoArgVector(mBlock, 0, v);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[2], 127.0f / 255.0f);

    for (float asked : {10.0f, -10.0f, 1.5f}) {
        // Written again on every pass because the getter's result at offset 0 replaced the light
        // pointer.
        kelvoSetPointer(mBlock, 0, light);
        kelvoSetFloat(mBlock, 4, asked);
        call(kLightSetIntensity);
        kelvoSetPointer(mBlock, 4, light);
        call(kLightGetIntensity);
        // Intensity is limited to -4..4: 10 comes back as 4, -10 as -4, and 1.5 unchanged.
        EXPECT_FLOAT_EQ(kelvoArgFloat(mBlock, 0), asked > 4 ? 4.0f : asked < -4 ? -4.0f : asked);
    }

    kelvoSetPointer(mBlock, 0, light);
    kelvoSetInt(mBlock, 4, 0);
    call(kLightEnable);
    kelvoSetPointer(mBlock, 4, light);
    call(kLightIsEnabled);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), 0);
    // Covers the isEnabled call alone, since call() clears the code each time.
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
    delete light;
}

TEST_F(WorldScript, GlobalLookupsAndSwitches) {
    addRooms({"Hall", "Cellar"});
    // An array from new[], handed to the portal set, which frees it on unload.
    gPortalSet->mLights = new CPortalLight[2];
    gPortalSet->mNumLights = 2;
    std::strcpy(gPortalSet->mLights[0].name, "lamp");

    // Room names ignore case; an unknown name finds nothing.
    setString(4, "cELLAR");
    call("@CRoom findRoomByName(string)");
    EXPECT_EQ(kelvoArgPointer<CRoom>(mBlock, 0), mOwnedRooms[1]);
    setString(4, "attic");
    call("@CRoom findRoomByName(string)");
    EXPECT_EQ(kelvoArgPointer<CRoom>(mBlock, 0), nullptr);

    // Lights are never found by name, not even an existing one.
    setString(4, "lamp");
    // A non-null pointer is planted in the result slot, so the null checked below must have been
    // written by the native and is not a leftover.
    kelvoSetPointer(mBlock, 0, &gPortalSet->mLights[1]);
    call("@CPortalLight findLightByName(string)");
    EXPECT_EQ(kelvoArgPointer<CPortalLight>(mBlock, 0), nullptr);

    kelvoSetInt(mBlock, 0, 0);
    call("void enableAllLights(bool)");
    EXPECT_FALSE(gPortalSet->mLights[0].mEnabled);
    EXPECT_FALSE(gPortalSet->mLights[1].mEnabled);

    // No BSP: no room holds the point.
    const float p[3] = {1, 2, 3};
    kelvoSetVector(mBlock, 4, p);
    // Planted in the result slot for the same reason as the light above: the native has to store
    // null as well as raise its message.
    kelvoSetPointer(mBlock, 0, mOwnedRooms[0]);
    call("@CRoom findRoomForPoint(vector)");
    // Unlike a room name that is not found, which just returns null, a point lookup without rooms
    // to search also raises code -10.
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, -10);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "WARNING: findRoomForPoint - failed?  There aren't any rooms!");
    EXPECT_EQ(kelvoArgPointer<CRoom>(mBlock, 0), nullptr);

    // Room names come back; a part name no part has counts 0.
    kelvoStringConstruct(mBlock);
    // The result slot at 0 was just constructed as a string because it last held a room pointer;
    // the object follows it at 4.
    kelvoSetPointer(mBlock, 4, mOwnedRooms[0]);
    call(kRoomGetName);
    EXPECT_STREQ(kelvoArgString(mBlock, 0), "Hall");
    kelvoSetPointer(mBlock, 4, mOwnedRooms[0]);
    setString(8, "nothing");
    kelvoSetInt(mBlock, 12, 1);
    call(kRoomEnablePart);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), 0);

    // Fog through the script: the set's own rules (negative keeps, ramp 0 applies at once).
    gPortalSet->setFog(1, 2, 3, 10, 20, 0.5f, 0);
    // Starting from colour 1, 2, 3, the script passes -1, 200, 7: red stays 1 and green becomes
    // 200. Of the floats after them, begin -1 keeps 10, end becomes 300 and the maximum 0.25.
    const int ints[3] = {-1, 200, 7};
    for (int i = 0; i < 3; i++)
        kelvoSetInt(mBlock, 4 * i, ints[i]);
    const float floats[4] = {-1, 300, 0.25f, 0};
    for (int i = 0; i < 4; i++)
        kelvoSetFloat(mBlock, 12 + 4 * i, floats[i]);
    call("void setFog(int,int,int,float,float,float,float)");
    EXPECT_EQ(gPortalSet->mFogColor[0], 1);
    EXPECT_EQ(gPortalSet->mFogColor[1], 200);
    EXPECT_FLOAT_EQ(gPortalSet->mFogBegin, 10);
    EXPECT_FLOAT_EQ(gPortalSet->mFogEnd, 300);
    EXPECT_FLOAT_EQ(gPortalSet->mFogMax, 0.25f);
}

// A script hurts a breaker with a damage record of its own, in its stack or globals: the record
// is read where the script keeps it; a null record raises the native's message and hurts nothing.
TEST_F(WorldScript, ABreakerIsHurtWithTheScriptsOwnDamageRecord) {
    // Registered here because SetUp does not do it, and the hurt native is looked up through the
    // export table.
    CBreaker::initClass();
    CBreaker* breaker = new CBreaker;
    // Built inside the thread's stack, 64 bytes in, clear of the two pointers at offsets 0 and 4
    // that make up the argument block.
    SDamageInfo* record = new (mBlock + 64) SDamageInfo;
    record->reset();
    record->strength = 10.0f;
    const char* const hurt = "void CBreaker::kelvo_getHurt{@CBreaker}(@SDamageInfo)";
    kelvoSetPointer(mBlock, 0, breaker);
    kelvoSetPointer(mBlock, 4, record);
    call(hurt);
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0)
        << static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage);
    EXPECT_FLOAT_EQ(breaker->currentDamage, 10.0f);
    kelvoSetPointer(mBlock, 0, breaker);
    kelvoSetPointer(mBlock, 4, static_cast<const void*>(nullptr));
    call(hurt);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CBreaker::getHurt() called with NULL pointer");
    // Still 10 from the first hit: the null record added nothing.
    EXPECT_FLOAT_EQ(breaker->currentDamage, 10.0f);
    // Placement new needs the destructor called by hand; the memory itself belongs to the machine
    // and is released with it.
    record->~SDamageInfo();
    delete breaker;
}

TEST_F(WorldScript, SkyBoxAnglesInDegreesAndTheGlobalWindSteering) {
    const CEulerAngles savedTarget = gSkyBox.mTargetAngles;
    const CEulerAngles savedCurrent = gSkyBox.mCurrentAngles;
    // Zeroed so that an unchanged current heading can be told from one moved to the target.
    gSkyBox.mCurrentAngles = CEulerAngles(0, 0, 0);
    const float degrees[3] = {90, 45, 180}; // pitch, bank, heading
    for (int i = 0; i < 3; i++)
        kelvoSetFloat(mBlock, 4 * i, degrees[i]);
    kelvoSetInt(mBlock, 12, 0);
    call("void setSkyboxAngle(float,float,float,bool)");
    EXPECT_NEAR(gSkyBox.mTargetAngles.pitch, 1.5707964f, 1e-5f);
    EXPECT_NEAR(gSkyBox.mTargetAngles.bank, 0.7853982f, 1e-5f);
    EXPECT_NEAR(gSkyBox.mTargetAngles.heading, 3.1415927f, 1e-5f);
    EXPECT_FLOAT_EQ(gSkyBox.mCurrentAngles.heading, 0.0f) << "turned towards, not slammed";
    // The three angles are still in the block from the first call; changing the flag alone makes
    // the current angles jump to the target as well.
    kelvoSetInt(mBlock, 12, 1);
    call("void setSkyboxAngle(float,float,float,bool)");
    EXPECT_NEAR(gSkyBox.mCurrentAngles.heading, 3.1415927f, 1e-5f);
    gSkyBox.mTargetAngles = savedTarget;
    gSkyBox.mCurrentAngles = savedCurrent;

    // Each setter keeps the wind along its angles at the largest magnitude; a value out of range
    // changes nothing.
    const CWind saved = gWind;
    // Starts from a default wind, so the results below do not depend on what ran before.
    gWind = CWind();
    struct Step {
        const char* native;
        float value;
        CVector wind;
    } steps[] = {
        {"void setGlobalWindMagnitudeMax(float)", 5, CVector(0, 0, 5)},
        {"void setGlobalWindHeading(float)", 90, CVector(5, 0, 0)},
        {"void setGlobalWindHeading(float)", 400, CVector(5, 0, 0)},
        {"void setGlobalWindHeading(float)", 0, CVector(0, 0, 5)},
        {"void setGlobalWindPitch(float)", 30, CVector(0, -2.5f, 4.3301272f)},
        {"void setGlobalWindPitch(float)", -181, CVector(0, -2.5f, 4.3301272f)},
        {"void setGlobalWindMagnitudeMin(float)", 2, CVector(0, -2.5f, 4.3301272f)},
        {"void setGlobalWindMagnitudeMin(float)", -1, CVector(0, -2.5f, 4.3301272f)},
        {"void setGlobalWindMagnitudeMax(float)", -3, CVector(0, -2.5f, 4.3301272f)},
        {"void setGlobalWindMagnitudeMax(float)", 0, CVector(0, 0, 0)},
    };
    for (const Step& s : steps) {
        kelvoSetFloat(mBlock, 0, s.value);
        call(s.native);
        EXPECT_NEAR(gWind.mWindVel.x, s.wind.x, 1e-4f) << s.native << " " << s.value;
        EXPECT_NEAR(gWind.mWindVel.y, s.wind.y, 1e-4f) << s.native << " " << s.value;
        EXPECT_NEAR(gWind.mWindVel.z, s.wind.z, 1e-4f) << s.native << " " << s.value;
    }
    // The refused -1 left the minimum at 2, and a maximum of 0 did not pull it down.
    EXPECT_FLOAT_EQ(gWind.magMin, 2.0f);
    EXPECT_FLOAT_EQ(gWind.heading, 0.0f);
    EXPECT_FLOAT_EQ(gWind.pitch, 30.0f);
    gWind = saved;
}
