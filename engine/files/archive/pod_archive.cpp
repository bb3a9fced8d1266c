// POD archives (see pod_archive.h).
#include "engine/files/archive/pod_archive.h"

#include "engine/files/codec/kwz_header.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/text/language.h"
#include "engine/files/text/message_table.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Mounts POD archives and answers file lookups from their directories. CPodFile reads one
// archive's header, entries and names, checks them against the file size and sorts the entries so
// that find can search by halves. CPod owns the mounted archives in an ordered list: mountPodSet
// appends an archive and those it links to, and enforceMountPriority sorts the list.
// getFileInfoPod walks it through gPod and fills the record from the first archive that has the
// name, so list order decides which copy of a file is used.
CPod ourPodSystem;

ProfileTag profileTag_CPod_getFileInfo("CPod_getFileInfo");

const char* const kFileNotFound = "File not found";
const char* const kUnableToOpen = "Unable to open file";
const char* const kIOError = "I/O Error accessing file, or file is corrupt";
const char* const kCorrupt = "File is corrupt";
const char* const kOutOfMemory = "Out of memory";
const char* const kTooManyPods = "Too many PODs already mounted";

void setError(char* error, const char* message) {
    if (error) {
        std::snprintf(error, kPodErrorSize, "%s", messageLookup(message));
    }
}

uint32_t wordAt(const unsigned char* bytes, int offset) {
    // Copied with memcpy because the offset need not be aligned for a direct 32-bit read.
    uint32_t v;
    std::memcpy(&v, bytes + offset, 4);
    SwapBytes(v);
    return v;
}

void copyText(char* dst, const unsigned char* src) {
    std::memcpy(dst, src, kPodTextSize);
    dst[kPodTextSize - 1] = 0; // a full field has no terminator of its own
}

} // namespace

CPod* gPod = &ourPodSystem;

// Used by both the sort in readDirectory and the search in find. They must share one ordering, or
// the search would miss names that are present.
int fileEntryCmpFuncByNameString(const void* a, const void* b) {
    return __kav_stricmp(static_cast<const fileEntryStruct*>(a)->name, static_cast<const fileEntryStruct*>(b)->name);
}

int fileEntryCmpFuncByNameHash(const void* a, const void* b) {
    int32_t ha = static_cast<const fileEntryStruct*>(a)->hash;
    int32_t hb = static_cast<const fileEntryStruct*>(b)->hash;
    // Compared, not subtracted: 2000000000 minus -2000000000 does not fit in 32 bits and could
    // give the wrong sign.
    return ha < hb ? -1 : (ha > hb ? 1 : 0);
}

// ---- CPodFile ---------------------------------------------------------------------------------

CPodFile::CPodFile() = default;

CPodFile::~CPodFile() {
    dismount();
}

// Frees the directory and resets the fields to their unmounted values. mHashed is left alone, so a
// choice made before mount survives the dismount that mount begins with.
void CPodFile::dismount() {
    ourFree(mEntries);
    ourFree(mNameTable);
    mVersion = 0;
    mPath[0] = 0;
    mReserved = 0;
    mText0[0] = mText1[0] = mText2[0] = mNextPodName[0] = 0;
    mPriority = kPodDefaultPriority;
    mValue96 = kPodDefaultPriority;
    mPhysicalFile = SPhysicalFileInfo();
    mEntryCount = 0;
    mEntries = nullptr;
    mNameTable = nullptr;
    mValue92 = 0;
    mPositionAfterRecords = 0;
    mTrailingRecordCount = 0;
    mPositionAfterNames = 0;
}

bool CPodFile::mount(const char* path, char* error) {
    dismount();
    SFileInfo info;
    info.setName(nullptr, path);
    // Asks the disc directly and not the hook chain, so an archive is found only as a loose file,
    // never as a member of another archive.
    if (!getLocalFileInfo(&info)) {
        setError(error, kFileNotFound);
        return false;
    }
    CInStreamFile file;
    if (!file.open(info, eFileModeBinary)) {
        if (error) {
            std::__kav_sprintf(error, kPodErrorSize, "%s '%s'", messageLookup(kUnableToOpen), info.physicalName);
        }
        return false;
    }
    bool ok = readDirectory(file, info.size, info.physicalName, error);
    file.close();
    if (!ok) {
        dismount();
        return false;
    }
    // Kept for getFileInfoPod, which copies both values into the record of a member it finds.
    mReserved = info.reserved[1];
    mPhysicalFile = info.physicalFile;
    return true;
}

