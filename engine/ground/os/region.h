// The build's region setting. Each program defines it once, in its own small file of app/.
#pragma once

enum class ERegion { NOE, NOA };

extern const ERegion gBuildRegion;
