/*
 * Joins the stock material files and the sample Roman font files into one list, with the materials
 * first.
 */
#include "tests/support/start_up_disc.h"

#include "tools/content/font_writer.h"
#include "tools/content/material_writer.h"

std::vector<std::pair<std::string, std::string>> startUpDiscFiles() {
    std::vector<std::pair<std::string, std::string>> files = stockMaterialFiles();
    for (auto& file : sampleRomanFontFiles()) {
        files.push_back(std::move(file));
    }
    return files;
}
