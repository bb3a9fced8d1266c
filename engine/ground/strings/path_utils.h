// Path-string helpers used wherever the engine builds or takes apart file names. Logical names
// use backslashes; every helper treats '/' and '\\' alike as separators. Each part and each
// result holds at most kMaxPathLength characters: callers pass buffers of kPathBufferSize
// bytes, and a longer result is cut there (the functions that can lose data say so).
#pragma once

constexpr int kPathBufferSize = 256;
constexpr int kMaxPathLength = kPathBufferSize - 1;

// Splits "X:\dir\name.ext" into drive ("X:"), directory (up to and including the last
// separator), name and extension (from the last dot on, dot included). Outputs may be null.
void splitFilename(const char* path, char* drive, char* dir, char* name, char* ext);
// Joins the parts, adding the colon after the drive, a backslash after the directory and the
// dot before the extension when they are missing; null or empty parts are skipped. False when
// the result had to be cut.
bool mergeFilename(char* dst, const char* drive, const char* dir, const char* name, const char* ext);
// In place: drops the last extension ("a.b.c" becomes "a.b").
void removeExtension(char* path);
// In place: replaces (or adds) the extension. False when the result had to be cut.
bool changeExtension(char* path, const char* ext);
// In place: when path starts with the directory dir (slashes and backslashes equal, case
// ignored, one trailing separator of dir optional), removes it and the separator after it.
bool removeLeadingDirectory(char* path, const char* dir);
// out = rel taken relative to base: rel itself when it has a drive or starts with two
// separators, rel from the root when it starts with one, else base + "\" + rel. False when the
// result had to be cut (out then holds the cut text and must not be used as a path).
bool appendPath(const char* base, const char* rel, char* out);
