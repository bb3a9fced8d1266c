// Writes packages in the layout the package loader reads: 32-byte aligned chunks, each a
// 128-byte head {magic, tag, data size, 116-byte name} and its data, ended by "NoMo".
#pragma once

#include <cstdint>
#include <string>

class CPackageWriter {
  public:
    // tag: four characters; name: up to 116 bytes are written (116 leaves no terminator).
    void addChunk(const char* tag, const std::string& name, const std::string& data);
    // A chunk whose head claims `size` data bytes while `data` is what is written.
    void addChunkClaiming(const char* tag, const std::string& name, uint32_t size, const std::string& data);
    void addEnd();
    const std::string& bytes() const { return mBytes; }

    static uint32_t tagValue(const char* tag); // "1tex" -> 0x31746578

  private:
    std::string mBytes;
};
