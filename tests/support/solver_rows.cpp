// Constraint rows as the solver presets them (see solver_rows.h).
#include "tests/support/solver_rows.h"

#include <limits>

SSolverRows::SSolverRows(float fps, float erp, float worldCfm) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 6; ++i) {
        cfm[i] = worldCfm;
        lo[i] = -kInf;
        hi[i] = kInf;
        findex[i] = -1;
    }
    info = {fps, erp, J1l, J1a, J2l, J2a, kSkip, c, cfm, lo, hi, findex};
}
