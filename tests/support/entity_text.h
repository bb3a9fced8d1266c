// An entity's level text in a test: its properties written as one "actor" block, and an "actor"
// block read into it.
#pragma once

#include <string>

class CEntity;

// The block's text, or "error: " and the writer's message.
std::string writeEntityText(CEntity& entity);
// "" when the block was read, else the reader's message.
std::string readEntityText(CEntity& entity, const std::string& text);
