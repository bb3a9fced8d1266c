// The back end's per-draw render-state set-up and its vertex formats.
#pragma once

struct SGCPacketHeader;

// The vertex layout of a draw.
enum EWiiVertexType {
    eWiiVertexNormalTex = 0,      // position, normal, one coordinate pair
    eWiiVertexColorTex = 1,       // position, colour, one coordinate pair
    eWiiVertexNormalColorTex = 2, // position, normal, colour, one coordinate pair
    eWiiVertexPacket = 3,         // described by a render-packet header
};

// Prepares the GX state of one draw; the header is null unless the type is a packet's.
void setRenderStates(int flags, EWiiVertexType type, const SGCPacketHeader* header);
void setupVertexDescs();
void initVertexDescs();

// Set after another user of the GPU: the next set-up sends every state again.
extern bool forceStateChanges;
