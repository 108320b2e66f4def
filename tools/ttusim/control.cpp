// Control commands: fault, clear, publish, stats, and the commands modules own;
// each answered on the ack topic.
#include "control.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim_json.h"

namespace ttusim {

bool FaultFromJson(const cJSON *cmd, Fault *out, std::string *error) {
  const char *service = Text(cmd, "service");
  const char *mode = Text(cmd, "mode");
  if (!service || !mode) {
    *error = "fault needs string members \"service\" and \"mode\"";
    return false;
  }
  std::optional<std::string> arg;
  const cJSON *a = cJSON_GetObjectItemCaseSensitive(cmd, "arg");
  if (cJSON_IsString(a)) {
    arg = a->valuestring;
  } else if (cJSON_IsNumber(a)) {
    if (a->valuedouble != std::floor(a->valuedouble) || a->valuedouble < 0 || a->valuedouble > 1e9) {
      *error = "\"arg\" must be a non-negative whole number or a text";
      return false;
    }
    arg = std::to_string(static_cast<long>(a->valuedouble));
  } else if (a && !cJSON_IsNull(a)) {
    *error = "\"arg\" must be a text or a number";
    return false;
  }
  std::optional<long> count;
  const cJSON *c = cJSON_GetObjectItemCaseSensitive(cmd, "count");
  if (cJSON_IsNumber(c)) {
    if (c->valuedouble != std::floor(c->valuedouble) || std::fabs(c->valuedouble) > 1e9) {
      *error = "\"count\" must be a whole number";
      return false;
    }
    count = static_cast<long>(c->valuedouble);
  } else if (c && !cJSON_IsNull(c)) {
    *error = "\"count\" must be a number";
    return false;
  }
  return MakeFault(service, mode, std::move(arg), count, out, error);
}

bool HexBytes(std::string_view hex, std::string *out) {
  if (hex.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int v = 0;
    for (size_t k = i; k < i + 2; ++k) {
      const char ch = hex[k];
      const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                             : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out->push_back(static_cast<char>(v));
  }
  return true;
}

bool Control::ModuleCommand(std::string_view name, const cJSON *cmd, cJSON *ack,
                            std::string *error) {
  for (Module *m : modules_)
    if (m->command(name, cmd, ack, error)) return true;
  return false;
}

void Control::setFault(const Fault &f) {
  ctx_.faults.set(f);
  if (f.mode == FaultMode::None)
    ctx_.log.info("FAULT cleared for %s", f.service.c_str());
  else
    ctx_.log.info("FAULT set: %s", Describe(f).c_str());
}

void Control::clearFaults() {
  ctx_.faults.clear();
  ctx_.log.info("FAULT cleared for all services");
}

void Control::onMessage(std::string_view payload) {
  Json cmd(cJSON_ParseWithLength(payload.data(), payload.size()));
  Json ack(cJSON_CreateObject());
  std::string error;
  const char *name = cJSON_IsObject(cmd.get()) ? Text(cmd.get(), "cmd") : nullptr;
  cJSON_AddFalseToObject(ack.get(), "ok");
  if (name) cJSON_AddStringToObject(ack.get(), "cmd", name);
  else cJSON_AddNullToObject(ack.get(), "cmd");
  if (cJSON_IsObject(cmd.get())) {
    if (const cJSON *id = cJSON_GetObjectItemCaseSensitive(cmd.get(), "id"))
      cJSON_AddItemToObject(ack.get(), "id", cJSON_Duplicate(id, 1));
  }

  std::string_view c = name ? name : "";
  if (!cmd) {
    error = "command is not JSON";
  } else if (!name) {
    error = "command needs a string member \"cmd\"";
  } else if (c == "fault") {
    Fault f;
    if (FaultFromJson(cmd.get(), &f, &error)) setFault(f);
  } else if (c == "clear") {
    clearFaults();
  } else if (c == "publish") {
    const char *topic = Text(cmd.get(), "topic");
    const cJSON *p = cJSON_GetObjectItemCaseSensitive(cmd.get(), "payload");
    const char *hex = Text(cmd.get(), "hex");
    std::string bytes;
    if (!topic || !*topic || (!p && !hex)) {
      error = "publish needs \"topic\" and \"payload\" or \"hex\"";
    } else if (hex && !HexBytes(hex, &bytes)) {
      error = "\"hex\" must be pairs of hexadecimal digits";
    } else if (hex) {
      if (!ctx_.conn.publish(topic, bytes.data(), bytes.size())) error = "publish failed";
    } else if (cJSON_IsString(p)) {
      if (!ctx_.conn.publish(topic, p->valuestring, strlen(p->valuestring))) error = "publish failed";
    } else {
      char *text = cJSON_PrintUnformatted(p);
      if (!text || !ctx_.conn.publish(topic, text, strlen(text))) error = "publish failed";
      cJSON_free(text);
    }
    if (!error.empty() && topic && *topic && !Connection::validTopic(topic))
      error = "topic must not hold \"+\" or \"#\"";
  } else if (c == "stats") {
    cJSON *services = cJSON_AddObjectToObject(ack.get(), "services");
    Totals totals;
    for (const Module *m : modules_) m->stats(services, &totals);
    cJSON_AddNumberToObject(ack.get(), "invalid", static_cast<double>(totals.invalid));
    cJSON_AddNumberToObject(ack.get(), "unknown", static_cast<double>(totals.unknown));
    cJSON *faults = cJSON_AddArrayToObject(ack.get(), "faults");
    for (const Fault &f : ctx_.faults.list())
      cJSON_AddItemToArray(faults, cJSON_CreateString(Describe(f).c_str()));
  } else if (!ModuleCommand(c, cmd.get(), ack.get(), &error)) {
    error = "unknown command '" + std::string(c) + "'";
  }

  if (error.empty()) {
    cJSON_ReplaceItemInObjectCaseSensitive(ack.get(), "ok", cJSON_CreateTrue());
  } else {
    cJSON_AddStringToObject(ack.get(), "error", error.c_str());
    ctx_.log.error("control: %s", error.c_str());
  }
  char *text = cJSON_PrintUnformatted(ack.get());
  if (text) ctx_.conn.publish(kControlAckTopic, text, strlen(text));
  cJSON_free(text);
}

}  // namespace ttusim
