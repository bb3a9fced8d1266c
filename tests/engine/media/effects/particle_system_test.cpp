// Particle systems: the record layout, the reserve size, growth and removal of records, the
// frame's passes with time slices, emission stopped by a release, the animated-model pool and
// the refusal of an over-long offset list.
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/particle_behaviours.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/engine/media/effects/effects_test_util.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/particle_checks.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The expected layout is written out as numbers, so a change to an attribute's size or to the
// packing order shows up here. Attributes that no child asks for must get offset -1 and take no
// room in the record.
TEST(ParticleSystemTest, TheRecordPacksTheChildrensAttributesInOrder) {
    CEffect effect;
    auto* system = static_cast<CParticleSystem*>(addModule(effect, new CParticleSystem));
    addModule(effect, new CEmitterModule, system);
    addModule(effect, new CLifetimeModule, system);
    addModule(effect, new CTestSubModule(bit(eParticleAttribColor), 0), system);
    CReportCapture log;
    // The layout is worked out from the children attached at this moment, so the call has to come
    // after they are added, and again below once a fourth child joins.
    system->cache();
    EXPECT_EQ(system->mParticleSize, 36);
    for (int n = 0; n < eParticleAttribCount; ++n) {
        // Attributes are packed by index with no gaps: 0 takes bytes 0 to 11, 1 takes 12 to 23,
        // then 4, 5 and 8 take four bytes each at 24, 28 and 32, which ends the record at 36.
        const int expected = n == 0 ? 0 : n == 1 ? 12 : n == 4 ? 24 : n == 5 ? 28 : n == 8 ? 32 : -1;
        EXPECT_EQ(system->mAttribOffset[n], expected) << attribInfo[n].mName;
    }
    EXPECT_FALSE(system->mKeepParticleOrder);
    // This child asks for no attributes, only a process flag, so the flag alone must turn order
    // keeping on when the system is cached again.
    addModule(effect, new CTestSubModule(0, eParticleProcessKeepOrder), system);
    system->cache();
    EXPECT_TRUE(system->mKeepParticleOrder) << "a strip renderer's flag keeps the order";
}

TEST(ParticleSystemTest, TheReserveCountsLifetimesAndEmission) {
    struct SCase {
        const char* name;
        float lifetime; // < 0: no lifetime module
        bool burst;
        // Goes into both mRate and mBurstCount below; mBurstMode decides which of the two matters
        // for the row.
        float rateOrCount;
        float interval;
        bool skeletal;
        // By row: 30 per second for 2 s gives 60 of the 62; 10 × 30 bursts in 1 s gives 300, with
        // 20 on top; 4 × (2 / 0.5) gives 16, with 4 on top. The rows without a lifetime module and
        // with a skeletal emitter expect 32 and 150 outright.
        int expected;
    } cases[] = {
        {"no lifetime module", -1.0f, false, 30.0f, 0.0f, false, 32},
        {"rate 30 for 2 s", 2.0f, false, 30.0f, 0.0f, false, 62},
        {"bursts of 10 with interval 0 count it 1/30", 1.0f, true, 10.0f, 0.0f, false, 300 + 20},
        {"bursts of 4 every 0.5 s for 2 s", 2.0f, true, 4.0f, 0.5f, false, 16 + 4},
        {"a skeletal emitter", 1.0f, false, 0.0f, 0.0f, true, 150},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CEffect effect;
        auto* system = static_cast<CParticleSystem*>(addModule(effect, new CParticleSystem));
        // A negative lifetime leaves the module out altogether, which is a different case from a
        // lifetime of zero.
        if (c.lifetime >= 0.0f) {
            auto* lifetime = static_cast<CLifetimeModule*>(addModule(effect, new CLifetimeModule, system));
            lifetime->mLifetime = constantOf(effect, c.lifetime);
        }
        if (c.skeletal) {
            addModule(effect, new CSkeletalEmitterModule, system);
        } else {
            auto* emitter = static_cast<CEmitterModule*>(addModule(effect, new CEmitterModule, system));
            emitter->mShape = new CFlarionPoint;
            emitter->mBurstMode = c.burst;
            emitter->mRate = constantOf(effect, c.rateOrCount);
            emitter->mBurstCount = constantOf(effect, c.rateOrCount);
            emitter->mBurstInterval = constantOf(effect, c.interval);
        }
        CReportCapture log;
        system->cache();
        EXPECT_EQ(system->mInitialParticleAlloc, c.expected);
        // The message is tied to the missing module in both directions: it must appear in the
        // first row and must not appear in the others.
        EXPECT_EQ(log.text().find("No lifetime module\n") != std::string::npos, c.lifetime < 0.0f);
    }
}

