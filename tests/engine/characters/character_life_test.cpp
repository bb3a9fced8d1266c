// Characters' life cycle: set-up from a model or a character info (variants, voice), spawning,
// hurt and its timer, death events, the save state of heroes and others, the voice table.
#include "engine/characters/character.h"
#include "engine/characters/character_info.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/physics/body.h"
#include "engine/physics/geom.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/scene/game_view.h"
#include "engine/scene/scene_classes.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/walker_fixture.h"
#include "tools/content/character_info_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// Adds one character info with two variants to the walker tests' disc. "quiet" gets no voice name
// and "talker" gets "bob", so the tests can compare a character without sounds to one with them.
class CharacterLifeTest : public WalkerTest {
  protected:
    void addFiles() override {
        SCharacterInfoDesc info;
        info.name = "npc";
        for (const char* name : {"quiet", "talker"}) {
            SCibVariantDesc v;
            v.modelName = kFigureModel;
            v.variantName = name;
            for (const char* part : {"body", "c_hull", "xc_trim", "hat", "cap", "scarf"}) {
                // 3 means defined and shown; the other fields of the part keep their defaults.
                v.parts.push_back({part, 3});
            }
            info.variants.push_back(v);
        }
        info.variants[1].voiceName = "bob";
        mDisc.add("data/npc.cib", writeCharacterInfoFile(info));
    }
};

TEST_F(CharacterLifeTest, SetUpWithoutAModelTakesTheCapsuleBox) {
    // The function passed to make() changes the walker before it is set up, so the set-up already
    // sees these values.
    CWalker* w = make("boxy", CVector(50, 0, 50), [](CWalker& c) {
        c.modelInstance.setModelName("");
        c.mCapsuleHeight = -999.0f;
    });
    ASSERT_NE(w, nullptr) << mError;
    // The height of -999 is not used as it stands: the box still comes out 6 high. The box is
    // relative to the character, which is why its left side is -1 although the walker stands at x
    // = 50.
    EXPECT_FLOAT_EQ(w->getBoundingBox().max.y, 6.0f);
    EXPECT_FLOAT_EQ(w->getBoundingBox().min.x, -1.0f);
    EXPECT_NE(w->actorFlags & kActorFlag_Collidable, 0u);
    EXPECT_EQ(w->getDeadState(), 0);
    // Not live: dead.
    gGameBase->enableActor(w, false);
    EXPECT_EQ(w->getDeadState(), 2);
}

