// The script side of the tweak variables: natives that register and remove variables in the
// group "Kelvo". The table itself (engine/files/text/tweak_vars.h) knows nothing of scripts.
#pragma once

// The game base's native group calls exportTweakVarNatives() once the script machine is
// up; the wrappers read their argument blocks and call the tweakVar* functions of the table.
void exportTweakVarNatives();
// The four prototypes as exported; the game base's group exports them among its own.
extern const char* const kInsertTweakVarIntPrototype;
extern const char* const kInsertTweakVarFloatPrototype;
extern const char* const kInsertTweakVarBoolPrototype;
extern const char* const kRemoveTweakVarPrototype;
void GameBaseGlobals_insertTweakVarInt_proxy(void* block);
void GameBaseGlobals_insertTweakVarFloat_proxy(void* block);
void GameBaseGlobals_insertTweakVarBool_proxy(void* block);
void GameBaseGlobals_removeTweakVar_proxy(void* block);
