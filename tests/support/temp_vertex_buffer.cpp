// The full-size scratch vertex buffer for tests (see temp_vertex_buffer.h).
#include "tests/support/temp_vertex_buffer.h"

#include "engine/render/mini3d.h"

CTempVertexBuffer::CTempVertexBuffer() : mBuffer(std::make_unique<SBlock>()), mSaved(CMini3D::tempVertexBuffer) {
    CMini3D::tempVertexBuffer = mBuffer->bytes;
}

CTempVertexBuffer::~CTempVertexBuffer() {
    CMini3D::tempVertexBuffer = mSaved;
}
