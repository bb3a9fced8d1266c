// Start-up registration of the tagged text (see tagged_text_globals.h).
#include "engine/files/text/tagged_text_globals.h"

void TaggedTextGlobals::initClass() {}
