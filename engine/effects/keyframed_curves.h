// Key-framed curves of the effects: so far the colour curve, four channels (alpha, red, green,
// blue) keyed by time, with the text form that level files store it in. Evaluation and the
// binary forms inside effect files come with the effect variables.
#pragma once

#include "engine/files/strings/kvarray.h"

class CInStream;
class COutStream;
class String;

class CKeyFramedARGB {
  public:
    struct SKeyFrame {
        float mTime;
        float mA, mR, mG, mB; // each nominally 0 to 1
    };

    CKeyFramedARGB() : mType(0) {}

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

    int mType;              // 0 none, 1 loop once, 2 loop
    Array<SKeyFrame> mKeys; // in ascending time as stored
};
