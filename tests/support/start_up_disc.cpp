#include "tests/support/start_up_disc.h"

#include "tests/support/font_writer.h"
#include "tests/support/material_writer.h"

std::vector<std::pair<std::string, std::string>> startUpDiscFiles() {
    std::vector<std::pair<std::string, std::string>> files = stockMaterialFiles();
    for (auto& file : sampleRomanFontFiles()) {
        files.push_back(std::move(file));
    }
    return files;
}
