// Cinematic skeleton models: set-up from a model or a character info (variants, cloth), hidden
// "c_" parts, script animations, syncing a slave to its master's tag, the animation events the
// model receives as its instance's poser, the cloth's jump rule, cinematic control, the natives.
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/character_info.h"
#include "engine/characters/cinematic_skeleton_model.h"
#include "engine/collision/collide_main.h"
#include "engine/game/game.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/cloth_sim.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/character_fixture.h"
#include "tests/support/report_capture.h"
#include "tools/content/character_info_writer.h"
#include "tools/content/kelvo_asm.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<uint32_t> theSignalled; // the words the signal hook received

void onSignal_proxy(void* block) {
    // The native receives the model as one word. The test compares it with the address of the
    // model's CActor part, because a class with several bases can have a different address for
    // each.
    theSignalled.push_back(uint32_t(kelvoArgInt(block, 0)));
}

// Fixture for models created through the class registry. It provides a script machine with the
// signal hook, the figure files, and a character info "npc" whose two variants differ only in name
// and cloth.
class CinematicModelTest : public CharacterTest {
  protected:
    void SetUp() override {
        CharacterTest::SetUp();
        KelvoVirtualMachine::init();
        // The machine has to be running before a native is exported. Without this export, a model
        // whose eventToRaiseAtSignal names onSignal would have no function to call.
        KelvoVirtualMachine::exportNativeFunction(nullptr, "void onSignal(@CCinematicSkeletonModel csm)",
                                                  onSignal_proxy);
        gActorClassRegistry.clear();
        // Classes are initialised from base to derived, since the model's property table starts
        // with CActor's properties and adds its own after them.
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        CCinematicSkeletonModel::initClass(&gActorClassRegistry);
        gGameBase = gGame;
        // The list is global and would otherwise carry words over from an earlier test.
        theSignalled.clear();
        addFigureFiles();
        SCharacterInfoDesc info;
        info.name = "npc";
        for (const char* name : {"plain", "cloaked"}) {
            SCibVariantDesc v;
            v.modelName = kFigureModel;
            v.variantName = name;
            // The order of the names has to match the kPart constants, which index this list just
            // below and the model's parts in the tests.
            for (const char* part : {"body", "c_hull", "xc_trim", "hat", "cap", "scarf"}) {
                v.parts.push_back({part, 3});
            }
            v.parts[kPartCap].flags = 1; // hidden by the variant
            info.variants.push_back(v);
        }
        // Only "cloaked", at index 1, has cloth. Tests that may be given either variant compare
        // against that index to know what to expect.
        info.variants[1].hasCloth = 1;
        mDisc.add("data/npc.cib", writeCharacterInfoFile(info));
        mDisc.mount();
    }
    void TearDown() override {
        // Takes the first actor afresh each time, because deleting one changes the list. This also
        // removes models whose set-up failed, and it is done while the script machine still
        // exists.
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        KelvoVirtualMachine::kill();
        CharacterTest::TearDown();
    }

    // A model of the class named and placed; `prepare` runs before its set-up. Null when the
    // set-up fails (the message in mError).
    CCinematicSkeletonModel* make(const char* name, const CVector& at,
                                  const std::function<void(CCinematicSkeletonModel&)>& prepare = {}) {
        String error;
        auto* m = static_cast<CCinematicSkeletonModel*>(
            gActorClassRegistry.createByClassName("CCinematicSkeletonModel", error));
        EXPECT_NE(m, nullptr) << static_cast<const char*>(error);
        std::snprintf(m->name, sizeof(m->name), "%s", name);
        // Added before set-up, so a model that fails it is still in the list and TearDown()
        // deletes it.
        gGameBase->addActorToList(m);
        m->setPos(&at, nullptr);
        // A default that sets up without further help; prepare runs afterwards and can replace it.
        m->modelInstance.setModelName(kFigureModel);
        if (prepare) {
            prepare(*m);
        }
        CStrList warnings;
        // On failure the caller gets null, but the actor stays in the game's list until the test
        // ends.
        if (!m->setupGracefully(error, warnings)) {
            mError = static_cast<const char*>(error);
            return nullptr;
        }
        return m;
    }

    std::string mError;
};

