// The level machinery's frame: a bubble system with all 2,048 bubbles alive pushed out of four
// volumes, a linear actuator carrying 50 linked actors, and the light pool filled by seven
// flickering lights and copied into the hardware light slots, each frame; against the goal of
// 1 ms of the console's 16.7-ms frame. No peer does this work; the times stand alone.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/actors/levelactor_classes.h"
#include "game/actors/light_pool.h"
#include "game/core/core_classes.h"
#include "game/tower/velbin_tower.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A plain game actor for the actuator to carry.
class CBenchCarried : public VelbinActor {
  public:
    // Returns the same static entry that the level's constructor registers, so the object and the
    // registry agree on its class. The entry holds the name that place() looks up, the create
    // function and VelbinActor's entry as the parent.
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* create() { return new CBenchCarried; }
    static CEntityClassType registryEntry;
};
CEntityClassType CBenchCarried::registryEntry("CBenchCarried", CBenchCarried::create, nullptr, 1,
                                              &VelbinActor::registryEntry, sizeof(CBenchCarried));

// Makes an actor from its registered class name, names it and puts it in the game's actor list,
// through which the level's destructor later finds and deletes it. It never returns null, since a
// failed creation aborts. Setup is left to the caller, so fields and position can be set first.
// The casts here and at the callers are unchecked: the class name passed must match the type cast
// to.
CActor* place(const char* className, const char* name) {
    String error;
    auto* actor = static_cast<CActor*>(gActorClassRegistry.createByClassName(className, error));
    if (!actor) {
        std::fprintf(stderr, "%s: %s\n", className, static_cast<const char*>(error));
        std::abort();
    }
    std::snprintf(actor->name, sizeof(actor->name), "%s", name);
    gGameBase->addActorToList(actor);
    return actor;
}

// Runs the actor's own setup and aborts with its error if that fails, so the timed loop never runs
// on a half-built level. Warnings are collected but not printed.
void setUp(CActor* actor) {
    String error;
    CStrList warnings;
    if (!actor->setupGracefully(error, warnings)) {
        std::fprintf(stderr, "%s: %s\n", actor->getName(), static_cast<const char*>(error));
        std::abort();
    }
}

struct SLevel {
    VelbinUnderwaterBubbles* bubbles = nullptr;
    VelbinLinearActuator* actuator = nullptr;
    std::vector<VelbinLight*> lights;

    // The registry is emptied and refilled for each level, because the benchmark library may call
    // the benchmark function several times and each call builds a new level. Base classes are
    // registered before those derived from them, and all of them before the first place(), which
    // finds classes by name.
    SLevel() {
        gGameBase = gGame;
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        VelbinActor::initClass(&gActorClassRegistry);
        VelbinGameType::initClass(&gActorClassRegistry);
        VelbinTower::initClass(&gActorClassRegistry);
        VelbinLight::initClass(&gActorClassRegistry);
        VelbinLinearActuator::initClass(&gActorClassRegistry);
        VelbinUnderwaterBubbles::initClass(&gActorClassRegistry);
        VelbinUnderwaterBubbleBV::initClass(&gActorClassRegistry);
        registerDerivedEntityClass(&gActorClassRegistry, &CBenchCarried::registryEntry);

        place("VelbinTower", "VelbinTower0");
        bubbles = static_cast<VelbinUnderwaterBubbles*>(place("VelbinUnderwaterBubbles", "VelbinUnderwaterBubbles0"));
        setUp(bubbles);
        for (int i = 0; i < 4; ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "Volume%d", i);
            CActor* volume = place("VelbinUnderwaterBubbleBV", name);
            // The four volumes stand in a row 8 apart, at x = -12, -4, 4 and 12, all at height 20.
            const CVector at(float(i) * 8.0f - 12.0f, 20.0f, 0.0f);
            volume->setPosEulerAngles(&at, nullptr);
            setUp(volume);
        }
        bubbles->process(0.0f); // finds the tower
        for (int i = 0; i < VelbinUnderwaterBubbles::kMaxBubbles; ++i) {
            // Lays the bubbles out in rows of 64, one unit apart, with x from -32 to 31 and y
            // rising by one per row: bubble 130 starts at x = -30, y = 2.
            const CVector at(float(i % 64) - 32.0f, float(i / 64), 0.0f);
            bubbles->emit(at, CVector(0.0f, 1.0f, 0.0f), CVector(0.0f, 5.0f, 0.0f), 1.0e9f, 0.2f);
        }

        actuator = static_cast<VelbinLinearActuator*>(place("VelbinLinearActuator", "Actuator0"));
        actuator->mUPS = 5.0f;
        actuator->mLength = 100.0f;
        actuator->mRampType = 3;
        actuator->mResetType = 1;
        setUp(actuator);
        for (int i = 0; i < VelbinMoverLinks::kMaxLinks; ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "Carried%d", i);
            CActor* carried = place("CBenchCarried", name);
            const CVector at(float(i), 0.0f, 0.0f);
            carried->setPosEulerAngles(&at, nullptr);
            // Each carried actor gets its own place along x before it is linked. They are placed
            // but not put through setUp().
            actuator->linkTo(carried);
        }
        actuator->mPosOnly = false;

        for (int i = 0; i < 7; ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "Light%d", i);
            auto* light = static_cast<VelbinLight*>(place("VelbinLight", name));
            light->mFlickers = true;
            light->mFlickerDur = 1.6f;
            std::snprintf(light->mFlicker, sizeof(light->mFlicker), "azazmnmnazazmnmn");
            setUp(light);
            lights.push_back(light);
        }
    }
    // Deletes whatever is in the game's list, so the pointers kept in this struct own nothing. The
    // loop ends only because deleteActor() takes the actor off the list. The light pool is static
    // and outlives the level, so it is cleared as well.
    ~SLevel() {
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        VelbinLightPool::clear();
    }
};

void BM_LevelMachineryFrame(benchmark::State& state) {
    // Built outside the timed loop, so creation and setup are not measured. The state carries over
    // from one iteration to the next.
    SLevel level;
    for (auto _ : state) {
        // The order matters: empty the pool, let the lights' process() fill it, then copy it to
        // the slots. Without the clear, a frame would start with the entries of the one before.
        VelbinLightPool::clear();
        level.bubbles->process(kFrame);
        level.actuator->process(kFrame);
        for (VelbinLight* light : level.lights) {
            light->process(kFrame);
        }
        char slot = 0;
        VelbinLightPool::setMini3DLightsFromPool(slot);
        benchmark::DoNotOptimize(slot);
    }
    state.counters["bubbles"] = float(VelbinUnderwaterBubbles::kMaxBubbles);
    state.counters["links"] = float(level.actuator->mLinks.mLinkedCount);
    // Read after the loop, this is what the last frame left in the pool. The bubble counter, by
    // contrast, reports the fixed capacity.
    state.counters["lights"] = float(VelbinLightPool::count);
}
BENCHMARK(BM_LevelMachineryFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
