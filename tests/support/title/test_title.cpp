// The title the engine's and the platform's test programs run in place of the game: a plain
// CGame as gGame, hooks that do nothing, and a material release that leaves the textures alone
// and only counts the materials (see test_title.h). The engine runs and is tested without any
// object of the game.
#include "tests/support/title/test_title.h"

#include "engine/game/game.h"
#include "engine/game/game_hooks.h"
#include "engine/render/material.h"
#include "tests/support/title/test_title_hooks.h"

namespace {

CGame ourGame;

CTestTitleHooks ourHooks;

} // namespace

CGame* gGame = &ourGame;
CGameHooks* gGameHooks = &ourHooks;

int gTestTitleReleasedMaterials = 0;
const CMaterial* gTestTitleLastReleasedMaterial = nullptr;

bool ReleaseMaterialTexturesProperly(CMaterial& material) {
    ++gTestTitleReleasedMaterials;
    gTestTitleLastReleasedMaterial = &material;
    return true;
}
