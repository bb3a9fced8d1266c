// Key-framed colour curves (see keyframed_curves.h): the text form, and the value form of level
// properties that is that text.
#include "engine/effects/keyframed_curves.h"

#include "engine/files/stream/stream.h"
#include "engine/files/strings/kstring.h"
#include "engine/files/text/value_text.h"

namespace {

constexpr int kTextVersion = 1;

bool corrupt(String& message) {
    message = "Corrupt CKeyFramedARGB";
    return false;
}

} // namespace

bool CKeyFramedARGB::loadText(CInStream& stream, String& message) {
    int version = 0;
    stream.skipLine(1);
    if (stream.scanf("%d\n", &version) != 1) {
        return corrupt(message);
    }
    if (version != kTextVersion) {
        message.printf("Invalid CKeyFramedARGB version number %d", version);
        return false;
    }
    int type = 0;
    int count = 0;
    stream.skipLine(1);
    if (stream.scanf("%d\n", &type) != 1) {
        return corrupt(message);
    }
    mType = type;
    stream.skipLine(1);
    // A negative count would stop the program in the array.
    if (stream.scanf("%d\n", &count) != 1 || count < 0) {
        return corrupt(message);
    }
    stream.skipLine(1);
    // Keys are appended as their lines are read, so a count larger than the text holds runs
    // out of lines instead of asking for the memory up front.
    mKeys.n(0);
    for (int i = 0; i < count; ++i) {
        SKeyFrame key;
        if (stream.scanf("%f, %f, %f, %f, %f\n", &key.mTime, &key.mA, &key.mR, &key.mG, &key.mB) != 5) {
            return corrupt(message);
        }
        mKeys.add(key);
    }
    stream.skipLine(1);
    message = "";
    return true;
}

void CKeyFramedARGB::saveText(COutStream& stream) const {
    stream.printf("// CKeyFramedARGB version\n");
    stream.printf("%d\n", kTextVersion);
    stream.printf("Type\n");
    stream.printf("%d\n", mType);
    stream.printf("Count\n");
    stream.printf("%d\n", mKeys.mCount);
    stream.printf("Data {\n");
    for (int i = 0; i < mKeys.mCount; ++i) {
        const SKeyFrame& k = mKeys[i];
        stream.printf("%g, %g, %g, %g, %g\n", double(k.mTime), double(k.mA), double(k.mR), double(k.mG), double(k.mB));
    }
    stream.printf("} Data\n");
}

bool CRWBase::readText_CKeyFramedARGB(CInStream& in, CKeyFramedARGB* out, String& err) {
    return out->loadText(in, err);
}

bool CRWBase::writeText_CKeyFramedARGB(COutStream& out, const CKeyFramedARGB* value, String&) {
    value->saveText(out);
    return true;
}