// With no physical file behind the stream, mPath is empty and mPhysicalFile keeps the default set
// by dismount.
bool CPodFile::mount(CInStream& stream, int fileSize, char* error) {
    dismount();
    if (!readDirectory(stream, fileSize, "", error)) {
        dismount();
        return false;
    }
    return true;
}

// Reads header, entries and names in that order, then sorts. It expects a dismounted object, since
// it sets mEntries and mNameTable without freeing old ones. A failure leaves partial state, which
// both mount methods clear with dismount.
bool CPodFile::readDirectory(CInStream& stream, int fileSize, const char* path, char* error) {
    std::snprintf(mPath, sizeof(mPath), "%s", path);

    // Magic, then back to the start for the whole header. Every read goes through one checked
    // reader: a short read anywhere is the I/O message, damaged fields the corrupt one.
    CSetReader in(stream);
    unsigned char header[kPod5HeaderSize] = {};
    if (!in.bytes(header, 4)) {
        setError(error, kIOError);
        return false;
    }
    stream.seek(0, 0);
    if (header[0] != 'P' || header[1] != 'O' || header[2] != 'D' || header[3] < '3' || header[3] > '5') {
        setError(error, kCorrupt);
        return false;
    }
    int version = (header[3] - '0') * 100;
    int headerSize = version == 500 ? kPod5HeaderSize : kPodHeaderSize;
    if (!in.bytes(header, headerSize)) {
        setError(error, kIOError);
        return false;
    }
    mVersion = version;
    copyText(mText0, header + 8);
    copyText(mText1, header + 104);
    copyText(mText2, header + 184);
    // Other versions leave mNextPodName empty, as dismount set it, and that ends the chain in
    // mountPodSet.
    if (version == 500) {
        copyText(mNextPodName, header + 288);
    }
    int32_t count = int32_t(wordAt(header, 88));
    mValue92 = int32_t(wordAt(header, 92));
    mValue96 = int32_t(wordAt(header, 96));
    mPriority = int32_t(wordAt(header, 100));
    // Read as signed and held in 64 bits: a word with its top bit set turns negative and is
    // refused below, and the sums cannot overflow.
    int64_t tableOffset = int32_t(wordAt(header, 264));
    int64_t nameTableSize = int32_t(wordAt(header, 272));
    int64_t trailingRecords = int32_t(wordAt(header, 276));
    mTrailingRecordCount = int(trailingRecords);
    if (count < 0 || count > kPodMaxEntries) {
        setError(error, kCorrupt);
        return false;
    }

    // Every range the header names must lie inside the file before anything is allocated.
    int entrySize = version == 300 ? 20 : 28;
    int64_t namesStart = tableOffset + int64_t(count) * entrySize;
    int64_t namesEnd = namesStart + nameTableSize;
    // The name table needs at least one byte per entry, for the NUL, and may have at most 256.
    // With 100 entries of 28 bytes at offset 1000, the names start at 3800 and take 100 to 25600
    // bytes. The last test keeps mPositionAfterRecords within an int.
    if (tableOffset < 0 || namesEnd > fileSize || nameTableSize < count || nameTableSize > int64_t(count) * 256 ||
        trailingRecords < 0 || namesEnd + trailingRecords * kPodTrailingRecordSize > 0x7FFFFFFF) {
        setError(error, kCorrupt);
        return false;
    }

    // An empty archive still asks for one byte, so a null result can be read as out of memory.
    mEntries = static_cast<fileEntryStruct*>(ourMalloc(count > 0 ? count * int(sizeof(fileEntryStruct)) : 1));
    if (!mEntries) {
        setError(error, kOutOfMemory);
        return false;
    }
    mEntryCount = count;
    stream.seek(int(tableOffset), 0);
    for (int i = 0; i < count; ++i) {
        fileEntryStruct& e = mEntries[i];
        // The declarators are evaluated from left to right, so their order here is the order of
        // the words in the file.
        const uint32_t nameOffset = in.u32(), size = in.u32(), dataOffset = in.u32();
        uint32_t unpackedSize = 0, compression = 0;
        if (version != 300) {
            unpackedSize = in.u32();
            compression = in.u32();
        }
        if (!in.skip(8)) {
            setError(error, kIOError);
            return false;
        }
        // Version 300 has no fields for these two: both sizes are equal and compression stays 0.
        if (version == 300) {
            unpackedSize = size;
        }
        // A member must lie inside the archive and name a codec that exists.
        if (nameOffset >= uint64_t(nameTableSize) || size > 0x7FFFFFFFu || dataOffset > 0x7FFFFFFFu ||
            uint64_t(dataOffset) + size > uint64_t(fileSize) || unpackedSize > 0x7FFFFFFFu ||
            compression > uint32_t(kMaxCompressionType)) {
            setError(error, kCorrupt);
            return false;
        }
        e.name = nullptr;
        e.hash = int32_t(nameOffset); // the offset until the table is read
        e.size = int(size);
        e.dataOffset = int(dataOffset);
        e.unpackedSize = int(unpackedSize);
        e.compression = ECompressionType(compression);
    }

    // One byte more than the table, always NUL: the last name cannot run past it.
    mNameTable = static_cast<char*>(ourMalloc(int(nameTableSize) + 1));
    if (!mNameTable) {
        setError(error, kOutOfMemory);
        return false;
    }
    mNameTable[nameTableSize] = 0;
    if (!in.bytes(mNameTable, int(nameTableSize))) {
        setError(error, kIOError);
        return false;
    }
    mPositionAfterNames = int(namesEnd);
    mPositionAfterRecords = int(namesEnd + trailingRecords * kPodTrailingRecordSize);
    if (!stream.ok()) {
        setError(error, kIOError);
        return false;
    }
    // The offsets parked in hash become pointers once the table is loaded. This must come before
    // the sort, which compares names.
    for (int i = 0; i < count; ++i) {
        mEntries[i].name = mNameTable + mEntries[i].hash;
        mEntries[i].hash = 0;
    }

    // A hashed archive swaps its names for their hashes and frees the table, so the name pointers
    // are cleared and code that reads names must check mHashed first.
    if (mHashed) {
        for (int i = 0; i < count; ++i) {
            mEntries[i].hash = int32_t(computeStringHashIgnoreCase(mEntries[i].name, 0));
            mEntries[i].name = nullptr;
        }
        ourFree(mNameTable);
        mNameTable = nullptr;
        std::qsort(mEntries, size_t(count), sizeof(fileEntryStruct), fileEntryCmpFuncByNameHash);
    } else {
        std::qsort(mEntries, size_t(count), sizeof(fileEntryStruct), fileEntryCmpFuncByNameString);
    }
    return true;
}

