// The device/measurement hooks as the stores call them (null slots of
// g_OperateFunc replaced by the defaults), and the bounded texts read
// through them.
#pragma once

#include <cstddef>
#include <string>

#include "ttuapp/hdb.h"

namespace ttu::hdb {

// A snapshot of g_OperateFunc with every slot set.
TOperateFunc Hooks();

// The hook's device name text ("" for null), at most `limit` characters.
std::string DevName(const TOperateFunc &hooks, THdbDevInst dev, size_t limit);
// The hook's tag text of a definition ("" for null), at most 64 characters.
std::string TagText(const TOperateFunc &hooks, const void *measDef);
// The value the hook reads into a zero-filled buffer of `size` bytes (at
// most size - 1 characters; "" when it reads none).
std::string ReadValue(const TOperateFunc &hooks, THdbDevInst dev, const std::string &tag,
                      size_t size);

// Size of a report data value buffer the library allocated; 0 for another.
size_t ValueCapacity(const char *value);

}  // namespace ttu::hdb
