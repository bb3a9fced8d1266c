// The script language's free functions (see kelvo_globals.h).
#include "engine/script/kelvo_globals.h"

#include "engine/files/text/dialog_database.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/geometry.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstdio>

namespace {

// The generator's new 31-bit seed as a fraction of 2^31.
float nextRandomFraction() {
    // A float keeps 24 significant bits, so the highest seeds round up to 2^31 and the result can
    // be exactly 1: callers must expect 1 itself, not just values below it.
    return float(inlineRand()) * 4.656612873e-10f;
}

// Reads 12 bytes, so an argument that follows a vector lies 12 further on: the two vectors of
// distance are at 4 and 16.
CVector vectorArg(void* block, int offset) {
    float v[3];
    kelvoArgVector(block, offset, v);
    return CVector(v[0], v[1], v[2]);
}

// A vector result fills offsets 0 to 11 of the block, which is why the natives that return one
// read their first argument at 12.
void setGlobalVector(void* block, int offset, const CVector& v) {
    const float f[3] = {v.x, v.y, v.z};
    kelvoSetVector(block, offset, f);
}

} // namespace

void KelvoGlobals_idle_proxy(void*) {
    // With no current thread there is no slice to end. Otherwise the interpreter tests the slice
    // after this native returns, finds it 0 and leaves the thread waiting at the instruction after
    // the call.
    if (KelvoVirtualMachine::currentThreadIndex >= 0) {
        KelvoVirtualMachine::thread(KelvoVirtualMachine::currentThreadIndex)->timeSlice = 0.0f;
    }
}

// int beginThread((void()) threadProc, bool allowDuplicateFunction)
void KelvoGlobals_beginThread_proxy(void* block) {
    kelvoSetInt(block, 0, beginThread(kelvoArgInt(block, 4), kelvoArgBool(block, 8)));
}

// bool killThreadByHandle(int threadHandle)
void KelvoGlobals_killThreadByHandle_proxy(void* block) {
    // The handle is resolved first, since killThread works on slots. A thread may pass its own
    // handle: after the call the interpreter checks that the slot still holds the same thread
    // before it goes on.
    const int slot = KelvoVirtualMachine::findThreadByHandle(kelvoArgInt(block, 4));
    if (slot >= 0) {
        KelvoVirtualMachine::killThread(slot);
    }
    kelvoSetBool(block, 0, slot >= 0);
}

// int killThreadByFunction((void()) threadProc)
void KelvoGlobals_killThreadByFunction_proxy(void* block) {
    const int address = kelvoArgInt(block, 4);
    int killed = 0;
    // Every slot is visited, as several threads may run the same function. The calling thread is
    // killed and counted too when it was started at this address.
    for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
        KelvoThread* t = KelvoVirtualMachine::thread(i);
        if (t->isLive() && t->startAddress == address) {
            KelvoVirtualMachine::killThread(i);
            ++killed;
        }
    }
    kelvoSetInt(block, 0, killed);
}

// int findThreadByFunction((void()) threadProc, int searchStartHandle)
void KelvoGlobals_findThreadByFunction_proxy(void* block) {
    const int address = kelvoArgInt(block, 4);
    const int start = kelvoArgInt(block, 8);
    // 0 stands for no match. The loop keeps the smallest handle above the start, whatever slot it
    // sits in, so a script can walk the matches by passing the last result back: handles 12, 5 and
    // 9 come out as 5, 9, 12, then 0.
    int best = 0;
    for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
        KelvoThread* t = KelvoVirtualMachine::thread(i);
        if (t->isLive() && t->startAddress == address && t->handle > start && (best == 0 || t->handle < best)) {
            best = t->handle;
        }
    }
    kelvoSetInt(block, 0, best);
}

// bool isThreadActive(int threadHandle)
void KelvoGlobals_isThreadActive_proxy(void* block) {
    // A handle without a thread resolves to a negative slot.
    kelvoSetBool(block, 0, KelvoVirtualMachine::findThreadByHandle(kelvoArgInt(block, 4)) >= 0);
}

// void debugPrint(String msg)
void KelvoGlobals_debugPrint_proxy(void* block) {
    // The message is an argument to a fixed format, so a percent sign in a script's text prints as
    // it is.
    debugText(DEBUG_CHANNEL_SCRIPT, "%s\n", kelvoArgString(block, 0));
}

// int iRand(int min, int max)
void KelvoGlobals_iRand_proxy(void* block) {
    kelvoSetInt(block, 0, iRand(kelvoArgInt(block, 4), kelvoArgInt(block, 8)));
}

// float fRand(float min, float max)
void KelvoGlobals_fRand_proxy(void* block) {
    const float low = kelvoArgFloat(block, 4);
    const float high = kelvoArgFloat(block, 8);
    // With min 2, max 6 and a fraction of 0.25 the result is 3. A min above max is not swapped:
    // the span is then negative and the result still lies between the two.
    kelvoSetFloat(block, 0, low + (high - low) * nextRandomFraction());
}

