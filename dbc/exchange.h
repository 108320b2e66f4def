// The request exchange of the data-center client: a calling thread attaches
// its tag and slot to a handler-table row, publishes, and waits until the
// receive thread has handed over the answer that carries its token. Also the
// publish-only path (nothing attached, nothing awaited) and the answer rules
// the handlers share.
#pragma once

#include <cjson/cJSON.h>

#include <cstdio>
#include <functional>
#include <type_traits>

#include "dbc/client.h"
#include "dbc/service_ids.h"
#include "ttuapp/dbc.h"
#include "wire/envelope.h"
#include "wire/json.h"
#include "osl/console.h"

namespace ttu::dbc {

// Builds the printed JSON request (allocated with the JSON library's allocator).
using BodyBuilder = std::function<char *(const char *token, const char *timestamp)>;

// How an exchange ended, for callers that must tell a refusal from a
// transport failure (both may give -1). The values are those of TDbcOutcome.
enum class ExchangeOutcome : int {
  Accepted = DBC_OUTCOME_ACCEPTED,             // 0: accepted (or, time-out <= 0, published)
  NotConnected = DBC_OUTCOME_NOT_CONNECTED,    // -1: client not connected, nothing published
  NotBuilt = DBC_OUTCOME_NOT_BUILT,            // -1: topic, token, timestamp or body not made
  PublishFailed = DBC_OUTCOME_PUBLISH_FAILED,  // -1: the publish failed
  Refused = DBC_OUTCOME_REFUSED,               // -1: an answer arrived, the handler refused it
  NoAnswer = DBC_OUTCOME_NO_ANSWER,            // -2: no answer within the time-out
};

// True for the outcomes after which the same request may succeed later.
inline bool IsTransportFailure(ExchangeOutcome o) {
  return s_outcome_is_transport_failure(static_cast<TDbcOutcome>(o)) != 0;
}

// A request the caller made whole (DBC_set_model_bystring): sent unchanged,
// and the wait is for the token it carries.
struct CallerRequest {
  const char *text;  // missing or empty: nothing is sent and the call gives 0
  const char *token;
};

struct ExchangeCall {
  int id;                          // service id
  const char *callName;            // for the error line "[%s] <callName>() error!\n"; null: none
  int param = 0;                   // the tag's nParam
  void *out = nullptr;             // the caller's output record
  const char *modelDev = nullptr;  // model/device pair for ids 13 and 14
  ExchangeOutcome *outcome = nullptr;  // when set, receives how the exchange ended
  const CallerRequest *request = nullptr;  // when set, sent instead of a built body
};

// One whole exchange; returns 0, -1 or -2 and prints the call's error line on
// every failure except "not connected". With a caller's request the builder
// is not used (it may be null) and no token or timestamp is made.
int RunExchange(const ExchangeCall &call, int timeoutMs, const BodyBuilder &build);

// A message with nothing awaited: no table row is attached.
struct PublishCall {
  int id = 0;                      // service id of the topic
  const char *modelDev = nullptr;  // model/device pair for ids 13 and 14
  const char *topic = nullptr;     // a topic made by the caller instead ("" : none could be made)
  const char *callName = nullptr;  // error line on every failure; null: none
  bool underClientLock = false;    // hold the client lock around the publish
};

// Not connected, no topic, token, timestamp or body, or a failed publish:
// -1 (the error line on every failure but "not connected"); otherwise 0
// once published.
int PublishOnly(const PublishCall &call, const BodyBuilder &build);

// Attaches a caller with the token its answer must carry.
void Attach(int id, TDbcReqTag *tag, TDbcRespSlot *slot, int param, void *out, const char *token);

// Hands an arriving message to the rows of the handler table (dispatch step 6).
void DispatchToTable(const char *topic, cJSON *root);

// ---- Answer rules shared by the handlers ----------------------------------

// True when a caller of service id waits on the handler's row.
inline bool Waiting(const TDbcReqTag *tag, const TDbcRespSlot *slot, int id) {
  return tag && slot && tag->nId == id;
}

// Set, delete and action answers: the waiting caller's result becomes 0 when
// "status" says "OK" (any letter case), as check_database_respone_ok.
int32_t AcceptStatus(cJSON *root, TDbcReqTag *tag, TDbcRespSlot *slot, int id);

// Query answers whose "body" is an array: for the waiting caller of id, a
// "body" of another kind prints the packet-error line and is refused;
// without an output record nothing is accepted; otherwise fill(body, out)
// fills the record (out is an Out&, or the void* itself for Out = void) and
// the answer is accepted (a fill returning false refuses it).
template <class Out, class Fill>
int32_t ArrayAnswer(cJSON *root, TDbcReqTag *tag, TDbcRespSlot *slot, int id,
                    const char *packetError, Fill fill) {
  if (!Waiting(tag, slot, id)) return 0;
  const cJSON *body = wire::Array(root, "body");
  if (!body) {
    ttu::ConsolePuts(packetError);
    return 0;
  }
  if (!slot->pOut) return 0;
  auto run = [&] {
    if constexpr (std::is_void_v<Out>)
      return fill(body, slot->pOut);
    else
      return fill(body, *static_cast<Out *>(slot->pOut));
  };
  if constexpr (std::is_void_v<decltype(run())>) {
    run();
  } else if (!run()) {
    return 0;
  }
  slot->nResult = 0;
  return 0;
}

}  // namespace ttu::dbc
