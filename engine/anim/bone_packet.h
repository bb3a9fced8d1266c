// A skinned render packet as the skinned-model renderer hands it to the render context: it
// begins with a render packet and is drawn through the packet list after the caller has set the
// bone palette. The morph weights of an instance are passed along and not read.
#pragma once

#include "engine/render/render_packet.h"

class CBonePacket : public CRenderPacket {};

struct SMorph;
