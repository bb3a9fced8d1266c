// A checked reader over a byte range of the UI library's big-endian files: every field is read
// whole or the cursor fails, and once failed it reads nothing more (fields then read as 0).
#pragma once

#include "engine/ground/math/byte_order.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class BigEndianCursor {
  public:
    BigEndianCursor(const uint8_t* data, size_t size) : mPos(data), mEnd(data + size) {}

    bool ok() const { return !mFailed; }
    bool failed() const { return mFailed; }
    void fail() { mFailed = true; }
    size_t remaining() const { return mFailed ? 0 : size_t(mEnd - mPos); }

    // The next n bytes, or null (and failed) when fewer remain.
    const uint8_t* bytes(size_t n) {
        if (mFailed || size_t(mEnd - mPos) < n) {
            mFailed = true;
            return nullptr;
        }
        const uint8_t* p = mPos;
        mPos += n;
        return p;
    }
    uint8_t u8() {
        const uint8_t* p = bytes(1);
        return p ? *p : 0;
    }
    uint16_t u16() { return uint16_t(field<uint16_t>()); }
    int16_t s16() { return int16_t(field<uint16_t>()); }
    uint32_t u32() { return field<uint32_t>(); }
    int32_t s32() { return int32_t(field<uint32_t>()); }
    float f32() {
        uint32_t bits = field<uint32_t>();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }

  private:
    template <typename T> T field() {
        const uint8_t* p = bytes(sizeof(T));
        if (!p) {
            return 0;
        }
        T v;
        std::memcpy(&v, p, sizeof(T));
        FixBytesBE<T>(v);
        return v;
    }

    const uint8_t* mPos;
    const uint8_t* mEnd;
    bool mFailed = false;
};
