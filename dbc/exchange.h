// The request exchange of the data-center client: a calling thread attaches
// its tag and slot to a handler-table row, publishes, and waits until the
// receive thread has handed over the answer that carries its token.
#pragma once

#include <functional>

#include "ttuapp/dbc.h"

namespace ttu::dbc {

// Builds the printed JSON request (allocated with the JSON library's allocator).
using BodyBuilder = std::function<char *(const char *token, const char *timestamp)>;

// How an exchange ended, for callers that must tell a refusal from a
// transport failure (both may give -1).
enum class ExchangeOutcome {
  Accepted,       // 0: the answer was accepted (or, time-out <= 0, the request was published)
  NotConnected,   // -1: client not connected, nothing published
  NotBuilt,       // -1: topic, token, timestamp or body could not be made
  PublishFailed,  // -1: the publish failed
  Refused,        // -1: an answer arrived and the handler did not accept it
  NoAnswer,       // -2: no answer within the time-out
};

// True for the outcomes after which the same request may succeed later.
inline bool IsTransportFailure(ExchangeOutcome o) {
  return o == ExchangeOutcome::NotConnected || o == ExchangeOutcome::PublishFailed ||
         o == ExchangeOutcome::NoAnswer;
}

struct ExchangeCall {
  int id;                          // service id
  const char *callName;            // for the error line "[%s] <callName>() error!\n"
  int param = 0;                   // the tag's nParam
  void *out = nullptr;             // the caller's output record
  const char *modelDev = nullptr;  // model/device pair for ids 13 and 14
  ExchangeOutcome *outcome = nullptr;  // when set, receives how the exchange ended
};

// One whole exchange; returns 0, -1 or -2 and prints the call's error line on
// every failure except "not connected".
int RunExchange(const ExchangeCall &call, int timeoutMs, const BodyBuilder &build);

// Attaches a caller with the token its answer must carry.
void Attach(int id, TDbcReqTag *tag, TDbcRespSlot *slot, int param, void *out, const char *token);

// The client's running state (1 while connected), safe from any thread.
int RunState();
void SetRunState(int state);

// Hands an arriving message to the rows of the handler table (dispatch step 6).
void DispatchToTable(const char *topic, cJSON *root);

}  // namespace ttu::dbc
