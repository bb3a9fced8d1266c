// The entity's property text forms (see entity.h): an entity block of a level file is read row
// by row through the class's property table, and the savable rows are written back the same
// way. Each row's data type picks the value form of CRWBase.
#include "engine/actors/actor.h"
#include "engine/actors/entity.h"
#include "engine/actors/eventobj.h"
#include "engine/files/text/reader.h"
#include "engine/files/text/text_depot.h"
#include "engine/files/text/value_text.h"
#include "engine/files/text/writer.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/model_instance.h"
#include "engine/render/texture_struct.h"

namespace {

// Raw bytes, remote calls, network objects, group markers and absolute values have no value
// form.
const char* const kNoTextForm = "Some one forgot to handle one of the new types. Please report!";

// Picks the reader by the row's data type alone, so the type must match the member really stored
// at p: each cast trusts it and nothing here checks. For kinds 20 to 24 p is the all-ones pointer
// from getAs_void; they fall to the default branch, which never dereferences p.
bool readValue(const CEntityProperty& row, void* p, CInStream& in, String& error) {
    switch (row.type) {
    case CEntityProperty::eDataInt:
        return CRWBase::readText_int(in, static_cast<int*>(p), error);
    case CEntityProperty::eDataUnsigned:
        return CRWBase::readText_unsigned(in, static_cast<unsigned*>(p), error);
    case CEntityProperty::eDataFloat:
        return CRWBase::readText_float(in, static_cast<float*>(p), error);
    case CEntityProperty::eDataBool:
        return CRWBase::readText_bool(in, static_cast<bool*>(p), error);
    // Unlike the other kinds, a character array needs row.size as the bound on what may be stored,
    // so the row has to carry the array's declared size in bytes.
    case CEntityProperty::eDataCharArray:
        return CRWBase::readText_cstring(in, static_cast<char*>(p), row.size, error);
    // The value is an actor's name, looked up while it is being read, so a name that matches no
    // actor at that moment fails the row. An empty name stores the null handle and succeeds.
    case CEntityProperty::eDataActorHandle:
        return CRWBase::readText_HActor(in, static_cast<CEntityHandle<CActor>*>(p), error);
    case CEntityProperty::eDataString:
        return CRWBase::readText_String(in, static_cast<String*>(p), error);
    case CEntityProperty::eDataVector:
        return CRWBase::readText_CVector(in, static_cast<CVector*>(p), error);
    case CEntityProperty::eDataEulerAngles:
        return CRWBase::readText_CEulerAngles(in, static_cast<CEulerAngles*>(p), error, true);
    case CEntityProperty::eDataEventCommand:
        return CRWBase::readText_CEventCommand(in, static_cast<CEventCommand*>(p), error);
    case CEntityProperty::eDataEventCondition:
        return CRWBase::readText_CEventCondition(in, static_cast<CEventCondition*>(p), error);
    case CEntityProperty::eDataModelInstance:
        return CRWBase::readText_CModelInstance(in, static_cast<CModelInstance*>(p), error);
    case CEntityProperty::eDataDFMInstance:
        return CRWBase::readText_CDFMInstance(in, static_cast<CDeformableModelInstance*>(p), error);
    case CEntityProperty::eDataTexture:
        return CRWBase::readText_textureStruct(in, static_cast<textureStruct*>(p), error);
    case CEntityProperty::eDataKeyFramedARGB:
        return CRWBase::readText_CKeyFramedARGB(in, static_cast<CKeyFramedARGB*>(p), error);
    case CEntityProperty::eDataTextDepotTag:
        return CRWBase::readText_CTextDepotTag(in, static_cast<CTextDepotTag*>(p), error);
    // Also catches a type number without a case, such as 15 or the -1 of a row left at its
    // defaults.
    default:
        error = kNoTextForm;
        return false;
    }
}

// The mirror of readValue: a data type added to one switch needs its case in the other, or its
// rows can be saved but not loaded, or the reverse.
bool writeValue(const CEntityProperty& row, const void* p, COutStream& out, String& error) {
    switch (row.type) {
    case CEntityProperty::eDataInt:
        return CRWBase::writeText_int(out, static_cast<const int*>(p), error);
    case CEntityProperty::eDataUnsigned:
        return CRWBase::writeText_unsigned(out, static_cast<const unsigned*>(p), error);
    case CEntityProperty::eDataFloat:
        return CRWBase::writeText_float(out, static_cast<const float*>(p), error);
    case CEntityProperty::eDataBool:
        return CRWBase::writeText_bool(out, static_cast<const bool*>(p), error);
    // No size is passed here, so the array must contain its terminating zero.
    case CEntityProperty::eDataCharArray:
        return CRWBase::writeText_cstring(out, static_cast<const char*>(p), error);
    case CEntityProperty::eDataActorHandle:
        return CRWBase::writeText_HActor(out, static_cast<const CEntityHandle<CActor>*>(p), error);
    case CEntityProperty::eDataString:
        return CRWBase::writeText_String(out, static_cast<const String*>(p), error);
    case CEntityProperty::eDataVector:
        return CRWBase::writeText_CVector(out, static_cast<const CVector*>(p), error);
    case CEntityProperty::eDataEulerAngles:
        return CRWBase::writeText_CEulerAngles(out, static_cast<const CEulerAngles*>(p), error);
    case CEntityProperty::eDataEventCommand:
        return CRWBase::writeText_CEventCommand(out, static_cast<const CEventCommand*>(p), error);
    case CEntityProperty::eDataEventCondition:
        return CRWBase::writeText_CEventCondition(out, static_cast<const CEventCondition*>(p), error);
    case CEntityProperty::eDataModelInstance:
        return CRWBase::writeText_CModelInstance(out, static_cast<const CModelInstance*>(p), error);
    case CEntityProperty::eDataDFMInstance:
        return CRWBase::writeText_CDFMInstance(out, static_cast<const CDeformableModelInstance*>(p), error);
    case CEntityProperty::eDataTexture:
        return CRWBase::writeText_textureStruct(out, static_cast<const textureStruct*>(p), error);
    case CEntityProperty::eDataKeyFramedARGB:
        return CRWBase::writeText_CKeyFramedARGB(out, static_cast<const CKeyFramedARGB*>(p), error);
    case CEntityProperty::eDataTextDepotTag:
        return CRWBase::writeText_CTextDepotTag(out, static_cast<const CTextDepotTag*>(p), error);
    default:
        error = kNoTextForm;
        return false;
    }
}

// Rows writeText leaves out: no text form by design, or read-only in level files.
bool isSkippedOnWrite(const CEntityProperty& row) {
    // The range takes in 20 to 25: a group end (22) and an absolute value (25) are left out, while
    // a text depot tag (19) is written. Raw bytes (16) are not covered, so such a row needs
    // eFlagNoSave; without it writeValue reports an error and the whole write stops.
    return row.type == CEntityProperty::eDataRPC || row.type == CEntityProperty::eDataNetObject ||
           (row.type >= 20 && row.type <= CEntityProperty::eDataAbsolute) || row.hasFlag(CEntityProperty::eFlagNoSave);
}

} // namespace