// A new character opens the "CHARACTER" channel for sending: its lines are no longer printed
// until printing is switched on again.
TEST_F(CharacterLifeTest, ConstructionOpensTheCharacterChannelForSending) {
    // Printing is switched on first, so the line before the construction must appear in the
    // report. Without that proof, the missing second line could just mean that the channel was
    // never printed.
    setChannelStatus(DEBUG_CHANNEL_CHARACTER, CHANNEL_STATUS_PRINT);
    CReportCapture report;
    debugText(DEBUG_CHANNEL_CHARACTER, "before the character\n");
    CWalker* w = make("chatty", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    debugText(DEBUG_CHANNEL_CHARACTER, "after the character\n");
    EXPECT_NE(report.text().find("before the character"), std::string::npos) << report.text();
    EXPECT_EQ(report.text().find("after the character"), std::string::npos) << report.text();
    // The channel status is shared by the whole program, so it is put back for the tests that
    // follow.
    resetDebugChannels();
}

TEST_F(CharacterLifeTest, VariantsAndVoices) {
    struct SCase {
        const char* variant;
        bool ok;
        const char* error;
    };
    const SCase cases[] = {
        {"quiet", true, ""},
        {"RANDOM", true, ""},
        {"", true, ""},
        {"missing", false, "Error finding variant 'missing' in cit file 'npc'"},
    };
    for (const SCase& c : cases) {
        // Cleared so that a message left by an earlier walker cannot pass for this one's.
        mError.clear();
        CWalker* w = make("v", CVector(50, 0, 50), [&](CWalker& x) {
            x.charInfoFilename = "npc";
            x.charInfoVariantName = c.variant;
        });
        EXPECT_EQ(w != nullptr, c.ok) << c.variant;
        EXPECT_NE(mError.find(c.error), std::string::npos) << c.variant << ": " << mError;
    }
    // A voice of "none" caches no voice and no footsteps.
    CWalker* quiet = make("quiet", CVector(50, 0, 50), [](CWalker& x) {
        x.charInfoFilename = "npc";
        x.charInfoVariantName = "quiet";
    });
    ASSERT_NE(quiet, nullptr) << mError;
    for (int i = 0; i < eVoiceCount; ++i) {
        EXPECT_FALSE(quiet->mVoiceSounds[i]) << i;
    }
    for (int g = 0; g < CCharacter::kGroundTypes; ++g) {
        EXPECT_FALSE(quiet->mFootstepSounds[g]) << g;
    }
    // A named voice caches its cues by situation and ground code.
    CSoundCueSetup cues({"character/bob/taunt", "character/bob/die", "character/bob/footstep/footstep_fl"});
    CWalker* talker = make("talker", CVector(50, 0, 50), [](CWalker& x) {
        x.charInfoFilename = "npc";
        x.charInfoVariantName = "talker";
    });
    ASSERT_NE(talker, nullptr) << mError;
    // Situation 10 is "taunt" and 21 is "die". Situation 1, "ambient", has no cue here and its
    // slot stays empty, so one missing cue does not spoil the others. The footstep cue ends in the
    // code of ground type 16.
    EXPECT_TRUE(talker->mVoiceSounds[10]);
    EXPECT_TRUE(talker->mVoiceSounds[21]);
    EXPECT_FALSE(talker->mVoiceSounds[1]);
    EXPECT_TRUE(talker->mFootstepSounds[16]);
}

TEST_F(CharacterLifeTest, VoiceSituationNames) {
    CWalker* w = make("v", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    CReportCapture report;
    EXPECT_STREQ(w->getVoiceSituationName(EVoice(1)), "ambient");
    EXPECT_STREQ(w->getVoiceSituationName(EVoice(21)), "die");
    // Known situations must not report anything; only then does a report below mean an unknown
    // number.
    EXPECT_EQ(report.text(), "");
    for (int unknown : {0, 7, 8, 19, 20, 22}) {
        // Cleared on each pass, so the number found belongs to this situation.
        report.clear();
        EXPECT_STREQ(w->getVoiceSituationName(EVoice(unknown)), "unknownSituation");
        EXPECT_NE(report.text().find("Don't know how to handle situation: " + std::to_string(unknown)),
                  std::string::npos)
            << unknown;
    }
    EXPECT_EQ(w->mVoiceSituations[14].mChance, 30);
    // Situation 7 has no name, as the loop above shows, but its entry in the table is still filled
    // in.
    EXPECT_FLOAT_EQ(w->mVoiceSituations[7].mMinInterval, 30.0f);
}

TEST_F(CharacterLifeTest, SpawningResetsTheCharacter) {
    CWalker* w = make("spawner", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    // These values are spoilt by hand so that spawn() has something to reset.
    w->deathEvent.setData("someHook");
    w->mDeadState = 2;
    w->spawnType = 2;
    w->spawn(CVector(0, 0, 0), CEulerAngles(0, 0, 0));
    // A spawn sets the speed to exactly 1.0, while a character that is only constructed keeps its
    // random one, as checked at the end.
    EXPECT_EQ(w->mAnimSpeedScale, 1.0f);
    EXPECT_STREQ(w->deathEvent.getName(), "");
    EXPECT_EQ(w->spawnType, 1);
    EXPECT_EQ(w->mDeadState, 0);
    EXPECT_EQ(w->pos, CVector(50, 0, 50)); // spawning does not move it
    EXPECT_TRUE(w->canSpawn());
    w->spawnType = 0;
    EXPECT_FALSE(w->canSpawn());
    w->spawnType = 1;
    // The spawn type is back at 1, which was enough above, so only being in the hero list can
    // refuse the spawn now.
    gHeroList[0] = w;
    gHeroCount = 1;
    EXPECT_FALSE(w->canSpawn());
    // Every character draws its own animation speed between 0.8 and 1.0.
    CWalker* other = make("other", CVector(60, 0, 50));
    ASSERT_NE(other, nullptr);
    EXPECT_GE(other->mAnimSpeedScale, 0.8f);
    EXPECT_LT(other->mAnimSpeedScale, 1.0f);
}

TEST_F(CharacterLifeTest, HurtRulesAndTheHurtTimer) {
    CWalker* w = make("victim", CVector(50, 0, 50));
    CWalker* other = make("attacker", CVector(70, 0, 50));
    ASSERT_TRUE(w && other) << mError;
    // The history tells a first hit from a repeated one. Left over entries could make the first
    // hit below count as a repeat.
    gGameBase->resetActorAttackHistory();

    SDamageInfo self;
    self.reset();
    self.whoFired = w;
    self.strength = 5.0f;
    EXPECT_FALSE(w->getHurt(self));

    SDamageInfo hit;
    hit.reset();
    hit.whoFired = other;
    hit.strength = 5.0f;
    hit.continuousStrength = 1.0f;
    // While the attacker is its sync master, the walker takes no damage from it. The link is
    // removed again for the real hit.
    w->mSyncMaster = other;
    EXPECT_FALSE(w->getHurt(hit));
    w->mSyncMaster = nullptr;

    EXPECT_TRUE(w->getHurt(hit));
    // A first hit adds both strengths, 5 + 1 = 6, and sets the timer to 2 seconds.
    EXPECT_FLOAT_EQ(w->mDamageTaken, 6.0f);
    EXPECT_FLOAT_EQ(w->mHurtTimer, 2.0f);
    w->updateTimers(1.5f);
    // The same attack again: it passes with strength 0 and restarts the timer.
    SDamageInfo again = hit;
    // The repeat is given its full strength, and getHurt() writes 0 back into the caller's record.
    // Only the continuous strength still counts: 6 + 1 = 7. The timer, down to 0.5 by now, starts
    // again at 2.
    again.strength = 5.0f;
    EXPECT_TRUE(w->getHurt(again));
    EXPECT_EQ(again.strength, 0.0f);
    EXPECT_FLOAT_EQ(w->mDamageTaken, 7.0f);
    EXPECT_FLOAT_EQ(w->mHurtTimer, 2.0f);
    // With 0.01 seconds left the damage is still held in full. It does not fade; it is dropped at
    // once when the timer runs out.
    w->updateTimers(1.99f);
    EXPECT_GT(w->mDamageTaken, 0.0f);
    w->updateTimers(0.01f);
    EXPECT_EQ(w->mDamageTaken, 0.0f);
    EXPECT_EQ(w->mHurtTimer, 0.0f);
}

TEST_F(CharacterLifeTest, OnlyHeroesSaveTheirState) {
    CWalker* w = make("saver", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    // For anyone but a hero, size, saving and loading agree on an empty record, so loading from an
    // empty stream succeeds.
    EXPECT_EQ(w->getSaveStateSize(), 0);
    COutStreamMemory out;
    w->saveState(out);
    EXPECT_EQ(out.getLength(), 0);
    CInStreamMemory empty(nullptr, 0);
    String error;
    EXPECT_TRUE(w->loadState(empty, error));

    // Being in this list is what makes the same walker a hero.
    gHeroList[0] = w;
    gHeroCount = 1;
    EXPECT_GT(w->getSaveStateSize(), 0);
    w->saveState(out);
    // Nothing was written to the stream before, so its length is the hero's record alone. It must
    // match the announced size exactly.
    EXPECT_EQ(out.getLength(), w->getSaveStateSize());
    CInStreamMemory whole(out.getBuffer(), out.getLength());
    EXPECT_TRUE(w->loadState(whole, error)) << static_cast<const char*>(error);
    // A hero's record that ends early fails the load with the actor's message.
    CInStreamMemory cut(out.getBuffer(), 6);
    // Cleared so that the text found below comes from this load.
    error = "";
    EXPECT_FALSE(w->loadState(cut, error));
    EXPECT_NE(std::string(static_cast<const char*>(error)).find("CActorBase::loadState"), std::string::npos);
}

TEST_F(CharacterLifeTest, PartRecords) {
    CWalker* w = make("parts", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    // The arguments are the part, its identifier, the bleed type and the effect type. Effect type
    // 2 starts the state at 0, while type 0 below gives -666.
    w->setupPartInfo(3, 7, EBleedType(1), EPartFxType(2));
    EXPECT_EQ(w->mPartInfo[3].mIdentifier, 7);
    EXPECT_EQ(w->mPartInfo[3].mPartFxState, 0);
    EXPECT_EQ(w->mPartInfo[3].mNubPart, -1); // the figure has no "hat_nub"
    w->setupPartInfo(4, 8, EBleedType(0), EPartFxType(0));
    EXPECT_EQ(w->mPartInfo[4].mPartFxState, -666);
    // Indices outside the 200 records change nothing.
    for (int bad : {-1, 200, 5000}) {
        // No valid record gets the identifier 9, so finding it in any of them would mean a bad
        // index was written after all.
        w->setupPartInfo(bad, 9, EBleedType(0), EPartFxType(0));
    }
    for (const SCharacterPartInfo& p : w->mPartInfo) {
        EXPECT_NE(p.mIdentifier, 9);
    }
    EXPECT_EQ(w->boneForPart(3), kFigureHead);
    EXPECT_EQ(w->boneForPart(-1), -1);
}

TEST_F(CharacterLifeTest, AFollowingViewAndItsCharacterLetGoOfEachOther) {
    CWalker* w = make("followed", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    {
        // The inner block ends the view's life while the walker goes on, which tests one order of
        // destruction; the second view below tests the other.
        CGameView view;
        view.reset(w);
        EXPECT_EQ(w->mView, &view);
        view.mPos = CVector(1, 2, 3);
        // With no rotation the view looks along +z, which is the direction the walker must take
        // over.
        view.mOrient = CEulerAngles(0, 0, 0);
        w->processViewDependent(0.0f);
        EXPECT_EQ(w->mViewPos, CVector(1, 2, 3));
        EXPECT_EQ(w->mViewDir, CVector(0, 0, 1));
    }
    EXPECT_EQ(w->mView, nullptr); // the view went first
    CGameView view;
    view.reset(w);
    // The view outlives its target here, so the target pointer must be cleared, or the view would
    // go on following a deleted actor.
    deleteActor(w);
    EXPECT_EQ(view.mTarget, nullptr); // the character went first
}

} // namespace
