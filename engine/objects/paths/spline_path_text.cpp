// Spline paths in level files and scripts (see spline_path.h): the "Keys" block with its
// "KeyCount" and "Key_%d" blocks, the class's registration and property rows, and the natives
// through which level scripts read and move keys and search the path.
#include "engine/files/text/reader.h"
#include "engine/files/text/writer.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/objects/paths/spline_path.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace {

constexpr const char* kKeysTag = "Keys";
constexpr const char* kKeyCountTag = "KeyCount";
constexpr int kKeyTagSize = 32;
// The most keys a path may have: far more than any level's paths, and few enough that the key
// array, its set-up and every search along the path stay small and quick whatever count a file
// names. A file may name more keys than it has blocks for: the keys it leaves out keep their
// defaults.
constexpr int kMaxKeyCount = 4096;
// The longest a key may last, in seconds (some eleven days): the sum of the durations of as many
// keys as a path can hold stays a number, and so does every time along the path.
constexpr float kMaxKeyDuration = 1e6f;

bool sameName(const char* a, const char* b) {
    return __kav_stricmp(a, b) == 0;
}

} // namespace

// ---- Reading ----------------------------------------------------------------------------------

bool CSplinePath::readBlockText(const char* tag, CReader& reader, String& error) {
    if (!sameName(tag, kKeysTag)) {
        return CActor::readBlockText(tag, reader, error);
    }
    if (!reader.beginBlock(nullptr, error)) {
        return false;
    }
    for (;;) {
        String item;
        const int kind = reader.peek(item, error);
        if (kind == eReaderProperty) {
            int count = 0;
            if (!reader.read_int(kKeyCountTag, &count, error)) {
                return false;
            }
            // A negative count, or one whose records would not fit an allocation, would leave
            // the key array and its table sized wrong; a count past the paths' limit would size
            // them, their set-up and every search along the path by a number the file merely
            // names.
            if (count < 0 || count > std::min(kMaxKeyCount, 0x7FFFFFFF / keySize)) {
                error.printf("Invalid key count %d", count);
                return false;
            }
            setKeyCount(count);
        } else if (kind == eReaderBlockStart) {
            int index = -1;
            if (std::sscanf(item, "Key_%d", &index) != 1) {
                error.printf("Unknown block '%s'", static_cast<const char*>(item));
                return false;
            }
            if (index < 0 || index >= keyCount) {
                error.printf("Invalid key block '%s'", static_cast<const char*>(item));
                return false;
            }
            String keyError;
            if (!reader.beginBlock(nullptr, error) || !readKey(index, reader, keyError)) {
                if (!keyError.isEmpty()) {
                    error.printf("Error reading key %d: %s", index, static_cast<const char*>(keyError));
                }
                return false;
            }
            if (!reader.endBlock(error)) {
                return false;
            }
        } else if (kind == eReaderBlockEnd) {
            return reader.endBlock(error);
        } else {
            if (error.isEmpty()) {
                error = "Unexpected end of the Keys block";
            }
            return false;
        }
    }
}

bool CSplinePath::readKey(int key, CReader& reader, String& error) {
    for (;;) {
        String item;
        const int kind = reader.peek(item, error);
        if (kind == eReaderProperty) {
            if (!readKeyProperty(key, item, reader, error)) {
                return false;
            }
        } else if (kind == eReaderBlockStart) {
            error = "Unexpected sub-block";
            return false;
        } else if (kind == eReaderBlockEnd) {
            return true;
        } else {
            if (error.isEmpty()) {
                error = "Unexpected end of a key block";
            }
            return false;
        }
    }
}

