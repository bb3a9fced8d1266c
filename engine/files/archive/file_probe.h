// Looking for a file that may be absent: the lookup of getFileInfo (file_info.h) without the
// missing-file line, for probes such as a numbered series that ends where the disc has no more.
#pragma once

struct SFileInfo;

bool findFileInfo(SFileInfo* info);
