// The animated model actor (see animated_model.h).
#include "engine/objects/animated/animated_model.h"

#include "engine/render/model.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Moves a model through its animation as a position from 0 (first frame) to 1 (last frame). play
// and stop set the pattern, direction and speed ramp, and process later acts on them: it ramps the
// speed, calls advanceAnimation, then refreshes the collision geometry and the attached actors.
// The looping patterns read the position from a waveform at mWaveTime, while the None pattern adds
// to the current position and stops itself at the end. setupWaveform must run again whenever the
// pattern or the shown frame changes, which is why play and setFrame both end up in it. The script
// proxies at the end check the object and forward to these methods.
ENTITY_CLASS_RECORD(CAnimatedModel, CProp, &CAnimatedModel::CreateFunc, &CAnimatedModel::fileVersion, 1,
                    int(sizeof(CAnimatedModel)));
int CAnimatedModel::fileVersion = 1;

CAnimatedModel::CAnimatedModel()
    : playPattern(eAnimatedModelPlayPattern_Saw), playing(false), speed(1.0f), playsForward(true), mTargetSpeed(1.0f),
      mSpeedRamp(0.0f), mWaveTime(0.0f) {
    mWaveform.reset();
    modelInstance.setModelName("placeholder_ani.smf");
}

CAnimatedModel::~CAnimatedModel() = default;

CEntity* CAnimatedModel::CreateFunc() {
    return new CAnimatedModel;
}

// The base setup comes first, since setupWaveform reads the model's frame count and rate.
bool CAnimatedModel::setup(String& error, CStrList& warnings) {
    if (!CProp::setup(error, warnings)) {
        return false;
    }
    actorFlags |= kActorFlag_ProcessCandidate;
    mWaveform.reset();
    setupWaveform();
    // setupWaveform has just derived a wave time from the shown position; this overrides it, so a
    // model that was set up starts its wave at time 0.
    mWaveTime = 0.0f;
    return true;
}

float CAnimatedModel::duration() const {
    const CModel* model = modelInstance.getModelPtr();
    // A model of one frame, or without a rate, has no length: no division by zero.
    if (!model || model->frameCount < 2 || !(model->frameRate > 0.0f)) {
        return 0.0f;
    }
    // Frames are the points and the gaps between them take the time: 61 frames at 30 per second
    // last 60 / 30 = 2 seconds.
    return float(model->frameCount - 1) / model->frameRate;
}

void CAnimatedModel::setupWaveform() {
    const float d = duration();
    // One wave cycle spans the model's duration, so 2 seconds give a frequency of 0.5. A model
    // without a length gets 0.
    mWaveform.frequency = d > 0.0f ? 1.0f / d : 0.0f;
    mWaveTime = speed * d * modelInstance.getCurrentPercent();
    switch (playPattern) {
    case eAnimatedModelPlayPattern_None:
        break;
    case eAnimatedModelPlayPattern_Saw:
        mWaveform.type = eWaveType_Saw;
        mWaveform.bias = 0.0f;
        mWaveform.amplitude = 1.0f;
        mWaveform.phaseShift = 0.0f;
        break;
    case eAnimatedModelPlayPattern_Triangle:
        mWaveform.type = eWaveType_Triangle;
        mWaveform.bias = 0.0f;
        mWaveform.amplitude = 1.0f;
        mWaveform.phaseShift = 0.0f;
        // One cycle now holds the way there and the way back. Halving the frequency keeps each leg
        // at the full duration: a 2 second model goes from 0.5 to 0.25, a cycle of 4 seconds.
        mWaveform.frequency *= 0.5f;
        mWaveTime *= 0.5f;
        break;
    case eAnimatedModelPlayPattern_Sine:
        mWaveform.type = eWaveType_Sine;
        // A sine runs from -1 to 1; half the amplitude around 0.5 brings it into the 0 to 1 range
        // of a position. Three quarters of a cycle is where a sine is lowest, which is the first
        // frame.
        mWaveform.bias = 0.5f;
        mWaveform.amplitude = 0.5f;
        mWaveform.phaseShift = 0.75f;
        mWaveform.frequency *= 0.5f;
        mWaveTime *= 0.5f;
        break;
    default:
        break; // the waveform keeps its settings
    }
}

