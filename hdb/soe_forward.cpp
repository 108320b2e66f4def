// The forwarding task "t_saveSoe": sends the DI_EVT and ACTION records of
// the reader "ZXDB" to the data center, one exchange per record. A record is
// consumed once the data center has answered it (accepted or refused); one
// that could not be sent (client not connected, no answer) stays first in
// its queue and is sent again, in order, on a later pass. Between passes the
// task sleeps until a record is added, the connection is back, or 20 ms
// after a transport failure. RDB_SOE_Stop ends it between two records.
#include <cstdio>
#include <cstring>
#include <memory>

#include "dbc/waits.h"
#include "hdb/soe_queue.h"
#include "ttuapp/dbc.h"
#include "osl/console.h"

namespace ttu::hdb {
namespace {

struct Text {
  char s[65];
  explicit Text(const char (&field)[64]) {
    memcpy(s, field, 64);
    s[64] = '\0';
  }
};

// Sends the queue's unread records in order; false when one could not be
// sent for a transport reason (it stays unread).
bool ForwardQueue(int queue, TSoe *soe) {
  const int handle = g_SOE_DB.zxdbHandle;
  const bool action = queue == SOE_QUEUE_ACTION;
  SoeTicket ticket;
  for (;;) {
    if (SoeStopRequested()) return true;
    memset(soe, 0, sizeof *soe);
    if (!PeekNextSoe(handle, queue, soe, &ticket)) return true;
    ttu::ConsolePrintf(action ? "Save Act Soe: dev=%s name=%s state=%d \n"
                              : "Save DI Soe: dev=%s name=%s state=%d \n",
                       Text(soe->dev).s, Text(soe->name).s, soe->value);
    TDbcOutcome outcome = DBC_OUTCOME_NOT_BUILT;
    s_send_queued_soe(soe, action ? 1 : 0, &outcome);
    if (s_outcome_is_transport_failure(outcome)) return false;
    CommitSoe(handle, queue, ticket);
  }
}

}  // namespace
}  // namespace ttu::hdb

extern "C" TTU_API void *TaskSaveSoeToZxDB(void *) {
  using namespace ttu::hdb;
  std::unique_ptr<TSoe> soe(new TSoe);  // off the task's small stack
  while (!SoeStopRequested()) {
    // While the client is not connected nothing is tried: the records wait
    // until the connection is back.
    if (DBC_get_runningstate() != 1 && !ttu::dbc::WaitConnectedUnless(SoeStopRequested)) continue;
    const uint64_t seen = SoeAddCount();
    if (ForwardQueue(SOE_QUEUE_DI_EVT, soe.get()) && ForwardQueue(SOE_QUEUE_ACTION, soe.get()))
      WaitForSoe(seen);  // everything sent: until the next record is added
    else
      Osl_Delay(2);  // a transport failure: 20 ms before the next try
  }
  return nullptr;
}
