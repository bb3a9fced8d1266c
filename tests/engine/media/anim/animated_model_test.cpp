// The animated model actor: each play pattern against its formula, speed ramps and stops, the
// one-frame model, frames set by script, and the class's property rows.
#include "engine/actors/entity_class_registry.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/animated/animated_model.h"
#include "engine/render/model_cache.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/physics_scene.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"

#include <cmath>
#include <cstddef>
#include <gtest/gtest.h>
#include <memory>

namespace {

const double kPiDouble = 3.14159265358979323846;

// Plays small generated models through the real actor and compares the position reached with a
// value worked out by hand. SetUp writes two models to a temporary disc, starts the model cache
// and registers the actor classes; place() then creates and sets up an actor, play() starts it,
// run() or process() advances time, and position() reads the result as a fraction from 0 to 1.
// Calling place() again replaces the actor, so cases within a test do not affect each other.
class AnimatedModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initScratchMemory();
        disc = std::make_unique<CTempDisc>();
        // Thirty-one frames make 30 the last frame, and at 30 frames a second that is exactly one
        // second. The second model has a single frame and so no duration.
        disc->add("models/door.smb", writeModelFile(animated(31)));
        disc->add("models/still.smb", writeModelFile(animated(1)));
        disc->mount();
        CModelCache::init();
        gActorClassRegistry.clear();
        // Registered from base to derived, so the animated model's property rows can follow those
        // of the prop.
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        CProp::initClass(&gActorClassRegistry);
        CAnimatedModel::initClass(&gActorClassRegistry);
    }
    void TearDown() override {
        // The actor goes before the cache its model came from, and the disc goes last.
        model.reset();
        CModelCache::kill();
        disc.reset();
    }
    // One part moving along x over the frames, 30 frames a second.
    static SModelDesc animated(int frames) {
        SModelDesc m;
        m.parts.push_back(quadPart("door", -1, 0, 0, 1, 1, 0));
        m.frameCount = frames;
        m.frameRate = 30.0f;
        // A one-frame model gets no frame transforms at all, just the frame count.
        for (int f = 0; f < frames && frames > 1; ++f) {
            SNodeTransform t;
            t.translation[0] = float(f);
            m.frames.push_back({t});
        }
        return m;
    }
    // Models are asked for by their .smf name although the disc holds .smb files. A failed setup
    // ends this function, not the test that called it.
    void place(const char* name = "door.smf", float startFrame = 0.0f) {
        model.reset(static_cast<CAnimatedModel*>(CAnimatedModel::CreateFunc()));
        model->modelInstance.setModelName(name);
        model->setPos(&vzero, &kMatrixIdentity);
        String error;
        CStrList warnings;
        ASSERT_TRUE(model->setupGracefully(error, warnings)) << (const char*)error;
        if (startFrame > 0.0f) {
            // Set on the model instance after setup, so the actor's own waveform time is not
            // touched.
            model->modelInstance.setToFrame(startFrame);
        }
    }
    void run(float seconds, float dt = 0.05f) {
        // The small margin absorbs rounding in the summed time, which could otherwise add a step:
        // 0.5 s at 0.05 is ten steps. A length that is no multiple of dt is rounded up to whole
        // steps.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            model->process(dt);
        }
    }
    float position() const { return model->modelInstance.getCurrentPercent(); }

    CFileSystemReset fileSystem;
    CPhysicsScene scene;
    std::unique_ptr<CTempDisc> disc;
    std::unique_ptr<CAnimatedModel> model;
};