TEST_F(CinematicModelTest, SetUpFromItsModelHidesTheCollisionParts) {
    CCinematicSkeletonModel* m = make("Vase", CVector(1, 0, 2));
    ASSERT_NE(m, nullptr) << mError;
    EXPECT_EQ(m->getDFMInstancePtr(), &m->modelInstance);
    EXPECT_EQ(m->modelInstance.mPoser, static_cast<IDeformableModelPoser*>(m)) << "the model is its poser";
    EXPECT_EQ(m->modelInstance.mChannels[0].mAnimation, kAnimStand);
    EXPECT_FALSE(m->modelInstance.getPartStatus(kPartHull)) << "\"c_\" parts are hidden";
    EXPECT_TRUE(m->modelInstance.getPartStatus(kPartTrim)) << "\"xc_\" is no such part";
    EXPECT_TRUE(m->modelInstance.getPartStatus(kPartBody));
    EXPECT_TRUE(m->actorFlags & kActorFlag_Collidable);
    EXPECT_FALSE(m->castShadows) << "no shadow unless the level asks";
    EXPECT_STREQ(m->charInfoVariantName, "Random");
    EXPECT_EQ(m->mClothSim, nullptr);
    // The instance is a member, so its size is already part of the class's. It is taken off once
    // because getMemoryUsage() accounts for the instance itself.
    EXPECT_EQ(m->getMemorySizeInBytes(), int(sizeof(CCinematicSkeletonModel)) - int(sizeof(CDeformableModelInstance)) +
                                             m->modelInstance.getMemoryUsage());

    CCinematicSkeletonModel* ghost =
        make("Ghost", CVector(5, 0, 5), [](CCinematicSkeletonModel& g) { g.useCollision = 0; });
    ASSERT_NE(ghost, nullptr) << mError;
    EXPECT_FALSE(ghost->actorFlags & kActorFlag_Collidable);

    // Without a model of its own the constructor's stands.
    EXPECT_EQ(make("Default", CVector(0, 0, 0),
                   [](CCinematicSkeletonModel& d) { d.modelInstance.setModelName("props\\pot_plant_vase.dfm"); }),
              nullptr);
    // The model is asked for as .dfm, while the file reported missing is the .bfm of the same
    // name.
    EXPECT_EQ(mError, "Can't open file 'props\\pot_plant_vase.bfm'");
}

TEST_F(CinematicModelTest, SetUpFromACharacterInfoTakesItsVariant) {
    // Names match in any case. The empty name and "random" both set up without naming a variant,
    // so the checks below must hold for either.
    struct SCase {
        const char* variant;
        const char* error; // empty: sets up
    } cases[] = {
        {"plain", ""},
        {"CLOAKED", ""},
        {"", ""},
        {"random", ""},
        {"nope", "Error finding variant 'nope' in cit file 'npc'"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.variant);
        CCinematicSkeletonModel* m = make("Npc", CVector(0, 0, 0), [&](CCinematicSkeletonModel& n) {
            n.charInfoFilename = "npc";
            n.charInfoVariantName = c.variant;
            n.modelInstance.setModelName("props\\pot_plant_vase.dfm"); // the variant names the model
        });
        // A refused variant returns no model, so there is nothing to check or delete here; the
        // fixture removes the actor.
        if (c.error[0]) {
            EXPECT_EQ(m, nullptr);
            EXPECT_EQ(mError, c.error);
            continue;
        }
        ASSERT_NE(m, nullptr) << mError;
        EXPECT_STREQ(m->modelInstance.getModelName(), kFigureModel);
        ASSERT_NE(m->mCharInfoVariant, nullptr);
        // Both variants hide the cap, so this holds whichever was chosen.
        EXPECT_FALSE(m->modelInstance.getPartStatus(kPartCap)) << "the variant's flags";
        EXPECT_FALSE(m->modelInstance.getPartStatus(kPartHull));
        // Found from the variant actually chosen and not from the name asked for, as the empty
        // name and "random" do not say which it will be.
        const bool cloaked = m->mCharInfoVariant == &m->mCharInfo->mVariants[1];
        EXPECT_EQ(m->mClothFidelity, cloaked ? 1 : 0);
        EXPECT_EQ(m->mClothSim != nullptr, cloaked);
        deleteActor(m);
    }
}

