// Effect instances: timing out and dying, hibernation and waking, the display-list node with its
// renderers culled and sorted per group, following pointers and models, code inputs and the
// set-ups that fail.
#include "engine/media/effects/color_variables.h"
#include "engine/media/effects/float_variables.h"
#include "engine/media/effects/orient_variables.h"
#include "engine/media/effects/vector_variables.h"
#include "engine/scene/display_list.h"
#include "tests/engine/media/effects/arm_model.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/particle_checks.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest.h>

namespace {

// Caches a written effect under the name and starts it; the handle.
int startWritten(const SEffectFileDesc& file, const char* name) {
    // A load that fails is recorded as a test failure with the loader's message. The handle
    // returned is 0 when the effect cannot start, so callers can test it directly.
    std::string error;
    std::unique_ptr<CEffect> effect = loadEffect(file, &error);
    EXPECT_NE(effect, nullptr) << error;
    // The cache takes the effect over here; the local pointer is empty afterwards, and the effect
    // is reached through its name.
    adoptEffect(std::move(effect), name);
    return gFlarion->startEffect(name, 0, true);
}

// A duration of 0 means the effect never times out. The optional colour code input is enough on
// its own to keep an unseen instance from hibernating.
SEffectFileDesc endlessFile(float duration = 0.0f, bool codeInput = false) {
    SEffectFileDesc file;
    file.defaultDuration = duration;
    if (codeInput) {
        SEffectVariableDesc tint;
        tint.type = 31;
        tint.name = "Tint";
        file.variables = {tint};
    }
    return file;
}

// Gives each test a running effect system, a guarded camera, a display list whose two clip volumes
// decide what is seen, and a log of the reports. Members are destroyed in reverse order, so mRun
// outlives the others.
class EffectInstanceTest : public ::testing::Test {
  protected:
    // Nothing is seen: both clip volumes far away.
    void hideEverything() {
        const CBoundingBox3D away(CVector(1000, 1000, 1000), CVector(1001, 1001, 1001));
        mList.masterClipVolume.setToBox(away);
        mList.visibleVolume.setToBox(away);
    }
    void showEverything() {
        // A volume without slabs has no side to cull against, so everything passes.
        mList.masterClipVolume.numSlabs = 0;
        mList.visibleVolume.numSlabs = 0;
    }

