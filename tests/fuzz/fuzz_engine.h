// Engine set-up that several fuzz targets share, done once in a target's init.
#pragma once

// The material cache started over the scratch disc with the stock materials on it, so that
// materials a file embeds or names are listed, referenced and released as in the game.
void fuzzStartMaterials();
