// Byte-order conversions: little-endian file fields are host order here, big-endian ones are
// reversed; the math types convert every used component and nothing else.
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A value read from file bytes as a reader does: bytes copied into the field, then converted.
template <typename T> T fromBytes(const uint8_t* bytes) {
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
}

TEST(ByteOrderTest, ScalarFields) {
    const uint8_t le32[4] = {0x78, 0x56, 0x34, 0x12};
    const uint8_t be32[4] = {0x12, 0x34, 0x56, 0x78};
    const uint8_t le16[2] = {0x34, 0x12};
    const uint8_t be16[2] = {0x12, 0x34};

    int32_t i = fromBytes<int32_t>(le32);
    SwapBytes(i);
    EXPECT_EQ(i, 0x12345678);
    uint32_t u = fromBytes<uint32_t>(be32);
    SwapBytesBE(u);
    EXPECT_EQ(u, 0x12345678u);
    int16_t s = fromBytes<int16_t>(le16);
    FixBytes<int16_t>(s);
    EXPECT_EQ(s, 0x1234);
    uint16_t us = fromBytes<uint16_t>(be16);
    FixBytesBE(us);
    EXPECT_EQ(us, 0x1234);
    int32_t j = fromBytes<int32_t>(be32);
    FixBytesBE<int>(j);
    EXPECT_EQ(j, 0x12345678);

    const uint8_t oneLE[4] = {0x00, 0x00, 0x80, 0x3F};
    const uint8_t oneBE[4] = {0x3F, 0x80, 0x00, 0x00};
    float f = fromBytes<float>(oneLE);
    FixBytes<float>(f);
    EXPECT_EQ(f, 1.0f);
    f = fromBytes<float>(oneBE);
    SwapBytesBE(f);
    EXPECT_EQ(f, 1.0f);
    // Converting twice restores the file order, which is how writers use them.
    SwapBytesBE(f);
    EXPECT_EQ(std::memcmp(&f, oneBE, 4), 0);
}

// Each 32-bit component written big-endian (1.0, 2.0, ...), then converted.
template <typename T> T bigEndianSequence(int count) {
    uint8_t bytes[sizeof(T)] = {};
    for (int i = 0; i < count; ++i) {
        float v = float(i + 1);
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        bits = byteReverse32(bits);
        std::memcpy(bytes + 4 * i, &bits, 4);
    }
    return fromBytes<T>(bytes);
}

TEST(ByteOrderTest, MathTypesConvertEveryComponent) {
    CVector v = bigEndianSequence<CVector>(3);
    SwapBytesBE(v);
    EXPECT_EQ(v, CVector(1, 2, 3));
    CEulerAngles e = bigEndianSequence<CEulerAngles>(3);
    FixBytesBE(e);
    EXPECT_EQ(e.bank, 3.0f);
    CVector2D p = bigEndianSequence<CVector2D>(2);
    SwapBytesBE(p);
    EXPECT_EQ(p.y, 2.0f);
    CQuat q = bigEndianSequence<CQuat>(4);
    SwapBytesBE(q);
    EXPECT_EQ(q.z, 4.0f);
    CMatrix m = bigEndianSequence<CMatrix>(9);
    SwapBytesBE(m);
    EXPECT_EQ(m, CMatrix(1, 2, 3, 4, 5, 6, 7, 8, 9));
    CBoundingBox3D b = bigEndianSequence<CBoundingBox3D>(6);
    SwapBytesBE(b);
    EXPECT_EQ(b.min, CVector(1, 2, 3));
    EXPECT_EQ(b.max, CVector(4, 5, 6));
}

TEST(ByteOrderTest, LittleEndianMathDataIsHostOrder) {
    CVector v(1, 2, 3);
    SwapBytes(v);
    FixBytes(v);
    EXPECT_EQ(v, CVector(1, 2, 3));
    CMatrix m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    SwapBytes(m);
    EXPECT_EQ(m, CMatrix(1, 2, 3, 4, 5, 6, 7, 8, 9));
    CXForm x = kXFormIdentity;
    SwapBytes(x);
    EXPECT_TRUE(x == kXFormIdentity);
}

TEST(ByteOrderTest, XFormLeavesTheFourthColumnAlone) {
    CXForm x;
    for (int i = 0; i < 16; ++i)
        x.X[i] = float(i);
    SwapBytesBE(x);
    for (int i = 0; i < 16; ++i) {
        float expected = float(i);
        if (i % 4 != 3) {
            uint32_t bits;
            std::memcpy(&bits, &expected, 4);
            bits = byteReverse32(bits);
            std::memcpy(&expected, &bits, 4);
        }
        EXPECT_EQ(std::memcmp(&x.X[i], &expected, 4), 0) << i;
    }
}

TEST(ByteOrderTest, FixBytesOfABoxReadsTheConsolesOrder) {
    // Boxes read through FixBytes are stored big-endian (the console left them unconverted).
    CBoundingBox3D b = bigEndianSequence<CBoundingBox3D>(6);
    FixBytes<CBoundingBox3D>(b);
    EXPECT_EQ(b.min, CVector(1, 2, 3));
    EXPECT_EQ(b.max, CVector(4, 5, 6));
    // SwapBytes of a box is the little-endian conversion like every other math type.
    CBoundingBox3D le(CVector(1, 2, 3), CVector(4, 5, 6));
    SwapBytes(le);
    EXPECT_EQ(le.min, CVector(1, 2, 3));
}

} // namespace
