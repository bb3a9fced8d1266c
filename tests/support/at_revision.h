// The expectation of the revision the test program is linked at, out of one per revision: a
// table case names all three side by side.
#pragma once

#include "engine/ground/os/revision.h"

template <class T> const T& atRevision(const T& release, const T& interim, const T& early) {
    switch (gBuildRevision) {
    case ERevision::Interim:
        return interim;
    case ERevision::Early:
        return early;
    default:
        return release;
    }
}
