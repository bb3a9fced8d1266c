// The structured text reader: walks a tree of named blocks whose leaves are named properties
// with text values, on any input stream that can go back to a remembered position.
//
//   <block>             opens a block (blocks nest, at most 16 deep)
//   </any>              closes the innermost block (its name is not compared)
//   name = value        a single-line property: the rest of the line
//   name = < ... >      a multi-line property: lines up to one whose last character is '>'
//
// Names are 1 to 64 characters of a-z A-Z 0-9 _ - . [ ]; comparisons ignore case. In values,
// a backslash escapes t (TAB), ", \, /, <, > and =; a line wrapped in double quotes keeps its
// edge spaces, and a line of two double quotes stands for an empty line. The reader hands each
// decoded value to its caller as a memory stream; the conversions of CRWBase read it.
#pragma once

#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/value_text.h"

class CInStream;
class String;
class CVector;
class CEulerAngles;

// The kind of the next item. Callers compare against these numbers; 1 is not used.
enum EReaderTag {
    eReaderEndOfFile = 0,
    eReaderBlockStart = 2,
    eReaderBlockEnd = 3,
    eReaderProperty = 4,
    eReaderLineTooLong = -1,
    eReaderPropertyInUse = -2,
    eReaderError = -3,
};

constexpr int kReaderMaxDepth = 16;
constexpr int kReaderMaxNameLength = 64;
constexpr int kReaderLineSize = 2048; // tag and value lines

// True when name is 1 to 64 characters of the name set.
bool isValidReaderTagName(const char* name);

class CReader : public CRWBase {
  public:
    explicit CReader(CInStream& source);
    ~CReader() override;
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;

    // The kind of the next item (EReaderTag) and its name, consuming nothing.
    int peek(String& tag, String& err);
    // Consumes a block start. A given name must match (case ignored); no caller passes one.
    bool beginBlock(const char* name, String& err);
    // Skips what is left of the innermost block and consumes its end.
    bool endBlock(String& err);
    // Consumes a property and returns its decoded value, open until endProperty; null on failure.
    CInStream* beginProperty(String& err);
    bool endProperty(String& err);
    // Consumes the next property, or block with everything in it.
    bool skip(String& err);
    // Consumes a property called name (any name when null) and decodes its value; no
    // endProperty follows.
    bool expectPropertyTag(const char* name, String& err);

    bool read_int(const char* name, int* out, String& err);
    bool read_float(const char* name, float* out, String& err);
    bool read_bool(const char* name, bool* out, String& err);
    bool read_cstring(const char* name, char* out, int capacity, String& err);
    // The actor of that name in the game's actor list; an empty value is the null handle.
    bool read_HActor(const char* name, CEntityHandle<CActor>* out, String& err);
    bool read_String(const char* name, String* out, String& err);
    bool read_CVector(const char* name, CVector* out, String& err);
    bool read_CEulerAngles(const char* name, CEulerAngles* out, String& err, bool wrap);

    int getDepth() const { return mDepth; }
    const char* getBlockName(int level) const { return mBlockNames[level]; }

  private:
    int readTag(String& tag, String& err);
    bool readValue(String& err);
    bool decodeValueLine(char* line, bool multiLine, bool& closing, bool& taken, COutStreamMemory& out, String& err);
    void skipWhitespace();
    void popBlock();

    char mBlockNames[kReaderMaxDepth][kReaderMaxNameLength + 1];
    int mDepth;
    bool mPropertyOpen;
    CInStream& mSource;
    CInStreamMemory mValue;
};
