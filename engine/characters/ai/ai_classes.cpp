// Start-up registration of AI and navigation (see ai_classes.h).
#include "engine/characters/ai/ai_classes.h"

#include "engine/actors/actor.h"
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/character_classes.h"
#include "engine/script/kelvo.h"

// Exports the script enumerations of command posture and mood and registers the AI debug switches
// at start-up; the posture numbers repeat those of the C++ ECommandPosture (stand 0, crouch 1,
// prone 2), so a change to either must be made in both.
void AIGlobals::initClass() {
    KelvoVirtualMachine::exportEnum("ECommandPosture");
    KelvoVirtualMachine::exportEnumValue("ECommandPosture", "eCommandPostureStand", 0);
    KelvoVirtualMachine::exportEnumValue("ECommandPosture", "eCommandPostureCrouch", 1);
    KelvoVirtualMachine::exportEnumValue("ECommandPosture", "eCommandPostureProne", 2);
    KelvoVirtualMachine::exportEnum("EMood");
    KelvoVirtualMachine::exportEnumValue("EMood", "eMoodNormal", 0);
    KelvoVirtualMachine::exportEnumValue("EMood", "eMoodAware", 1);
    KelvoVirtualMachine::exportEnumValue("EMood", "eMoodAggressive", 2);
    CAiControllerBase::registerDebugSwitches();
}
