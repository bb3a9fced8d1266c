// File-side services the start-up and shut-down orders call: the file system and archives, the
// message table, subtitles and the text depot (tweak variables: tweak_vars.h).
#pragma once

#include "engine/files/file_info.h"
#include "engine/files/message_table.h"
#include "engine/files/pod_archive.h"
#include "engine/files/staging.h"
#include "engine/files/subtitles.h"
#include "engine/files/text_depot.h"
#include "engine/files/tweak_vars.h"