TEST(ParticleSystemTest, AFullBlockGrowsByAThirdOrAtLeastOne) {
    CFlarionRun run;
    // The four capacities cover both growth rules: 3 becomes 4 and 9 becomes 12 by the third,
    // while 1 (4 / 3 is 1 in integers) and 0 would not grow that way and gain one record instead.
    for (int capacity : {3, 1, 0, 9}) {
        SCOPED_TRACE(capacity);
        CReportCapture quiet;
        SRig rig;
        rig.sub(bit(eParticleAttribPosition), 0);
        ASSERT_NE(rig.start(), 0);
        gFlarion->killEffect(rig.handle);
        // Set between two starts: the second start must take this value as it stands, which the
        // capacity check after it confirms. The first instance is killed before that, so
        // rig.handle and the block then belong to the new one.
        rig.system->mInitialParticleAlloc = capacity;
        ASSERT_NE(rig.start(), 0);
        EXPECT_EQ(rig.block()->mCapacity, capacity);
        for (int i = 0; i < capacity; ++i) {
            ASSERT_NE(rig.system->addParticle(rig.instance(), rig.block(), 0.0f), nullptr);
        }
        rig.vec(0, eParticleAttribPosition) = CVector(7, 8, 9);
        ASSERT_NE(rig.system->addParticle(rig.instance(), rig.block(), 0.0f), nullptr);
        const int grown = 4 * capacity / 3 > capacity ? 4 * capacity / 3 : capacity + 1;
        EXPECT_EQ(rig.block()->mCapacity, grown);
        EXPECT_EQ(rig.count(), capacity + 1);
        // With a capacity of 0 the first record is the one just added, so there is no earlier
        // content to compare.
        if (capacity > 0) {
            EXPECT_EQ(rig.vec(0, eParticleAttribPosition), CVector(7, 8, 9)) << "records keep their bytes";
        }
        const char* problem = nullptr;
        EXPECT_TRUE(CFlarionRun::heapValid(&problem)) << problem;
        // The run outlives the rigs made in the loop, so each pass takes its effect out by name
        // before its own rig goes out of scope and the next one is built.
        gFlarion->uncacheEffect("rig");
    }
}