void KelvoGlobals_fAbs_proxy(void* block) {
    kelvoSetFloat(block, 0, std::fabs(kelvoArgFloat(block, 4)));
}

// float limit(float min, float value, float max): raised to min first, then lowered to max.
void KelvoGlobals_limit_proxy(void* block) {
    // The block follows the declaration: min at 4, value at 8, max at 12. If min exceeds max, max
    // wins: limit(5, 4, 3) goes up to 5, then down to 3. A NaN value fails both tests and comes
    // back unchanged.
    const float low = kelvoArgFloat(block, 4);
    const float high = kelvoArgFloat(block, 12);
    float value = kelvoArgFloat(block, 8);
    if (value < low) {
        value = low;
    }
    if (value > high) {
        value = high;
    }
    kelvoSetFloat(block, 0, value);
}

void KelvoGlobals_floor_proxy(void* block) {
    kelvoSetFloat(block, 0, std::floor(kelvoArgFloat(block, 4)));
}
void KelvoGlobals_ceil_proxy(void* block) {
    kelvoSetFloat(block, 0, std::ceil(kelvoArgFloat(block, 4)));
}

void KelvoGlobals_sqrt_proxy(void* block) {
    const float in = kelvoArgFloat(block, 4);
    // A negative input yields 0, where std::sqrt would give NaN.
    kelvoSetFloat(block, 0, in < 0.0f ? 0.0f : std::sqrt(in));
}

void KelvoGlobals_wrapPi_proxy(void* block) {
    kelvoSetFloat(block, 0, wrapPi(kelvoArgFloat(block, 4)));
}
void KelvoGlobals_cos_proxy(void* block) {
    kelvoSetFloat(block, 0, std::cos(kelvoArgFloat(block, 4)));
}
void KelvoGlobals_sin_proxy(void* block) {
    kelvoSetFloat(block, 0, std::sin(kelvoArgFloat(block, 4)));
}

// bool randBool(float odds)
void KelvoGlobals_randBool_proxy(void* block) {
    const float odds = kelvoArgFloat(block, 4);
    // The strict test makes odds of 0 or below come out false, since the fraction is not negative.
    // Odds of 0.25 hold for about a quarter of the fractions.
    kelvoSetBool(block, 0, odds > nextRandomFraction());
}

// bool simplePatternMatch(String pattern, String testString)
void KelvoGlobals_simplePatternMatch_proxy(void* block) {
    kelvoSetBool(block, 0, simplePatternMatch(kelvoArgString(block, 4), kelvoArgString(block, 8), false));
}

// float distance(Vector p1, Vector p2)
void KelvoGlobals_distance_proxy(void* block) {
    kelvoSetFloat(block, 0, (vectorArg(block, 4) - vectorArg(block, 16)).length());
}

// vector crossProduct(vector a, vector b)
void KelvoGlobals_crossProduct_proxy(void* block) {
    setGlobalVector(block, 0, vectorArg(block, 12).crossProduct(vectorArg(block, 24)));
}

// float dotProduct(vector a, vector b)
void KelvoGlobals_dotProduct_proxy(void* block) {
    kelvoSetFloat(block, 0, vectorArg(block, 4).dotProduct(vectorArg(block, 16)));
}

// string formatFloat(float floatVal, int decimalDigits)
void KelvoGlobals_formatFloat_proxy(void* block) {
    // A float has up to 39 digits before the point. With the sign, the point, 300 decimals and the
    // terminator that makes 342 characters.
    char text[400];
    int digits = kelvoArgInt(block, 8);
    // The precision is bounded so the text always fits.
    if (digits > 300) {
        digits = 300;
    }
    // A negative precision counts as none given, so six decimals are printed then.
    std::snprintf(text, sizeof(text), "%.*f", digits, double(kelvoArgFloat(block, 4)));
    kelvoSetString(block, 0, text);
}

// vector calcLaunchVelocityTime(vector launchPos, vector targetPos, float flightTime)
void KelvoGlobals_calcLaunchVelocityTime_proxy(void* block) {
    // The result takes bytes 0 to 11 and the two vectors 12 to 35, so flightTime lies at 36.
    setGlobalVector(block, 0,
                    calcLaunchVelocityTime(vectorArg(block, 12), vectorArg(block, 24), kelvoArgFloat(block, 36)));
}

// vector calcLaunchVelocityPitch(vector launchPos, vector targetPos, float minElev, float maxElev)
void KelvoGlobals_calcLaunchVelocityPitch_proxy(void* block) {
    setGlobalVector(block, 0,
                    calcLaunchVelocityPitch(vectorArg(block, 12), vectorArg(block, 24), kelvoArgFloat(block, 36),
                                            kelvoArgFloat(block, 40)));
}

