// Operations on one live item of the local database, shared by the keyed
// entry points and by later users of the tables that already hold the item.
#pragma once

#include <cstdint>

#include "ttuapp/rdb.h"

namespace ttu::rdb {

// A new engineering value: value, prevValue, updateSecond, the status bits
// and raw in the item's storage format.
void SetYcValue(TYcItem &item, float v);

// 64 bytes of raw data in the item's format, and the value read from them.
void SetYcRaw(TYcItem &item, const void *data);

// The engineering value of the item as RTDB_GetYcValueByID gives it.
float YcValue(const TYcItem &item);

// A new telesignal state; a change with makeSoe queues a DI_EVT record
// naming the instance's dev and the item.
void SetYxValue(const TDevInst &inst, TYxItem &item, uint8_t v, bool makeSoe);

}  // namespace ttu::rdb
