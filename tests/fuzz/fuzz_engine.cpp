// Engine set-up shared by fuzz targets (see fuzz_engine.h).
#include "tests/fuzz/fuzz_engine.h"

#include "engine/render/material.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/material_writer.h"

void fuzzStartMaterials() {
    for (const auto& file : stockMaterialFiles()) {
        fuzzDiscWrite(file.first, file.second);
    }
    fuzzDiscMount();
    CMaterialCache::init();
}
