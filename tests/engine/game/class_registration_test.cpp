// The start-up registration order: the engine registers its own classes in the order's places,
// leaving the title's places to the title (the test title fills none), and refuses an offer the
// order has no place for. The game's whole order is tested with the game.
#include "engine/actors/entity.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/game/class_registration.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/script/class_offers.h"
#include "tests/support/game_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tests/support/title/test_title_hooks.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class ClassRegistrationTest : public GameTest {};

TEST_F(ClassRegistrationTest, TheEngineFillsItsPlacesInOrderAndLeavesTheTitlesEmpty) {
    CTempDisc disc;
    useDevelopmentDisc(disc);
    CReportCapture capture;
    ASSERT_TRUE(startGame());
    std::vector<std::string> registered;
    for (int i = 0; i < gActorClassRegistry.getCount(); ++i) {
        registered.push_back(gActorClassRegistry.getClassType(i)->className);
    }
    // The entity classes among the order's engine places, in the order's sequence.
    std::vector<std::string> expected;
    for (int i = 0; i < getStartUpClassSlotCount(); ++i) {
        const SStartUpClassSlot& slot = getStartUpClassSlot(i);
        if (slot.title) {
            EXPECT_EQ(gActorClassRegistry.findByClassName(slot.name), nullptr) << slot.name;
        } else if (gActorClassRegistry.findByClassName(slot.name)) {
            expected.push_back(slot.name);
        }
    }
    EXPECT_EQ(registered, expected);
    ASSERT_EQ(registered.size(), 49u);
    EXPECT_EQ(registered.front(), "CEntity");
    EXPECT_EQ(registered.back(), "CWindActor");
    EXPECT_EQ(getClassOfferCount(), 0) << "the offers are spent";
}

// A title whose class the order does not place.
class CMisplacedClassTitle : public CTestTitleHooks {
  public:
    void registerClasses() override { offerClass("VelbinNowhere", &CEntity::initClass); }
};

// Checked before anything registers. In a child: the title's hooks change and the fatal stop
// goes straight to its report (no error box that would wait for a button).
TEST(ClassRegistrationDeathTest, AnOfferWithoutAPlaceStopsTheStartUp) {
    EXPECT_EXIT(
        {
            setGTFOErrorDisplayHook(nullptr);
            setGTFOReportErrorHook(nullptr);
            CMisplacedClassTitle title;
            gGameHooks = &title;
            registerStartUpClasses();
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "VelbinNowhere has no place in the start-up order");
}

TEST(ClassOffersDeathTest, ANameOfferedTwiceStops) {
    EXPECT_EXIT(
        {
            setGTFOErrorDisplayHook(nullptr);
            setGTFOReportErrorHook(nullptr);
            clearClassOffers();
            offerClass("CEntity", &CEntity::initClass);
            offerClass("CEntity", &CEntity::initClass);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "CEntity is offered twice");
}

} // namespace
