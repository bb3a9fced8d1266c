// Humans' test world (see human_fixture.h).
#include "tests/support/human_fixture.h"

#include "engine/actors/entity_class_registry.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeleton.h"

#include <cstdio>
#include <new>
#include <string>

// Registers a test human class and builds humans in the walkers' world by class name. SetUp must
// have registered the classes before makeHuman or makeMain runs. Both wrap the caller's prepare
// and pass it to createHuman, which creates, names, lists, places, prepares, sets up and enables
// the actor in that order.
CEntityClassType CTestHuman::registryEntry("CTestHuman", &CTestHuman::CreateFunc, nullptr, 1, &CHuman::registryEntry,
                                           int(sizeof(CTestHuman)));

CTestHuman::CTestHuman() {
    charInfoFilename = ""; // no character info: the model is named by the test
}

CEntity* CTestHuman::CreateFunc() {
    return new (std::nothrow) CTestHuman;
}

// The tables and motions are built only once the base set-up has succeeded; when it fails, its
// message goes back unchanged.
bool CTestHuman::setup(String& error, CStrList& warnings) {
    if (!CHuman::setup(error, warnings)) {
        return false;
    }
    setupAnimationTables();
    assignMotions();
    return true;
}

// A test clears partsFound in its prepare step to make this fail with a known message.
bool CTestHuman::findParts(String& error) {
    if (!partsFound) {
        error = "no parts";
    }
    return partsFound;
}

bool CTestHuman::findBones(char* error) {
    return findHumanBones(*this, error);
}

void HumanTest::SetUp() {
    WalkerTest::SetUp();
    // CTestHuman's entry names CHuman's as its parent, so CHuman goes in first.
    CHuman::initClass(&gActorClassRegistry);
    registerDerivedEntityClass(&gActorClassRegistry, &CTestHuman::registryEntry);
    CMainCharacter::initClass(&gActorClassRegistry);
}

void HumanTest::addFiles() {
    addHumanFiles(mDisc);
}

CHuman* HumanTest::createHuman(const char* className, const char* name, const CVector& at,
                               const std::function<void(CHuman&)>& prepare) {
    String error;
    auto* h = static_cast<CHuman*>(gActorClassRegistry.createByClassName(className, error));
    EXPECT_NE(h, nullptr) << static_cast<const char*>(error);
    if (!h) {
        return nullptr;
    }
    std::snprintf(h->name, sizeof(h->name), "%s", name);
    gGameBase->addActorToList(h);
    h->setPos(&at, nullptr);
    // Runs before set-up, so that what it changes, such as the model name, is in place when set-up
    // reads it.
    prepare(*h);
    CStrList warnings;
    if (!h->setupGracefully(error, warnings)) {
        mError = static_cast<const char*>(error);
        return nullptr;
    }
    gGameBase->enableActor(h, true);
    return h;
}

CTestHuman* HumanTest::makeHuman(const char* name, const CVector& at, const char* model,
                                 const std::function<void(CTestHuman&)>& prepare) {
    return static_cast<CTestHuman*>(createHuman("CTestHuman", name, at, [&](CHuman& h) {
        // Set before the caller's prepare, which can therefore still replace or clear the name. A
        // null from createHuman stays null through the outer cast.
        h.modelInstance.setModelName(model);
        if (prepare) {
            prepare(static_cast<CTestHuman&>(h));
        }
    }));
}

CMainCharacter* HumanTest::makeMain(const char* name, const CVector& at,
                                    const std::function<void(CMainCharacter&)>& prepare) {
    return static_cast<CMainCharacter*>(createHuman("CMainCharacter", name, at, [&](CHuman& h) {
        if (prepare) {
            prepare(static_cast<CMainCharacter&>(h));
        }
    }));
}

void HumanTest::play(CHuman& h, int anim, float frame) {
    h.modelInstance.setAnimation(anim, frame, 0.0f, 0);
}

void HumanTest::makeHero(CCharacter* c) {
    // Only slot 0 is written; the count of 1 leaves any later slots out of use.
    gHeroList[0] = c;
    gHeroCount = 1;
}
