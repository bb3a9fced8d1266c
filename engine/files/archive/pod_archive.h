// POD archives: one disc file holding many member files with a directory of names, sizes and
// offsets. The default set is mounted at start-up; every lookup then asks the mounted
// archives in order (the file-info hook getFileInfoPod) and reads a member straight out of its
// archive by offset.
//
// File layout (little-endian). Header: 288 bytes (POD3, POD4) or 368 bytes (POD5):
//   0 magic "POD" + '3'/'4'/'5'      88 entry count          92, 96 values kept
//   100 lookup priority (lower first) 8, 104, 184 texts of 80 bytes
//   264 entry-table offset           272 name-table size     276 trailing record count
//   288 (POD5) next archive of the set, 80 bytes; empty ends the set
// Entries at the table offset: POD3 20 bytes {name offset, size, data offset, 8 unused};
// POD4/POD5 28 bytes {name offset, size, data offset, unpacked size, compression, 8 unused}.
// The name table follows the entries: NUL-terminated logical names; offsets are relative to
// its start.
#pragma once

#include "engine/files/archive/file_info.h"
#include "engine/files/codec/compression_type.h"

#include <cstdint>

class CInStream;
class COutStream;

constexpr int kMaxPods = 100;
constexpr int kPodErrorSize = 256; // bytes of every error buffer handed to the mount functions
constexpr int kPodHeaderSize = 288;
constexpr int kPod5HeaderSize = 368;
constexpr int kPodTextSize = 80;
constexpr int kPodMaxEntries = 9999999;
constexpr int kPodEntryMemorySize = 20; // bytes an in-memory entry counts in the memory report
constexpr int kPodTrailingRecordSize = 264;
constexpr int kPodDefaultPriority = 1000;

// One member of a mounted archive.
struct fileEntryStruct {
    const char* name; // into the name table; null in a hashed archive
    int32_t hash;     // computeStringHashIgnoreCase(name, 0) in a hashed archive
    int size;         // stored bytes
    int dataOffset;   // absolute in the archive file
    int unpackedSize;
    ECompressionType compression;
};

int fileEntryCmpFuncByNameString(const void* a, const void* b);
int fileEntryCmpFuncByNameHash(const void* a, const void* b);

// One mounted archive.
class CPodFile {
  public:
    CPodFile();
    ~CPodFile();
    CPodFile(const CPodFile&) = delete;
    CPodFile& operator=(const CPodFile&) = delete;

    // Mounts the archive at the disc path; on failure copies a message into error (when given).
    bool mount(const char* path, char* error);
    // The same from an open stream positioned at the archive's first byte; fileSize is the
    // number of bytes the archive has, against which every offset and size is checked.
    bool mount(CInStream& stream, int fileSize, char* error);
    void dismount();
    // Index of the entry with this name (case ignored), -1 when none.
    int find(const char* name) const;

    int mVersion = 0; // 300, 400 or 500; 0 when not mounted
    char mPath[256] = {};
    int mReserved = 0;
    char mText0[kPodTextSize] = {};
    char mText1[kPodTextSize] = {};
    char mText2[kPodTextSize] = {};
    char mNextPodName[kPodTextSize] = {};
    int mPriority = kPodDefaultPriority;
    int mValue96 = kPodDefaultPriority;
    bool mHashed = false;
    SPhysicalFileInfo mPhysicalFile;
    int mEntryCount = 0;
    fileEntryStruct* mEntries = nullptr;
    char* mNameTable = nullptr;
    int mValue92 = 0;
    int mPositionAfterRecords = 0;
    int mTrailingRecordCount = 0;
    int mPositionAfterNames = 0;

  private:
    bool readDirectory(CInStream& stream, int fileSize, const char* path, char* error);
};

// The set of mounted archives, in search order.
class CPod {
  public:
    CPod();
    virtual ~CPod();
    // Mounts the default set, then orders it by priority.
    virtual void mountDefaultPodFiles();
    // Stable ordering by ascending lookup priority.
    virtual void enforceMountPriority();

    // Unmounts everything, then mounts the default set into gPod (fatal stop without a set).
    static void init();
    // Unmounts and deletes every archive.
    void kill();
    // Mounts the archive and the chain of archives it names (POD5).
    bool mountPodSet(const char* path, char* error, bool hashed);
    void getMemoryUsageReport(COutStream& out, bool perArchive);

    int getPodCount() const { return mCount; }
    CPodFile* getPod(int index) const { return index >= 0 && index < mCount ? mPods[index] : nullptr; }

  private:
    void dismountPod(int index);
    void unmountAll();

    int mCount = 0;
    CPodFile* mPods[kMaxPods] = {};
};

extern CPod* gPod;

// The archive hook of the file-info chain.
bool getFileInfoPod(SFileInfo* info);
