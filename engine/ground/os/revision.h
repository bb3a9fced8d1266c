// The build's revision. Each program links one small file of app/ that defines it (as it does
// the region), so the libraries are compiled once, a test program can be linked once per
// revision, and code reads the constant at the lines where a revision differs.
#pragma once

enum class ERevision {
    Release,
    Interim,
    // Also the pre-release build ("Build: 0.8").
    Early,
};

extern const ERevision gBuildRevision;

inline bool isEarlyRevision() {
    return gBuildRevision == ERevision::Early;
}
inline bool isInterimRevision() {
    return gBuildRevision == ERevision::Interim;
}
