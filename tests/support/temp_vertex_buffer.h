// The renderer's scratch vertex buffer (CMini3D::tempVertexBuffer) at its full size, 512 KiB,
// for the lifetime of the object; the buffer found is put back afterwards. For tests that build
// whole batches of quads without bringing the renderer up.
#pragma once

#include <memory>

class CTempVertexBuffer {
  public:
    static constexpr int kBytes = 0x80000;

    CTempVertexBuffer();
    ~CTempVertexBuffer();
    CTempVertexBuffer(const CTempVertexBuffer&) = delete;
    CTempVertexBuffer& operator=(const CTempVertexBuffer&) = delete;

  private:
    struct alignas(32) SBlock {
        unsigned char bytes[kBytes];
    };
    std::unique_ptr<SBlock> mBuffer;
    void* mSaved;
};
