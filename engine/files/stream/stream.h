// The two stream interfaces every byte of every asset, text and report passes through.
// Concrete streams (memory, disc files, text, output files, counting, debug log, async
// read-ahead, decompression) implement the virtual operations; the bases add the engine's own
// formatted input and output on top of them.
//
// Result codes shared by every stream:
//   getChar / peek / getCharAt : the byte 0..255; -1 end of data; -2 (or below) error or closed
//   read                       : bytes copied (short at the end); -1 already at the end; -2 error
//   ungetChar                  : 1 stepped back one byte; 0 refused
//   seek                       : 1 done; 0 refused (bad whence or target); some streams -2 when closed
//   tell                       : the position; -1 (or -2) when closed
//   length                     : bytes of the whole data (an upper bound for text reads); -1 unknown
//   eof                        : non-zero at or past the end; -1 when closed (counts as true)
//   putChar                    : 0; -1 no room in a fixed buffer; -2 allocation or device failure
//   write                      : bytes written; negative on failure
// whence 0 counts from the start, 1 from the current position, 2 from the end.
#pragma once

#include <cstdarg>

class CInStream {
  public:
    virtual ~CInStream();
    virtual int close() = 0; // 1 when done
    virtual int getChar() = 0;
    virtual int getCharAt(int pos) = 0;
    virtual int ungetChar(int c); // base: 0 (refused)
    virtual int peek() = 0;
    virtual int read(void* dst, int n) = 0;
    virtual int seek(int offset, int whence); // base: 0 (refused)
    virtual int tell();                       // base: -1 (position unknown)
    virtual int length();                     // bytes of the whole data; base: -1 (unknown)
    virtual bool ok() = 0;
    virtual int eof() = 0;

    // Formatted input over getChar/ungetChar. Differs from C: a line feed in the format skips
    // the rest of the input line; integers are stored as 32 bits (16 with 'h') whatever the
    // other size letters say. Returns the number of values stored, or -1 after an error or
    // when the data ended before any conversion matched.
    int scanf(const char* fmt, ...);
    int vscanf(const char* fmt, va_list args);

    // Reads one line into buf (line end not stored, CR dropped, overlong lines cut to size - 1
    // with the rest of the line consumed). Returns the characters stored; -1 when the data had
    // already ended; -2 on an error.
    int getLine(char* buf, int size);
    // Skips count lines; returns the number skipped, -1 when the data ends first, -2 on an error.
    int skipLine(int count);
};

class COutStream {
  public:
    virtual ~COutStream();
    virtual int putChar(unsigned char c) = 0;
    virtual int write(const void* src, int n) = 0;
    virtual int seek(int offset, int whence); // base: 0
    virtual int tell();                       // base: -1

    // Formatted output, one conversion at a time into a fixed buffer: returns the bytes
    // written or the first failing putChar/write result. A single conversion longer than
    // kPrintfPieceBuffer - 1 bytes is cut there.
    int printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int vprintf(const char* fmt, va_list args);

    static constexpr int kPrintfPieceBuffer = 2048;
};

// Reads a 32-bit little-endian word (the engine assets' order) into *out; false, *out
// untouched, when the data ends or fails before its four bytes.
bool readLittleEndianWord(CInStream& in, unsigned int* out);

// The position a seek asks for (whence 0 start, 1 current, 2 end), or -1 for a bad whence; in
// 64 bits so that an offset near the int limits cannot wrap.
long long seekTarget(int offset, int whence, int position, int end);

// Start-up and shut-down of the stream system and of sockets (nothing to do on this console
// but the shut-down log line).
void initStreams();
void killStreams();
void initSockets();
void killSockets();
