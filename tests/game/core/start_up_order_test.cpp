// The start-up registration of the game: every class a level file may name, the engine's and
// the game's in their one order, and the package handlers.
#include "engine/actors/entity.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/files/archive/package.h"
#include "engine/ground/strings/kstring.h"
#include "tests/support/game_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

TEST_F(GameTest, StartUpRegistersClassesAndHandlersInOrder) {
    CTempDisc disc;
    useDevelopmentDisc(disc);
    CReportCapture capture;
    ASSERT_TRUE(startGame());
    // Every class a level file may name is there once, after its base, under a name and a hash
    // that find it, and its factory (if it has one) makes an object of that very class.
    ASSERT_EQ(gActorClassRegistry.getCount(), 94);
    EXPECT_STREQ(gActorClassRegistry.getClassType(0)->className, "CEntity");
    EXPECT_STREQ(gActorClassRegistry.getClassType(1)->className, "CActorBase");
    EXPECT_STREQ(gActorClassRegistry.getClassType(93)->className, "CWindActor");
    std::set<std::string> seen;
    for (int i = 0; i < gActorClassRegistry.getCount(); ++i) {
        CEntityClassType* type = gActorClassRegistry.getClassType(i);
        const std::string name = type->className;
        EXPECT_TRUE(seen.insert(name).second) << name << " registered twice";
        if (i > 0) {
            ASSERT_NE(type->baseType, nullptr) << name;
            EXPECT_EQ(seen.count(type->baseType->className), 1u) << name << " before its base";
        }
        EXPECT_EQ(gActorClassRegistry.findByClassName(name.c_str()), type) << name;
        EXPECT_EQ(gActorClassRegistry.findByHash(CEntityClassTypeRegistry::computeHash(name.c_str())), type) << name;
        if (type->createFunc) {
            String error;
            CEntity* made = gActorClassRegistry.createByClassName(name.c_str(), error);
            ASSERT_NE(made, nullptr) << name << ": " << static_cast<const char*>(error);
            EXPECT_EQ(made->getClassType(), type) << name;
            delete made;
        }
    }
    for (const char* name : {"VelbinTower", "VelbinPlatform", "VelbinSkyRing", "CTrigger", "CWayPoint"}) {
        EXPECT_NE(gActorClassRegistry.findByClassName(name), nullptr) << name;
    }
    EXPECT_NE(gActorClassRegistry.findByClassName("C-Actor-Base"), nullptr);

    const char* tags[] = {"1tex", "_smf", "ssmf", "_skl", "_dfm", "sdfm", "_ani", "_smp", "ssmp",
                          "dsmp", "_mat", "_cin", "_cib", "phy2", "_sub", "_qfx", "_sbs", "_jug"};
    ASSERT_EQ(getPackageLoadHandlerCount(), 18);
    for (int i = 0; i < 18; ++i) {
        EXPECT_STREQ(getPackageLoadHandlerTag(i), tags[i]);
    }

    const std::string& log = capture.text();
    size_t open = log.find("CGame::init {\n");
    size_t region = log.find("     NOE_BUILD is defined. \n");
    size_t close = log.find("} CGame::init\n");
    ASSERT_NE(open, std::string::npos);
    EXPECT_LT(open, region);
    EXPECT_LT(region, close);
}

} // namespace