// Removal has two forms. Without order keeping the last record fills the gap, so 100, 101, 102
// becomes 102, 101; with it the later records move down and give 101, 102.
TEST(ParticleSystemTest, RemovalMovesTheLastRecordOrShiftsToKeepTheOrder) {
    CFlarionRun run;
    for (bool keepOrder : {false, true}) {
        SCOPED_TRACE(keepOrder);
        SRig rig;
        CTestSubModule* tracker =
            rig.sub(bit(eParticleAttribFlags),
                    eParticleProcessPostDeath | (keepOrder ? uint32_t(eParticleProcessKeepOrder) : 0u));
        std::vector<int> dying;
        // The offset is read when the callback runs, not when it is set, because this line comes
        // before the start and the layout is only needed once particles exist.
        tracker->onPostDeath = [&](CEffectInstance*, SParticleSystemInstance*, char* p) {
            dying.push_back(*reinterpret_cast<int*>(p + rig.system->mAttribOffset[eParticleAttribFlags]));
        };
        CReportCapture quiet;
        ASSERT_NE(rig.start(), 0);
        for (int i = 0; i < 3; ++i) {
            char* p = rig.system->addParticle(rig.instance(), rig.block(), 0.0f);
            *reinterpret_cast<int*>(p + rig.system->mAttribOffset[eParticleAttribFlags]) = 100 + i;
        }
        rig.system->removeParticle(rig.instance(), rig.block(), rig.particle(0));
        EXPECT_EQ(dying, std::vector<int>{100}) << "the post-death pass sees the particle before it goes";
        ASSERT_EQ(rig.count(), 2);
        // These pointers name slots in the block, not particles: after a removal they show
        // whatever record has moved there. They stay usable below because nothing is added that
        // could make the block grow.
        const int* flags0 = reinterpret_cast<int*>(rig.particle(0) + rig.system->mAttribOffset[eParticleAttribFlags]);
        const int* flags1 = reinterpret_cast<int*>(rig.particle(1) + rig.system->mAttribOffset[eParticleAttribFlags]);
        EXPECT_EQ(*flags0, keepOrder ? 101 : 102);
        EXPECT_EQ(*flags1, keepOrder ? 102 : 101);
        rig.system->removeParticle(rig.instance(), rig.block(), rig.particle(1));
        EXPECT_EQ(rig.count(), 1) << "removing the last record moves nothing";
        EXPECT_EQ(*flags0, keepOrder ? 101 : 102);
        // The kill must come while the dying list still exists, since the callback writes to it.
        // One particle is left at this point, which brings the list to three.
        gFlarion->killEffect(rig.handle);
        EXPECT_EQ(dying.size(), 3u) << "the instance's end runs the post-death pass on what is left";
        gFlarion->uncacheEffect("rig");
    }
}

TEST(ParticleSystemTest, ParticlesBornInTheFrameMoveOnlyForTheRestOfIt) {
    CFlarionRun run;
    SRig rig;
    rig.sub(bit(eParticleAttribPosition) | bit(eParticleAttribVelocity) | bit(eParticleAttribAge) |
                bit(eParticleAttribPreviousPosition) | bit(eParticleAttribOrientation) |
                bit(eParticleAttribRotationRate),
            0);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    for (int i = 0; i < 2; ++i) {
        rig.system->addParticle(rig.instance(), rig.block(), 0.1f);
        rig.vec(i, eParticleAttribPosition) = CVector(0, float(i), 0);
        rig.vec(i, eParticleAttribVelocity) = CVector(1, 0, 0);
    }
    // A negative age marks a particle born during the frame and says how much of the frame is left
    // to it. Here the slice is 0.01 s instead of 0.1 s, so at speed 1 it moves 0.01 and ends with
    // age 0.01.
    rig.num(0, eParticleAttribAge) = -0.01f;
    rig.num(1, eParticleAttribAge) = 0.5f;
    // A reference into the record itself, so after the frame it reads the turned value. Heading 3
    // plus 10 × 0.1 is 4, past π, and so comes out as about -2.283.
    CEulerAngles& turn =
        *reinterpret_cast<CEulerAngles*>(rig.particle(1) + rig.system->mAttribOffset[eParticleAttribOrientation]);
    turn = CEulerAngles(0, 3.0f, 0);
    *reinterpret_cast<CEulerAngles*>(rig.particle(1) + rig.system->mAttribOffset[eParticleAttribRotationRate]) =
        CEulerAngles(0, 10.0f, 0);
    gFlarion->process(0.1f, 0);
    EXPECT_NEAR(rig.vec(0, eParticleAttribPosition).x, 0.01f, 1e-6f);
    EXPECT_NEAR(rig.num(0, eParticleAttribAge), 0.01f, 1e-6f);
    EXPECT_NEAR(rig.vec(1, eParticleAttribPosition).x, 0.1f, 1e-6f);
    EXPECT_NEAR(rig.num(1, eParticleAttribAge), 0.6f, 1e-6f);
    EXPECT_EQ(rig.vec(1, eParticleAttribPreviousPosition), CVector(0, 1, 0)) << "where it was before the move";
    EXPECT_NEAR(turn.heading, 4.0f - 2.0f * 3.14159265f, 1e-5f) << "turned by rate × slice, wrapped to ±π";
}

