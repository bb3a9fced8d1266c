// Spline paths for tests (see spline_path_fixture.h).
#include "tests/support/spline_path_fixture.h"

#include "engine/actors/entity_class_registry.h"
#include "engine/characters/ai/ai_spline_path.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"

void registerSplinePathClasses() {
    CSplinePath::initClass(&gActorClassRegistry);
    CCameraPathActor::initClass(&gActorClassRegistry);
    CAiSplinePath::initClass(&gActorClassRegistry);
}

// The count is set first so that getKey has a key to return for each index. Only these four fields
// are written; anything else in a key stays as the path made it.
void setPathKeys(CSplinePath& path, const std::vector<SPathKeySpec>& keys) {
    path.setKeyCount(int(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        CSplinePath::SSplineKey* key = path.getKey(int(i));
        key->position = keys[i].position;
        key->duration = keys[i].duration;
        key->tangentMode = keys[i].tangentMode;
        key->orient = keys[i].orient;
    }
}

// The cast is unchecked, so className must name a registered class derived from CSplinePath. When
// creation fails, the test gets a non-fatal failure and the caller gets null; nothing is named or
// listed then, so callers have to check.
CSplinePath* newPathActor(const char* className) {
    String error;
    auto* path = static_cast<CSplinePath*>(gActorClassRegistry.createByClassName(className, error));
    EXPECT_NE(path, nullptr) << className << ": " << static_cast<const char*>(error);
    if (path) {
        gGameBase->giveActorUniqueName(path);
        gGameBase->addActorToList(path);
    }
    return path;
}

// Position, loop type and keys are all in place before set-up runs, because set-up works on the
// finished path. A path whose set-up fails is still listed with the game, and TearDown deletes it
// with the others.
CCameraPathActor* placeCameraPath(const std::vector<SPathKeySpec>& keys, int loopType, const CVector& at) {
    auto* path = static_cast<CCameraPathActor*>(newPathActor("CCameraPathActor"));
    if (!path) {
        return nullptr;
    }
    path->setPos(&at, &kMatrixIdentity);
    path->loopType = loopType;
    setPathKeys(*path, keys);
    String error;
    CStrList warnings;
    const bool ok = path->setupGracefully(error, warnings);
    EXPECT_TRUE(ok) << static_cast<const char*>(error);
    return ok ? path : nullptr;
}

// The first key lies at the origin: a count of 3 with spacing 10 gives x = 0, 10 and 20. A count
// of 0 or less gives no keys.
std::vector<SPathKeySpec> straightKeys(int count, float spacing, float duration) {
    std::vector<SPathKeySpec> keys;
    for (int i = 0; i < count; ++i) {
        keys.push_back({CVector(spacing * float(i), 0.0f, 0.0f), duration, 3, CEulerAngles(0.0f, 0.0f, 0.0f)});
    }
    return keys;
}

// The registry is global and may hold classes from an earlier test, so it is emptied before the
// base classes and then the path classes go in.
void PathActorTest::SetUp() {
    gActorClassRegistry.clear();
    CEntity::initClass(&gActorClassRegistry);
    CActorBase::initClass(&gActorClassRegistry);
    CActor::initClass(&gActorClassRegistry);
    registerSplinePathClasses();
    gGameBase = gGame;
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
}

void PathActorTest::TearDown() {
    // The first actor is fetched afresh each time, since deleting one changes the list; the loop
    // ends only because deleteActor takes the actor off it.
    while (CActor* a = gGameBase->getFirstActor()) {
        deleteActor(a);
    }
    kelvoTakeBackRegions(-1); // the actors handed to natives are gone
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
}
