// Attach, wait and detach for data-center request exchanges, the hand-over
// of answers from the receive thread, and the publish-only path. The
// hand-over's mutex (ClientState::handover) guards every row's caller
// pointers and expected token.
#include "dbc/exchange.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "wire/text.h"
#include "osl/console.h"

namespace ttu::dbc {
namespace {

int RowIndex(const TDbcCallbackItem *row) { return static_cast<int>(row - sCallbackHandlerTable); }

bool SlotHasToken(const TDbcRespSlot *slot, const char *token) {
  return strncmp(slot->szToken, token, kTokenLen) == 0;
}

// The request topic, a fresh token and the timestamp; false on the first
// failure (its generator may print a line of its own).
bool MakeHead(int id, const char *modelDev, char (&topic)[256], char (&token)[65],
              char (&timestamp)[32]) {
  return s_generate_publish_message_topic(&sDbcClient, id, topic, sizeof topic, modelDev) == 0 &&
         s_generate_message_token(token, sizeof token) == 0 &&
         s_generate_timestamp(timestamp, sizeof timestamp) == 0;
}

struct Body {
  char *text = nullptr;  // released with the JSON library's allocator
  ~Body() { cJSON_free(text); }
  bool usable() const { return text && text[0] != '\0'; }
};

}  // namespace

void Attach(int id, TDbcReqTag *tag, TDbcRespSlot *slot, int param, void *out,
            const char *token) {
  ClientState &c = Client();
  std::lock_guard<std::mutex> g(c.handover);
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
  char *exp = c.expected[RowIndex(row)];
  memset(exp, 0, kTokenLen + 1);
  if (token) strncpy(exp, token, kTokenLen);
}

void DispatchToTable(const char *topic, cJSON *root) {
  const char *token = wire::Text(root, "token");
  ClientState &c = Client();
  for (int i = 0; i < DBC_HANDLER_ROWS; ++i) {
    TDbcCallbackItem *row = &sCallbackHandlerTable[i];
    if (!row->szTopic || !s_mqtt_topic_eaqul(row->szTopic, topic)) continue;
    int kept = 0;
    {
      std::unique_lock<std::mutex> g(c.handover);
      TDbcReqTag *tag = row->pReq;
      TDbcRespSlot *slot = row->pResp;
      // Only the answer that carries the waiting caller's own token may fill
      // its record; a late answer to an earlier call goes the no-caller way.
      // A repeated answer with the same token finds the slot answered and is
      // not handled into the record a second time.
      if (tag && slot && tag->nId == row->nId && token && c.expected[i][0] != '\0' &&
          strncmp(c.expected[i], token, kTokenLen) == 0 && slot->bAnswered == 0) {
        if (row->pfnHandler) kept = row->pfnHandler(topic, root, tag, slot);
        CopyField(slot->szToken, sizeof slot->szToken, token, kTokenLen);
        slot->bAnswered = 1;
        g.unlock();
        c.answered.notify_all();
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
  int result = -1;
  Body body;
  const char *text = nullptr;
  const char *waitToken = token;
  if (call.request) {
    // The caller's text goes out unchanged; the wait is for its token.
    if (s_generate_publish_message_topic(client, call.id, topic, sizeof topic, call.modelDev) ==
        0) {
      text = call.request->text;
      waitToken = call.request->token;
      if (!text || text[0] == '\0') {
        outcome = ExchangeOutcome::Accepted;  // nothing to send
        return 0;
      }
    }
  } else if (MakeHead(call.id, call.modelDev, topic, token, timestamp)) {
    body.text = build(token, timestamp);
    if (body.usable()) text = body.text;
  }

  if (text) {
    TDbcReqTag tag;
    TDbcRespSlot slot;
    Osl_SemLock(client->hLock);
    Attach(call.id, &tag, &slot, call.param, call.out, waitToken);
    const int sent =
        s_DBC_PublishMqttMsg(client, topic, 0, text, static_cast<int>(strlen(text)), 0);
    const int wait = sent == 0 ? timeoutMs : 0;
    int code = -1;
    s_wait_callback_respone(call.id, &slot, waitToken, wait, &code);
    if (sent == 0) result = wait > 0 ? code : 0;
    outcome = sent != 0      ? ExchangeOutcome::PublishFailed
              : result == 0  ? ExchangeOutcome::Accepted
              : result == -2 ? ExchangeOutcome::NoAnswer
                             : ExchangeOutcome::Refused;
    Osl_SemUnlock(client->hLock);
  }
  if (result != 0 && call.callName)
    ttu::ConsolePrintf("[%s] %s() error!\n", client->szAppName, call.callName);
  return result;
}

int PublishOnly(const PublishCall &call, const BodyBuilder &build) {
  TDbcClient *client = &sDbcClient;
  if (RunState() != 1) return -1;
  int result = -1;
  {
    char made[256];
    char token[65];
    char timestamp[32];
    std::string topic;
    bool ok;
    if (call.topic) {
      topic = call.topic;
      ok = !topic.empty() && s_generate_message_token(token, sizeof token) == 0 &&
           s_generate_timestamp(timestamp, sizeof timestamp) == 0;
    } else {
      ok = MakeHead(call.id, call.modelDev, made, token, timestamp);
      if (ok) topic = made;
    }
    Body body;
    if (ok) body.text = build(token, timestamp);
    if (body.usable()) {
      if (call.underClientLock) Osl_SemLock(client->hLock);
      result = s_DBC_PublishMqttMsg(client, topic.c_str(), 0, body.text,
                                    static_cast<int>(strlen(body.text)), 0);
      if (call.underClientLock) Osl_SemUnlock(client->hLock);
    }
  }
  if (result != 0 && call.callName)
    ttu::ConsolePrintf("[%s] %s() error!\n", client->szAppName, call.callName);
  return result;
}

int32_t AcceptStatus(cJSON *root, TDbcReqTag *tag, TDbcRespSlot *slot, int id) {
  if (Waiting(tag, slot, id) && check_database_respone_ok(root)) slot->nResult = 0;
  return 0;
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
  ClientState &c = Client();
  TDbcCallbackItem *row = s_get_callback_item_by_id(id);
  int code = -2;
  std::unique_lock<std::mutex> g(c.handover);
  if (slot && token) {
    if (row && c.expected[RowIndex(row)][0] == '\0')
      strncpy(c.expected[RowIndex(row)], token, kTokenLen);
    if (timeoutMs > 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      c.answered.wait_until(g, deadline, [&] { return SlotHasToken(slot, token); });
    }
    code = slot->bAnswered == 1 ? slot->nResult : -2;
  }
  if (row) {
    row->pReq = nullptr;
    row->pResp = nullptr;
    memset(c.expected[RowIndex(row)], 0, kTokenLen + 1);
  }
  g.unlock();
  if (result) *result = code;
  return code;
}

TTU_API int s_outcome_is_transport_failure(TDbcOutcome outcome) {
  return outcome == DBC_OUTCOME_NOT_CONNECTED || outcome == DBC_OUTCOME_PUBLISH_FAILED ||
         outcome == DBC_OUTCOME_NO_ANSWER;
}

}  // extern "C"