TEST_F(AnimatedModelTest, EachPatternFollowsItsFormula) {
    // The model lasts D = 30 / 30 = 1 s.
    auto saw = [](double t) { return t - std::floor(t); };
    // Up in one second and down in the next, a period of 2: at 1.5 it is back at 0.5.
    auto triangle = [](double t) {
        const double u = std::fmod(t, 2.0);
        return u <= 1.0 ? u : 2.0 - u;
    };
    // Phase 0.75 is the trough of the sine, and t / 2 gives it a two-second period: 0 at the
    // start, 0.5 at 0.5 s and 1 at 1 s.
    auto sine = [](double t) { return 0.5 + 0.5 * std::sin(2.0 * kPiDouble * (0.75 + t / 2.0)); };
    // For the repeating patterns the formula is given speed times seconds: speed 2 for 0.6 s is
    // saw(1.2), or 0.2. Playing backwards is 1 minus the forward value, so saw(0.25) becomes 0.75.
    const struct {
        int pattern;
        bool forward;
        float speed;
        float seconds;
        double expected;
    } cases[] = {
        {eAnimatedModelPlayPattern_Saw, true, 1.0f, 1.5f, saw(1.5)},
        {eAnimatedModelPlayPattern_Saw, true, 2.0f, 0.6f, saw(1.2)},
        {eAnimatedModelPlayPattern_Saw, false, 1.0f, 0.25f, 1.0 - saw(0.25)},
        {eAnimatedModelPlayPattern_Triangle, true, 1.0f, 0.5f, triangle(0.5)},
        {eAnimatedModelPlayPattern_Triangle, true, 1.0f, 1.5f, triangle(1.5)},
        {eAnimatedModelPlayPattern_Triangle, false, 1.0f, 1.25f, 1.0 - triangle(1.25)},
        {eAnimatedModelPlayPattern_Sine, true, 1.0f, 1.0f, sine(1.0)},
        {eAnimatedModelPlayPattern_Sine, true, 1.0f, 0.5f, sine(0.5)},
        {eAnimatedModelPlayPattern_Sine, false, 1.0f, 1.5f, 1.0 - sine(1.5)},
        // Once: the speed enters twice, so at speed 2 the position moves 4 times the rate.
        {eAnimatedModelPlayPattern_None, true, 2.0f, 0.1f, 0.4},
        {eAnimatedModelPlayPattern_None, true, 1.0f, 0.5f, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " forward " << c.forward << " speed " << c.speed
                                        << " after " << c.seconds);
        place();
        model->play(c.forward, c.pattern, c.speed, 0.0f);
        run(c.seconds);
        EXPECT_NEAR(position(), c.expected, 2e-3);
        EXPECT_TRUE(model->isPlaying());
    }
    EXPECT_NEAR(sine(0.0), 0.0, 1e-9); // the sine starts at the first frame
}

TEST_F(AnimatedModelTest, OncePlaysToAnEndAndStops) {
    const struct {
        bool forward;
        float start, end;
    } cases[] = {{true, 27.0f, 1.0f}, {false, 3.0f, 0.0f}};
    // Frame 27 of 30 is 0.9 and frame 3 is 0.1, so a step of 0.2 would overshoot either end. The
    // position must be exactly 1 or 0, hence no tolerance.
    for (const auto& c : cases) {
        place("door.smf", c.start);
        model->play(c.forward, eAnimatedModelPlayPattern_None, 1.0f, 0.0f);
        model->process(0.2f); // a delta of 0.2 from 0.9 (or 0.1)
        EXPECT_EQ(position(), c.end);
        EXPECT_FALSE(model->isPlaying());
    }
}

TEST_F(AnimatedModelTest, OneFrameModelNeverDividesByZero) {
    for (int pattern = 0; pattern < eAnimatedModelPlayPattern_Max; ++pattern) {
        place("still.smf");
        // With a duration of 0, a rate or waveform time divided by it would be infinite or NaN;
        // the checks below catch NaN in both the time and the frequency.
        EXPECT_EQ(model->duration(), 0.0f);
        model->play(true, pattern, 1.0f, 0.0f);
        model->process(0.1f);
        EXPECT_FALSE(std::isnan(model->mWaveTime));
        EXPECT_FALSE(std::isnan(model->mWaveform.frequency));
        EXPECT_EQ(model->getFrame(), 0.0f);
        // Once has nothing to play through: it is at its end at once; the others keep playing.
        EXPECT_EQ(model->isPlaying(), pattern != eAnimatedModelPlayPattern_None) << pattern;
    }
}

TEST_F(AnimatedModelTest, SpeedRampsEndExactlyAndStopsRampDown) {
    place();
    // A new actor has speed 1, so it is set to 0 to make the ramp (2 - 0) / 1 s = 2 per second.
    model->speed = 0.0f;
    model->play(true, eAnimatedModelPlayPattern_Saw, 2.0f, 1.0f);
    EXPECT_EQ(model->speed, 0.0f);
    EXPECT_EQ(model->mSpeedRamp, 2.0f);
    // Twelve steps of 0.1 run past the one-second ramp. Without a stop at the target the speed
    // would reach 2.4.
    run(1.2f, 0.1f);
    EXPECT_EQ(model->speed, 2.0f);
    EXPECT_EQ(model->mSpeedRamp, 0.0f);

    place();
    model->play(true, eAnimatedModelPlayPattern_Saw, 1.0f, 0.0f);
    model->stop(2.0f);
    // From speed 1 to 0 in two seconds is -0.5 per second, so one second later the speed is 0.5.
    EXPECT_EQ(model->mSpeedRamp, -0.5f);
    run(1.0f, 0.25f);
    EXPECT_FLOAT_EQ(model->speed, 0.5f);
    EXPECT_TRUE(model->isPlaying());
    // Three steps of 0.25 take off 0.125 each and leave 0.125, so the next step is the one that
    // reaches 0.
    run(0.75f, 0.25f);
    const float before = position();
    model->process(0.25f); // reaches 0: one more step of dt, then stopped
    EXPECT_EQ(model->speed, 0.0f);
    EXPECT_FALSE(model->isPlaying());
    // The last step moves by the whole dt, not by dt times the speed: 0.25 s of a one-second model
    // is 0.25.
    EXPECT_NEAR(position(), std::fmod(before + 0.25f, 1.0f), 1e-4f); // the saw wraps

    // A negative speed with a ramp is 0 at once; the next frame stops after one step of dt.
    place();
    model->play(true, eAnimatedModelPlayPattern_Saw, -1.0f, 1.0f);
    EXPECT_EQ(model->speed, 0.0f);
    EXPECT_TRUE(model->isPlaying());
    model->process(0.1f);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_NEAR(position(), 0.1f, 1e-4f);

    // stop without a ramp: at once, where it is.
    place();
    model->play(true, eAnimatedModelPlayPattern_Saw, 1.0f, 0.0f);
    run(0.3f, 0.1f);
    const float at = position();
    model->stop(0.0f);
    model->process(0.1f);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(position(), at);
}

