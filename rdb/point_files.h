// Point and setting files of the local database: the parsers behind
// RDB_CreateDevInst and RDB_CreateDevInstParam, taking the text read.
#pragma once

#include <cstdint>
#include <string_view>

#include "ttuapp/rdb.h"

namespace ttu::rdb {

// Creates the YC and YX items of inst from the text of a point file: 0 when
// created, -1 when the text is not JSON (or memory runs out), else the
// length of the text when it has no "body" array (nothing is created).
int32_t LoadPoints(TDevInst &inst, int32_t devNo, int32_t instNo, std::string_view text);

// Creates the setting items of inst from the text of a setting file: 0
// (also without "body": nothing is created), -1 when the text is not JSON
// (or memory runs out).
int32_t LoadSettings(TDevInst &inst, int32_t devNo, int32_t instNo, std::string_view text);

}  // namespace ttu::rdb