int CPodFile::find(const char* name) const {
    // The name is wrapped in an entry so that the sort's comparison functions can be reused. In a
    // hashed archive an equal hash counts as the match, as no names are kept.
    fileEntryStruct key = {};
    key.name = name;
    key.hash = mHashed ? int32_t(computeStringHashIgnoreCase(name, 0)) : 0;
    int lo = 0;
    // An empty archive gives hi = -1 and falls through to -1. With 5 entries the first probe is
    // index 2; a smaller key sets hi to 1 and the next probe is index 0.
    int hi = mEntryCount - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = mHashed ? fileEntryCmpFuncByNameHash(&key, &mEntries[mid])
                        : fileEntryCmpFuncByNameString(&key, &mEntries[mid]);
        if (c == 0) {
            return mid;
        }
        if (c < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return -1;
}

// ---- CPod -------------------------------------------------------------------------------------

CPod::CPod() = default;

CPod::~CPod() {
    kill();
}

void CPod::unmountAll() {
    for (int i = 0; i < mCount; ++i) {
        delete mPods[i];
        mPods[i] = nullptr;
    }
    mCount = 0;
}

void CPod::kill() {
    debugPrintf("POD: Shutting down and unmounting all POD volumes...\n");
    unmountAll();
}

void CPod::init() {
    if (!gPod) {
        GTFO("CPod::init - No .POD to init!");
    }
    gPod->kill();
    gPod->mountDefaultPodFiles();
}

void CPod::dismountPod(int index) {
    if (index < 0 || index >= mCount) {
        GTFO("CPod::dismountPod - invalid index");
    }
    delete mPods[index];
    // Closes the gap without changing the order that lookups depend on. With 5 archives and index
    // 1, three pointers move down and slot 4 is cleared.
    std::memmove(&mPods[index], &mPods[index + 1], sizeof(mPods[0]) * size_t(mCount - index - 1));
    mPods[--mCount] = nullptr;
}

// Mounts an archive, then follows mNextPodName from one to the next. A failure returns at once,
// but archives mounted earlier in the chain stay. An empty or null path mounts nothing and answers
// true.
bool CPod::mountPodSet(const char* path, char* error, bool hashed) {
    char name[kPodTextSize + 256];
    std::snprintf(name, sizeof(name), "%s", path ? path : "");
    // A set whose archives name each other in a circle would mount forever.
    for (int links = 0; name[0]; ++links) {
        debugPrintf("POD: mounting %s...", name);
        // The number of mounted archives cannot reveal a circle, because mounting a path again
        // removes its earlier mount. Hence the separate count of links.
        if (links >= kMaxPods) {
            setError(error, kCorrupt);
            debugPrintf("FAILED.  %s\n", error ? error : messageLookup(kCorrupt));
            return false;
        }
        CPodFile* pod = new CPodFile;
        if (!pod) {
            setError(error, kOutOfMemory);
            return false;
        }
        // Must be set before mount, since readDirectory decides by it whether to keep names or
        // hashes.
        pod->mHashed = hashed;
        // A separate buffer, so the reason can be logged even when the caller passed a null error.
        char message[kPodErrorSize];
        if (!pod->mount(name, message)) {
            delete pod;
            if (error) {
                std::snprintf(error, kPodErrorSize, "%s", message);
            }
            debugPrintf("FAILED.  %s\n", message);
            return false;
        }
        SFileInfo info;
        info.setName(nullptr, name);
        // Drops an older mount of the same physical file. Doing this after the new mount has
        // succeeded means a failed remount leaves the old one in place; doing it before the limit
        // check lets a full list accept a remount.
        if (getLocalFileInfo(&info)) {
            // After a removal the next archive slides into slot i, so i advances only when nothing
            // was removed.
            for (int i = 0; i < mCount;) {
                if (__kav_stricmp(mPods[i]->mPath, info.physicalName) == 0) {
                    dismountPod(i);
                } else {
                    ++i;
                }
            }
        }
        if (mCount >= kMaxPods) {
            delete pod;
            setError(error, kTooManyPods);
            debugPrintf("FAILED.  %s\n", messageLookup(kTooManyPods));
            return false;
        }
        mPods[mCount++] = pod;
        debugPrintf("Mounted %s OK.  %d files\n", pod->mPath, pod->mEntryCount);
        std::snprintf(name, sizeof(name), "%s", pod->mNextPodName);
    }
    return true;
}

// Mount order matters among archives of equal priority, since the earlier one is searched first.
// Missing packages and sounds are only logged, while a missing archive from the required list
// stops the program.
void CPod::mountDefaultPodFiles() {
    debugPrintf("CPod::mountDefaultPodFiles {\n");
    debugPrintIndent(1);
    const char* p = getPlatformCode(ePlatformWii);
    const char* l = getLanguageCode(getCurrentLanguage());
    const char* e = getLanguageCode(eLanguageEnglish);
    char name[kPathBufferSize];
    char error[kPodErrorSize];
    // Fills the shared name buffer, so the log line after a failed mount can still print the name
    // tried. Arguments beyond the format's placeholders are ignored, which lets one-part names
    // pass null for b.
    auto formatted = [&name](const char* format, const char* a, const char* b, bool upper) {
        std::snprintf(name, sizeof(name), format, a, b);
        if (upper) {
            __kav_strupr(name);
        }
        return name;
    };

    // Stays false when TEST.POD is in use, so the plain ART archive is then required.
    bool artPackage = false;
    if (mountPodSet("TEST.POD", error, false)) {
        debugPrintf("Test POD in use.  Will not mount packages.\n");
    } else {
        bool packageMounted = true;
        if (!mountPodSet(formatted("%s%sPKG.POD", p, l, true), error, false)) {
            debugPrintf("WARNING: Can't mount %s.  Trying English version.\n", name);
            if (!mountPodSet(formatted("%s%sPKG.POD", p, e, true), error, false)) {
                debugPrintf("Can't mount %s.  Loading will be slow.\n", name);
                packageMounted = false;
            }
        }
        if (mountPodSet(formatted("%sPKG.POD", p, nullptr, true), error, false)) {
            packageMounted = true;
        } else {
            debugPrintf("WARNING: Can't mount %s.  Loading will be slow.\n", name);
        }
        if (packageMounted) {
            if (mountPodSet(formatted("%sPKGART.POD", p, nullptr, true), error, false)) {
                artPackage = true;
            } else {
                debugPrintf("WARNING: Can't mount %s.  Loading will be slow.\n", name);
            }
        }
        if (!mountPodSet(formatted("%sENVPKG.POD", p, nullptr, false), error, false)) {
            debugPrintf("WARNING: Can't mount %s.  Loading will be slow.\n", name);
        }
        if (!mountPodSet(formatted("%sGLOBALPKG.POD", p, nullptr, false), error, false)) {
            debugPrintf("WARNING: Can't mount %s.  Loading will be slow.\n", name);
        }
    }

    if (!mountPodSet(formatted("%s%sSND.POD", p, l, true), error, false)) {
        debugPrintf("WARNING: Can't mount %s.  Trying English version.\n", name);
        if (!mountPodSet(formatted("%s%sSND.POD", p, e, true), error, false)) {
            debugPrintf("Can't mount %s.  You might have audio problems.\n", name);
        }
    }
    if (!mountPodSet(formatted("%sMUSND.POD", p, nullptr, true), error, false)) {
        debugPrintf("WARNING: Can't mount %s.  You might have audio problems.\n", name);
    }

    // Null marks an entry to skip: ART is not needed once PKGART is mounted. The last two names
    // have no placeholder and ignore the platform code.
    const char* required[] = {
        "%sSET.POD", artPackage ? nullptr : "%sART.POD", "%sMODEL.POD", "%sSOUND.POD", "LANGUAGE.POD", "COMMON.POD"};
    for (const char* format : required) {
        if (!format) {
            continue;
        }
        formatted(format, p, nullptr, true);
        if (!mountPodSet(name, error, false)) {
            GTFO("Can't mount %s: %s", name, error);
        }
    }
    debugPrintf("} CPod::mountDefaultPodFiles\n");
    // Needed after the mounts because mountPodSet only appends; until this call the list is in
    // mount order.
    enforceMountPriority();
    debugPrintIndent(-1);
}

// Puts the lowest priority number first, where getFileInfoPod looks first. Priorities 1000, 5,
// 1000 become 5, 1000, 1000.
void CPod::enforceMountPriority() {
    // Bubble sort swapping only strictly greater priorities: equal ones keep their mount order.
    for (int pass = 0; pass < mCount; ++pass) {
        for (int i = 0; i + 1 < mCount - pass; ++i) {
            if (mPods[i]->mPriority > mPods[i + 1]->mPriority) {
                CPodFile* t = mPods[i];
                mPods[i] = mPods[i + 1];
                mPods[i + 1] = t;
            }
        }
    }
}

// Counts, for each archive, a fixed cost per entry, the object itself and any names still held.
// perArchive selects a table with a total instead of one summary line.
void CPod::getMemoryUsageReport(COutStream& out, bool perArchive) {
    int totalEntries = 0;
    int totalBytes = 0;
    for (int i = 0; i < mCount; ++i) {
        const CPodFile* pod = mPods[i];
        int bytes = pod->mEntryCount * kPodEntryMemorySize + int(sizeof(CPodFile));
        // The entries of a hashed archive have null names, which strlen must not be given.
        if (!pod->mHashed) {
            for (int k = 0; k < pod->mEntryCount; ++k) {
                bytes += int(std::strlen(pod->mEntries[k].name)) + 1;
            }
        }
        if (perArchive) {
            out.printf("%-20s %6d files %7.1fK\n", pod->mPath, pod->mEntryCount, double(float(bytes) / 1024.0f));
        }
        totalEntries += pod->mEntryCount;
        totalBytes += bytes;
    }
    if (perArchive) {
        out.printf("%-20s %6d files %7.1fK\n", "TOTAL", totalEntries, double(float(totalBytes) / 1024.0f));
    } else {
        out.printf("%d PODs, %d files, %.1fK\n", mCount, totalEntries, double(float(totalBytes) / 1024.0f));
    }
}

// Has the form of a FileInfoHook. The first archive with the name wins, so a lower priority number
// hides the same file in later archives. On a miss, or with gPod null, the record is left
// untouched.
bool getFileInfoPod(SFileInfo* info) {
    if (!gPod) {
        return false;
    }
    profileBegin(profileTag_CPod_getFileInfo);
    bool found = false;
    for (int i = 0; i < gPod->getPodCount() && !found; ++i) {
        const CPodFile* pod = gPod->getPod(i);
        int index = pod->find(info->name);
        if (index < 0) {
            continue;
        }
        const fileEntryStruct& e = pod->mEntries[index];
        // The physical file is the archive itself; offset and size pick the member's stored bytes
        // out of it.
        std::snprintf(info->physicalName, sizeof(info->physicalName), "%s", pod->mPath);
        info->offset = e.dataOffset;
        info->size = e.size;
        info->unpackedSize = e.unpackedSize;
        info->compression = e.compression;
        info->reserved[0] = 0;
        info->reserved[1] = pod->mReserved;
        info->sourceKind = eFileSourcePod;
        info->physicalFile = pod->mPhysicalFile;
        found = true;
    }
    profileEnd(profileTag_CPod_getFileInfo);
    return found;
}
