// Where a file stream meets decompression: CInStreamFile calls these for a file whose
// compression type is not 0 (stored), so that its readers see the unpacked bytes.
#pragma once

class CCodec;
class CInStream;
struct SFileInfo;

// The decompressing pipe over `source` (not owned by the pipe) for info's compression type,
// with a 2,048-byte buffer and info's unpacked size as its logical size; *codec receives the
// codec it reads with. A type without a decompressor (archives and ".kwz" headers refuse them
// when read) and exhausted codec memory are fatal stops.
CInStream* openFileDecompression(const SFileInfo& info, CInStream* source, CCodec** codec);
// Closes and deletes the pipe and releases its codec.
void closeFileDecompression(CInStream* pipe, CCodec* codec);