bool CSplinePath::readKeyProperty(int key, const char* propertyName, CReader& reader, String& error) {
    SSplineKey& k = keyAt(key);
    if (sameName(propertyName, "keyName")) {
        return reader.read_String(nullptr, &k.keyName, error);
    }
    if (sameName(propertyName, "Position")) {
        return reader.read_CVector(nullptr, &k.position, error);
    }
    if (sameName(propertyName, "Orient")) {
        return reader.read_CEulerAngles(nullptr, &k.orient, error, true);
    }
    if (sameName(propertyName, "tanIn")) {
        return reader.read_CVector(nullptr, &k.tanIn, error);
    }
    if (sameName(propertyName, "tanOut")) {
        return reader.read_CVector(nullptr, &k.tanOut, error);
    }
    if (sameName(propertyName, "easeIn")) {
        return reader.read_float(nullptr, &k.easeIn, error);
    }
    if (sameName(propertyName, "easeOut")) {
        return reader.read_float(nullptr, &k.easeOut, error);
    }
    if (sameName(propertyName, "duration")) {
        float seconds = 0.0f;
        if (!reader.read_float(nullptr, &seconds, error)) {
            return false;
        }
        if (seconds > kMaxKeyDuration) {
            error.printf("Invalid key duration %g", double(seconds));
            return false;
        }
        setKeyDuration(key, seconds);
        return true;
    }
    if (sameName(propertyName, "tangentMode")) {
        return reader.read_int(nullptr, &k.tangentMode, error);
    }
    if (sameName(propertyName, "orientationFollowPath")) {
        return reader.read_bool(nullptr, &k.orientationFollowPath, error);
    }
    debugPrintf("Ignoring unknown key property '%s'\n", propertyName);
    return reader.skip(error);
}

// ---- Writing ----------------------------------------------------------------------------------

bool CSplinePath::writeText(CWriter& writer, String& error) {
    if (!CActor::writeText(writer, error)) {
        return false;
    }
    if (!writer.beginBlock(kKeysTag, error) || !writer.write_int(kKeyCountTag, &keyCount, error)) {
        return false;
    }
    for (int i = 0; i < keyCount; ++i) {
        char tag[kKeyTagSize];
        std::snprintf(tag, sizeof(tag), "Key_%d", i);
        if (!writer.beginBlock(tag, error) || !writeKey(i, writer, error) || !writer.endBlock(error)) {
            return false;
        }
    }
    return writer.endBlock(error);
}

bool CSplinePath::writeKey(int key, CWriter& writer, String& error) {
    const SSplineKey& k = keyAt(key);
    return writer.write_String("keyName", &k.keyName, error) && writer.write_CVector("Position", &k.position, error) &&
           writer.write_CEulerAngles("Orient", &k.orient, error) && writer.write_CVector("tanIn", &k.tanIn, error) &&
           writer.write_CVector("tanOut", &k.tanOut, error) && writer.write_float("easeIn", &k.easeIn, error) &&
           writer.write_float("easeOut", &k.easeOut, error) && writer.write_float("duration", &k.duration, error) &&
           writer.write_int("tangentMode", &k.tangentMode, error) &&
           writer.write_bool("orientationFollowPath", &k.orientationFollowPath, error);
}

// ---- Script natives ---------------------------------------------------------------------------

namespace {

CSplinePath* pathSelf(void* block, int offset, const char* method) {
    return static_cast<CSplinePath*>(kelvoArgReceiver(block, offset, int(sizeof(CSplinePath)), "CSplinePath", method));
}

CVector argVector(void* block, int offset) {
    float v[3];
    kelvoArgVector(block, offset, v);
    return CVector(v[0], v[1], v[2]);
}

void setVectorResult(void* block, const CVector& v) {
    const float f[3] = {v.x, v.y, v.z};
    kelvoSetVector(block, 0, f);
}

} // namespace

// Vector getKeyPos(int keyIndex)
void CSplinePath_kelvo_getWKeyPos_proxy(void* block) {
    if (CSplinePath* self = pathSelf(block, 12, "kelvo_getWKeyPos")) {
        setVectorResult(block, self->kelvo_getWKeyPos(kelvoArgInt(block, 16)));
    }
}

// Vector getKeyOrient(int keyIndex)
void CSplinePath_kelvo_getWKeyOrient_proxy(void* block) {
    if (CSplinePath* self = pathSelf(block, 12, "kelvo_getWKeyOrient")) {
        setVectorResult(block, self->kelvo_getWKeyOrient(kelvoArgInt(block, 16)));
    }
}

// string getKeyName(int key)
void CSplinePath_getKeyName_proxy(void* block) {
    if (CSplinePath* self = pathSelf(block, 4, "getKeyName")) {
        kelvoSetString(block, 0, self->getKeyName(kelvoArgInt(block, 8)));
    }
}

// int findKeyByName(string keyName)
void CSplinePath_findKeyByName_proxy(void* block) {
    if (CSplinePath* self = pathSelf(block, 4, "findKeyByName")) {
        const int key = self->findKeyByName(kelvoArgString(block, 8));
        if (key < 0) {
            KelvoVirtualMachine::nativeFunctionException("CSplinePath::findKeyByName - Key name not found",
                                                         eKelvoNativeException);
        }
        kelvoSetInt(block, 0, key);
    }
}

