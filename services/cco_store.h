// The carrier router's report store behind g_CCONotifyReport, shared by the
// report handler (which stores) and the queries (which wait and copy): one
// lock for storing and copying, and done flags read and written atomically.
#pragma once

#include <mutex>

#include "ttuapp/services.h"

namespace ttu::cco {

// The report kinds held in the store, in its order.
enum Kind : int {
  kNetTopo,
  kChipInfo,
  kMultiNet,
  kNodeLine,
  kNetworkSize,
  kSlaveMode,
  kHostModeID,
  kModeInfo,
  kNodeVersion,
  kKinds,
};

// Held by the handler while it stores a report and by a query while it
// copies one out.
std::mutex &StoreMutex();

bool Done(Kind kind);
void SetDone(Kind kind, bool done);

// Zeroes the store and frees every element array it ever held. Only for a
// process that holds no pointer into them (the fuzz target, between inputs):
// the library itself never frees them.
void FreeAllReports();

}  // namespace ttu::cco
