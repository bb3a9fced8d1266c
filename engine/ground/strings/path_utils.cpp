// Path-string helpers (see path_utils.h).
#include "engine/ground/strings/path_utils.h"

#include "engine/ground/strings/string_utils.h"

#include <cstring>

namespace {

// Splits, joins and rewrites path text in caller-supplied buffers, working on characters alone.
// splitFilename cuts a path into drive, directory, name and extension and mergeFilename joins such
// parts; the extension functions and appendPath are built from that pair. Both slashes are
// accepted as separators, and a separator that has to be added is a backslash. Text beyond
// kMaxPathLength is cut and still terminated, which mergeFilename, changeExtension and appendPath
// report by returning false.
bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Copies n characters of src into a kPathBufferSize buffer; false when they had to be cut.
bool copyPart(char* dst, const char* src, int n) {
    // A null dst means the caller does not want this part, so nothing counts as cut.
    if (!dst) {
        return true;
    }
    bool fits = n <= kMaxPathLength;
    if (!fits) {
        n = kMaxPathLength;
    }
    std::memcpy(dst, src, size_t(n));
    dst[n] = 0;
    return fits;
}

// Appends text to dst (a kPathBufferSize buffer holding `length` characters).
bool appendText(char* dst, int& length, const char* text) {
    bool fits = true;
    for (; *text; ++text) {
        // length is updated through the reference, so successive calls continue where the last one
        // stopped and share one limit.
        if (length >= kMaxPathLength) {
            fits = false;
            break;
        }
        dst[length++] = *text;
    }
    dst[length] = 0;
    return fits;
}

} // namespace

// For "c:\a\b.tar.gz" the parts are "c:", "\a\", "b.tar" and ".gz". Colon, final separator and dot
// stay with their parts, so joining uncut parts gives the path back.
void splitFilename(const char* path, char* drive, char* dir, char* name, char* ext) {
    if (!path) {
        path = "";
    }
    const char* p = path;
    if (p[0] && p[1] == ':') {
        copyPart(drive, p, 2);
        p += 2;
    } else {
        // A length of 0 stores an empty string, so an absent part does not leave the buffer unset.
        copyPart(drive, p, 0);
    }
    const char* lastSeparator = nullptr;
    for (const char* s = p; *s; ++s) {
        if (isSeparator(*s)) {
            lastSeparator = s;
        }
    }
    const char* rest = p;
    if (lastSeparator) {
        copyPart(dir, p, int(lastSeparator + 1 - p));
        rest = lastSeparator + 1;
    } else {
        copyPart(dir, p, 0);
    }
    // Only the text after the last separator is searched, so "a.b\c" has no extension. A name such
    // as ".cfg" becomes an empty name with extension ".cfg".
    const char* dot = std::strrchr(rest, '.');
    int restLength = int(std::strlen(rest));
    if (dot) {
        copyPart(name, rest, int(dot - rest));
        copyPart(ext, dot, restLength - int(dot - rest));
    } else {
        copyPart(name, rest, restLength);
        copyPart(ext, rest, 0);
    }
}

// Missing punctuation is supplied: "c", "a", "b" and "txt" become "c:a\b.txt". Null or empty parts
// add nothing.
bool mergeFilename(char* dst, const char* drive, const char* dir, const char* name, const char* ext) {
    // The parts may alias dst's caller buffers, so build apart and copy once.
    char out[kPathBufferSize];
    int length = 0;
    out[0] = 0;
    bool fits = true;
    if (drive && *drive) {
        fits &= appendText(out, length, drive);
        if (out[length - 1] != ':') {
            fits &= appendText(out, length, ":");
        }
    }
    if (dir && *dir) {
        fits &= appendText(out, length, dir);
        if (!isSeparator(out[length - 1])) {
            fits &= appendText(out, length, "\\");
        }
    }
    if (name && *name) {
        fits &= appendText(out, length, name);
    }
    if (ext && *ext) {
        if (ext[0] != '.') {
            fits &= appendText(out, length, ".");
        }
        fits &= appendText(out, length, ext);
    }
    std::memcpy(dst, out, size_t(length) + 1);
    return fits;
}

// Only the last extension goes: "a.tar.gz" becomes "a.tar". The result is never longer than the
// input, as the split parts already carry their punctuation.
void removeExtension(char* path) {
    char drive[kPathBufferSize], dir[kPathBufferSize], name[kPathBufferSize];
    splitFilename(path, drive, dir, name, nullptr);
    mergeFilename(path, drive, dir, name, nullptr);
}

// ext may come with or without its dot, and null or empty removes the extension. The result can be
// longer than before, so path needs room for kMaxPathLength characters and the NUL.
bool changeExtension(char* path, const char* ext) {
    char drive[kPathBufferSize], dir[kPathBufferSize], name[kPathBufferSize];
    splitFilename(path, drive, dir, name, nullptr);
    return mergeFilename(path, drive, dir, name, ext);
}

bool removeLeadingDirectory(char* path, const char* dir) {
    if (!path || !dir || !*path || !*dir) {
        return false;
    }
    int length = int(std::strlen(dir));
    // One trailing separator is ignored, so "data\" and "data" match alike.
    if (isSeparator(dir[length - 1])) {
        --length;
    }
    if (length == 0) {
        return false;
    }
    for (int i = 0; i < length; ++i) {
        char a = path[i];
        char b = dir[i];
        if (a == 0) {
            return false;
        }
        bool same = (isSeparator(a) && isSeparator(b)) ||
                    gCharToUpperTable[(unsigned char)a] == gCharToUpperTable[(unsigned char)b];
        if (!same) {
            return false;
        }
    }
    if (path[length] == 0) {
        path[0] = 0;
        return true;
    }
    // The match must end at a whole component: "data" turns "data\x" into "x" but leaves
    // "database\x" alone.
    if (isSeparator(path[length])) {
        std::memmove(path, path + length + 1, std::strlen(path + length + 1) + 1);
        return true;
    }
    return false;
}

bool appendPath(const char* base, const char* rel, char* out) {
    char relDrive[kPathBufferSize], relDir[kPathBufferSize], relName[kPathBufferSize], relExt[kPathBufferSize];
    splitFilename(rel, relDrive, relDir, relName, relExt);
    // A rel with a drive or two leading separators is complete in itself, so base is ignored.
    if (relDrive[0] || (isSeparator(relDir[0]) && isSeparator(relDir[1]))) {
        int n = int(std::strlen(rel));
        return copyPart(out, rel, n);
    }
    char baseDrive[kPathBufferSize], baseDir[kPathBufferSize], baseName[kPathBufferSize], baseExt[kPathBufferSize];
    splitFilename(base, baseDrive, baseDir, baseName, baseExt);
    char dirString[kPathBufferSize];
    // All of base counts as a directory, even a last component with a dot. Its drive is held back
    // for the final merge.
    bool fits = mergeFilename(dirString, nullptr, baseDir, baseName, baseExt);
    int length = int(std::strlen(dirString));
    if (length > 0 && !isSeparator(dirString[length - 1])) {
        fits &= appendText(dirString, length, "\\");
    }
    // A rel starting with one separator keeps only the drive of base: "c:\a" with "\x\y.txt" gives
    // "c:\x\y.txt", while "x\y.txt" gives "c:\a\x\y.txt".
    if (isSeparator(relDir[0])) {
        length = 0;
        dirString[0] = 0;
    }
    fits &= appendText(dirString, length, relDir);
    fits &= mergeFilename(out, baseDrive, dirString, relName, relExt);
    return fits;
}
