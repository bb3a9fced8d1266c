// The tag driver of authored motion and the tag attachments actor: the numbered behaviours read
// from the animation names, the behaviour playing now, tag placements, and the carried actors.
#include "engine/actors/actor.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/anim/skeleton.h"
#include "game/actors/animated_tag_attachments.h"
#include "game/actors/animated_tags.h"
#include "tests/game/actors/level_actor_scope.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/tags_model_writer.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests authored motion end to end: small tags models are written to a temporary disc, cached as
// instances, and played by the tag driver alone or by the attachments actor that owns one. The
// driver tests read patterns, the current behaviour and tag placements directly; the actor tests
// place carried actors in slots, step process and compare positions in the world. Both fixtures
// share the disc, the caches and the skeletal system, so a model must be written before it is
// cached, and everything is released in a fixed order after each test.
constexpr float kTagTolerance = 1e-3f;

// "Walk": a tag from (0, 0, 0) to (3, 0, 0) over the 1-s animations, turned a quarter about y.
STagsModelTag walkTag() {
    STagsModelTag t;
    t.name = "Walk";
    // Only x moves, 3 units in 1 s, so a tag's x is three times the time played: 0.5 s gives the
    // 1.5 that the tests below expect.
    t.to[0] = 3.0f;
    t.headingDegrees = 90.0f;
    return t;
}

// Holds the level scope, the disc and one model instance for each test. Members are destroyed in
// reverse order of declaration, so the instance goes before the disc, and the level scope goes
// last.
class AnimatedTagsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Scratch memory outlives a single test and is not released in TearDown, so it is set up
        // only when none exists yet.
        if (!gScratchMemory) {
            initScratchMemory(); // skinned models pose in it
        }
        initSkeletalSystem();
        mDisc = std::make_unique<CTempDisc>();
    }
    void TearDown() override {
        // Deleting the first actor is what moves the loop on, and it ends when the level is empty.
        // Actors go first because an attachments actor holds a model of its own, which would keep
        // cache entries in use.
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        mModel.reset();
        // The caches give up only what nobody uses, so these calls must follow the deletion of the
        // actors and of mModel, and come before the skeletal system is shut down.
        CDeformableModelCache::removeUnused(false);
        CSkeletonCache::removeUnused(false);
        CSkeletalAnimationFileCache::removeUnused(false);
        killSkeletalSystem();
        mDisc.reset();
    }
    // A tags model "Tags" of these animations (with the walking tag), mounted.
    void writeTags(const std::vector<std::string>& animations, const std::string& name = "Tags") {
        STagsModelDesc desc;
        desc.name = name;
        desc.animations = animations;
        desc.tags = {walkTag()};
        addTagsModel(*mDisc, desc);
        // Mounting comes after the model is added, so that its files are found by name.
        mDisc->mount();
    }
    // A fresh cached instance of the model.
    CDeformableModelInstance& cached(const char* name = "Tags.dfm") {
        // Replaces the instance of the last call, so a reference returned earlier, and any driver
        // initialised with it, must not be used after this.
        mModel = std::make_unique<CDeformableModelInstance>();
        mModel->setModelName(name);
        String error;
        CStrList messages;
        // EXPECT rather than ASSERT, because a fatal assertion can only return from a function
        // whose result is void. The error text is printed when caching fails.
        EXPECT_TRUE(mModel->cache(error, messages, true)) << static_cast<const char*>(error);
        return *mModel;
    }

    CLevelActorScope mScope;
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
    std::unique_ptr<CDeformableModelInstance> mModel;
};

