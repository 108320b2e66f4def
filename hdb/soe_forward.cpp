// The forwarding task "t_saveSoe": sends the DI_EVT and ACTION records of
// the reader "ZXDB" to the data center, one exchange per record. A record is
// consumed once the data center has answered it (accepted or refused); one
// that could not be sent (client not connected, no answer) stays first in
// its queue and is sent again, in order, on a later pass.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hdb/soe_queue.h"
#include "ttuapp/dbc.h"

namespace ttu::hdb {
namespace {

constexpr std::chrono::milliseconds kPassInterval{20};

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
    memset(soe, 0, sizeof *soe);
    if (!PeekNextSoe(handle, queue, soe, &ticket)) return true;
    printf(action ? "Save Act Soe: dev=%s name=%s state=%d \n"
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
  for (;;) {
    const uint64_t seen = SoeAddCount();
    bool blocked = true;
    // While the client is not connected nothing is tried: the records wait.
    if (DBC_get_runningstate() == 1)
      blocked = !ForwardQueue(SOE_QUEUE_DI_EVT, soe.get()) || !ForwardQueue(SOE_QUEUE_ACTION, soe.get());
    // A pass every 20 ms at the latest; one that could send everything waits
    // no longer than until the next record is added.
    if (blocked)
      Osl_Delay(2);
    else
      WaitForSoe(seen, kPassInterval);
  }
  return nullptr;
}
