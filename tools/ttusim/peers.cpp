// The terminal's other apps and field devices, driven over the control
// topic: "notify" and "soe" publish a notification or an SOE request as
// another app would (topic grammar and envelope filled in), "meter"
// programs the answer of a simulated meter. Nothing is subscribed.
#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "meter.h"
#include "module.h"
#include "sim_json.h"

namespace ttusim {

namespace {

// A non-empty topic level: no "/", "+" or "#".
bool Level(const char *s) { return s && *s && !strpbrk(s, "/+#"); }

// The accepted values of "kind", each of which is used unchanged as a topic level. The error text
// in notify() repeats the list and must be changed with it.
constexpr const char *kKinds[] = {"parameter", "parameter_read", "parameter_write", "control"};

// Acts only on control commands. notify() and soe() share three steps: sender() builds the start
// of the topic, envelope() the start of the payload, and publish() sends it and fills in the ack.
// meter() publishes nothing and works on SimMeters().
class Peers : public Module {
 public:
  explicit Peers(Context &ctx) : ctx_(ctx) {}

  const char *app() const override { return "peers"; }
  std::vector<std::string> filters() const override { return {}; }
  bool onMessage(std::string_view, std::string_view) override { return false; }
  void stats(cJSON *, Totals *) const override {}

  // The return value only says whether the name belongs to this module. A command that was
  // recognised but failed still returns true and reports through *error.
  bool command(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error) override {
    if (name == "notify") {
      notify(cmd, ack, error);
    } else if (name == "soe") {
      soe(cmd, ack, error);
    } else if (name == "meter") {
      meter(cmd, ack, error);
    } else {
      return false;
    }
    return true;
  }

 private:
  // {"cmd":"notify","kind":K,"model":M,"dev":D[,"from":APP][,"type":T]
  //  [,"body":B][,"prefix":"USER/TERMINAL"][,"token":T]}
  void notify(const cJSON *cmd, cJSON *ack, std::string *error) {
    const char *kind = Text(cmd, "kind");
    bool known = false;
    // A missing kind matches nothing, so it is refused together with the unknown ones.
    for (const char *k : kKinds) known = known || (kind && !strcmp(kind, k));
    if (!known) {
      *error = "notify needs \"kind\": parameter, parameter_read, parameter_write or control";
      return;
    }
    const char *model = Text(cmd, "model");
    const char *dev = Text(cmd, "dev");
    // Both become single topic levels. A "/" would shift the levels after it, and MQTT does not
    // allow "+" or "#" in a topic that is published to.
    if (!Level(model) || !Level(dev)) {
      *error = "notify needs \"model\" and \"dev\" (topic levels)";
      return;
    }
    std::string topic;
    if (!sender(cmd, &topic, error)) return;
    topic += std::string("/notify/event/*/") + kind + "/" + model + "/" + dev;
    Json payload = envelope(cmd);
    const cJSON *type = cJSON_GetObjectItemCaseSensitive(cmd, "type");
    // "type" is copied with whatever JSON type it has and left out when absent, whereas "body" is
    // always sent, as an empty array if need be. The copies are needed because cmd keeps its own
    // nodes.
    if (type) cJSON_AddItemToObject(payload.get(), "type", cJSON_Duplicate(type, 1));
    const cJSON *body = cJSON_GetObjectItemCaseSensitive(cmd, "body");
    cJSON_AddItemToObject(payload.get(), "body",
                          body ? cJSON_Duplicate(body, 1) : cJSON_CreateArray());
    publish(topic, payload.get(), ack, error);
  }

  // {"cmd":"soe","body":[...][,"SourType":S][,"from":APP][,"prefix":..][,"token":T]}
  void soe(const cJSON *cmd, cJSON *ack, std::string *error) {
    const cJSON *body = cJSON_GetObjectItemCaseSensitive(cmd, "body");
    // Unlike in notify(), the body is required and must be an array, though an empty one passes.
    if (!cJSON_IsArray(body)) {
      *error = "soe needs \"body\", an array of SOE objects";
      return;
    }
    std::string topic;
    // Checked before envelope(), so a refused command does not use up a token number.
    if (!sender(cmd, &topic, error)) return;
    topic += "/set/request/database/SOE";
    Json payload = envelope(cmd);
    const cJSON *sour = cJSON_GetObjectItemCaseSensitive(cmd, "SourType");
    cJSON_AddItemToObject(payload.get(), "SourType",
                          sour ? cJSON_Duplicate(sour, 1) : cJSON_CreateString("104"));
    cJSON_AddItemToObject(payload.get(), "body", cJSON_Duplicate(body, 1));
    publish(topic, payload.get(), ack, error);
  }

