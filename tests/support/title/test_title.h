// What the test title records of the engine's calls into it, for the engine's tests (its hooks
// are in test_title_hooks.h).
#pragma once

class CMaterial;

// The materials the material cache handed to the title's release of their textures, and the last.
extern int gTestTitleReleasedMaterials;
extern const CMaterial* gTestTitleLastReleasedMaterial;
