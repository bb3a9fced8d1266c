// State the water actor shares with the graphics back end.
#pragma once

// True while the water draws with its planar reflection texture: the reflection's texture
// matrix mirrors its x axis only when this is false. Disabling the reflection's texture stage in
// the back end sets it too.
extern bool gUsePlanarReflectionUVMapping;
