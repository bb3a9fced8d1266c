// Helpers the particle tests share (see particle_checks.h).
#include "tests/support/particle_checks.h"

#include <gtest/gtest.h>

void expectNear(const CVector& got, const CVector& want, const std::string& what, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}