// With a positive rampTime the speed is left as it is and process moves it to newSpeed. From speed
// 1 to 3 over 4 seconds the ramp is 0.5 per second, so the speed is 2 after 2 seconds. Without a
// ramp, or with a negative newSpeed, the speed changes at once, and the clamp below turns a
// negative one into 0.
void CAnimatedModel::play(bool forward, int pattern, float newSpeed, float rampTime) {
    playing = true;
    playsForward = forward;
    playPattern = pattern;
    if (rampTime > 0.0f && newSpeed >= 0.0f) {
        mTargetSpeed = newSpeed;
        mSpeedRamp = (newSpeed - speed) / rampTime;
    } else {
        speed = newSpeed;
    }
    speed = std::max(speed, 0.0f);
    setupWaveform();
}

void CAnimatedModel::stop(float rampTime) {
    if (rampTime > 0.0f) {
        // The model keeps playing while it slows down; process clears playing once the speed has
        // reached 0. From speed 2 with a rampTime of 4 the ramp is -0.5 per second.
        mSpeedRamp = -speed / rampTime;
        mTargetSpeed = 0.0f;
    } else {
        playing = false;
    }
}

// Leaves playing alone, so a model that is playing goes on from here at the next process.
void CAnimatedModel::setFrame(float frame) {
    const float before = modelInstance.getFrame();
    modelInstance.setToFrame(frame);
    setBoundingBox(modelInstance.getBoundingBox());
    setupWaveform();
    // The geometry is rebuilt only when the requested frame differs from the one shown before and
    // the prop collides by its parts.
    if (frame != before && useCollisionParts) {
        updateGeoms();
    }
}

float CAnimatedModel::advanceAnimation(float dt) {
    const float step = speed > 0.0f ? dt * speed : dt;
    float position = modelInstance.getCurrentPercent();
    if (playPattern == eAnimatedModelPlayPattern_None) {
        const CModel* model = modelInstance.getModelPtr();
        const int frames = model ? model->frameCount : 0;
        if (frames < 2) {
            // Nothing to play through: the one frame is already the end.
            position = playsForward ? 1.0f : 0.0f;
            playing = false;
        } else {
            // The speed enters twice (the position moves at speed squared times the model's
            // rate); level data is timed to it.
            const float delta = step * speed * model->frameRate / float(frames - 1);
            if (playsForward) {
                position += delta;
                // Only passing the end stops the model; landing on exactly 1 leaves it playing for
                // one more step.
                if (position > 1.0f) {
                    position = 1.0f;
                    playing = false;
                }
            } else {
                position -= delta;
                if (position < 0.0f) {
                    position = 0.0f;
                    playing = false;
                }
            }
        }
    } else {
        mWaveTime += step;
        position = mWaveform.compute(mWaveTime);
        if (!playsForward) {
            // Backward play mirrors the position and lets the wave time run on: a saw at 0.25
            // shows 0.75, so it falls from last frame to first.
            position = 1.0f - position;
        }
    }
    modelInstance.setToPercent(position);
    setBoundingBox(modelInstance.getBoundingBox());
    return position;
}

void CAnimatedModel::process(float dt) {
    if (playing) {
        // A ramp this small counts as none. Play to the speed already in force gives a ramp of 0
        // and ends up here.
        if (std::fabs(mSpeedRamp) > 0.0001f) {
            speed += mSpeedRamp * dt;
            // A step can pass the target, so the test depends on the ramp's direction and the
            // speed is then set to the target exactly.
            if ((mSpeedRamp > 0.0f && speed >= mTargetSpeed) || (mSpeedRamp < 0.0f && speed <= mTargetSpeed)) {
                speed = mTargetSpeed;
                mSpeedRamp = 0.0f;
            }
            speed = std::max(speed, 0.0f);
        }
        advanceAnimation(dt);
        updateGeoms();
        if (speed <= 0.0f) {
            playing = false;
        }
    }
    // Runs for a stopped model too, because the prop itself may have moved with actors attached to
    // it.
    positionAttachedActors();
}

// ---- Script class -------------------------------------------------------------------------------

namespace {

// The offset is where the object sits in the argument block: 0 for natives without a result, 4 for
// those that return one, whose result takes the first 4 bytes. On null it raises the script
// exception and returns null, and the proxies then do nothing.
CAnimatedModel* scriptModel(void* block, int offset, const char* message) {
    CAnimatedModel* self = kelvoArgPointer<CAnimatedModel>(block, offset);
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException(message, eKelvoNativeException);
    }
    return self;
}

