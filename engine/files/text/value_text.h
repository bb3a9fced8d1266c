// The text forms of property values. A structured-text property's value travels as text in a
// memory stream; these static conversions of CRWBase (the base of CReader and CWriter) turn
// that text into engine values and back. Every form is one line of text except the colour
// curve's, which has lines of its own.
//
// readText_* read from the value stream into *out; false with a message in err (and *out
// unchanged unless stated). writeText_* write the value's text; the "slammed to zero" forms
// succeed with a warning in err.
#pragma once

class CInStream;
class COutStream;
class String;
class CVector;
class CEulerAngles;
class CTextDepotTag;
struct textureStruct;
class CActor;
class CEventCommand;
class CEventCondition;
class CModelInstance;
class CDeformableModelInstance;
class CKeyFramedARGB;
template <class T> class CEntityHandle;

constexpr int kValueLineSize = 2048; // value lines hold at most 2,047 characters
constexpr int kFormatFloatBufferSize = 64;

class CRWBase {
  public:
    virtual ~CRWBase();

    // Prints value with `decimals` decimals into buffer (kFormatFloatBufferSize bytes), drops
    // trailing zeros and a trailing point, and turns "-0" into "0". Returns buffer.
    static char* formatFloat(char* buffer, float value, int decimals);

    static bool readText_int(CInStream& in, int* out, String& err);
    static bool writeText_int(COutStream& out, const int* value, String& err);
    static bool readText_unsigned(CInStream& in, unsigned int* out, String& err);
    static bool writeText_unsigned(COutStream& out, const unsigned int* value, String& err);
    static bool readText_float(CInStream& in, float* out, String& err);
    static bool writeText_float(COutStream& out, const float* value, String& err);
    // Any integer above 0 is true; 0 and negatives are false. Written as 0 or 1.
    static bool readText_bool(CInStream& in, bool* out, String& err);
    static bool writeText_bool(COutStream& out, const bool* value, String& err);
    // The first line of the value into out, which holds capacity bytes with the terminator.
    // An empty value gives an empty text.
    static bool readText_cstring(CInStream& in, char* out, int capacity, String& err);
    static bool writeText_cstring(COutStream& out, const char* value, String& err);
    static bool readText_String(CInStream& in, String* out, String& err);
    static bool writeText_String(COutStream& out, const String* value, String& err);
    static bool readText_CTextDepotTag(CInStream& in, CTextDepotTag* out, String& err);
    static bool writeText_CTextDepotTag(COutStream& out, const CTextDepotTag* value, String& err);
    // "x, y, z": each comma directly after its number.
    static bool readText_CVector(CInStream& in, CVector* out, String& err);
    static bool writeText_CVector(COutStream& out, const CVector* value, String& err);
    // "heading, pitch, bank" in degrees; with wrap each angle is brought into [-pi, pi]. Angles
    // that fail the range test are stored before the test fails.
    static bool readText_CEulerAngles(CInStream& in, CEulerAngles* out, String& err, bool wrap);
    static bool writeText_CEulerAngles(COutStream& out, const CEulerAngles* value, String& err);
    // The actor's name, looked up in the game's actor list; an empty text is the null handle.
    // Written as the name of the actor the handle resolves to, or empty. (Defined with the
    // entities, in engine/actors/entity_value_text.cpp.)
    static bool readText_HActor(CInStream& in, CEntityHandle<CActor>* out, String& err);
    static bool writeText_HActor(COutStream& out, const CEntityHandle<CActor>* value, String& err);
    // The event's data text, the signature of the function it calls; reading unbinds the event.
    // (Defined with the entities.)
    static bool readText_CEventCommand(CInStream& in, CEventCommand* out, String& err);
    static bool writeText_CEventCommand(COutStream& out, const CEventCommand* value, String& err);
    static bool readText_CEventCondition(CInStream& in, CEventCondition* out, String& err);
    static bool writeText_CEventCondition(COutStream& out, const CEventCondition* value, String& err);
    // The texture's name, fewer than 64 characters; nothing is loaded here. (Defined with the
    // textures, in engine/render/texture_value_text.cpp.)
    static bool readText_textureStruct(CInStream& in, textureStruct* out, String& err);
    static bool writeText_textureStruct(COutStream& out, const textureStruct* value, String& err);
    // The model's name; nothing is loaded here. A name the instance cannot hold is refused.
    // (Defined with the instances, in engine/render/model_instance.cpp and
    // engine/media/anim/deformable_model_instance.cpp.)
    static bool readText_CModelInstance(CInStream& in, CModelInstance* out, String& err);
    static bool writeText_CModelInstance(COutStream& out, const CModelInstance* value, String& err);
    static bool readText_CDFMInstance(CInStream& in, CDeformableModelInstance* out, String& err);
    static bool writeText_CDFMInstance(COutStream& out, const CDeformableModelInstance* value, String& err);
    // The whole value is the curve's own text form. (Defined with the curve, in
    // engine/media/effects/keyframed_curves.cpp.)
    static bool readText_CKeyFramedARGB(CInStream& in, CKeyFramedARGB* out, String& err);
    static bool writeText_CKeyFramedARGB(COutStream& out, const CKeyFramedARGB* value, String& err);
};
