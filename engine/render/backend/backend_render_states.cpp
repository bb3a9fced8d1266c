// Placeholders of the back end's render-state set-up: no GX state is prepared yet.
#include "engine/render/backend/backend_render_states.h"

#include "engine/runtime/diagnostics/debug_print.h"

void setRenderStates(int, EWiiVertexType, const SGCPacketHeader*) {}
void setupVertexDescs() {}

void initVertexDescs() {
    debugPrint("initVertexDescs() - skipping for non GEN3\n");
}

bool forceStateChanges = false;
