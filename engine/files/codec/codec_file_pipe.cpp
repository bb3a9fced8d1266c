// Decompression of compressed files: a file stream reads a compressed file's content through a
// decompressing pipe over its raw bytes, so its readers see the unpacked data.
#include "engine/files/codec/codec_file_pipe.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/codec/codec.h"
#include "engine/files/codec/instream_pipe.h"
#include "engine/ground/diagnostics/fatal.h"

#include <new>

CInStream* openFileDecompression(const SFileInfo& info, CInStream* source, CCodec** codec) {
    *codec = getCompressor(info.compression, false);
    if (!*codec)
        GTFO("Out of memory allocating decompression codec");
    auto* pipe = new (std::nothrow) CInStreamPipe;
    if (!pipe)
        GTFO("Out of memory allocation decompression pipe");
    pipe->open(*codec, source, 0, 2048);
    pipe->setLogicalSize(info.unpackedSize);
    return pipe;
}

void closeFileDecompression(CInStream* pipe, CCodec* codec) {
    if (pipe) {
        pipe->close();
        delete pipe;
    }
    releaseCodec(codec);
}