TEST_F(AnimatedModelTest, WaveformTimeFollowsSetupPlayAndFrames) {
    place("door.smf");
    model->setFrame(15.0f); // halfway
    EXPECT_TRUE(!model->isPlaying());
    EXPECT_EQ(model->getFrame(), 15.0f);
    EXPECT_EQ(model->getLastFrame(), 30.0f);
    model->play(true, eAnimatedModelPlayPattern_Saw, 1.0f, 0.0f);
    // play() starts the waveform from the frame shown: 15 of 30 is half a saw cycle.
    EXPECT_FLOAT_EQ(model->mWaveTime, 0.5f);
    model->play(true, eAnimatedModelPlayPattern_Triangle, 1.0f, 0.0f);
    // A triangle cycle goes up and back down, so halfway up is a quarter of the cycle.
    EXPECT_FLOAT_EQ(model->mWaveTime, 0.25f); // halved
    model->setFrame(3.0f);
    EXPECT_TRUE(model->isPlaying()); // setFrame does not stop playback

    // After setup the waveform time is 0 whatever the frame; a pattern of 4 or more keeps
    // the waveform, which after setup is the constant 0.
    for (bool forward : {true, false}) {
        // Built by hand instead of through place() because the pattern, direction and playing flag
        // must be in place before setup runs.
        model.reset(static_cast<CAnimatedModel*>(CAnimatedModel::CreateFunc()));
        model->modelInstance.setModelName("door.smf");
        model->playPattern = 7; // as a level would give it
        model->playsForward = forward;
        model->playing = true;
        String error;
        CStrList warnings;
        ASSERT_TRUE(model->setupGracefully(error, warnings)) << (const char*)error;
        model->modelInstance.setToFrame(10.0f);
        EXPECT_EQ(model->mWaveTime, 0.0f);
        model->process(0.1f);
        EXPECT_TRUE(model->isPlaying());
        // Frame 10 would be a third of the way, but the first process() replaces it with the
        // constant 0, which playing backwards turns into 1 - 0 = 1.
        EXPECT_EQ(position(), forward ? 0.0f : 1.0f);
    }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
TEST_F(AnimatedModelTest, ClassAddsItsRowsAfterThePropsAndStartsAsASaw) {
    CEntityClassType& c = CAnimatedModel::registryEntry;
    ASSERT_NE(c.findProperty("modelInstance"), nullptr); // the prop's rows come first
    const struct {
        const char* key;
        int type;
        unsigned offset;
    } rows[] = {{"playPattern", 0, unsigned(offsetof(CAnimatedModel, playPattern))},
                {"playing", 3, unsigned(offsetof(CAnimatedModel, playing))},
                {"speed", 2, unsigned(offsetof(CAnimatedModel, speed))},
                {"playsForward", 3, unsigned(offsetof(CAnimatedModel, playsForward))}};
    // Each row must carry the offset of the member it names; a row pointing elsewhere would make
    // the property refer to another field.
    for (const auto& r : rows) {
        const CEntityProperty* p = c.findProperty(r.key);
        ASSERT_NE(p, nullptr) << r.key;
        EXPECT_EQ(int(p->type), r.type);
        EXPECT_EQ(p->offset, r.offset);
    }
    // Never set up, so these are the constructor's defaults: a saw at speed 1 that does not play
    // until told to.
    std::unique_ptr<CAnimatedModel> fresh(static_cast<CAnimatedModel*>(CAnimatedModel::CreateFunc()));
    EXPECT_EQ(fresh->playPattern, eAnimatedModelPlayPattern_Saw);
    EXPECT_FALSE(fresh->playing);
    EXPECT_EQ(fresh->speed, 1.0f);
    EXPECT_STREQ(fresh->modelInstance.getModelName(), "placeholder_ani.smf");
    EXPECT_EQ(fresh->getClassType(), &CAnimatedModel::registryEntry);
}
#pragma GCC diagnostic pop

} // namespace
