// Decompression of compressed files: not built yet, so only stored files can be opened.
#include "engine/files/codec_file_pipe.h"

CInStream* openFileDecompression(const SFileInfo&, CInStream*, CCodec** codec) {
    *codec = nullptr;
    return nullptr;
}

void closeFileDecompression(CInStream*, CCodec*) {}
