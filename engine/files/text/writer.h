// The structured text writer: produces the text CReader reads (see reader.h) on any output
// stream. Blocks and properties nest to 16 entries; the first error that leaves the output in
// doubt makes every later call fail. Destroying a writer with entries still open is a fatal
// stop.
#pragma once

#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/value_text.h"

class COutStream;
class String;
class CVector;
class CEulerAngles;
struct textureStruct;

class CWriter : public CRWBase {
  public:
    explicit CWriter(COutStream& destination);
    ~CWriter() override;
    CWriter(const CWriter&) = delete;
    CWriter& operator=(const CWriter&) = delete;

    bool beginBlock(const char* name, String& err);
    bool endBlock(String& err);
    // Opens a property; the caller writes the value's raw text into the returned stream.
    COutStream* beginProperty(const char* name, String& err);
    // Encodes the collected value and writes the property.
    bool endProperty(String& err);

    bool write_int(const char* name, const int* value, String& err);
    bool write_float(const char* name, const float* value, String& err);
    bool write_bool(const char* name, const bool* value, String& err);
    bool write_String(const char* name, const String* value, String& err);
    bool write_CVector(const char* name, const CVector* value, String& err);
    bool write_CEulerAngles(const char* name, const CEulerAngles* value, String& err);
    bool write_textureStruct(const char* name, const textureStruct* value, String& err);

    int getDepth() const { return mDepth; }

  private:
    bool failWith(String& err, const char* message);
    void writeIndent(COutStream& out, int depth);
    void writeEncodedLine(const char* line, int length, bool multiLine);

    char mNames[16][65];
    int mDepth;
    bool mPropertyOpen;
    bool mFailed;
    COutStream& mDestination;
    COutStreamMemory mValue;
};