TEST_F(CinematicModelTest, ScriptAnimationsAndSyncingAMasterAndItsSlave) {
    CCinematicSkeletonModel* master = make("Dancer", CVector(10, 0, 10));
    CCinematicSkeletonModel* slave = make("Pet", CVector(0, 0, 0), [](CCinematicSkeletonModel& p) {
        p.modelInstance.setModelName(kPetModel);
        // Differs from the priority that syncing assigns, so the test can see the old value being
        // given back.
        p.processPriority = 60;
    });
    ASSERT_TRUE(master && slave) << mError;
    CReportCapture capture;
    // Animation names are matched without regard to case.
    master->setAnimation("BOW");
    EXPECT_EQ(master->modelInstance.mChannels[0].mAnimation, kAnimBow);
    slave->setAnimation("bow");
    EXPECT_NE(capture.text().find("CCinematicSkeletonModel props\\pet.dfm does not have animation bow\n"),
              std::string::npos);

    EXPECT_FALSE(master->syncWith(nullptr, "dance"));
    // Both models need the animation. The attempt is refused from either side, and the message
    // names the one that lacks it, not the one that was called.
    EXPECT_FALSE(master->syncWith(slave, "bow")) << "the pet cannot bow";
    EXPECT_NE(capture.text().find("Syncing error - 'Pet' can't find animation 'bow'\n"), std::string::npos);
    EXPECT_FALSE(slave->syncWith(master, "bow"));
    EXPECT_NE(capture.text().find("Syncing error - 'Pet' can't find animation 'bow'\n"), std::string::npos);
    // A refused sync leaves nothing behind: neither link is set and the priority is unchanged.
    EXPECT_EQ(master->mSyncSlave, nullptr);
    EXPECT_EQ(slave->mSyncMaster, nullptr);
    EXPECT_EQ(slave->processPriority, 60);

    ASSERT_TRUE(master->syncWith(slave, "dance"));
    EXPECT_EQ(master->mSyncSlave, slave);
    EXPECT_EQ(slave->mSyncMaster, master);
    EXPECT_EQ(slave->processPriority, master->processPriority + 1) << "the slave runs after its master";
    // The same name has its own index in each model; "dance" is animation 2 in the pet's.
    EXPECT_EQ(slave->modelInstance.mChannels[0].mAnimation, 2);

    // The master plays on; the slave takes its frame and stands at its "sync" tag, 3 ft ahead.
    const CEulerAngles turned(0.0f, 1.5707964f, 0.0f);
    // A quarter turn of heading makes ahead point along +x. The master stands at (10, 10), so a
    // tag 3 ft ahead puts the slave at x = 10 + 3 = 13 with z still 10.
    master->setPosEulerAngles(nullptr, &turned);
    for (int i = 0; i < 4; ++i) {
        // Called in the order their priorities give in the game. The slave copies the master's
        // frame, so running it first would leave it one step behind.
        master->process(1.0f / 30.0f);
        slave->process(1.0f / 30.0f);
    }
    EXPECT_NEAR(slave->modelInstance.mChannels[0].mFrame, master->modelInstance.mChannels[0].mFrame, 1e-4f);
    EXPECT_GT(master->modelInstance.mChannels[0].mFrame, 3.0f);
    EXPECT_NEAR(slave->pos.x, 13.0f, 1e-3f);
    EXPECT_NEAR(slave->pos.z, 10.0f, 1e-3f);
    EXPECT_NEAR(slave->orient.heading, turned.heading, 1e-3f);

    // Stopping on the slave side gives its priority back and keeps only its heading.
    const CEulerAngles tilted(0.3f, 0.5f, 0.2f);
    // All three angles are set so the result can be told apart: pitch 0.3 and bank 0.2 must drop
    // to 0 while heading 0.5 stays.
    slave->setPosEulerAngles(nullptr, &tilted);
    slave->stopSync();
    EXPECT_EQ(slave->processPriority, 60);
    EXPECT_EQ(slave->mSyncMaster, nullptr);
    EXPECT_EQ(master->mSyncSlave, nullptr);
    EXPECT_NEAR(slave->orient.pitch, 0.0f, 1e-5f);
    EXPECT_NEAR(slave->orient.bank, 0.0f, 1e-5f);
    EXPECT_NEAR(slave->orient.heading, 0.5f, 1e-5f);

    // And on the master side, the same; a master that goes lets its slave go.
    ASSERT_TRUE(master->syncWith(slave, "dance"));
    master->stopSync();
    EXPECT_EQ(slave->processPriority, 60);
    EXPECT_EQ(slave->mSyncMaster, nullptr);
    // Synced once more so that the master is deleted while the link exists. Its pointer must not
    // be used after that; only the slave is checked.
    ASSERT_TRUE(master->syncWith(slave, "dance"));
    deleteActor(master);
    EXPECT_EQ(slave->mSyncMaster, nullptr);
    EXPECT_EQ(slave->processPriority, 60);
    // Drops the earlier syncing errors, so only the next call's output is searched.
    capture.clear();
    // With no master the call reports the problem and returns.
    slave->syncWithMaster(1.0f / 30.0f);
    EXPECT_NE(capture.text().find("Pet is trying to sync without a buddy!!!\n"), std::string::npos);
}

