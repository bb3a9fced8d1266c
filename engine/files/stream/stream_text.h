// A text reader over another stream: hands out one line at a time (trimmed, without "//"
// comments, blank lines skipped, as asked) and knows the line number of the next character.
#pragma once

#include "engine/files/stream/stream.h"

enum {
    eTextTrimLeading = 1,
    eTextTrimTrailing = 2,
    eTextStripComments = 4,
    eTextSkipBlankLines = 16,
};

class CInStreamText : public CInStream {
  public:
    CInStreamText();
    CInStreamText(CInStream& source, int flags, int bufferSize); // opens
    ~CInStreamText() override;

    int close() override;
    int getChar() override;
    int getCharAt(int pos) override; // fatal stop: not supported
    int ungetChar(int c) override;   // fatal stop at the start of the line
    int peek() override;
    int read(void* dst, int n) override;
    int seek(int offset, int whence) override; // fatal stop: not supported
    int tell() override;                       // fatal stop: not supported
    bool ok() override;
    int eof() override;

    // source is not owned; a line longer than bufferSize - 2 characters is cut.
    virtual void open(CInStream& source, int flags, int bufferSize);

    // The number of the line the next character belongs to (reads the next line first when
    // the current one is used up).
    int getLineNumber();

  private:
    int nextLine(); // 0, or -1 at the end, -2 on an error

    CInStream* mSource = nullptr;
    int mFlags = 0;
    char* mLine = nullptr;
    int mLineBufferSize = 0;
    int mLineNumber = 0;
    int mLinePosition = 0;
    int mLineLength = 0;
};
