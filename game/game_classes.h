// The game's class registration: every script group and entity class of the title, offered to
// the engine's start-up registration, which places them in the one start-up order among the
// engine's own.
#pragma once

void registerGameClasses();
