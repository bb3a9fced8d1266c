// Writers of compressed fixtures: data compressed by the engine's own compressors, and the
// generated sample inputs the codec tests and benchmark share.
#pragma once

#include "engine/files/codec/codec.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

using ByteVector = std::vector<uint8_t>;

// Bytes written out as a list of numbers (each taken modulo 256).
ByteVector bytes(std::initializer_list<int> list);

// Compresses data whole with the compressor of a compression type (buffer to buffer).
ByteVector compressWithType(ECompressionType type, const ByteVector& data);
// Runs a codec (either direction, started here) over all of data; the output, whole or up to
// the codec's failure.
ByteVector runCodecWhole(CCodec& codec, const ByteVector& data);
// Decompresses through the memory core in one go; false when the codec fails. out receives
// everything the stream decodes to (no size limit).
bool decompressWithType(ECompressionType type, const ByteVector& packed, ByteVector& out);

// A ".kwz" file: the 12-byte little-endian header (magic "kwz" and a NUL, version, compression
// type, unpacked size) followed by the data compressed with that type.
ByteVector makeKWZFile(ECompressionType type, const ByteVector& data, int version = 0);

// Generated inputs: English-like text, an asset-like binary buffer (headers, float tables,
// index runs, zero padding) and random bytes, all from a fixed seed.
ByteVector makeTextCorpus(int size, uint32_t seed = 1);
ByteVector makeAssetBuffer(int size, uint32_t seed = 2);
ByteVector makeRandomBytes(int size, uint32_t seed = 3);
