// Key-framed curves of the effects: the float curve (time, value keys) inside the effects'
// dynamic floats, and the colour curve, four channels (alpha, red, green, blue) keyed by time,
// with the text form that level files store it in. Both have the binary form (version 1) that
// effect files hold. Keys are kept in the order stored and never sorted: evaluation expects
// ascending times.
#pragma once

#include "engine/ground/strings/kvarray.h"

#include <cstdint>

class CInStream;
class COutStream;
class String;

// How a curve runs past its keys.
enum EKeyFrameLoopType : int32_t {
    eKeyFrameLoop_None = 0,   // the curve yields nothing (0.0, or no colour)
    eKeyFrameLoop_Once = 1,   // clamped at both ends
    eKeyFrameLoop_Repeat = 2, // repeats with the period of the last key's time
};

class CKeyFrameControl {
  public:
    struct SKeyFrame {
        float mTime;
        float mValue;
    };

    CKeyFrameControl() : mType(0) {}
    // Plain values: a copy has keys of its own.
    CKeyFrameControl(const CKeyFrameControl& other);
    CKeyFrameControl& operator=(const CKeyFrameControl& other);

    // n = 0 gives 0.0 and n = 1 key 0's value whatever the type; type 0 gives 0.0, an unknown
    // type key 0's value. A repeating curve whose period (the last key's time) is not above 0,
    // or a NaN time, gives key 0's value.
    float compute(float t) const;
    // Largest and smallest key value; 0.0 without keys.
    float getMaxValue() const;
    float getMinValue() const;
    // Version 1: type, count, then {time, value} per key. False when the data ends early (the
    // keys read so far are kept); another version is a fatal stop.
    bool loadBinary(CInStream& stream);
    int getMemorySizeInBytes() const; // heap bytes of the keys

    int32_t mType;          // EKeyFrameLoopType
    Array<SKeyFrame> mKeys; // in ascending time as stored
};

class CKeyFramedARGB {
  public:
    struct SKeyFrame {
        float mTime;
        float mA, mR, mG, mB; // each nominally 0 to 1
    };
    // A computed colour, channels in the keys' order.
    struct SColor {
        float mA, mR, mG, mB;
    };

    CKeyFramedARGB() : mType(0) {}
    CKeyFramedARGB(const CKeyFramedARGB& other);
    CKeyFramedARGB& operator=(const CKeyFramedARGB& other);

    // Writes the colour at t into *out; without keys, or with type 0, it writes nothing and
    // *out keeps what the caller put there. A repeating curve whose period is not above 0, or
    // a NaN time, gives key 0's channels.
    void compute(float t, SColor* out) const;
    void computeLoopOnce(float t, SColor* out) const;
    // Runs from the last key's colour towards key 0's over the time before key 0.
    void computeLoop(float t, SColor* out) const;
    // No keys (the storage is kept), type 0.
    void reset();

    // Version 1: type, count, then {time, alpha, red, green, blue} per key. False when the data
    // ends early (the keys read so far are kept); another version is a fatal stop.
    bool loadBinary(CInStream& stream);

    // Reads the text form:
    //   // CKeyFramedARGB version
    //   1
    //   Type
    //   <type>
    //   Count
    //   <n>
    //   Data {
    //   <time>, <a>, <r>, <g>, <b>     (n lines)
    //   } Data
    // False with "Corrupt CKeyFramedARGB" or "Invalid CKeyFramedARGB version number %d"; a
    // failure after the version leaves the type and the keys read so far.
    bool loadText(CInStream& stream, String& message);
    void saveText(COutStream& stream) const;

    int getMemorySizeInBytes() const; // the object and its keys

    int32_t mType;          // EKeyFrameLoopType
    Array<SKeyFrame> mKeys; // in ascending time as stored
};