  // {"cmd":"meter","addr":A[,"answer":FRAME|null]}: without "answer" only
  // reports; the ack's "last" is the last frame the meter received.
  void meter(const cJSON *cmd, cJSON *ack, std::string *error) {
    const char *addr = Text(cmd, "addr");
    if (!addr || !*addr) {
      *error = "meter needs \"addr\" (\"*\" for every meter)";
      return;
    }
    const cJSON *answer = cJSON_GetObjectItemCaseSensitive(cmd, "answer");
    // Three cases are told apart: a text programs that answer, a JSON null removes it, and an
    // absent member changes nothing. An absent member is a null pointer and not a JSON null node,
    // so the last branch catches only values of a wrong type.
    if (cJSON_IsString(answer)) {
      SimMeters().program(addr, std::string(answer->valuestring));
      ctx_.log.info("METER %s answers %s", addr, answer->valuestring);
    } else if (cJSON_IsNull(answer)) {
      SimMeters().program(addr, std::nullopt);
      ctx_.log.info("METER %s echoes", addr);
    } else if (answer) {
      *error = "\"answer\" must be a text or null";
      return;
    }
    // Added in all three cases, but not after an error.
    cJSON_AddStringToObject(ack, "last", SimMeters().last(addr).c_str());
  }

  // "[prefix/]from": the sender levels, "dataCenter" unless "from" names one.
  static bool sender(const cJSON *cmd, std::string *topic, std::string *error) {
    const char *from = Text(cmd, "from");
    const char *prefix = Text(cmd, "prefix");
    // Tests for the member itself, so that a "from" that is present but unusable is refused
    // instead of silently becoming "dataCenter".
    if (cJSON_GetObjectItemCaseSensitive(cmd, "from") && !Level(from)) {
      *error = "\"from\" must be a topic level";
      return false;
    }
    // Unlike "from", a prefix may contain "/" because it can span several levels: "U/T" gives
    // U/T/dataCenter.
    if (prefix && (!*prefix || strpbrk(prefix, "+#"))) {
      *error = "\"prefix\" must be topic levels such as \"USERID/TTUID\"";
      return false;
    }
    *topic = prefix ? std::string(prefix) + "/" : std::string();
    *topic += from ? from : "dataCenter";
    return true;
  }

  // {"token", "timestamp"}: the command's "token", or a fresh one.
  Json envelope(const cJSON *cmd) {
    Json p(cJSON_CreateObject());
    const cJSON *token = cJSON_GetObjectItemCaseSensitive(cmd, "token");
    if (token) {
      cJSON_AddItemToObject(p.get(), "token", cJSON_Duplicate(token, 1));
    } else {
      // Seconds since the epoch plus a running number, such as 1700000000_1 and then 1700000000_2,
      // so two messages in the same second still get different tokens.
      const std::string t = std::to_string(time(nullptr)) + "_" + std::to_string(++tokens_);
      cJSON_AddStringToObject(p.get(), "token", t.c_str());
    }
    char ts[32];
    FormatTimestamp(ts);
    cJSON_AddStringToObject(p.get(), "timestamp", ts);
    return p;
  }

  void publish(const std::string &topic, const cJSON *payload, cJSON *ack, std::string *error) {
    char *text = cJSON_PrintUnformatted(payload);
    // The null test comes first because strlen() must not see a failed print.
    if (!text || !ctx_.conn.publish(topic.c_str(), text, strlen(text))) *error = "publish failed";
    cJSON_free(text);
    // The topic and token are reported even when publishing failed. The token is read back from
    // the payload, so the control client also learns a generated one.
    cJSON_AddStringToObject(ack, "topic", topic.c_str());
    if (const cJSON *t = cJSON_GetObjectItemCaseSensitive(payload, "token"))
      cJSON_AddItemToObject(ack, "token", cJSON_Duplicate(t, 1));
  }

  Context &ctx_;
  // Shared by notify() and soe(). Being atomic, it gives distinct numbers even if commands run on
  // several threads.
  std::atomic<unsigned> tokens_{0};
};

}  // namespace

std::unique_ptr<Module> MakePeers(Context &ctx) { return std::make_unique<Peers>(ctx); }

}  // namespace ttusim