    CFlarionRun mRun;
    CMini3DCameraGuard mCamera;
    CDisplayList mList;
    CReportCapture mLog;
};

TEST_F(EffectInstanceTest, ADurationReleasesAtTheStepThatReachesItAndTheNextStepFreesIt) {
    // With steps of 0.5, a duration of 2 is reached at step 4: the instance is released there and
    // its handle gives null from step 5. Zero and negative durations never release.
    struct SCase {
        float duration;
        int releasedAt; // -1: never
    } cases[] = {{2.0f, 4}, {0.0f, -1}, {-1.0f, -1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.duration);
        const int h = startWritten(endlessFile(), "timed");
        ASSERT_TRUE(gFlarion->setEffectDuration(h, c.duration));
        for (int step = 1; step <= 10; ++step) {
            // addToDisplayList() is not called in this test, and that is where an instance goes to
            // sleep, so the endless cases stay active for all ten steps.
            gFlarion->process(0.5f, 0);
            if (c.releasedAt > 0 && step > c.releasedAt) {
                EXPECT_EQ(gFlarion->getEffectInstanceFromHandle(h), nullptr)
                    << "no particle systems: dead and freed in the next pass";
                break;
            }
            const CEffectInstance* i = gFlarion->getEffectInstanceFromHandle(h);
            ASSERT_NE(i, nullptr) << step;
            EXPECT_EQ(i->mState, step == c.releasedAt ? eEffectReleased : eEffectActive) << step;
        }
        // Frees the name, since the next case caches its own effect as "timed".
        gFlarion->uncacheEffect("timed");
    }
}

TEST_F(EffectInstanceTest, AReleasedInstanceLivesWhileItsParticlesDo) {
    SRig rig;
    // The sub-module asks for the age attribute and for the death pass, the two things the
    // callback below depends on.
    CTestSubModule* reaper = rig.sub(bit(eParticleAttribAge), eParticleProcessDeath);
    reaper->onDeath = [reaper](CEffectInstance* instance, SParticleSystemInstance* block, char* records) {
        CParticleSystem* system = reaper->system();
        char* p = records;
        // The end is worked out anew on each turn because removeParticle() lowers mCount. After a
        // removal p stays put, since another record may now stand there; stepping on would skip
        // it.
        while (p < block->records() + block->mCount * system->mParticleSize) {
            if (*reaper->attribFloat(p, eParticleAttribAge) >= 0.3f) {
                system->removeParticle(instance, block, p);
            } else {
                p += system->mParticleSize;
            }
        }
    };
    ASSERT_NE(rig.start(), 0);
    rig.system->addParticle(rig.instance(), rig.block(), 0.0f);
    rig.system->addParticle(rig.instance(), rig.block(), 0.0f);
    // Staggers the two ages. The first step of 0.2 brings this particle to 0.4, past the limit of
    // 0.3, while the other reaches 0.2 and goes one step later.
    rig.num(1, eParticleAttribAge) = 0.2f;
    gFlarion->releaseEffect(rig.handle);
    gFlarion->process(0.2f, 0);
    EXPECT_EQ(rig.count(), 1);
    gFlarion->process(0.2f, 0);
    EXPECT_EQ(rig.count(), 0);
    // The last particle died in this pass, yet the instance is still there and released; only the
    // next pass finds it empty and frees it.
    ASSERT_NE(rig.instance(), nullptr);
    EXPECT_EQ(rig.instance()->mState, eEffectReleased);
    gFlarion->process(0.2f, 0);
    EXPECT_EQ(rig.instance(), nullptr) << "found empty, dead, and freed in the same pass";
    EXPECT_EQ(CFlarionRun::liveInstances(), 0);
}

TEST_F(EffectInstanceTest, AnEndlessEffectNobodySeesOrFollowsHibernates) {
    // Declared outside the loop because the attached case hands over their addresses, which are
    // read again on later steps.
    const CVector at(0, 0, 30);
    const CMatrix turn = kMatrixIdentity;
    struct SCase {
        const char* name;
        SEffectFileDesc file;
        bool attach;
        bool seen;
        // Only the first case sleeps; each of the others changes one condition and so shows that
        // this condition alone keeps the instance awake.
        bool sleeps;
    } cases[] = {
        {"endless, unseen, unattached", endlessFile(), false, false, true},
        {"with a colour code input", endlessFile(0.0f, true), false, false, false},
        {"attached", endlessFile(), true, false, false},
        {"with a duration", endlessFile(5.0f), false, false, false},
        {"seen", endlessFile(), false, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.seen ? showEverything() : hideEverything();
        const int h = startWritten(c.file, "quiet");
        gFlarion->setEffectPosition(h, at);
        if (c.attach) {
            gFlarion->attachEffectPositionAndOrientation(h, &at, &turn);
        }
        gFlarion->process(0.5f, 0);
        // This call decides on hibernation. The process() before it has already run, so each
        // instance has aged 0.5 by now; the process() after it ages only those still awake, to
        // 1.0.
        gFlarion->addToDisplayList(mList, 0);
        CEffectInstance* i = gFlarion->getEffectInstanceFromHandle(h);
        EXPECT_EQ(i->mState, c.sleeps ? eEffectHibernating : eEffectActive);
        EXPECT_EQ(mList.numNodes, 0) << "nothing to draw";
        gFlarion->process(0.5f, 0);
        EXPECT_EQ(i->mAge, c.sleeps ? 0.5f : 1.0f) << "a sleeper does not age";
        if (c.sleeps) {
            // The position is the one it already has: the call itself wakes the sleeper, not a
            // change of place.
            EXPECT_TRUE(gFlarion->setEffectPosition(h, at));
            EXPECT_EQ(i->mState, eEffectActive) << "moving it wakes it";
        }
        gFlarion->uncacheEffect("quiet");
    }
}

TEST_F(EffectInstanceTest, ASleeperWithoutBoundsWakesOnTheSphereTestAndOneWithBoundsOnItsBox) {
    for (bool bounded : {false, true}) {
        SCOPED_TRACE(bounded);
        std::vector<int> drawn;
        auto effect = std::make_unique<CEffect>();
        giveEffectFrame(*effect);
        if (bounded) {
            // The renderer's box lies around z = 50 while the instance starts at z = 20, so a test
            // of the box and a test around the position cannot pass for the same reason.
            addModule(*effect, new CTestRenderer(1, CBoundingBox3D(CVector(-1, -1, 49), CVector(1, 1, 51)), &drawn));
        }
        adoptEffect(std::move(effect), "sleeper");
        const int h = gFlarion->startEffect("sleeper", CVector(0, 0, 20));
        hideEverything();
        if (!bounded) {
            // The box test of empty bounds must not decide: with nothing in the visible volume it
            // would never pass.
            mList.visibleVolume.setEmpty();
        }
        gFlarion->addToDisplayList(mList, 0);
        CEffectInstance* i = gFlarion->getEffectInstanceFromHandle(h);
        ASSERT_EQ(i->mState, eEffectHibernating);
        // Without a renderer the bounds stay empty, and an empty box has a huge positive minimum.
        EXPECT_EQ(i->mBounds.min.z, bounded ? 49.0f : 1e37f);
        // Nothing has come into view yet, so a second call must leave the sleeper asleep.
        gFlarion->addToDisplayList(mList, 0);
        EXPECT_EQ(i->mState, eEffectHibernating);
        // Only the volume each test reads comes into view.
        if (bounded) {
            mList.visibleVolume.numSlabs = 0;
        } else {
            // The box runs from 15 to 25 in z and so surrounds the instance at 20, while the
            // visible volume stays empty.
            mList.masterClipVolume.setToBox(CBoundingBox3D(CVector(-5, -5, 15), CVector(5, 5, 25)));
        }
        gFlarion->addToDisplayList(mList, 0);
        EXPECT_EQ(i->mState, eEffectActive);
        // Waking and drawing happen in the same call: the bounded effect adds its node at once,
        // and the other has no renderer to add one for.
        EXPECT_EQ(mList.numNodes, bounded ? 1 : 0);
        gFlarion->uncacheEffect("sleeper");
    }
}

void chainSeen(CDisplayList&, CDisplayListNode* node, void* data) {
    // data is the vector given when the callback was set, so the test can see which nodes were
    // passed on and how often.
    static_cast<std::vector<CDisplayListNode*>*>(data)->push_back(node);
}

TEST_F(EffectInstanceTest, RenderersAreCulledAndDrawnFarthestFirstGroupByGroup) {
    std::vector<int> drawn;
    auto effect = std::make_unique<CEffect>();
    giveEffectFrame(*effect);
    effect->mSortBias = 3.0f;
    auto box = [](float z) { return CBoundingBox3D(CVector(-1, -1, z - 1), CVector(1, 1, z + 1)); };
    // The first number is the mark that ends up in drawn, followed by the box, the list, the
    // render key and the node flags. 66 is 0x42, so the renderer flagged 2 differs by lacking
    // 0x40.
    addModule(*effect, new CTestRenderer(10, box(10), &drawn, 1, 66));
    addModule(*effect, new CTestRenderer(20, box(20), &drawn, 1, 66 | 0x80));
    addModule(*effect, new CTestRenderer(5, box(5), &drawn, 2, 2));
    CFlarionModule* off = addModule(*effect, new CTestRenderer(99, box(1), &drawn, 1, 66));
    // Its box spans z 0 to 2. Were a disabled renderer counted, the lower bound checked below
    // would be 0 and not 4.
    off->mEnabled = false;
    CFlarionModule* quietParent = addModule(*effect, new CParticleSystem);
    addModule(*effect, new CTestRenderer(15, box(15), &drawn, 1, 66), quietParent);
    quietParent->mEnabled = false;
    // An empty box is never visible, so 98 must not turn up in the drawn list although the module
    // is enabled.
    CFlarionModule* empty = addModule(*effect, new CTestRenderer(98, CBoundingBox3D(), &drawn, 1, 66));
    (void)empty;
    adoptEffect(std::move(effect), "show");
    std::vector<CDisplayListNode*> chained;
    const int h = gFlarion->startEffect("show", CVector(0, 0, 0));
    ASSERT_TRUE(gFlarion->setEffectSetupDisplayListChainDataCallback(h, chainSeen, &chained));
    gFlarion->addToDisplayList(mList, 0);
    ASSERT_EQ(mList.numNodes, 1);
    CDisplayListNode* node = &mList.nodes[0];
    EXPECT_EQ(chained, std::vector<CDisplayListNode*>{node});
    EXPECT_EQ(node->sortBias, 3.0f);
    EXPECT_EQ(node->flags & ~kNodeWorldSpace, 0x2002 | 0x80) << "0x40 cleared by the plain renderer, 0x80 added";
    // The nearest box that counts starts at 5 - 1 = 4 and the farthest ends at 20 + 1 = 21, so the
    // middle is 25 / 2 = 12.5.
    EXPECT_EQ(node->centre, CVector(0, 0, 12.5f)) << "the visible boxes, 4 to 21";
    const CEffectInstance* i = gFlarion->getEffectInstanceFromHandle(h);
    EXPECT_EQ(i->mBounds.min.z, 4.0f);
    EXPECT_EQ(i->mBounds.max.z, 21.0f);

    SDisplayListCallbackInfo info{};
    info.node = node;
    // Calls the render callback directly with a hand-made info block, so the drawing order is
    // checked without rendering the display list.
    effectRenderCallback(&info);
    EXPECT_EQ(drawn, (std::vector<int>{20, 10, 5})) << "group 1 farthest first, then group 2; the renderer "
                                                       "under a disabled module is listed but not drawn";
}

TEST_F(EffectInstanceTest, AttachedInstancesFollowPointersAndModels) {
    // Declared first and so destroyed last, after the model has emptied its caches and the disc
    // object is gone.
    CFileSystemReset fileSystem;
    CTempDisc disc;
    CArmModel::add(disc);
    disc.mount();
    CArmModel arm;
    CVector at(1, 2, 3);
    CMatrix turn;
    turn.genMatrix(CEulerAngles(0, 1.5707964f, 0));
    const int h = startWritten(endlessFile(), "follower");
    CEffectInstance* i = gFlarion->getEffectInstanceFromHandle(h);
    ASSERT_TRUE(gFlarion->attachEffectPositionAndOrientation(h, &at, nullptr));
    // Changed after attaching: the instance keeps the pointer and reads it on each step, so the
    // variable must outlive the attachment.
    at = CVector(4, 5, 6);
    gFlarion->process(0.1f, 0);
    EXPECT_EQ(i->mPosition, at);
    EXPECT_EQ(i->mOrientation, kMatrixIdentity) << "no orientation followed";
    ASSERT_TRUE(gFlarion->detachEffect(h));
    at = CVector(7, 8, 9);
    gFlarion->process(0.1f, 0);
    EXPECT_EQ(i->mPosition, CVector(4, 5, 6)) << "detached: the last place stays";

    // The model stands at (10, 0, 0) turned a quarter about y; its "hand" is 1.75 ft up.
    at = CVector(10, 0, 0);
    // A turn about y does not change heights, so the tag's 1.75 carries over unchanged on top of
    // the model's position.
    ASSERT_TRUE(gFlarion->attachEffectToDeformableModelTag(h, &arm.instance(), &at, &turn, "hand"));
    gFlarion->process(0.1f, 0);
    EXPECT_NEAR(i->mPosition.x, 10.0f, 1e-5f);
    EXPECT_NEAR(i->mPosition.y, 1.75f, 1e-5f);
    EXPECT_NEAR(i->mPosition.z, 0.0f, 1e-5f);
    EXPECT_TRUE(i->mOrientation.isEqualToWithinTolerance(turn, 1e-5f));
    // Attaching again replaces the tag without a detach in between. Bone 1 has its joint at y = 1.
    ASSERT_TRUE(gFlarion->attachEffectToDeformableModelBone(h, &arm.instance(), &at, &turn, 1));
    gFlarion->process(0.1f, 0);
    EXPECT_NEAR(i->mPosition.y, 1.0f, 1e-5f);

    // Attaching to a tag the model lacks still succeeds; the name is looked up on each step, and
    // that is where the report comes from.
    ASSERT_TRUE(gFlarion->attachEffectToDeformableModelTag(h, &arm.instance(), &at, &turn, "foot"));
    mLog.clear();
    gFlarion->process(0.1f, 0);
    gFlarion->process(0.1f, 0);
    const std::string line =
        "FLARION: Can't find tag 'foot' in model 'arm.bfm' to which effect 'follower' is attached\n";
    size_t seen = 0;
    // Counts every occurrence in the log by searching on from one past the last hit. The inner at
    // is a text position and hides the vector of that name.
    for (size_t at = mLog.text().find(line); at != std::string::npos; at = mLog.text().find(line, at + 1)) {
        ++seen;
    }
    EXPECT_EQ(seen, 2u) << "each frame";
    EXPECT_NEAR(i->mPosition.y, 1.0f, 1e-5f) << "left where it was";
}

TEST_F(EffectInstanceTest, CodeInputSlotsStartAtTheirDefaults) {
    SEffectFileDesc file;
    SEffectVariableDesc f;
    f.type = 8;
    f.name = "Heat";
    f.numbers = {0.5f, 0.0f, 1.0f};
    SEffectVariableDesc v;
    v.type = 18;
    v.name = "Wind";
    v.numbers = {1, 2, 3, 0};
    SEffectVariableDesc o;
    o.type = 30;
    o.name = "Turn";
    o.numbers = {0.25f, 0.5f, 0.75f};
    SEffectVariableDesc c;
    c.type = 31;
    c.name = "Tint";
    c.colour = 0x11223344u;
    SEffectVariableDesc plain;
    // The plain constant comes first, so the inputs are variables 1 to 4 and a slot number cannot
    // be mistaken for a variable index. It takes no slot, which leaves a count of 4.
    file.variables = {plain, f, v, o, c};
    const int h = startWritten(file, "inputs");
    const CEffect* effect = gFlarion->getEffect("inputs");
    EXPECT_EQ(effect->mCodeInputCount, 4);
    const CEffectInstance* i = gFlarion->getEffectInstanceFromHandle(h);
    // Of the three numbers written for "Heat" the first, 0.5, is the default. "Wind" likewise
    // starts from the first three of its four.
    EXPECT_EQ(i->getCodeInputValue(static_cast<const CFloatCodeInput*>(effect->mVariables[1])), 0.5f);
    EXPECT_EQ(i->getCodeInputValue(static_cast<const CVectorCodeInput*>(effect->mVariables[2])), CVector(1, 2, 3));
    const CEulerAngles turn = i->getCodeInputValue(static_cast<const COrientCodeInput*>(effect->mVariables[3]));
    // The heading is the second of the three angles written, hence 0.5 and not 0.25.
    EXPECT_EQ(turn.heading, 0.5f);
    EXPECT_EQ(i->getCodeInputValue(static_cast<const CColorCodeInput*>(effect->mVariables[4])), 0x11223344u);
}

TEST_F(EffectInstanceTest, MoreFramesThanAnInstanceHoldsFailTheStart) {
    SEffectFileDesc file;
    file.frames = std::vector<SRefFrameDesc>(97);
    // The effect itself loads and is cached with 97 frames; it is the start that fails, giving
    // handle 0.
    EXPECT_EQ(startWritten(file, "crowded"), 0);
    EXPECT_NE(mLog.text().find("FLARION: Failed to set frame instance count of 97! (max is 96)\n"), std::string::npos);
    // The failed start must not leave a half-built instance behind.
    EXPECT_EQ(CFlarionRun::liveInstances(), 0);
    // 96 is the limit itself and must still start.
    file.frames.resize(96);
    EXPECT_NE(startWritten(file, "full"), 0);
}

} // namespace
