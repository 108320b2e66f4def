// Attach, wait and detach for data-center request exchanges, and the hand-over
// of answers from the receive thread. One mutex guards every row's caller
// pointers and expected token, so a waiter that sees its token also sees the
// record, result and answered mark, and nothing writes into a caller's slot
// after the caller has detached.
#include "dbc/exchange.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "wire/text.h"

namespace ttu::dbc {
namespace {

constexpr int kTokenLen = 64;

struct Handover {
  std::mutex mu;
  std::condition_variable answered;
  char expected[DBC_HANDLER_ROWS][kTokenLen + 1] = {};
};

// Never destroyed: the receive thread may still dispatch while the process exits.
Handover &State() {
  static Handover *h = new Handover;
  return *h;
}

int RowIndex(const TDbcCallbackItem *row) { return static_cast<int>(row - sCallbackHandlerTable); }

bool SlotHasToken(const TDbcRespSlot *slot, const char *token) {
  return strncmp(slot->szToken, token, kTokenLen) == 0;
}

}  // namespace

void Attach(int id, TDbcReqTag *tag, TDbcRespSlot *slot, int param, void *out,
            const char *token) {
  Handover &h = State();
  std::lock_guard<std::mutex> g(h.mu);
  if (tag && slot) {
    memset(tag, 0, sizeof *tag);
    memset(slot, 0, sizeof *slot);
    tag->nId = id;
    tag->nParam = param;
    slot->nResult = -1;
    slot->bAnswered = 0;
    slot->pOut = out;
  }
  TDbcCallbackItem *row = s_get_callback_item_by_id(id);
  if (!row) return;
  row->pReq = tag;
  row->pResp = slot;
  char *exp = h.expected[RowIndex(row)];
  memset(exp, 0, kTokenLen + 1);
  if (token) strncpy(exp, token, kTokenLen);
}

void DispatchToTable(const char *topic, cJSON *root) {
  const cJSON *tok = cJSON_GetObjectItem(root, "token");
  const char *token = cJSON_IsString(tok) ? tok->valuestring : nullptr;
  Handover &h = State();
  for (int i = 0; i < DBC_HANDLER_ROWS; ++i) {
    TDbcCallbackItem *row = &sCallbackHandlerTable[i];
    if (!row->szTopic || !s_mqtt_topic_eaqul(row->szTopic, topic)) continue;
    int kept = 0;
    {
      std::unique_lock<std::mutex> g(h.mu);
      TDbcReqTag *tag = row->pReq;
      TDbcRespSlot *slot = row->pResp;
      // Only the answer that carries the waiting caller's own token may fill
      // its record; a late answer to an earlier call goes the no-caller way.
      // A repeated answer with the same token finds the slot answered and is
      // not handled into the record a second time.
      if (tag && slot && tag->nId == row->nId && token && h.expected[i][0] != '\0' &&
          strncmp(h.expected[i], token, kTokenLen) == 0 && slot->bAnswered == 0) {
        if (row->pfnHandler) kept = row->pfnHandler(topic, root, tag, slot);
        CopyField(slot->szToken, sizeof slot->szToken, token, kTokenLen);
        slot->bAnswered = 1;
        g.unlock();
        h.answered.notify_all();
      } else {
        g.unlock();
        if (row->pfnHandler) row->pfnHandler(topic, root, nullptr, nullptr);
      }
    }
    if (kept == 0) return;
  }
}

int RunExchange(const ExchangeCall &call, int timeoutMs, const BodyBuilder &build) {
  TDbcClient *client = &sDbcClient;
  ExchangeOutcome ignored;
  ExchangeOutcome &outcome = call.outcome ? *call.outcome : ignored;
  outcome = ExchangeOutcome::NotConnected;
  if (RunState() == 0) return -1;
  outcome = ExchangeOutcome::NotBuilt;

  char topic[256];
  char token[65];
  char timestamp[32];
  int result = s_generate_publish_message_topic(client, call.id, topic, sizeof topic,
                                                call.modelDev);
  if (result == 0) result = s_generate_message_token(token, sizeof token);
  if (result == 0) result = s_generate_timestamp(timestamp, sizeof timestamp);

  char *body = nullptr;
  if (result == 0) {
    result = -1;
    body = build(token, timestamp);
    if (body && body[0] != '\0') {
      TDbcReqTag tag;
      TDbcRespSlot slot;
      Osl_SemLock(client->hLock);
      Attach(call.id, &tag, &slot, call.param, call.out, token);
      const int sent = s_DBC_PublishMqttMsg(client, topic, 0, body,
                                            static_cast<int>(strlen(body)), 0);
      const int wait = sent == 0 ? timeoutMs : 0;
      int code = -1;
      s_wait_callback_respone(call.id, &slot, token, wait, &code);
      if (sent == 0) result = wait > 0 ? code : 0;
      outcome = sent != 0      ? ExchangeOutcome::PublishFailed
                : result == 0  ? ExchangeOutcome::Accepted
                : result == -2 ? ExchangeOutcome::NoAnswer
                               : ExchangeOutcome::Refused;
      Osl_SemUnlock(client->hLock);
    }
  }
  if (body) cJSON_free(body);
  if (result != 0) printf("[%s] %s() error!\n", client->szAppName, call.callName);
  return result;
}

}  // namespace ttu::dbc

extern "C" {

TTU_API TDbcCallbackItem *s_get_callback_item_by_id(int id) {
  for (int i = 0; i < DBC_HANDLER_ROWS; ++i)
    if (sCallbackHandlerTable[i].nId == id) return &sCallbackHandlerTable[i];
  return nullptr;
}

// Attaches without a token: the expected token is taken by the wait that
// follows, so an answer that arrives before it is not handed to this caller.
TTU_API void s_set_callback_item_param(int id, TDbcReqTag *tag, TDbcRespSlot *slot, int param,
                                       void *out) {
  ttu::dbc::Attach(id, tag, slot, param, out, nullptr);
}

TTU_API int s_wait_callback_respone(int id, TDbcRespSlot *slot, const char *token,
                                    int timeoutMs, int *result) {
  using namespace ttu::dbc;
  Handover &h = State();
  TDbcCallbackItem *row = s_get_callback_item_by_id(id);
  int code = -2;
  std::unique_lock<std::mutex> g(h.mu);
  if (slot && token) {
    if (row && h.expected[RowIndex(row)][0] == '\0')
      strncpy(h.expected[RowIndex(row)], token, kTokenLen);
    if (timeoutMs > 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      h.answered.wait_until(g, deadline, [&] { return SlotHasToken(slot, token); });
    }
    code = slot->bAnswered == 1 ? slot->nResult : -2;
  }
  if (row) {
    row->pReq = nullptr;
    row->pResp = nullptr;
    memset(h.expected[RowIndex(row)], 0, kTokenLen + 1);
  }
  g.unlock();
  if (result) *result = code;
  return code;
}

}  // extern "C"
