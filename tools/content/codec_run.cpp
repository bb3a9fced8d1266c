// See codec_run.h.
#include "tools/content/codec_run.h"

// Drives the codec in two phases: convertSpan until it reports done, then endSpan until that does
// too. Bytes written count even on the failing call.
bool runCodecOver(CCodec& codec, const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    out.assign(4096, 0);
    size_t used = 0;
    SCodecSpan io{data, data + size, nullptr, nullptr, 0, 0};
    bool ending = false;
    for (;;) {
        if (out.size() - used < 4096) {
            out.resize(out.size() * 2);
        }
        // Set anew for each call, since a resize may move the buffer. Doubling from 4096 bytes
        // leaves at least 4096 free.
        io.out = out.data() + used;
        io.outEnd = out.data() + out.size();
        unsigned char* before = io.out;
        int r = ending ? codec.endSpan(io) : codec.convertSpan(io);
        used += static_cast<size_t>(io.out - before);
        if (r == kCodecFailed) {
            out.resize(used);
            return false;
        }
        if (r == kCodecDone) {
            if (ending) {
                break;
            }
            ending = true;
        }
    }
    out.resize(used);
    return true;
}