// Each case writes a model under the same name, initialises a driver that does not require
// patterns, and compares the patterns found with the table. A number is looked up from 1 upwards
// and the first gap ends the search.
TEST_F(AnimatedTagsTest, TheNumberedAnimationsGiveThePatternsInNumberOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> animations;
        // An animation index of 0 means "pattern position plus one", which spares the long case
        // from listing its indices.
        std::vector<BehaviorPattern> patterns; // {kind, animation index}
    };
    using B = BehaviorPattern;
    // The expected index is the animation's place in the list, not the number in its name. In the
    // second case number 2 is matched by Tags2JustMoving, the fourth entry, so its index is 3.
    const Case cases[] = {
        {"1, 2 and 4: number 4 is never reached",
         {"Tags0Idle", "Tags1JustMoving", "Tags2Attacking", "Tags4NotAttacking"},
         {{B::eJustMoving, 1}, {B::eAttacking, 2}}},
        {"JustMoving wins over Attacking for one number",
         {"Tags0Idle", "Tags1NotAttacking", "Tags2Attacking", "Tags2JustMoving"},
         {{B::eNotAttacking, 1}, {B::eJustMoving, 3}}},
        {"names match in any case",
         {"Tags0Idle", "TAGS1attacking", "tags2JUSTMOVING"},
         {{B::eAttacking, 1}, {B::eJustMoving, 2}}},
        {"a leading zero is not the number", {"Tags0Idle", "Tags01JustMoving"}, {}},
        {"ten is written in decimal", numberedTagsAnimations("Tags", std::vector<std::string>(10, "Attacking")),
         std::vector<BehaviorPattern>(10, {B::eAttacking, 0})},
    };
    for (const Case& c : cases) {
        writeTags(c.animations);
        AnimatedTagsForMovementAndBehavior tags;
        ASSERT_TRUE(tags.init(cached(), false)) << c.what;
        // Fatal, because the loop below indexes the expected patterns by the driver's count and
        // would run past them if the counts differed.
        ASSERT_EQ(tags.mBehaviorPatterns.mCount, int(c.patterns.size())) << c.what;
        for (int i = 0; i < tags.mBehaviorPatterns.mCount; ++i) {
            EXPECT_EQ(tags.mBehaviorPatterns[i].mBehavior, c.patterns[i].mBehavior) << c.what << ", pattern " << i;
            // In the case of ten, pattern 0 expects animation 1 and pattern 9 expects animation
            // 10; a listed index such as 3 is taken as it stands.
            const int index = c.patterns[i].mAnimationIndex != 0 ? c.patterns[i].mAnimationIndex : i + 1;
            EXPECT_EQ(tags.mBehaviorPatterns[i].mAnimationIndex, index) << c.what << ", pattern " << i;
        }
        // Holds for the leading-zero case too: animation 1 is started even when no pattern was
        // found.
        EXPECT_EQ(mModel->mChannels[0].mAnimation, 1) << c.what << ": animation 1 starts";
        // The next case rewrites Tags.dfm. The instance has to go first and then the cache
        // entries, or the next caching would return this case's model.
        mModel.reset();
        CDeformableModelCache::removeUnused(false);
        CSkeletonCache::removeUnused(false);
        CSkeletalAnimationFileCache::removeUnused(false);
    }
}

TEST_F(AnimatedTagsTest, WithoutNumberedAnimationsOnlyARequiringOwnerFails) {
    // Neither name carries a number after the model's name, so the search fails at number 1 and
    // the pattern list stays empty.
    writeTags({"Tags0Idle", "TagsWander"});
    CReportCapture report;
    AnimatedTagsForMovementAndBehavior required;
    EXPECT_FALSE(required.init(cached(), true));
    EXPECT_NE(report.text().find("There were no properly named animations found in the Animated Tag model Tags.dfm. "
                                 "They must be named similarly to 1JustMoving, 2NotAttacking, 3Attacking, and so on "
                                 "and so forth.\n"),
              std::string::npos)
        << report.text();
    AnimatedTagsForMovementAndBehavior optional;
    // The call to cached makes a new instance and frees the one given to the first driver, which
    // is not used again.
    EXPECT_TRUE(optional.init(cached(), false));
    EXPECT_EQ(optional.mBehaviorPatterns.mCount, 0);
    EXPECT_EQ(mModel->mChannels[0].mAnimation, 1) << "animation 1 starts all the same";

    // This instance has a name but was never cached, so it has no skeleton. That fails even for an
    // owner that does not require patterns.
    CDeformableModelInstance unloaded;
    unloaded.setModelName("Tags.dfm");
    // Drops the earlier message, so that the text searched below can only come from this call.
    report.clear();
    EXPECT_FALSE(optional.init(unloaded, false)) << "no skeleton";
    EXPECT_NE(report.text().find("It appears the model for the animation tags is not properly cached"),
              std::string::npos);
}

