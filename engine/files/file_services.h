// File-side services the start-up and shut-down orders call: the file system and archives, the
// message table, subtitles and the text depot (tweak variables: tweak_vars.h).
#pragma once

#include "engine/files/archive/file_info.h"
#include "engine/files/archive/pod_archive.h"
#include "engine/files/archive/staging.h"
#include "engine/files/text/message_table.h"
#include "engine/files/text/subtitles.h"
#include "engine/files/text/text_depot.h"
#include "engine/files/text/tweak_vars.h"
