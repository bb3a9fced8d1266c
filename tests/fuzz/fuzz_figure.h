// A small skinned figure on the fuzz targets' scratch disc, for the files that name models,
// bones and materials: "props\figure.dfm" on the skeleton "figure.skl" (bones root, spine and
// head; animations idle and wave), parts body, hat and cap, and the materials "skin" and "mud".
#pragma once

constexpr const char* kFuzzFigureModel = "props\\figure.dfm";

// Writes the figure's files (the disc is mounted again) and starts the skeletal system and
// the scratch memory the skinned models use.
void fuzzWriteFigure();
