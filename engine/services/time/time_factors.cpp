// Time factors (see time_factors.h).
#include "engine/services/time/time_factors.h"

#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "engine/services/time/frame_time.h"

#include <cmath>

// Computes the multiplier that slows or speeds up time, for the game and for single objects.
// process() advances the running clock and the global ramp. While a scripted ramp is active,
// computeFactor() returns the cheat factor times the global ramp; otherwise it also multiplies in
// the type's own ramp, timed from the caller's start time. Local factors hold just a type and a
// start time and ask the shared master through gTimeFactor, which the two script natives use as
// well.
CTimeFactor the_time_factor_master;
CTimeFactor* gTimeFactor = &the_time_factor_master;

// ---- Ramp ---------------------------------------------------------------------------------

void STimeFactorRamp::set(float start, float end, float duration) {
    mStart = start;
    mEnd = end;
    mDuration = duration;
    mElapsed = 0.0f;
    // value() blends the cached logarithms, so they must be refreshed whenever a factor changes.
    computeLogs();
}

void STimeFactorRamp::computeLogs() {
    // A stored 0 is also the logarithm of 1, so value() tests the factors themselves to tell
    // whether a logarithm exists.
    mLogStart = mStart > 0.0f ? float(std::log(double(mStart))) : 0.0f;
    mLogEnd = mEnd > 0.0f ? float(std::log(double(mEnd))) : 0.0f;
}

float STimeFactorRamp::value() const {
    // Written so that a NaN or negative duration also gives the end factor.
    if (!(mElapsed < mDuration)) {
        return mEnd;
    }
    // Also catches a start time ahead of the running clock, which makes the elapsed time negative.
    // Past this point the duration is above 0, so the division holds.
    if (!(mElapsed > 0.0f)) {
        return mStart;
    }
    float t = mElapsed / mDuration;
    if (!(mStart > 0.0f) || !(mEnd > 0.0f)) {
        // log 0 is -inf and would turn the blend into NaN: ramp linearly to or from 0 instead.
        return (1.0f - t) * mStart + t * mEnd;
    }
    // Going from 1 to 0.25 over 2 seconds, the factor after 1 second is exp(0.5 * ln 0.25) = 0.5,
    // where a linear blend would give 0.625.
    return float(std::exp(double((1.0f - t) * mLogStart + t * mLogEnd)));
}

// ---- Time factor master ---------------------------------------------------------------------

CTimeFactor::CTimeFactor() {
    reset();
}

void CTimeFactor::init() {
    reset();
}

void CTimeFactor::reset() {
    struct SDefault {
        float start, end, duration;
    };
    // Every entry of set 0 runs from 1 to 1, so the type ramps leave time unscaled while lookups
    // use that set.
    const SDefault kTable[kSetCount][eTimeFactorObjectTypeCount] = {
        {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 10}, {1, 1, 0}, {1, 1, 0}},
        {{0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}},
        {{0.8f, 0.8f, 0}, {0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}},
        {{1, 1, 0}, {0.5f, 0.01f, 1}, {0.5f, 0.01f, 1}, {0.05f, 0.05f, 0}, {0.5f, 0.01f, 1}, {0.5f, 0.01f, 1}},
        {{0.8f, 0.8f, 0}, {0.8f, 0.8f, 0}, {0.8f, 0.8f, 0}, {0.8f, 0.8f, 0}, {0.8f, 0.8f, 0}, {0.8f, 0.8f, 0}},
    };
    for (int set = 0; set < kSetCount; ++set) {
        for (int type = 0; type < eTimeFactorObjectTypeCount; ++type) {
            const SDefault& d = kTable[set][type];
            mDefaults[set][type].set(d.start, d.end, d.duration);
        }
    }
    // process() and computeFactor() follow this pointer without a null check; the constructor sets
    // it by way of reset().
    mCurrentGlobalRamp = &mBaseGlobalRamp;
    mCheatFactor = 1.0f;
    mBaseGlobalRamp.set(1.0f, 1.0f, 0.0f);
    mScriptedRamp.set(1.0f, 1.0f, 0.0f);
    mGlobalRampActive = false;
    mStartTime = 0.0f;
    mRunningTime = 0.0f;
}

void CTimeFactor::process(float dt) {
    mRunningTime += dt;
    // Tested before the step below: a 1-second ramp to 1 with steps of 0.5 ends on the third call.
    // A ramp to another factor stays active and keeps the type factors out until a later ramp to 1
    // has run its time.
    if (mGlobalRampActive && mCurrentGlobalRamp->mEnd == 1.0f &&
        mCurrentGlobalRamp->mElapsed >= mCurrentGlobalRamp->mDuration) {
        // Back at normal speed: the per-type factors apply again.
        mGlobalRampActive = false;
    }
    mCurrentGlobalRamp->mElapsed += dt;
}

