// File lookup: how a logical name (a path below the disc root with backslashes, compared
// without regard to case) becomes an SFileInfo, the record of where its bytes lie. Lookups run
// through an ordered chain of file-info hooks: the mounted archives (or the staging directory
// in a development setup), then the loose files of the disc. Also the file system's start-up
// and the switches that choose between archives and staging.
//
// Names from data never leave the disc directory: a name with a drive or a ".." component is
// never looked up (it is simply not found).
#pragma once

#include "engine/files/codec/compression_type.h"

#include <cstdint>

class CInStreamMemory;

struct SPhysicalFileInfo {
    int entryNum = -1; // disc entry number of the physical file, -1 when none
};

enum EFileSourceKind : int32_t {
    eFileSourceDisc = 0,     // a loose disc file
    eFileSourcePod = 1,      // a member of a mounted archive
    eFileSourceEmbedded = 2, // built into the program (none exist in this system)
};

struct SFileInfo {
    char name[256] = {};         // the logical name asked for
    char physicalName[256] = {}; // disc path of the physical file that holds the bytes (slashes)
    int offset = 0;              // of the data inside the physical file
    int size = 0;                // stored bytes
    int unpackedSize = 0;        // bytes after decompression; = size when stored
    ECompressionType compression = eCompressionNone;
    EFileSourceKind sourceKind = eFileSourceDisc;
    int reserved[2] = {0, 0};
    SPhysicalFileInfo physicalFile;

    // name = "dir\\name", or name alone when dir is null or empty; empty (found nowhere) when
    // the result does not fit.
    void setName(const char* dir, const char* name);
};

typedef bool (*FileInfoHook)(SFileInfo* info);

constexpr int kMaxFileInfoHooks = 5;

extern bool gUsePods;               // the archives are in use (true at start)
extern bool gUseStagingArea;        // the staging directory is in use
extern bool gCompressedStagingArea; // look for ".kwz" variants in the staging directory
extern bool gForceSkipFirstMIP;     // "skipmip.yes" was found: textures drop their first mip
// True while the game is in play: a synchronous lookup then logs warnings (the file streams
// stop on a synchronous open).
extern bool gShouldNotHitTheDisk;

// Resolves info->name through the hook chain (or the disc alone when the chain is empty).
// On success a stored file has unpacked size = size. False when not found (the name is then
// logged once as missing from the disc); the record's other fields are then undefined.
bool getFileInfo(SFileInfo* info);
// The same lookup for a file that may be absent (a probe, such as a numbered series that ends
// where the disc has no more): a name found nowhere is not logged.
bool findFileInfo(SFileInfo* info);
void addGetFileInfoHook(FileInfoHook hook); // a sixth hook is a fatal stop
void removeGetFileInfoHook(FileInfoHook hook);
int getFileInfoHookCount();

// The disc lookup, also usable as a hook.
bool getLocalFileInfo(SFileInfo* info);
// The unpacked size of the resolved file "dir\\name", -1 when not found.
int dosFileLength(const char* dir, const char* name);
// There are no embedded files in this system: logs and answers false.
bool getEmbeddedFile(const char* name, CInStreamMemory* stream);

// The disc path of a logical name: backslashes become slashes. False (and no path) when the
// name is empty, too long, has a drive or has a ".." component, so that no name from data can
// reach outside the disc directory.
bool makeDiscPath(const char* name, char* out);

// Start-up of the file system (the game object's initFileSystem and enableStagingArea forward
// here): marker files, the hook chain, the archives. enableStagingArea returns gUseStagingArea.
void initFileSystem();
bool enableStagingArea(bool on);