TEST_F(AnimatedTagsTest, TheBehaviourIndexFollowsChannelZeroAndNamesNoPatternOutsideTheArray) {
    writeTags(numberedTagsAnimations("Tags", {"JustMoving", "Attacking"}));
    AnimatedTagsForMovementAndBehavior tags;
    ASSERT_TRUE(tags.init(cached(), true));
    // The behaviour index is channel 0's animation minus one: animation 1, started by init, gives
    // 0.
    EXPECT_EQ(tags.calculateCurrentBehaviorIndex(), 0);
    ASSERT_NE(tags.currentBehavior(), nullptr);
    EXPECT_EQ(tags.currentBehavior()->mBehavior, BehaviorPattern::eJustMoving);
    // Steps a little past the 1-s boundary rather than onto it, so the second animation is clearly
    // the one playing. Animation 2 gives index 1.
    tags.update(1.1f); // 1 s per animation: the second plays
    EXPECT_EQ(tags.calculateCurrentBehaviorIndex(), 1);
    EXPECT_EQ(tags.currentBehavior()->mBehavior, BehaviorPattern::eAttacking);
    // The total is now 2.1 s, past both animations. Animation 0 gives index -1, which must name no
    // pattern instead of reading before the array.
    tags.update(1.0f); // ... then animation 0 again: the authored run is over
    EXPECT_EQ(tags.calculateCurrentBehaviorIndex(), -1);
    EXPECT_EQ(tags.currentBehavior(), nullptr);
    // A model that plays an animation past the patterns names no behaviour either.
    tags.mBehaviorPatterns.n(1);
    // With the list cut to one pattern, animation 2 still gives index 1, which is now equal to the
    // count. This is the upper bound that currentBehavior has to check.
    mModel->setAnimation(2, 0.0f, 0.0f, 0);
    EXPECT_EQ(tags.calculateCurrentBehaviorIndex(), 1);
    EXPECT_EQ(tags.currentBehavior(), nullptr);
}

TEST_F(AnimatedTagsTest, ATagIsPlacedInBodySpaceAndAMissingOneLeavesTheOutputs) {
    writeTags(numberedTagsAnimations("Tags", {"JustMoving"}));
    AnimatedTagsForMovementAndBehavior tags;
    ASSERT_TRUE(tags.init(cached(), true));
    tags.update(0.5f); // frame 15 of 30: half way
    // Starts from values the tag never has, so the zeros expected in y and z prove that the
    // position was written.
    CVector p(9, 9, 9);
    CMatrix m = GenMatrix(CEulerAngles(0, 0, 0));
    ASSERT_TRUE(tags.tryToGetPositionAndOrientationOfTag("Walk", p, m));
    EXPECT_NEAR(p.x, 1.5f, kTagTolerance);
    EXPECT_NEAR(p.y, 0.0f, kTagTolerance);
    EXPECT_NEAR(p.z, 0.0f, kTagTolerance);
    const CVector forward = m.getBodyZAxisInInertialSpace(); // a quarter turn about y
    // The absolute value accepts a turn either way about y; the test pins the axis, not the sign.
    EXPECT_NEAR(std::fabs(forward.x), 1.0f, kTagTolerance);
    EXPECT_NEAR(forward.z, 0.0f, kTagTolerance);

    // Capturing starts after the successful lookup, so the text holds only what the failed one
    // reports.
    CReportCapture report;
    CVector q(7, 8, 9);
    CMatrix n = GenMatrix(CEulerAngles(0, 0, 0));
    EXPECT_FALSE(tags.tryToGetPositionAndOrientationOfTag("Run", q, n));
    EXPECT_EQ(q.x, 7.0f);
    EXPECT_EQ(q.z, 9.0f);
    // The identity's first element is 1 and a quarter turn about y would make it 0, so this shows
    // that the matrix was left alone.
    EXPECT_EQ(n.m0, 1.0f);
    EXPECT_NE(report.text().find("Failed finding tag Run in the Animated Tag model Tags.dfm."), std::string::npos);
}

// ---- The tag attachments actor ----------------------------------------------------------------

class TagAttachmentsTest : public AnimatedTagsTest {
  protected:
    // The actor at (10, 0, 0) turned a quarter about y, with the properties, set up.
    VelbinAnimatedTagAttachments* attachments(const CLevelFileWriter::Pairs& more, bool setUp = true) {
        // The model comes first and the caller's properties are added after it; all of them are
        // given to the actor when it is placed, before set-up runs.
        CLevelFileWriter::Pairs p = {{"mTagsModel", "Tags.dfm"}};
        p.insert(p.end(), more.begin(), more.end());
        auto* a = static_cast<VelbinAnimatedTagAttachments*>(
            CLevelActorScope::placeWith("VelbinAnimatedTagAttachments", "Carrier0", p));
        const CVector at(10.0f, 0.0f, 0.0f);
        const CMatrix turned = GenMatrix(CEulerAngles(0.0f, 1.5707964f, 0.0f));
        a->setPos(&at, &turned);
        // Passing false leaves the actor placed but not set up, so that a test can change it first
        // and check the refusal itself.
        if (setUp) {
            String error;
            EXPECT_TRUE(CLevelActorScope::setUp(a, &error)) << static_cast<const char*>(error);
        }
        return a;
    }
    static CVector worldOf(const VelbinAnimatedTagAttachments& a, const CVector& body) {
        // Turns the body-space offset by the actor's matrix, then adds its position. With the
        // quarter turn, (1.5, 0, 0) ends up along z, so the result stays at x = 10 and moves 1.5
        // in z.
        return a.pos + a.bodyMatrix.xformB2I(body);
    }
};

