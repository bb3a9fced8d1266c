// The back end's profiling tags. A tag's id is its place in the tag list, so they are all
// defined in one file, in one fixed order, whatever order the other files' statics run in.
#pragma once

#include "engine/ground/diagnostics/profile.h"

extern ProfileTag profileTag_polyListGCPackedSVertex;
extern ProfileTag profileTag_polyListGCBoneVertex;
extern ProfileTag profileTag_polyListGCBoneVertex_header;
extern ProfileTag profileTag_polyListGCBoneVertex_skin;
extern ProfileTag profileTag_polyListGCBoneVertex_polyList;
extern ProfileTag profileTag_polyListGCBoneVertex_polyList_vertPkt;
extern ProfileTag profileTag_polyListGCBoneVertex_polyList_dispPkt;
extern ProfileTag profileTag_polyListGCBoneVertex_polyList_callDispList;
extern ProfileTag profileTag_setRenderStates;
extern ProfileTag profileTag_setRenderStates_setLightConstants;
extern ProfileTag profileTag_setRenderStates_setVertexFormat;
extern ProfileTag profileTag_setRenderStates_lightChannels;
extern ProfileTag profileTag_setRenderStates_tev;
extern ProfileTag profileTag_APIDLLendRenderToTexture;
extern ProfileTag profileTag_toggle;
extern ProfileTag profileTag_toggle_GXDrawDone;
extern ProfileTag profileTag_toggle_vsync;
extern ProfileTag profileTag_writeEndOfFrame;
extern ProfileTag profileTag_setVertexType_setVtxDescv;
extern ProfileTag profileTag_setVertexType_setVariableDesc;
extern ProfileTag profileTag_setVertexType_setVariableFormat;
extern ProfileTag profileTag_packetRender;
extern ProfileTag profileTag_packetRender_indexSetup;
extern ProfileTag profileTag_packetRender_displayList;
extern ProfileTag profileTag_quadList;
