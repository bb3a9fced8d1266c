// The script side of the tweak variables (see tweak_var_natives.h).
#include "engine/script/tweak_var_natives.h"

#include "engine/files/text/tweak_vars.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

// Lets scripts register and remove tweak variables by unpacking a native call's argument block and
// passing the values on to the tweakVar functions. exportTweakVarNatives() binds each prototype
// string to its wrapper. The byte offsets in a wrapper follow the parameter order of its prototype
// in steps of 4, so the int version reads label at 0, variable at 4, minimum at 8, maximum at 12
// and increment at 16. A prototype and its wrapper must therefore change together.
void GameBaseGlobals_insertTweakVarInt_proxy(void* block) {
    tweakVarInsertInt(kelvoArgString(block, 0), static_cast<int*>(kelvoArgVariable(block, 4, 4)), kelvoArgInt(block, 8),
                      kelvoArgInt(block, 12), kelvoArgInt(block, 16));
}

void GameBaseGlobals_insertTweakVarFloat_proxy(void* block) {
    tweakVarInsertFloat(kelvoArgString(block, 0), static_cast<float*>(kelvoArgVariable(block, 4, 4)),
                        kelvoArgFloat(block, 8), kelvoArgFloat(block, 12), kelvoArgFloat(block, 16));
}

void GameBaseGlobals_insertTweakVarBool_proxy(void* block) {
    // The last argument follows the size of the variable: 1 for a bool, where the int and float
    // wrappers pass 4.
    tweakVarInsertBool(kelvoArgString(block, 0), static_cast<bool*>(kelvoArgVariable(block, 4, 1)));
}

void GameBaseGlobals_removeTweakVar_proxy(void* block) {
    tweakVarRemove(kelvoArgString(block, 0));
}

// An @ parameter is fetched with kelvoArgVariable as a pointer, while the plain numbers are read
// by value.
const char* const kInsertTweakVarIntPrototype =
    "void insertTweakVarInt(string label, @int variablePtr, int minVal, int maxVal, int increment)";
const char* const kInsertTweakVarFloatPrototype =
    "void insertTweakVarFloat(string label, @float variablePtr, float minVal, float maxVal, float increment)";
const char* const kInsertTweakVarBoolPrototype = "void insertTweakVarBool(string label, @bool variablePtr)";
const char* const kRemoveTweakVarPrototype = "void removeTweakVar(string label)";

void exportTweakVarNatives() {
    KelvoVirtualMachine::exportNativeFunction(nullptr, kInsertTweakVarIntPrototype,
                                              GameBaseGlobals_insertTweakVarInt_proxy);
    KelvoVirtualMachine::exportNativeFunction(nullptr, kInsertTweakVarFloatPrototype,
                                              GameBaseGlobals_insertTweakVarFloat_proxy);
    KelvoVirtualMachine::exportNativeFunction(nullptr, kInsertTweakVarBoolPrototype,
                                              GameBaseGlobals_insertTweakVarBool_proxy);
    KelvoVirtualMachine::exportNativeFunction(nullptr, kRemoveTweakVarPrototype, GameBaseGlobals_removeTweakVar_proxy);
}