TEST_F(CinematicModelTest, TheAnimationsSignalsReachTheModel) {
    CCinematicSkeletonModel* m = make("Bell", CVector(0, 0, 0), [](CCinematicSkeletonModel& b) {
        // Holds the declaration of the function to call, with the same name and parameter type as
        // the native exported in SetUp().
        b.eventToRaiseAtSignal.setData("void onSignal(@CCinematicSkeletonModel)");
    });
    ASSERT_NE(m, nullptr) << mError;
    m->modelInstance.setAnimation(kAnimSignals, 0.0f, 0.0f, 0);
    CReportCapture capture;
    // Nine steps of a thirtieth of a second take the animation past all three of its signals, and
    // the list compared below allows the hook just one call.
    for (int i = 0; i < 9; ++i) {
        m->process(1.0f / 30.0f);
    }
    // Signal 1 calls the hook with the model, 2 is quiet, 77 is reported.
    EXPECT_EQ(theSignalled, std::vector<uint32_t>{addressToWord(static_cast<CActor*>(m))});
    EXPECT_NE(capture.text().find("*** CCinematicSkeletonModel - unhandled signal, value '77' in model "
                                  "props\\figure.dfm\n"),
              std::string::npos)
        << capture.text();
    EXPECT_EQ(capture.text().find("value '2'"), std::string::npos);
    // A null event must be ignored; this passes if it simply returns.
    m->animationEventHandler(nullptr); // nothing
}

TEST_F(CinematicModelTest, UnderCinematicControlTheModelStandsStill) {
    CCinematicSkeletonModel* m = make("Actor", CVector(0, 0, 0));
    ASSERT_NE(m, nullptr) << mError;
    m->beginCinematControl();
    // Kept for both halves of the test: under control, half a second must leave the frame equal to
    // it, and after control ends the same half second must move past it.
    const float frame = m->modelInstance.mChannels[0].mFrame;
    m->process(0.5f);
    EXPECT_EQ(m->modelInstance.mChannels[0].mFrame, frame);
    // Raises the head to a height of 9 in body space. The bounding box is brought up to date by
    // onCinematApplied(), and its top must then reach at least 8.
    m->modelInstance.setBoneOrgInBodySpace(kFigureHead, CVector(0, 9, 0));
    m->onCinematApplied();
    EXPECT_GE(m->getBoundingBox().max.y, 8.0f) << "the box follows the applied pose";
    m->endCinematControl();
    m->process(0.5f);
    EXPECT_GT(m->modelInstance.mChannels[0].mFrame, frame);
}

TEST_F(CinematicModelTest, TheClothIgnoresJumpsOfMoreThanAFoot) {
    auto cloaked = [](CCinematicSkeletonModel& c) {
        c.charInfoFilename = "npc";
        c.charInfoVariantName = "cloaked";
    };
    CCinematicSkeletonModel* still = make("Still", CVector(0, 0, 0), cloaked);
    CCinematicSkeletonModel* jumped = make("Jumped", CVector(20, 0, 0), cloaked);
    CCinematicSkeletonModel* stepped = make("Stepped", CVector(40, 0, 0), cloaked);
    ASSERT_TRUE(still && jumped && stepped) << mError;
    // From 20 to 25 is a jump of 5 ft, over the limit of one; from 40 to 40.5 is half a foot,
    // under it.
    const CVector far(25, 0, 0), near(40.5f, 0, 0);
    jumped->setPos(&far, nullptr);
    stepped->setPos(&near, nullptr);
    // All three get the same time step, so any difference between their cloths comes from the move
    // made before it.
    for (CCinematicSkeletonModel* m : {still, jumped, stepped}) {
        m->process(1.0f / 30.0f);
    }
    // The points can be compared directly although the models stand at x = 0, 25 and 40.5: the
    // first two agree to within 1e-5, so a point is held relative to its model and not in world
    // space.
    const CVector s = still->mClothSim->mSims[0].mPoint;
    const CVector j = jumped->mClothSim->mSims[0].mPoint;
    const CVector t = stepped->mClothSim->mSims[0].mPoint;
    EXPECT_NEAR(distance(s, j), 0.0f, 1e-5f) << "a 5 ft jump moves the cloth as standing still does";
    EXPECT_GT(distance(s, t), 1e-3f) << "half a foot swings it";
    // The next step measures from where the model is now: standing still again is still.
    jumped->process(1.0f / 30.0f);
    still->process(1.0f / 30.0f);
    EXPECT_NEAR(distance(still->mClothSim->mSims[0].mPoint, jumped->mClothSim->mSims[0].mPoint), 0.0f, 1e-5f);
}