// Handles one property or nested block per pass until the input or the enclosing block ends.
// Values are stored as they are read, so after a failure the entity keeps the rows that came
// before it.
bool CEntity::readText(CReader& reader, String& error) {
    bool ok = true;
    while (ok) {
        String tag;
        String peekError; // the end of input is no error here
        const int kind = reader.peek(tag, peekError);
        // The block end is only peeked at here, not read, which leaves closing the block to the
        // caller. An entity with no entries at all succeeds.
        if (kind == eReaderEndOfFile || kind == eReaderBlockEnd) {
            break;
        }
        if (kind == eReaderBlockStart) {
            ok = readBlockText(tag, reader, error);
        } else if (kind == eReaderProperty) {
            CInStream* in = reader.beginProperty(error);
            if (!in) {
                // This text replaces whatever beginProperty left in error.
                error.printf("Failed to read property with tag (%s).", static_cast<const char*>(tag));
                ok = false;
            } else {
                // The && keeps endProperty from running after a failed value, so error still holds
                // the value's own message.
                ok = readPropertyText(tag, *in, error) && reader.endProperty(error);
            }
        } else {
            error = "Unknown data in middle of actor definition";
            ok = false;
        }
    }
    return ok;
}

// Writes rows in table order and stops at the first failure; properties already passed to the
// writer are not taken back.
bool CEntity::writeText(CWriter& writer, String& error) {
    const CEntityClassType* type = getClassType();
    for (int i = 0; i < type->numProperties; ++i) {
        const CEntityProperty& row = type->properties[i];
        // The test comes before beginProperty so that a skipped row leaves no key without a value
        // in the output.
        if (isSkippedOnWrite(row)) {
            continue;
        }
        COutStream* out = writer.beginProperty(row.key, error);
        if (!out) {
            return false;
        }
        // Only the key is handed on, and findProperty returns the first row matching it regardless
        // of case. Keys in one table therefore have to differ by more than case for each row to
        // write its own value.
        if (!writePropertyText(row.key, *out, error)) {
            // Close the property all the same, so the writer's caller can still close its blocks
            // and drop the writer; the failure is what the caller hears about.
            String closeError;
            writer.endProperty(closeError);
            return false;
        }
        if (!writer.endProperty(error)) {
            return false;
        }
    }
    return true;
}

// Success for an unknown key lets readText carry on with the next property, so levels that hold
// removed keys still load.
bool CEntity::readPropertyText(const char* key, CInStream& in, String& error) {
    const CEntityProperty* row = getClassType()->findProperty(key);
    if (!row) {
        return true; // keys the class no longer has are dropped
    }
    // getAs_void turns the row into an address: for a member row at offset 64, an int is stored 64
    // bytes past the start of this entity.
    return readValue(*row, row->getAs_void(this), in, error);
}

// Does not repeat the isSkippedOnWrite test, so calling it directly with the key of an eFlagNoSave
// row does write the value.
bool CEntity::writePropertyText(const char* key, COutStream& out, String& error) {
    const CEntityProperty* row = getClassType()->findProperty(key);
    // The precision in the format caps the key at 1,024 characters: one of 1,500 loses its last
    // 476 in the message.
    if (!row) {
        // Callers take keys from the table; anything else touches nothing.
        error.printf("No property named (%.*s)", 1024, key ? key : "");
        return false;
    }
    return writeValue(*row, row->getAs_void(this), out, error);
}

// Nested blocks have no rows in the property table, so the content is passed over and only a debug
// line records it. A failed skip ends readText with its error.
bool CEntity::readBlockText(const char* tag, CReader& reader, String& error) {
    debugPrintf("Ignoring block named (%s)", tag);
    return reader.skip(error);
}
