// The translated message table: fixed English texts looked up in the current language.
#pragma once

// The translation of `key`, or the key itself when the table lacks it.
const char* messageLookup(const char* key);
