// Entities through the text form of level files: one entity written inside a block "actor",
// or read from the text of such a block, as the level loader reads and the editor writes them.
#pragma once

#include <string>

class CEntity;

// The block's text, or "error: <message>" when the write fails.
std::string writeEntityText(CEntity& entity);
// "" on success, else the read's message. The text is one whole block.
std::string readEntityText(CEntity& entity, const std::string& text);
// A block "actor" around the lines.
std::string entityTextBlock(const std::string& lines);
