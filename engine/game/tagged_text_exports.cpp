// The tagged text's script enumerations. They are exported here, beside the script machine's
// other users, because the file formats sit below the script layer.
#include "engine/scene/tagged_text_globals.h"
#include "engine/script/kelvo.h"

void TaggedTextGlobals::initClass() {
    KelvoVirtualMachine::exportEnum("ETextAlignX");
    KelvoVirtualMachine::exportEnumValue("ETextAlignX", "eTextAlignX_Left", 0);
    KelvoVirtualMachine::exportEnumValue("ETextAlignX", "eTextAlignX_Center", 1);
    KelvoVirtualMachine::exportEnumValue("ETextAlignX", "eTextAlignX_Right", 2);
    KelvoVirtualMachine::exportEnum("ETextAlignY");
    KelvoVirtualMachine::exportEnumValue("ETextAlignY", "eTextAlignY_Top", 0);
    KelvoVirtualMachine::exportEnumValue("ETextAlignY", "eTextAlignY_Center", 1);
    KelvoVirtualMachine::exportEnumValue("ETextAlignY", "eTextAlignY_Bottom", 2);
}