// The three children separate the conditions: one asks for passes and is enabled, one is enabled
// but asks for nothing, and one asks but is disabled. Only the first may be called.
TEST(ParticleSystemTest, PassesCallTheEnabledChildrenThatAskForThem) {
    CFlarionRun run;
    SRig rig;
    CTestSubModule* all = rig.sub(bit(eParticleAttribPosition), eParticleProcessDeath | eParticleProcessNew |
                                                                    eParticleProcessPreMove | eParticleProcessPostMove);
    CTestSubModule* none = rig.sub(0, 0);
    CTestSubModule* off = rig.sub(0, eParticleProcessDeath | eParticleProcessNew | eParticleProcessPreMove);
    off->mEnabled = false;
    rig.emitter(10.0f);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    gFlarion->process(0.1f, 0);
    EXPECT_EQ(rig.count(), 2) << "one at the very start and one 0.1 s in";
    // Two births give two calls for new particles, while the single frame gives one call before
    // the move, one after it and one for deaths. The move counter is shared by both sides of the
    // move.
    EXPECT_EQ(all->mNewCalls, 2);
    EXPECT_EQ(all->mMoveCalls, 2) << "before and after the move";
    EXPECT_EQ(all->mDeathCalls, 1);
    EXPECT_EQ(none->mNewCalls + none->mMoveCalls + none->mDeathCalls, 0);
    EXPECT_EQ(off->mNewCalls + off->mMoveCalls + off->mDeathCalls, 0);
    // Switching off the system stops emission as well as the passes: at 10 per second another 0.1
    // s would otherwise add a particle.
    rig.system->mEnabled = false;
    gFlarion->process(0.1f, 0);
    EXPECT_EQ(all->mMoveCalls, 2) << "a disabled system does nothing";
    EXPECT_EQ(rig.count(), 2);
}

TEST(ParticleSystemTest, AReleasedInstanceMakesNoNewParticlesWhileTheOldOnesMove) {
    CFlarionRun run;
    SRig rig;
    rig.emitter(10.0f);
    // Asks for velocity so that the record has room for the value written below.
    rig.sub(bit(eParticleAttribVelocity), 0);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    gFlarion->process(0.1f, 0);
    ASSERT_EQ(rig.count(), 2);
    rig.vec(0, eParticleAttribVelocity) = CVector(0, 2, 0);
    const CVector before = rig.vec(0, eParticleAttribPosition);
    ASSERT_TRUE(gFlarion->releaseEffect(rig.handle));
    // Half a second at 10 per second would bring about five births, so an unchanged count shows
    // that emission stopped. The move still runs: velocity 2 × 0.5 s is the 1 unit expected in y.
    gFlarion->process(0.5f, 0);
    EXPECT_EQ(rig.count(), 2);
    EXPECT_EQ(rig.vec(0, eParticleAttribPosition), before + CVector(0, 1, 0));
    EXPECT_TRUE(gFlarion->isEffectActive(rig.handle)) << "released, not dead, while particles remain";
}