void CTimeFactor::setCheatTimeFactor(float factor) {
    mCheatFactor = factor;
}

float CTimeFactor::getRealTimeFactor(ETimeFactorObjectType type) {
    return computeFactor(type, mStartTime);
}

float CTimeFactor::computeFactor(int type, float startTime) {
    if (mGlobalRampActive) {
        return mCheatFactor * mCurrentGlobalRamp->value();
    }
    // Reached only without an active global ramp, when the end factor is 1 again, so the start
    // left by a finished ramp can be put back to 1.
    mBaseGlobalRamp.mStart = 1.0f;
    mBaseGlobalRamp.mLogStart = 0.0f;
    mBaseGlobalRamp.computeLogs();
    if (type < 0 || type >= eTimeFactorObjectTypeCount) {
        type = eTimeFactorObjectTypeGame;
    }
    // Works on a copy, since the table is shared and callers bring their own start times.
    STimeFactorRamp typeRamp = mDefaults[0][type];
    typeRamp.mElapsed = mRunningTime - startTime;
    return mCheatFactor * mCurrentGlobalRamp->value() * typeRamp.value();
}

void CTimeFactor::startGlobalRamp(float factor, float rampTime) {
    mGlobalRampActive = true;
    // Must be read before the assignment below replaces the running ramp and its elapsed time.
    float current = mCheatFactor * mCurrentGlobalRamp->value();
    mScriptedRamp.set(current, factor, rampTime);
    *mCurrentGlobalRamp = mScriptedRamp;
}

float CTimeFactor::getRunningTime() const {
    return mRunningTime;
}
bool CTimeFactor::isGlobalRampActive() const {
    return mGlobalRampActive;
}

// ---- Local time factor ------------------------------------------------------------------------

CLocalTimeFactor::CLocalTimeFactor() {
    reset();
}

void CLocalTimeFactor::reset() {
    mObjType = ETimeFactorObjectType(-1);
    mStartTime = 0.0f;
}

void CLocalTimeFactor::setObjType(ETimeFactorObjectType type) {
    mObjType = type;
}

void CLocalTimeFactor::resetStartTime() {
    mStartTime = gTimeFactor->getRunningTime();
}

// An out-of-range type is replaced in the object itself, so getObjType() returns 5 instead of -1
// after the first call.
float CLocalTimeFactor::getTimeFactor() {
    if (mObjType < 0 || mObjType >= eTimeFactorObjectTypeCount) {
        mObjType = eTimeFactorObjectTypeGame;
    }
    return gTimeFactor->computeFactor(mObjType, mStartTime);
}

float CLocalTimeFactor::getDt() {
    return getGameFrameTime() * getTimeFactor();
}

// ---- Script natives ---------------------------------------------------------------------------

namespace {

// void setTimeFactor(float timeFactor, float rampTime)
void TimefactGlobals_setTimeFactor_proxy(void* block) {
    TimefactGlobals::setTimeFactor(kelvoArgFloat(block, 0), kelvoArgFloat(block, 4));
}

// void rampTimeFactor(float timeFactor, float rampTime)
void TimefactGlobals_rampTimeFactor_proxy(void* block) {
    TimefactGlobals::rampTimeFactor(kelvoArgFloat(block, 0), kelvoArgFloat(block, 4));
}

} // namespace

void TimefactGlobals::initClass() {
    KelvoVirtualMachine::exportNativeFunction(nullptr, "void setTimeFactor(float timeFactor, float rampTime = 0.0f)",
                                              TimefactGlobals_setTimeFactor_proxy);
    KelvoVirtualMachine::exportNativeFunction(nullptr, "void rampTimeFactor(float timeFactor, float rampTime)",
                                              TimefactGlobals_rampTimeFactor_proxy);
}

void TimefactGlobals::setTimeFactor(float timeFactor, float rampTime) {
    // With a rampTime of 0 the elapsed time is not below the duration, so value() gives the new
    // factor at once.
    gTimeFactor->startGlobalRamp(timeFactor, rampTime);
}

// Does the same as setTimeFactor; for scripts the difference is that rampTime has no default here.
void TimefactGlobals::rampTimeFactor(float timeFactor, float rampTime) {
    gTimeFactor->startGlobalRamp(timeFactor, rampTime);
}