using CinematicModelDeathTest = CinematicModelTest;

// The stop names the model's own source and line.
TEST_F(CinematicModelDeathTest, AnUnknownClothFidelityStopsNamingItsSource) {
    CCinematicSkeletonModel* m = make("Cloaked", CVector(0, 0, 0), [](CCinematicSkeletonModel& c) {
        c.charInfoFilename = "npc";
        c.charInfoVariantName = "cloaked";
    });
    ASSERT_NE(m, nullptr) << mError;
    // Set after set-up, which had chosen 1 for this variant; processClothSim() has no handling for
    // 4 and stops.
    m->mClothFidelity = 4;
    // The statement runs in a child process, so the stop does not end the test program. The
    // expected text holds the file name and line number literally; if the printed number changes,
    // it has to change here too.
    EXPECT_DEATH(m->processClothSim(1.0f / 30.0f),
                 "Msg: CCharacter::processClothSim - Don't know how to handle cloth sim\nFile: csmodel\nLine: 416\n");
}

TEST_F(CinematicModelTest, TheClassAndItsNatives) {
    // Listed in table order: these five come directly after the properties inherited from CActor.
    const char* keys[] = {"charInfoFilename", "modelInstance", "useCollision", "eventToRaiseAtSignal", "castShadows"};
    const CEntityClassType& type = CCinematicSkeletonModel::registryEntry;
    EXPECT_EQ(type.latestVersion, 2);
    // An assertion and not an expectation, so the loop below cannot ask for an index past the end
    // of the table.
    ASSERT_EQ(type.numProperties, CActor::registryEntry.numProperties + 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(
            const_cast<CEntityClassType&>(type).getPropertyByIndex(CActor::registryEntry.numProperties + i)->key,
            keys[i]);
    }
    std::string err;
    // Each function calls one native with every argument zero, the object included. In a and c the
    // object is the word at 16; b returns a bool, so its zeroed arguments start at 20 and the word
    // at 16 is left for the result.
    KelvoProgram* program = kelvoLoadSource("csm", nullptr, R"K(
    .extern N setAnim "void CCinematicSkeletonModel::setAnimation{@CCinematicSkeletonModel}(string)"
    .extern N sync "bool CCinematicSkeletonModel::syncWith{@CCinematicSkeletonModel}(@CCinematicSkeletonModel,string)"
    .extern N stop "void CCinematicSkeletonModel::stopSync{@CCinematicSkeletonModel}()"
    .func a "void a()"
        mov [16], zero
        mov [20], zero
        call #setAnim, zero, #16
        ret
    .func b "void b()"
        mov [20], zero
        mov [24], zero
        mov [28], zero
        call #sync, zero, #16
        ret
    .func c "void c()"
        mov [16], zero
        call #stop, zero, #16
        ret
    )K",
                                            err);
    ASSERT_NE(program, nullptr) << err;
    const struct {
        const char* function;
        const char* message;
    } calls[] = {{"void a()", "CCinematicSkeletonModel::setAnimation - called on NULL object"},
                 {"void b()", "CCinematicSkeletonModel::syncWith - called on NULL object"},
                 {"void c()", "CCinematicSkeletonModel::stopSync - called on NULL object"}};
    // Each call runs in a thread of its own, because the exception ends the thread that raised it.
    for (const auto& call : calls) {
        String error;
        const int slot = KelvoVirtualMachine::createThread(call.function, 0, program, error);
        ASSERT_GE(slot, 0) << static_cast<const char*>(error);
        // A null object has to surface as a script exception carrying the native's message, not as
        // a crash.
        EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoNativeException);
        // Searched for and not compared whole, since the error may hold more text around the
        // message.
        EXPECT_NE(std::string(static_cast<const char*>(error)).find(call.message), std::string::npos)
            << static_cast<const char*>(error);
    }
}

} // namespace
