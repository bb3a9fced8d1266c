// Files in the console's save memory: the 2,560-byte checksummed header in front of the
// caller's data, the save banner "banner.bin", the library's results mapped to the engine's
// storage error codes with their player messages, and the small storage-device facade through
// which the profiles are saved and loaded. All fields of the header are big-endian.
#pragma once

#include <cstdint>

struct NANDCommandBlock;

constexpr int kFileHeaderSize = 2560;
constexpr int kMaxSaveFileNameLength = 64; // names must be shorter
constexpr int kBannerFileLength = 29344;   // header, picture and one icon
constexpr int kBannerRecordSize = 61600;   // what the library's banner record holds

// Header field offsets.
enum {
    kFileHeaderTitle = 0,          // 32 characters
    kFileHeaderSecondLine = 32,    // 32 characters
    kFileHeaderIcon = 64,          // 2,048 bytes
    kFileHeaderDataLength = 2112,  // u32
    kFileHeaderTime = 2116,        // u32 seconds
    kFileHeaderDescription = 2120, // 128 characters
    kFileHeaderCrc = 2248,         // u32 over bytes 0 to 2247
};

// Engine storage error codes.
enum {
    kStorageOk = 0,
    kStorageErrorUnknown = -1, // a library failure the mapping lets pass: never read as success
    kStorageErrorNoSpace = -3,
    kStorageErrorBusy = -6,
    kStorageErrorDamagedData = -7,
    kStorageErrorDamagedMemory = -8,
    kStorageErrorTooManyFiles = -11,
    kStorageErrorNoBanner = -14,
};

// CRC-32, polynomial 0x04C11DB7, most significant bit first, no reflection, no final XOR. The
// caller sets the register (0 for the header) first.
struct SConsoleSaveFileCrc {
    uint32_t mCrc = 0;
    void update(const void* data, int length);
};

// The header's icon, stored unchanged; construction leaves its bytes as they are.
struct SConsoleFileIcon {
    unsigned char mData[2048];
    SConsoleFileIcon() {}
};

// One file as the facade sees it.
struct SConsoleFileInfo {
    char mName[32];
    char mDescription[128]; // "Corrupt File" in listings when the header CRC fails
    char mTitle[32];
    char mSecondLine[32];
    int mSize;      // create: data length; listings: file length, header included
    unsigned mTime; // header creation time (listings)
};

struct SStorageDevice {
    int mId;
    int mUnused; // -1
    int mKind;   // 2: the console's internal memory
};
extern SStorageDevice gStorageDeviceList[1];
extern int gStorageDeviceCount;

extern unsigned char fileHeader[kFileHeaderSize]; // the header being built or read

class CNAND {
  public:
    // 0 or an engine code (never 0 for a failed call).
    int writeFile(const char* name, const void* data, int length);
    int readFile(const char* name, void* dst, int length);
    // Starts reading length data bytes from data offset `offset`; 0 or an engine code.
    int readFileAsync(const char* name, void* dst, int offset, int length);
    // The number of files whose name holds the pattern's text before its last '*'.
    int listFiles(const char* pattern, SConsoleFileInfo* out, int max);
    int createFile(const SConsoleFileInfo& info, const SConsoleFileIcon& icon);
    // True when "banner.bin" is whole, or was written whole.
    bool createBanner();

    // The asynchronous read (touched by its completion on the library's worker).
    void* mBuffer = nullptr;
    int mLength = 0;
    int mMisalignment = 0;
    void* mDestination = nullptr;
};
extern CNAND nand;

int checkNandErrors(int result);
bool verifyFileHeaderCRC();
void nandCallback(long result, NANDCommandBlock* block);
void generateRandomName(int device, const char* pattern, char* out);
// Banner pictures from the disc, in the banner's tile format: bytes delivered (Tga) or 0
// (ARGB), -1 for a missing or damaged file.
int getTgaTexData(const char* path, char* dst, unsigned size);
int getARGBTexData(const char* path, char* dst, unsigned size);

// ---- Storage-device facade --------------------------------------------------------------------
void pollStorageDevices(bool);
int getStorageDeviceFileSize(int device, int dataLength, const SConsoleFileIcon& icon);
int createStorageDeviceFileBegin(int device, SConsoleFileInfo& info, const SConsoleFileIcon& icon, const void* data);
int loadStorageDeviceFileBegin(int device, const char* name, void* dst, int offset, int length);
// 0 while an asynchronous read runs; then its non-zero result, else 1.
int storageDeviceFileProcess(int* result);
bool doesStorageDeviceFileExist(const char* name);
// 1 deleted, 0 not there, else an engine code.
int deleteStorageDeviceFileBegin(int device, const char* name);
const char* getStorageDeviceErrorMessageString(int code, int size);
