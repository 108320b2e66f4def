// Arrivals on the data-center connection: byte 0 picks the variant (bit 0:
// the allocated forms of the rows that have one; bits 1-2: the file
// command; bit 3: trans mode; bit 4: SOE requests taken), then the topic up
// to the first NUL byte and the payload after it. Every row of the handler
// table has a caller attached with the token "12_345" and a record between
// guard bytes; the message is parsed and dispatched as msgarrvd does, with
// every notification callback registered. A write outside a record aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbc/exchange.h"
#include "tests/support/answer_cases.h"
#include "tests/support/handler_rows.h"
#include "ttuapp/dbc.h"
#include "wire/envelope.h"
#include "wire/json.h"

namespace {

volatile size_t g_seen;

void Touch(const char *text, size_t width) {
  for (size_t i = 0; i < width && text[i]; ++i)
    g_seen = g_seen + static_cast<unsigned char>(text[i]);
}
void OnChanged(const char *model, const char *dev) {
  Touch(model, 64);
  Touch(dev, 64);
}
void OnPairs(const char *model, const char *dev, TDbcParamNotify *n) {
  OnChanged(model, dev);
  for (int32_t i = 0; i < n->nCount; ++i) {
    Touch(n->items[i].szName, sizeof n->items[i].szName);
    Touch(n->items[i].szValue, sizeof n->items[i].szValue);
  }
}
void OnControl(TDbcDevCtrl *c) {
  Touch(c->szModel, sizeof c->szModel);
  Touch(c->szCmdCode, sizeof c->szCmdCode);
}

bool Setup() {
  DBC_SetParamNotifyFunPtr(OnChanged);
  DBC_SetParamReadNotifyFunPtr(OnPairs);
  DBC_SetParamWriteNotifyFunPtr(OnPairs);
  DBC_SetDevCtrlNotifyFunPtr(OnControl);
  snprintf(g_strUserId, sizeof g_strUserId, "u");
  snprintf(g_strTTUId, sizeof g_strTTUId, "t");
  return true;
}

// The row variant the selector picks for each table row.
std::vector<const ttutest::Row *> Pick(uint8_t selector) {
  std::vector<const ttutest::Row *> picked(DBC_HANDLER_ROWS, nullptr);
  const int allocated = selector & 1;
  const int fileParam = ((selector >> 1) & 3) % 3;
  for (const ttutest::Row &r : ttutest::Rows()) {
    const int want = r.row == 49 ? fileParam : allocated;
    if (!picked[r.row] || r.param == want) picked[r.row] = &r;
  }
  return picked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
  const size_t nul = input.find('\0');
  const std::string topic = input.substr(0, nul);
  const std::string payload = nul == std::string::npos ? std::string() : input.substr(nul + 1);
  __atomic_store_n(&g_bUseTrans, (selector & 8) ? 1 : 0, __ATOMIC_RELEASE);
  __atomic_store_n(&g_bSetSoeSub, (selector & 16) ? 1 : 0, __ATOMIC_RELEASE);
  const char *stripped = ttu::wire::TransStripped(topic.c_str());

  // One guarded record per row variant, made once (some are hundreds of
  // kilobytes); only the rows whose filter takes the topic can write
  // theirs, so only those are cleared before the arrival.
  static std::vector<std::unique_ptr<ttutest::GuardedBytes>> records = [] {
    std::vector<std::unique_ptr<ttutest::GuardedBytes>> v;
    for (const ttutest::Row &r : ttutest::Rows())
      v.push_back(std::make_unique<ttutest::GuardedBytes>(r.size ? r.size : 64));
    return v;
  }();
  const char *token = "12_345";
  struct Caller {
    const ttutest::Row *row;
    ttutest::GuardedBytes *out;
    TDbcReqTag tag;
    TDbcRespSlot slot;
  };
  std::vector<Caller> callers(DBC_HANDLER_ROWS);
  const std::vector<const ttutest::Row *> rows = Pick(selector);
  for (int i = 0; i < DBC_HANDLER_ROWS; ++i) {
    Caller &c = callers[i];
    c.row = rows[i];
    c.out = records[static_cast<size_t>(c.row - ttutest::Rows().data())].get();
    if (stripped && s_mqtt_topic_eaqul(sCallbackHandlerTable[i].szTopic, stripped))
      memset(c.out->record(), 0, c.row->size ? c.row->size : 64);
    ttu::dbc::Attach(sCallbackHandlerTable[i].nId, &c.tag, &c.slot, c.row->param, c.out->record(),
                     token);
  }

  // As msgarrvd: parse, strip the trans-mode levels, dispatch.
  ttu::wire::Json root = ttu::wire::ParsePayload(payload.data(), static_cast<int>(payload.size()));
  // Marking texts that hold a NUL never loses a tree, and the marked tree
  // still prints as JSON.
  if (!root && ttu::wire::Json(cJSON_ParseWithLength(payload.data(), payload.size()))) {
    fprintf(stderr, "a JSON payload was lost by the NUL marking\n");
    abort();
  }
  if (root) {
    ttu::wire::JsonText printed = ttu::wire::PrintCompact(root.get());
    if (printed && !ttu::wire::Json(cJSON_Parse(printed.get()))) {
      fprintf(stderr, "a marked tree does not print as JSON\n");
      abort();
    }
  }
  if (stripped) _DBC_MqttRecvCallback(stripped, root.get());

  for (int i = 0; i < DBC_HANDLER_ROWS; ++i) {
    Caller &c = callers[i];
    s_wait_callback_respone(sCallbackHandlerTable[i].nId, &c.slot, token, 0, nullptr);
    if (!c.out->intact()) {
      fprintf(stderr, "row %d param %d: written outside its record\n", c.row->row, c.row->param);
      abort();
    }
    if (c.row->release && c.slot.bAnswered) c.row->release(c.out->record());
  }
  return 0;
}