// Vector deltaToOrient(Vector delta)
void KelvoGlobals_deltaToOrient_proxy(void* block) {
    const CEulerAngles e = delta2Orient(vectorArg(block, 12));
    // The three angles travel in an ordinary Vector: pitch in x, heading in y, bank in z.
    setGlobalVector(block, 0, CVector(e.pitch, e.heading, e.bank));
}

// Vector orientToDelta(Vector orient)
void KelvoGlobals_orientToDelta_proxy(void* block) {
    const CVector v = vectorArg(block, 12);
    setGlobalVector(block, 0, orient2Delta(CEulerAngles(v.x, v.y, v.z)));
}

// @CDialogDatabaseEntry findDBEntry(String tag)
void KelvoGlobals_findDBEntry_proxy(void* block) {
    kelvoSetPointer(block, 0, KelvoVirtualMachine::findDialogEntryByTag(kelvoArgString(block, 4)));
}

// void GTFO(String msg): ends the calling thread's step with the message.
void KelvoGlobals_GTFO_proxy(void* block) {
    // This returns to the interpreter like any other native. The interpreter then finds the
    // exception code set, puts the thread's pc back on the call and returns the code as the result
    // of the step.
    KelvoVirtualMachine::nativeFunctionException(kelvoArgString(block, 0), eKelvoNativeException);
}

void KelvoGlobals::initClass() {
    // The entry type first: findDBEntry below returns it.
    CDialogDatabaseEntry::initClass();
    // Pairs a script declaration with the proxy that serves it. The two must agree: a parameter
    // added to a declaration moves the offsets of those after it, and the proxy has to follow.
    // Default values such as searchStartHandle=0 stand only in this table.
    struct SNative {
        const char* declaration;
        KelvoNativeFunction proxy;
    };
    static const SNative kNatives[] = {
        {"void idle()", KelvoGlobals_idle_proxy},
        {"int beginThread((void()) threadProc, bool allowDuplicateFunction=false)", KelvoGlobals_beginThread_proxy},
        {"bool killThreadByHandle(int threadHandle)", KelvoGlobals_killThreadByHandle_proxy},
        {"int killThreadByFunction((void()) threadProc)", KelvoGlobals_killThreadByFunction_proxy},
        {"int findThreadByFunction((void()) threadProc, int searchStartHandle=0)",
         KelvoGlobals_findThreadByFunction_proxy},
        {"bool isThreadActive(int threadHandle)", KelvoGlobals_isThreadActive_proxy},
        {"void debugPrint(String msg)", KelvoGlobals_debugPrint_proxy},
        {"int iRand(int min, int max)", KelvoGlobals_iRand_proxy},
        {"float fRand(float min, float max)", KelvoGlobals_fRand_proxy},
        {"float fAbs(float value)", KelvoGlobals_fAbs_proxy},
        {"float limit(float min, float value, float max)", KelvoGlobals_limit_proxy},
        {"float floor(float in)", KelvoGlobals_floor_proxy},
        {"float ceil(float in)", KelvoGlobals_ceil_proxy},
        {"float sqrt(float in)", KelvoGlobals_sqrt_proxy},
        {"float wrapPi(float value)", KelvoGlobals_wrapPi_proxy},
        {"float cos(float in)", KelvoGlobals_cos_proxy},
        {"float sin(float in)", KelvoGlobals_sin_proxy},
        {"bool randBool(float odds)", KelvoGlobals_randBool_proxy},
        {"bool simplePatternMatch(String pattern, String testString)", KelvoGlobals_simplePatternMatch_proxy},
        {"float distance(Vector p1, Vector p2)", KelvoGlobals_distance_proxy},
        {"vector crossProduct(vector a, vector b)", KelvoGlobals_crossProduct_proxy},
        {"float dotProduct(vector a, vector b)", KelvoGlobals_dotProduct_proxy},
        {"string formatFloat(float floatVal, int decimalDigits)", KelvoGlobals_formatFloat_proxy},
        {"vector calcLaunchVelocityTime(vector launchPos, vector targetPos, float flightTime)",
         KelvoGlobals_calcLaunchVelocityTime_proxy},
        {"vector calcLaunchVelocityPitch(vector launchPos, vector targetPos, float minElev, float maxElev)",
         KelvoGlobals_calcLaunchVelocityPitch_proxy},
        {"Vector deltaToOrient(Vector delta)", KelvoGlobals_deltaToOrient_proxy},
        {"Vector orientToDelta(Vector orient)", KelvoGlobals_orientToDelta_proxy},
        {"@CDialogDatabaseEntry findDBEntry(String tag)", KelvoGlobals_findDBEntry_proxy},
        {"void GTFO(String msg)", KelvoGlobals_GTFO_proxy},
    };
    // The null class name exports a free function, not a member.
    for (const SNative& n : kNatives) {
        KelvoVirtualMachine::exportNativeFunction(nullptr, n.declaration, n.proxy);
    }
}
