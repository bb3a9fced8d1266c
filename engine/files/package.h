// Packages: files of four-character-tagged chunks, each handed to the handler registered for its
// tag. Only the handler table and the progress callback exist so far; reading packages comes
// with the package reader.
#pragma once

class CInStream;

typedef void (*PackageLoadHandler)(int size, const char* name, CInStream& stream);

// Registers the handler of a tag (four characters). A full table drops the registration.
void addPackageLoadHandler(const char* tag, PackageLoadHandler handler);
// The registered tags in registration order.
int getPackageLoadHandlerCount();
const char* getPackageLoadHandlerTag(int index); // null outside the table
void clearPackageLoadHandlers();                 // test support

// One texture chunk ("1tex").
void packageHandler_1tex(int size, const char* name, CInStream& stream);

// Called by the package reader after each chunk with the progress and the chunk's name.
typedef void (*PackageLoadCallbackFn)(float progress, const char* name);
extern PackageLoadCallbackFn gLoadCallback;
