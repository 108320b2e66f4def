// Request topics of the data-center services, message tokens, timestamps and
// the topic-filter matcher shared by every arrival path.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "dbc/service_ids.h"
#include "ttuapp/dbc.h"
#include "wire/envelope.h"
#include "wire/json.h"
#include "wire/status.h"
#include "osl/console.h"

namespace {

using namespace ttu::dbc;

// Builds and checks the texts a data-center request travels with: its topic, token, timestamp and
// empty-body JSON, plus the test of whether an answer was accepted. A service id is looked up in
// one constant table, and the row's format is filled with the client's app name and, for two ids,
// a model and device pair. Text goes into buffers the caller owns, with their size, while the JSON
// body is returned as a new string. Nothing here keeps state between calls except the rand()
// sequence behind the tokens, so the functions need no set order.
struct RequestTopic {
  int id;
  const char *format;  // "%s" is the app name; ids 13 and 14 add model and device
};

// Each text is used as a snprintf format. Rows take one app name, except kIdReport and
// kIdChangeReport, which take three texts; another row with three "%s" must also be added to
// needsPair below, or snprintf would read arguments that were not passed.
constexpr RequestTopic kRequestTopics[] = {
    {kIdVersion, "%s/dataCenter/JSON/get/request/version"},
    {kIdModelSchema, "%s/dataCenter/JSON/get/request/nameModel"},
    {kIdDelModel, "%s/dataCenter/JSON/action/request/delModel"},
    {kIdGetModel, "%s/dataCenter/JSON/get/request/model"},
    {kIdSetModel, "%s/dataCenter/JSON/set/request/model"},
    {kIdGuid, "%s/dataCenter/JSON/get/request/guid"},
    {kIdGetRegister, "%s/dataCenter/JSON/get/request/devRegister"},
    {kIdSetRegister, "%s/dataCenter/JSON/set/request/devRegister"},
    {kIdUnregister, "%s/dataCenter/JSON/action/request/devUnregister"},
    {kIdGetParam, "%s/dataCenter/JSON/get/request/parameter"},
    {kIdSetParam, "%s/dataCenter/JSON/set/request/parameter"},
    {kIdDelParam, "%s/dataCenter/JSON/action/request/delParameter"},
    {kIdReport, "%s/dataCenter/JSON/set/request/%s/%s"},
    {kIdChangeReport, "%s/Broadcast/JSON/report/notification/%s/%s"},
    {kIdSubscribe, "%s/dataCenter/JSON/get/request/subscribe"},
    {kIdRealtime, "%s/dataCenter/JSON/get/request/realtime"},
    {kIdHistory, "%s/dataCenter/JSON/get/request/history"},
    {kIdSetSoe, "%s/dataCenter/JSON/set/request/SOE"},
    {kIdGetSoe, "%s/dataCenter/JSON/get/request/SOE"},
    {kIdAttach, "%s/dataCenter/JSON/get/request/vT"},
    {kIdDbInfo, "%s/dataCenter/JSON/get/request/info"},
    {kIdSetChild, "%s/dataCenter/JSON/set/request/childModel"},
    {kIdGetChild, "%s/dataCenter/JSON/get/request/childModel"},
    {kIdDelChild, "%s/dataCenter/JSON/action/request/delChildModel"},
    {kIdSet104, "%s/dataCenter/JSON/set/request/devList"},
    {kIdDel104, "%s/dataCenter/JSON/action/request/delDevList"},
    {kIdSet698, "%s/dataCenter/JSON/set/request/698parameter"},
    {kIdGet698, "%s/dataCenter/JSON/get/request/698parameter"},
    {kIdTransTx, "%s/dataCenter/JSON/action/request/AcqMgtApp/TransTxFrm"},
    {kIdSetFiles, "%s/dataCenter/JSON/set/request/AcqFiles"},
    {kIdGetFiles, "%s/dataCenter/JSON/get/request/AcqFiles"},
    {kIdDelFiles, "%s/dataCenter/JSON/action/request/DelAcqFiles"},
    {kIdSetTask, "%s/dataCenter/JSON/set/request/AcqTasks"},
    {kIdGetTask, "%s/dataCenter/JSON/get/request/AcqTasks"},
    {kIdDelTask, "%s/dataCenter/JSON/action/request/DelAcqTasks"},
    {kIdSetCom, "%s/dataCenter/JSON/set/request/ComAcqSchs"},
    {kIdGetCom, "%s/dataCenter/JSON/get/request/ComAcqSchs"},
    {kIdDelCom, "%s/dataCenter/JSON/action/request/DelComAcqSchs"},
    {kIdSetEvt, "%s/dataCenter/JSON/set/request/EvtAcqSchs"},
    {kIdGetEvt, "%s/dataCenter/JSON/get/request/EvtAcqSchs"},
    {kIdDelEvt, "%s/dataCenter/JSON/action/request/DelEvtAcqSchs"},
    {kIdSetTrans, "%s/dataCenter/JSON/set/request/TransAcqSchs"},
    {kIdGetTrans, "%s/dataCenter/JSON/get/request/TransAcqSchs"},
    {kIdDelTrans, "%s/dataCenter/JSON/action/request/DelTransAcqSchs"},
    {kIdSetStatus, "%s/dataCenter/JSON/set/request/statusArray"},
    {kIdGetStatus, "%s/dataCenter/JSON/get/request/statusArray"},
    {kIdSubEvtRpt, "%s/dataCenter/JSON/action/request/SubEvtRpt"},
    {kIdStatistics, "%s/dataCenter/JSON/get/request/statistics"},
    {kIdFile, "%s/dataCenter/JSON/action/request/file"},
};

// A linear search where the first row with the id wins. The pointer leads into the constant table,
// so it stays valid and must not be freed.
const RequestTopic *FindRequestTopic(int id) {
  for (const auto &t : kRequestTopics)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace

extern "C" {

TTU_API int s_generate_publish_message_topic(TDbcClient *client, int id, char *out, int size,
                                             const char *modelDev) {
  // A size of 0 is let through: the id is still checked and 0 returned, but nothing is written.
  if (!client || !out || size < 0) return -1;
  const RequestTopic *t = FindRequestTopic(id);
  const bool needsPair = id == kIdReport || id == kIdChangeReport;
  if (!t || (needsPair && !modelDev)) {
    ttu::ConsolePrintf("DBC_generate_publish_message_topic() error!!!");
    return -1;
  }
  // The name may fill szAppName to its last byte with no terminator; the extra zero byte ends the
  // string for "%s".
  char app[sizeof client->szAppName + 1] = {0};
  memcpy(app, client->szAppName, sizeof client->szAppName);
  char topic[256];
  if (needsPair) {
    char model[65] = {0}, dev[65] = {0};
    // modelDev is a fixed 128-byte block, the model in bytes 0 to 63 and the device in 64 to 127.
    // Both halves are read in full, so a shorter buffer would be overrun.
    memcpy(model, modelDev, 64);
    memcpy(dev, modelDev + 64, 64);
    snprintf(topic, sizeof topic, t->format, app, model, dev);
  } else {
    snprintf(topic, sizeof topic, t->format, app);
  }
  // A topic that does not fit is cut, and the result is still 0. The cap of 256 is the size of the
  // local buffer.
  if (size > 0) snprintf(out, static_cast<size_t>(size < 256 ? size : 256), "%s", topic);
  return 0;
}

TTU_API int s_generate_message_token(char *out, int size) {
  if (!out || size <= 0) {
    ttu::ConsolePrintf("s_DBC_generate_message_token() error!!!");
    return -1;
  }
  char token[64];
  // Seconds and a random number, such as "1700000000_12345"; the longest pair of ints takes 23
  // characters, well within 64.
  snprintf(token, sizeof token, "%d_%d", static_cast<int>(Osl_Get_Second()), rand());
  snprintf(out, static_cast<size_t>(size), "%s", token);
  return 0;
}

TTU_API int s_generate_timestamp(char *out, int size) {
  // An unusable buffer still gives 0 here, unlike the token function, which gives -1.
  if (!out || size <= 0) return 0;
  OslClock c;
  Osl_Get_Real_Clock(&c);
  // The full text has 28 characters, so it needs 29 bytes; a smaller buffer gets it cut. "+0800"
  // is fixed text, not worked out from a zone setting.
  snprintf(out, static_cast<size_t>(size), "%04d-%02d-%02dT%02d:%02d:%02d.%03d+0800", c.year,
           c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
  return 0;
}

// Walks filter and topic together: "+" takes one or more characters up to the
// next "/", "#" takes the rest; only the first 255 topic characters count.
TTU_API int s_mqtt_topic_eaqul(const char *filter, const char *topic) {
  if (!filter || !topic) return 0;
  size_t end = strnlen(topic, 255);
  size_t f = 0, t = 0;
  while (filter[f] != '\0' && t < end) {
    const char fc = filter[f];
    // Stops a wildcard from taking an empty level: "a/+/b" does not match "a//b".
    if (topic[t] == '/' && fc != '/') return 0;
    if (fc != '+' && fc != '#' && fc != topic[t]) return 0;
    if (fc == '+') {
      while (t + 1 < end && topic[t + 1] != '/') ++t;
    } else if (fc == '#') {
      // Leaves t on the last character so that the shared ++t below lands on end. Filter text
      // after "#" then stays unread and the match fails.
      t = end - 1;
    }
    ++f;
    ++t;
  }
  // Both sides must be used up: "a/b" does not match "a/b/c", and two empty strings match.
  return (t == end && filter[f] == '\0') ? 1 : 0;
}

TTU_API int check_database_respone_ok(cJSON *root) {
  return ttu::wire::StatusText(root) == ttu::wire::Verdict::Accepted ? 1 : 0;
}

// The body is an empty array, not a JSON null. DBC_get_version passes this function to RunExchange
// as its request builder.
TTU_API char *s_make_request_body_null_json_string(const char *token, const char *timestamp) {
  ttu::wire::Json root = ttu::wire::Envelope(token, timestamp);
  if (!root) return nullptr;
  cJSON_AddItemToObject(root.get(), "body", cJSON_CreateArray());
  // The move gives the tree away, so root must not be used after it.
  return ttu::wire::PrintAndRelease(std::move(root));
}

}  // extern "C"

extern "C" TTU_API int min(int a, int b) { return a < b ? a : b; }