// int findKeyByNameGraceful(string keyName)
void CSplinePath_findKeyByNameGraceful_proxy(void* block) {
    if (CSplinePath* self = pathSelf(block, 4, "findKeyByNameGraceful")) {
        kelvoSetInt(block, 0, self->findKeyByName(kelvoArgString(block, 8)));
    }
}

// void warpKey(int whichKey, Vector newPos, Vector newOrient)
void CSplinePath_kelvo_warpKey_proxy(void* block) {
    if (CSplinePath* self = pathSelf(block, 0, "kelvo_warpKey")) {
        self->kelvo_warpKey(kelvoArgInt(block, 4), argVector(block, 8), argVector(block, 20));
    }
}

// void warpKeyToActor(int whichKey, @CActor destActor)
void CSplinePath_warpKeyToActor_proxy(void* block) {
    if (CSplinePath* self = pathSelf(block, 0, "warpKeyToActor")) {
        self->warpKeyToActor(kelvoArgInt(block, 4),
                             static_cast<CActor*>(kelvoArgObject(block, 8, int(sizeof(CActor)))));
    }
}

// float getTotalTime()
void CSplinePath_getTotalTime_proxy(void* block) {
    if (CSplinePath* self = pathSelf(block, 4, "getTotalTime")) {
        kelvoSetFloat(block, 0, self->getTotalTime());
    }
}

// float findClosestTimeToPoint(Vector wSearchPos)
void CSplinePath_kelvo_findClosestTimeToPoint_proxy(void* block) {
    if (CSplinePath* self = pathSelf(block, 4, "kelvo_findClosestTimeToPoint")) {
        kelvoSetFloat(block, 0, self->kelvo_findClosestTimeToPoint(argVector(block, 8)));
    }
}

// ---- Registration -----------------------------------------------------------------------------

// Level files place only the subclasses: the class has no creation function.
ENTITY_CLASS_RECORD(CSplinePath, CActor, nullptr, &CSplinePath::fileVersion, 1, int(sizeof(CSplinePath)));

CEntityClassType* CSplinePath::getClassType() const {
    return &registryEntry;
}

// Members are found by offset; like the actor base, the class has no virtual bases.
void CSplinePath::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef CSplinePath C;
    CEntityClassType& c = registryEntry;
    if (!c.findProperty("renderKeyColor")) {
        c.add(P::eDataUnsigned, "Key Color", "renderKeyColor", unsigned(ENTITY_MEMBER_OFFSET(C, renderKeyColor)), true,
              4);
        c.add(P::eDataUnsigned, "Spline Color", "renderLineColor", unsigned(ENTITY_MEMBER_OFFSET(C, renderLineColor)),
              true, 4);
        c.add(P::eDataInt, "Loop Type", "loopType", unsigned(ENTITY_MEMBER_OFFSET(C, loopType)), true, 4);
        c.add(P::eDataInt, "Orient Interpolation", "orientInterpolation",
              unsigned(ENTITY_MEMBER_OFFSET(C, orientInterpolation)), true, 4);
    }
    static const SKelvoNativeEntry kNatives[] = {
        {"Vector getKeyPos(int keyIndex)", CSplinePath_kelvo_getWKeyPos_proxy},
        {"Vector getKeyOrient(int keyIndex)", CSplinePath_kelvo_getWKeyOrient_proxy},
        {"string getKeyName(int key)", CSplinePath_getKeyName_proxy},
        {"int findKeyByName(string keyName)", CSplinePath_findKeyByName_proxy},
        {"int findKeyByNameGraceful(string keyName)", CSplinePath_findKeyByNameGraceful_proxy},
        {"void warpKey(int whichKey, Vector newPos, Vector newOrient)", CSplinePath_kelvo_warpKey_proxy},
        {"void warpKeyToActor(int whichKey, @CActor destActor)", CSplinePath_warpKeyToActor_proxy},
        {"float getTotalTime()", CSplinePath_getTotalTime_proxy},
        {"float findClosestTimeToPoint(Vector wSearchPos)", CSplinePath_kelvo_findClosestTimeToPoint_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("float CSplinePath::getTotalTime{@CSplinePath}()")) {
        kelvoExportNatives("CSplinePath", kNatives);
    }
}