TEST(ParticleSystemTest, AnimatedModelsLiveInThePoolAndGoWithTheirParticles) {
    CFlarionRun run;
    SRig rig;
    rig.sub(bit(eParticleAttribDeformableModelInstance) | bit(eParticleAttribFlags), 0);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    EXPECT_EQ(attribInfo[eParticleAttribDeformableModelInstance].mSize, 4) << "an index, so records move as bytes";
    CDeformableModelInstance* models[3];
    for (int i = 0; i < 3; ++i) {
        char* p = rig.system->addParticle(rig.instance(), rig.block(), 0.0f);
        ASSERT_NE(p, nullptr);
        models[i] = rig.system->getParticleModel(rig.block(), p);
        ASSERT_NE(models[i], nullptr);
        EXPECT_EQ(models[i]->getModelPtr(), nullptr) << "freshly constructed";
    }
    EXPECT_NE(models[0], models[1]);
    EXPECT_NE(models[1], models[2]);
    // Taken with three models alive, as the mark that the memory figure must fall below after one
    // removal.
    const int used = rig.instance()->getInstanceMemoryUsed();
    rig.system->removeParticle(rig.instance(), rig.block(), rig.particle(0));
    // Order is not kept here, so the third record moves into slot 0. Its bytes carry the index of
    // its model, which therefore still leads to models[2]; only the removed particle's own model
    // may be destroyed.
    EXPECT_EQ(rig.system->getParticleModel(rig.block(), rig.particle(0)), models[2])
        << "the moved record keeps its model";
    EXPECT_LT(rig.instance()->getInstanceMemoryUsed(), used) << "the removed particle's model is gone";
    char* again = rig.system->addParticle(rig.instance(), rig.block(), 0.0f);
    EXPECT_NE(rig.system->getParticleModel(rig.block(), again), nullptr);
    gFlarion->killEffect(rig.handle);
    // The effect is still cached at this point, so the check also needs the instance to be the
    // only thing that took memory from this heap.
    EXPECT_EQ(gFlarionHeap.totalFreeBytes(), CFlarion::kHeapSize) << "every model and the pool freed";
}

TEST(ParticleSystemTest, ABlockThatCannotGrowAddsNothing) {
    CFlarionRun run;
    SRig rig;
    rig.sub(bit(eParticleAttribPosition), 0);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    // Fill the effect heap so that the block cannot move.
    std::vector<uintptr_t> taken;
    // Asking for one granule at a time until the heap returns 0 uses up even the small gaps, so no
    // piece is left for a larger block.
    while (uintptr_t p = gFlarionHeap.allocMemory(CFlarion::kHeapGranule)) {
        taken.push_back(p);
    }
    const int capacity = rig.block()->mCapacity;
    // Filling the block up to its capacity needs no heap memory, so these adds must succeed even
    // now. Only the one after them has to grow the block, and it must return null and leave the
    // count alone.
    for (int i = 0; i < capacity; ++i) {
        ASSERT_NE(rig.system->addParticle(rig.instance(), rig.block(), 0.0f), nullptr);
    }
    EXPECT_EQ(rig.system->addParticle(rig.instance(), rig.block(), 0.0f), nullptr);
    EXPECT_EQ(rig.count(), capacity);
    // Given back before the rig and the run are torn down, so that both end with a heap that holds
    // only their own memory.
    for (uintptr_t p : taken) {
        gFlarionHeap.freeMemory(p);
    }
}

// Checks both sides of the limit: 16 offsets end the process with the message, 15 load normally.
TEST(ParticleSystemDeathTest, MoreThanFifteenOffsetsStopsTheLoad) {
    SParticleSystemDesc system;
    system.offsets = std::vector<int32_t>(16, -1);
    std::string body;
    writeParticleSystemBody(body, SModuleBaseDesc{}, system);
    CEffect effect;
    CParticleSystem* module = static_cast<CParticleSystem*>(addModule(effect, new CParticleSystem));
    // The death check runs the load in a child process, so this process carries on and the same
    // module can be loaded again below.
    EXPECT_DEATH(loadFromBytes(*module, body), "Invalid particle attribute offset count 16.  The most is 15.");
    system.offsets.resize(15);
    body.clear();
    writeParticleSystemBody(body, SModuleBaseDesc{}, system);
    int left = -1;
    EXPECT_TRUE(loadFromBytes(*module, body, &left));
    // Nothing left over means the loader read the 15 offsets and all that follows them, and stayed
    // in step with the writer.
    EXPECT_EQ(left, 0);
}

} // namespace
