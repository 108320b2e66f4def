// The task table as the freeze store reads it.
#pragma once

#include "ttuapp/hdb.h"

namespace ttu::hdb {

// The first complete entry whose task has that name, or null.
TTaskDealEntry *FindFreezeEntry(const char *name);

}  // namespace ttu::hdb
