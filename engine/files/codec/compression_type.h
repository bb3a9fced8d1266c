// The compression type named by compressed-file headers and archive entries, on its own so
// that file records can hold it without the codec framework.
#pragma once

#include <cstdint>

// Fixed at 32 bits: every value a file can name is a value of the type, checked or not.
enum ECompressionType : int32_t {
    eCompressionNone = 0, // stored
    eCompressionLZW = 1,
    eCompressionRLE = 2,
    eCompressionDBC = 3,
    eCompressionHuffman = 4,
    eCompressionFibonacci = 5,
    eCompressionRLE16 = 6,
    eCompressionRLE32 = 7,
    eCompressionRleBwtMtfRleHuffman = 8,
    eCompressionBwtMtfLzw = 9,
    eCompressionRleBwtMtfRleFibonacci = 10,
    eCompressionTypeCount = 11
};
