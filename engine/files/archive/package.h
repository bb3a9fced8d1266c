// Packages: the ready-to-load assets of a level or mode in one sequential file of 32-byte
// aligned chunks. Each chunk has a 128-byte head naming a four-character tag and the asset; the
// loader hands the chunk's data to the handler registered for the tag.
//
// Chunk head (little-endian words): 0 magic 0x596F6461; 4 tag (characters from the most
// significant byte down: "1tex" is 0x31746578); 8 data size; 12 asset name, 116 bytes,
// NUL-terminated. The data follows the head; the next chunk starts at the next multiple of 32.
// The chunk tagged "NoMo" ends the package.
#pragma once

#include <cstdint>

class CInStream;
class String;

constexpr int kPackageChunkHeadSize = 128;
constexpr int kPackageAlignment = 32;
constexpr uint32_t kPackageChunkMagic = 0x596F6461;
constexpr uint32_t kPackageEndTag = 0x4E6F4D6F; // "NoMo"
constexpr int kMaxPackageLoadHandlers = 25;
constexpr int kPackageErrorSize = 256; // bytes of the error buffer loadPackage(stream, error) fills

extern const char* const kPackageDir; // "package"

// Caches the asset of one chunk. False when the chunk cannot be used (another version of its
// format, an asset it names that the disc lacks), with the reason in `error`: a load that goes on
// without a damaged package reports it, the others stop with it.
typedef bool (*PackageLoadHandler)(int tag, const char* name, CInStream& stream, String& error);
// Called after each chunk (progress 0): the loading screen stays alive through it.
typedef void (*PackageLoadCallbackFn)(float progress, const char* name);

extern PackageLoadCallbackFn gLoadCallback;
extern int packageLoadHandlerTagList[kMaxPackageLoadHandlers];
extern PackageLoadHandler packageLoadHandlerFuncList[kMaxPackageLoadHandlers];
extern int packageLoadHandlerCount;

// Loads "package\<fileName>"; false when there is no such file; a damaged package is a fatal
// stop, a refused chunk one with its handler's reason.
bool loadPackage(const char* fileName);
// The same for a package the disc need not have (a level's own packages): its absence is
// logged as above but not reported by the disc as missing content.
bool loadOptionalPackage(const char* fileName);
// The same for a caller that goes on without a damaged package: false with the error
// (kPackageErrorSize bytes) saying what was wrong, the chunks before the damage handed to their
// handlers; false with the error empty when there is no such file.
bool loadPackage(const char* fileName, char* error);
// Loads the chunks of a stream positioned at the package's first byte (position 0). On
// failure fills error (kPackageErrorSize bytes; cleared at the start) and answers false. A chunk
// its handler refuses is logged and passed over, and the walk goes on to the next one; the load
// then answers false with the first refusal's reason (unless damage ends it, which then says so).
bool loadPackage(CInStream& stream, char* error);
// Registers the handler of a four-character tag (anything else, or a 26th handler, is a fatal
// stop). For a tag registered twice the first handler is used.
void addPackageLoadHandler(const char* tag, PackageLoadHandler handler);
// The registered tags in registration order, and emptying the table (test support).
int getPackageLoadHandlerCount();
const char* getPackageLoadHandlerTag(int index); // null outside the table
void clearPackageLoadHandlers();

// out = "<name>.pkg"; and "<language code>_<name>.pkg" for the current language. out holds
// 256 bytes.
void getPackageName(const char* name, char* out);
void getLocalizedPackageName(const char* name, char* out);
