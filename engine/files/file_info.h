// A resolved file: where the bytes of a logical name lie on the disc. Every file open goes
// through one of these.
//
// For now only loose disc files resolve (the plain disc lookup); the hook chain, archives and
// the staging area come with the file-lookup work and extend getFileInfo in place.
#pragma once

struct SPhysicalFileInfo {
    int entryNum = -1; // disc entry number of the physical file, -1 when none
};

struct SFileInfo {
    char name[256] = {};         // the logical name asked for
    char physicalName[256] = {}; // disc path of the physical file that holds the bytes (slashes)
    int offset = 0;              // of the data inside the physical file
    int size = 0;                // stored bytes
    int unpackedSize = 0;        // bytes after decompression; = size when stored
    int compression = 0;         // ECompressionType, 0 = stored
    int sourceKind = 0;          // 0 loose disc file, 1 archive member, 2 embedded file
    int reserved[2] = {0, 0};
    SPhysicalFileInfo physicalFile;

    // name = "dir\\name", or name alone when dir is null or empty.
    void setName(const char* dir, const char* name);
};

extern bool gUseStagingArea; // asynchronous reads then open files by path

// Resolves info->name; false when not found.
bool getFileInfo(SFileInfo* info);
// The plain disc lookup.
bool getLocalFileInfo(SFileInfo* info);

class CInStreamMemory;
// Files built into the program: this one has none (logs so and answers false).
bool getEmbeddedFile(const char* name, CInStreamMemory* stream);