void CAnimatedModel_play_proxy(void* block) {
    if (CAnimatedModel* m = scriptModel(block, 0, "CAnimatedModel::play - called on NULL object")) {
        m->play(kelvoArgBool(block, 4), kelvoArgInt(block, 8), kelvoArgFloat(block, 12), kelvoArgFloat(block, 16));
    }
}

void CAnimatedModel_stop_proxy(void* block) {
    if (CAnimatedModel* m = scriptModel(block, 0, "CAnimatedModel::stop - called on NULL object")) {
        m->stop(kelvoArgFloat(block, 4));
    }
}

void CAnimatedModel_isPlaying_proxy(void* block) {
    if (CAnimatedModel* m = scriptModel(block, 4, "CAnimatedModel::isPlaying - called on NULL object")) {
        kelvoSetBool(block, 0, m->isPlaying());
    }
}

void CAnimatedModel_setFrame_proxy(void* block) {
    if (CAnimatedModel* m = scriptModel(block, 0, "CAnimatedModel::setFrame - called on NULL object")) {
        m->setFrame(kelvoArgFloat(block, 4));
    }
}

void CAnimatedModel_getFrame_proxy(void* block) {
    if (CAnimatedModel* m = scriptModel(block, 4, "CAnimatedModel::getFrame - called on NULL object")) {
        kelvoSetFloat(block, 0, m->getFrame());
    }
}

void CAnimatedModel_getLastFrame_proxy(void* block) {
    if (CAnimatedModel* m = scriptModel(block, 4, "CAnimatedModel::getLastFrame - called on NULL object")) {
        kelvoSetFloat(block, 0, m->getLastFrame());
    }
}

} // namespace

void AnimatedModelGlobals::initClass() {
    KelvoVirtualMachine::exportEnum("EAnimatedModelPlayPattern");
    static const char* const kNames[] = {"eAnimatedModelPlayPattern_None", "eAnimatedModelPlayPattern_Saw",
                                         "eAnimatedModelPlayPattern_Triangle", "eAnimatedModelPlayPattern_Sine",
                                         "eAnimatedModelPlayPattern_Max"};
    // The array index is the exported value, so the names must stay in the order of
    // EAnimatedModelPlayPattern.
    for (int i = 0; i < int(sizeof(kNames) / sizeof(kNames[0])); ++i) {
        KelvoVirtualMachine::exportEnumValue("EAnimatedModelPlayPattern", kNames[i], i);
    }
}

void CAnimatedModel::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    CEntityClassType& c = registryEntry;
    // Finding the first property means that all four are there; a second call would otherwise add
    // them twice.
    if (!c.findProperty("playPattern")) {
        typedef CEntityProperty P;
        c.add(P::eDataInt, "Wave Form", "playPattern", ENTITY_MEMBER_OFFSET(CAnimatedModel, playPattern), true, 4);
        c.add(P::eDataBool, "Play", "playing", ENTITY_MEMBER_OFFSET(CAnimatedModel, playing), true, 1);
        c.add(P::eDataFloat, "Speed", "speed", ENTITY_MEMBER_OFFSET(CAnimatedModel, speed), true, 4);
        c.add(P::eDataBool, "Play forward", "playsForward", ENTITY_MEMBER_OFFSET(CAnimatedModel, playsForward), true,
              1);
    }
    // A registry may be rebuilt while the machine keeps its exports: the natives go in once.
    if (!KelvoVirtualMachine::isInitialized() ||
        KelvoVirtualMachine::findExport("void CAnimatedModel::stop{@CAnimatedModel}(float)")) {
        return;
    }
    static const SKelvoNativeEntry natives[] = {
        {"void play(bool forward = true, EAnimatedModelPlayPattern pattern = eAnimatedModelPlayPattern_None, float "
         "newSpeed = 1.0f, float rampTime = 0.0f)",
         CAnimatedModel_play_proxy},
        {"void stop(float rampTime = 0.0f)", CAnimatedModel_stop_proxy},
        {"bool isPlaying()", CAnimatedModel_isPlaying_proxy},
        {"void setFrame(float frame)", CAnimatedModel_setFrame_proxy},
        {"float getFrame()", CAnimatedModel_getFrame_proxy},
        {"float getLastFrame()", CAnimatedModel_getLastFrame_proxy},
    };
    kelvoExportNatives("CAnimatedModel", natives);
}
