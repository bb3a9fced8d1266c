// The script class "CDialogDatabaseEntry": its members and natives (see dialog_database.h). It
// lives beside the script machine so that the dialog files themselves know nothing of scripts.
#include "engine/files/text/dialog_database.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cstddef>

namespace {

bool nativeEstimateDurationBasedOnText(const CDialogDatabaseEntry* self, float* result, String& exception) {
    if (!self) {
        exception = "CDialogDatabaseEntry::estimateDurationBasedOnText - called on NULL object";
        return false;
    }
    *result = self->estimateDurationBasedOnText();
    return true;
}

bool nativeGetDuration(const CDialogDatabaseEntry* self, float* result, String& exception) {
    if (!self) {
        exception = "CDialogDatabaseEntry::getDuration - called on NULL object";
        return false;
    }
    *result = dialogSoundLength(self->sound);
    return true;
}

// The script's call: the float result first, then the object.
template <bool (*Native)(const CDialogDatabaseEntry*, float*, String&)> void entryProxy(void* block) {
    float result = 0.0f;
    String exception;
    if (!Native(kelvoArgPointer<CDialogDatabaseEntry>(block, 4), &result, exception)) {
        KelvoVirtualMachine::nativeFunctionException(exception, eKelvoNativeException);
        return;
    }
    kelvoSetFloat(block, 0, result);
}

} // namespace

const SDialogEntryNative kDialogDatabaseEntryNatives[] = {
    {"float getDuration()", nativeGetDuration},
    {"float estimateDurationBasedOnText()", nativeEstimateDurationBasedOnText},
};
const int kDialogDatabaseEntryNativeCount =
    int(sizeof(kDialogDatabaseEntryNatives) / sizeof(kDialogDatabaseEntryNatives[0]));

void CDialogDatabaseEntry::initClass() {
    KelvoVirtualMachine::exportClass("CDialogDatabaseEntry", nullptr, int(sizeof(CDialogDatabaseEntry)));
    KelvoVirtualMachine::exportMemberVariable("CDialogDatabaseEntry", "string tag",
                                              int(offsetof(CDialogDatabaseEntry, tag)));
    KelvoVirtualMachine::exportMemberVariable("CDialogDatabaseEntry", "string text",
                                              int(offsetof(CDialogDatabaseEntry, text)));
    KelvoVirtualMachine::exportNativeFunction("CDialogDatabaseEntry", kDialogDatabaseEntryNatives[0].prototype,
                                              entryProxy<nativeGetDuration>);
    KelvoVirtualMachine::exportNativeFunction("CDialogDatabaseEntry", kDialogDatabaseEntryNatives[1].prototype,
                                              entryProxy<nativeEstimateDurationBasedOnText>);
}