TEST_F(TagAttachmentsTest, ANewActorNamesTheFormationModelAndSetUpRefusesBadModels) {
    // Placed without properties and never set up, so the values checked are those the actor is
    // constructed with.
    auto* fresh =
        static_cast<VelbinAnimatedTagAttachments*>(CLevelActorScope::place("VelbinAnimatedTagAttachments", "Fresh0"));
    EXPECT_STREQ(fresh->mTagsModel.getModelName(), VelbinAnimatedTagAttachments::kDefaultTagsModel);
    EXPECT_TRUE(fresh->mShouldModifyOrientation);
    EXPECT_TRUE(fresh->mDrawPaths);
    EXPECT_FALSE(fresh->mShouldStartAnimated);
    deleteActor(fresh);

    writeTags({"Tags0Idle", "Tags1JustMoving"});
    struct Case {
        const char* model;
        const char* error;
    };
    const Case cases[] = {
        {"", "A Tags Model has not been specified."},
        {"Missing.dfm", "The Tags Model cannot be found or is not valid."},
    };
    for (const Case& c : cases) {
        VelbinAnimatedTagAttachments* a = attachments({}, false);
        // Replaces the valid Tags.dfm that the helper gave, so the model's name is the only cause
        // of the refusal.
        a->mTagsModel.setModelName(c.model);
        String error;
        EXPECT_FALSE(CLevelActorScope::setUp(a, &error)) << c.model;
        EXPECT_STREQ(static_cast<const char*>(error), c.error);
        deleteActor(a);
    }
}

TEST_F(TagAttachmentsTest, TheRowsComeInSlotPairsAfterTheFourSingleOnes) {
    CEntityClassType& c = VelbinAnimatedTagAttachments::registryEntry;
    // Listed in the order the rows should have: four single properties, then an actor and its tag
    // for each slot. Only the order is compared, so the slots left out here do not matter.
    const char* keys[] = {"mTagsModel",
                          "mShouldStartAnimated",
                          "mShouldModifyOrientation",
                          "mDrawPaths",
                          "mActors[0]",
                          "mTags[0]",
                          "mActors[1]",
                          "mTags[14]"};
    // Starts below zero so that the first row may have index 0.
    int last = -1;
    for (const char* key : keys) {
        const CEntityProperty* row = c.findProperty(key);
        ASSERT_NE(row, nullptr) << key;
        EXPECT_GT(row->index, last) << key;
        last = row->index;
    }
    // Slots run from 0 to 14, so 15 is the first that must not exist.
    EXPECT_EQ(c.findProperty("mActors[15]"), nullptr);
    EXPECT_EQ(c.findProperty("mTags[14]")->type, CEntityProperty::eDataString);
    EXPECT_EQ(c.findProperty("mActors[14]")->type, CEntityProperty::eDataActorHandle);
}

