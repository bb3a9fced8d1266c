// The navigation mesh as scripts see it: the global "@CNavMesh gNavMesh", the part switches and
// terrain types, and the "STerrainTypeInfo" structure the terrain native takes.
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_native.h"

#include <cstddef>

namespace {

// Fetches the mesh a script call names from the word at the given offset of its argument block,
// passing the size and class name expected there. The proxies test the result and leave the mesh
// untouched when it is null.
CNavMesh* receiver(void* block, int offset, const char* method) {
    return static_cast<CNavMesh*>(kelvoArgReceiver(block, offset, int(sizeof(CNavMesh)), "CNavMesh", method));
}

} // namespace

// void enablePart(String partName, bool enable)
void CNavMesh_enablePartByName_proxy(void* block) {
    if (CNavMesh* self = receiver(block, 0, "enablePartByName")) {
        self->enablePartByName(kelvoArgString(block, 4), kelvoArgBool(block, 8));
    }
}

// bool isPartEnabled(String partName)
void CNavMesh_getPartEnabledByName_proxy(void* block) {
    // The result takes offset 0 here, which moves the receiver to 4 and the name to 8; the void
    // natives have their receiver at 0 and first argument at 4. With a null receiver this proxy
    // writes no result.
    if (CNavMesh* self = receiver(block, 4, "getPartEnabledByName")) {
        kelvoSetBool(block, 0, self->getPartEnabledByName(kelvoArgString(block, 8)));
    }
}

// void setPartTerrainType(String partName, @STerrainTypeInfo info)
void CNavMesh_setPartTerrainTypeByName_proxy(void* block) {
    CNavMesh* self = receiver(block, 0, "setPartTerrainTypeByName");
    const auto* info = static_cast<const STerrainTypeInfo*>(kelvoArgVariable(block, 8, int(sizeof(STerrainTypeInfo))));
    // Both lookups have run by now, so a null from either one drops the call before the part name
    // is read.
    if (self && info) {
        self->setPartTerrainTypeByName(kelvoArgString(block, 4), info);
    }
}

void STerrainTypeInfo_constructor_proxy(void* block) {
    // The block's first word leads to the structure being constructed, whose three flags start
    // cleared.
    if (auto* info = static_cast<STerrainTypeInfo*>(kelvoArgVariable(block, 0, int(sizeof(STerrainTypeInfo))))) {
        info->land = 0;
        info->air = 0;
        info->sea = 0;
    }
}

void STerrainTypeInfo_destructor_proxy(void*) {}

void CNavMesh::initClass() {
    KelvoVirtualMachine::exportClass("CNavMesh", nullptr, -1);
    // Exports the address of the global itself, whereas the region below is handed over by the
    // pointer's current value, so gNavMesh must already point to the mesh when this runs.
    KelvoVirtualMachine::exportGlobalVariable("@CNavMesh gNavMesh", &gNavMesh, nullptr, nullptr);
    // Scripts reach the mesh through the global's word: the object it names is theirs to pass.
    kelvoHandRegion(gNavMesh, int(sizeof(CNavMesh)), -1);
    // Each signature must agree with the offsets its proxy reads: adding, removing or reordering
    // parameters means changing both.
    static const SKelvoNativeEntry natives[] = {
        {"void enablePart(String partName, bool enable)", CNavMesh_enablePartByName_proxy},
        {"bool isPartEnabled(String partName)", CNavMesh_getPartEnabledByName_proxy},
        {"void setPartTerrainType(String partName, @STerrainTypeInfo info)", CNavMesh_setPartTerrainTypeByName_proxy},
    };
    kelvoExportNatives("CNavMesh", natives);
}

void STerrainTypeInfo::initClass() {
    KelvoVirtualMachine::exportClass("STerrainTypeInfo", nullptr, int(sizeof(STerrainTypeInfo)));
    KelvoVirtualMachine::exportNativeFunction("STerrainTypeInfo", "void constructor()",
                                              STerrainTypeInfo_constructor_proxy);
    KelvoVirtualMachine::exportNativeFunction("STerrainTypeInfo", "void destructor()",
                                              STerrainTypeInfo_destructor_proxy);
    // Offsets come from the C++ structure, so reordering its fields needs no change here, but the
    // type and name strings must be kept in step by hand.
    KelvoVirtualMachine::exportMemberVariable("STerrainTypeInfo", "bool land", int(offsetof(STerrainTypeInfo, land)));
    KelvoVirtualMachine::exportMemberVariable("STerrainTypeInfo", "bool air", int(offsetof(STerrainTypeInfo, air)));
    KelvoVirtualMachine::exportMemberVariable("STerrainTypeInfo", "bool sea", int(offsetof(STerrainTypeInfo, sea)));
}
