// The asset build's dependency list at the start of every binary asset: what the asset was
// built from, which the program never uses and skips.
//
// Layout: 16 bytes, then entries of a NUL-terminated non-empty name followed by 16 bytes, then
// a single zero byte (the empty name); then bytes up to a stream position that is a multiple
// of 4.
#pragma once

class CInStream;

// Skips the list; the end of the stream inside a name is the fatal stop "Corrupt skipping
// asset build dependency list".
void skipAssetBuildDependencyList(CInStream& in);