TEST_F(TagAttachmentsTest, CarriedActorsFollowTheirTagsAndTurnWithThemWhenAsked) {
    writeTags(numberedTagsAnimations("Tags", {"JustMoving"}));
    // Two rounds over the same model: the position must follow the tag in both, and only the
    // facing depends on the flag.
    for (bool modify : {true, false}) {
        CActor* box =
            CLevelActorScope::placeWith("VelbinBlockingVolume", modify ? "Turned" : "Kept", {{"orient", "0, 0, 0"}});
        VelbinAnimatedTagAttachments* a =
            attachments({{"mShouldStartAnimated", "1"}, {"mShouldModifyOrientation", modify ? "1" : "0"}});
        // Slots 0 and 1 stay empty, so the carrying has to pass over them to reach this one.
        a->mActors[2] = CEntityHandle<CActor>(box);
        a->mTags[2] = "Walk";
        a->process(0.5f);
        // Half a second into the walk the tag is at x = 1.5 in the body's space; worldOf turns
        // that into the place where the box should be.
        const CVector expected = worldOf(*a, CVector(1.5f, 0.0f, 0.0f));
        EXPECT_NEAR(box->pos.x, expected.x, kTagTolerance) << modify;
        EXPECT_NEAR(box->pos.y, expected.y, kTagTolerance) << modify;
        EXPECT_NEAR(box->pos.z, expected.z, kTagTolerance) << modify;
        const CVector forward = box->bodyMatrix.getBodyZAxisInInertialSpace();
        if (modify) { // the actor's quarter turn and the tag's: facing back along z
            EXPECT_NEAR(std::fabs(forward.z), 1.0f, kTagTolerance);
            EXPECT_NEAR(forward.x, 0.0f, kTagTolerance);
        } else {
            // The box was placed with no turn and the flag is off, so it still faces along
            // positive z, although the actor and the tag are both turned.
            EXPECT_NEAR(forward.z, 1.0f, kTagTolerance) << "keeps facing its own way";
        }
        deleteActor(a);
        deleteActor(box);
    }
}

TEST_F(TagAttachmentsTest, HalfFilledAndMissingSlotsAreSkippedAndTheOthersGoOn) {
    writeTags(numberedTagsAnimations("Tags", {"JustMoving"}));
    CActor* alone = CLevelActorScope::placeWith("VelbinBlockingVolume", "Alone", {{"pos", "1, 2, 3"}});
    CActor* lost = CLevelActorScope::placeWith("VelbinBlockingVolume", "Lost", {{"pos", "4, 5, 6"}});
    CActor* carried = CLevelActorScope::placeWith("VelbinBlockingVolume", "Carried", {});
    VelbinAnimatedTagAttachments* a = attachments({});
    a->mActors[0] = CEntityHandle<CActor>(alone); // an actor without a tag
    a->mTags[1] = "Walk";                         // a tag without an actor
    a->mActors[2] = CEntityHandle<CActor>(lost);  // a tag the model lacks
    a->mTags[2] = "Run";
    // Comes after the three slots that cannot be carried, so it is moved only if each of them is
    // skipped without ending the loop.
    a->mActors[3] = CEntityHandle<CActor>(carried);
    a->mTags[3] = "Walk";
    CReportCapture report;
    a->process(0.1f);
    EXPECT_EQ(alone->pos.x, 1.0f);
    EXPECT_EQ(lost->pos.z, 6.0f);
    EXPECT_NE(report.text().find("Failed finding tag Run in the Animated Tag model Tags.dfm."), std::string::npos);
    EXPECT_NEAR(carried->pos.x, a->pos.x, kTagTolerance) << "not animating: the first frame's tag at the origin";
    // Slot 2 keeps its handle to the deleted actor, so the next step meets a handle that was once
    // good.
    deleteActor(lost);
    a->process(0.1f); // a handle that no longer resolves is skipped
    EXPECT_NEAR(carried->pos.x, a->pos.x, kTagTolerance);
}

TEST_F(TagAttachmentsTest, TheScriptSwitchesAnimatingAndResetPosesTheFirstFrameOfAStoppedActor) {
    writeTags(numberedTagsAnimations("Tags", {"JustMoving"}));
    VelbinAnimatedTagAttachments* a = attachments({});
    EXPECT_FALSE(a->mIsAnimating);
    // The actor starts out stopped, so the first toggle has to start it.
    a->toggleAnimating();
    EXPECT_TRUE(a->mIsAnimating);
    a->process(0.5f);
    a->stopAnimating();
    // Had it gone on playing, the tag would have left x = 1.5 for the end of its walk; the check
    // below finds it unmoved.
    a->process(0.5f); // holds the pose
    CVector p;
    CMatrix m;
    ASSERT_TRUE(a->mTagDriver.tryToGetPositionAndOrientationOfTag("Walk", p, m));
    EXPECT_NEAR(p.x, 1.5f, kTagTolerance);
    // No process call follows before the tag is read again, so the reset itself has to pose the
    // first frame, where x is 0. It also leaves the actor stopped.
    a->resetAnimation();
    EXPECT_FALSE(a->mIsAnimating);
    ASSERT_TRUE(a->mTagDriver.tryToGetPositionAndOrientationOfTag("Walk", p, m));
    EXPECT_NEAR(p.x, 0.0f, kTagTolerance);
    a->startAnimating();
    EXPECT_TRUE(a->mIsAnimating);
}

} // namespace
