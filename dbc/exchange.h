// The request exchange of the data-center client: a calling thread attaches
// its tag and slot to a handler-table row, publishes, and waits until the
// receive thread has handed over the answer that carries its token.
#pragma once

#include <functional>

#include "ttuapp/dbc.h"

namespace ttu::dbc {

// Builds the printed JSON request (allocated with the JSON library's allocator).
using BodyBuilder = std::function<char *(const char *token, const char *timestamp)>;

struct ExchangeSpec {
  int id;                          // service id
  const char *callName;            // for the error line "[%s] <callName>() error!\n"
  int param = 0;                   // the tag's nParam
  void *out = nullptr;             // the caller's output record
  const char *modelDev = nullptr;  // model/device pair for ids 13 and 14
};

// One whole exchange; returns 0, -1 or -2 and prints the call's error line on
// every failure except "not connected".
int RunExchange(const ExchangeSpec &spec, int timeoutMs, const BodyBuilder &build);

// Attaches a caller with the token its answer must carry.
void Attach(int id, TDbcReqTag *tag, TDbcRespSlot *slot, int param, void *out, const char *token);

// The client's running state (1 while connected), safe from any thread.
int RunState();
void SetRunState(int state);

// Hands an arriving message to the rows of the handler table (dispatch step 6).
void DispatchToTable(const char *topic, cJSON *root);

}  // namespace ttu::dbc
