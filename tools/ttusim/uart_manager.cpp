// The serial-port manager (uartManager): ports with line settings and work
// modes, apps registered per port, transfers answered by the simulated
// meter on the port (meter.h; its address is the port name), and data pushed
// to apps. Requests APP/uartManager/JSON/OP/request/PORT/WORD are answered on
// uartManager/APP/JSON/OP/response/PORT/WORD with "status" "OK" or a refusal
// word. Transfers come on APP/uartManager/JSON/transparant/notification/
// PORT/data: one with "estSize" waits for its answer, which goes to the
// response topic; one without (a virtual port's write) gets none, and the
// meter's answer is pushed to the writer on uartManager/APP/JSON/
// transparant/notification/PORT/data. Ports and registrations live in the
// store.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "canonical_module.h"
#include "codec.h"
#include "control.h"
#include "datacenter_state.h"
#include "meter.h"

namespace ttusim {

namespace {


// Serves the port requests from a table of handlers that keep no state of their own: each loads
// the port's JSON from the store, checks it, and saves it again if it changed. A handler fills the
// answer and returns true to have it sent; only a transfer that expects no answer returns false.
// Registrations are kept apart from port settings and choose who receives data pushed by the
// control command, whereas a meter's reply goes straight to the app that wrote.
constexpr const char *kApp = "uartManager";
constexpr const char *kPorts = "uartManager/ports";  // port -> {"mode", "param", "onlyAppName"}
constexpr const char *kUsers = "uartManager/apps";   // port -> {"apps": [names]}
constexpr const char *kDefaultPorts[] = {"RS485-1", "RS485-2", "RS485-3", "RS232-1"};
constexpr const char *kModes[] = {"master", "slave", "only"};  // "only": the setting app alone
constexpr int kBauds[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Returns true so that a handler can set its status and finish in one statement.
bool Status(cJSON *answer, const char *status) {
  cJSON_AddStringToObject(answer, "status", status);
  return true;
}

// The port level of PORT/WORD.
std::string PortOf(const Request &req) {
  const size_t slash = req.words.find('/');
  // Without a slash, find gives npos and substr takes all the words. "RS485-1/commParam" gives
  // "RS485-1".
  return std::string(req.words.substr(0, slash));
}

// Every member must be present here, because SetLine and MergeParam change a port by replacing
// members that already exist.
Json DefaultPort() {
  Json p(cJSON_CreateObject());
  cJSON_AddStringToObject(p.get(), "mode", "master");
  cJSON_AddStringToObject(p.get(), "onlyAppName", "");
  cJSON *param = cJSON_AddObjectToObject(p.get(), "param");
  cJSON_AddNumberToObject(param, "baudRate", 9600);
  cJSON_AddNumberToObject(param, "byteSize", 8);
  cJSON_AddNumberToObject(param, "stopBits", 1);
  cJSON_AddStringToObject(param, "parity", "even");
  return p;
}

// "PORT_OCCUPIED" when the port works for another app alone, else null.
const char *Occupied(const cJSON *port, std::string_view app) {
  const char *only = Text(port, "onlyAppName");
  // An empty "onlyAppName" leaves the port open to all, and the app named there is never refused.
  return only && *only && app != only ? "PORT_OCCUPIED" : nullptr;
}

// Checks a "param" object and merges it into the port's; null or the refusal word.
const char *MergeParam(cJSON *port, const cJSON *param) {
  if (!param) return nullptr;
  if (!cJSON_IsObject(param)) return "PARAM_ERROR";
  const cJSON *baud = cJSON_GetObjectItemCaseSensitive(param, "baudRate");
  const cJSON *size = cJSON_GetObjectItemCaseSensitive(param, "byteSize");
  const cJSON *stop = cJSON_GetObjectItemCaseSensitive(param, "stopBits");
  const cJSON *parity = cJSON_GetObjectItemCaseSensitive(param, "parity");
  bool ok = true;
  // Starts from false because the rate must equal one of the listed ones: 9600 passes, 9601 does
  // not. The later checks can only turn ok off.
  if (baud) {
    ok = false;
    for (int b : kBauds) ok = ok || (cJSON_IsNumber(baud) && baud->valuedouble == b);
  }
  if (size) ok = ok && cJSON_IsNumber(size) && size->valuedouble >= 5 && size->valuedouble <= 8;
  if (stop) ok = ok && cJSON_IsNumber(stop) && (stop->valuedouble == 1 || stop->valuedouble == 2);
  if (parity)
    ok = ok && cJSON_IsString(parity) &&
         (!strcmp(parity->valuestring, "none") || !strcmp(parity->valuestring, "odd") ||
          !strcmp(parity->valuestring, "even"));
  if (!ok) return "PARAM_ERROR";
  // Reached only once all given members have passed, so a refusal leaves the port unchanged.
  // Members not given keep their values: {"baudRate":19200} on a default port leaves 8 data bits,
  // 1 stop bit and even parity.
  cJSON *mine = cJSON_GetObjectItemCaseSensitive(port, "param");
  for (const cJSON *m : {baud, size, stop, parity})
    if (m) cJSON_ReplaceItemInObjectCaseSensitive(mine, m->string, cJSON_Duplicate(m, 1));
  return nullptr;
}

// Works on a loaded copy of the port and saves it once at the end, so any refusal on the way, even
// a bad "param" after a good "mode", leaves the stored port as it was.
bool SetLine(Context &ctx, const Request &req, cJSON *answer, bool withMode) {
  const std::string name = PortOf(req);
  Json port = Load(ctx.store, kPorts, name);
  if (!port) return Status(answer, "PORT_NOT_EXIST");
  if (const char *busy = Occupied(port.get(), req.app)) return Status(answer, busy);
  if (withMode) {
    const char *mode = Text(req.root, "mode");
    bool known = false;
    for (const char *m : kModes) known = known || (mode && !strcmp(mode, m));
    if (!known) return Status(answer, "MODE_ERROR");
    cJSON_ReplaceItemInObjectCaseSensitive(port.get(), "mode", cJSON_CreateString(mode));
    // Mode "only" reserves the port for the requesting app; any other mode clears the name and
    // opens the port again. The check above means that just the holder can do this to a reserved
    // port.
    const std::string only = !strcmp(mode, "only") ? std::string(req.app) : std::string();
    cJSON_ReplaceItemInObjectCaseSensitive(port.get(), "onlyAppName", cJSON_CreateString(only.c_str()));
  }
  if (const char *bad = MergeParam(port.get(), cJSON_GetObjectItemCaseSensitive(req.root, "param")))
    return Status(answer, bad);
  Save(ctx.store, kPorts, name, port.get());
  return Status(answer, "OK");
}

bool CommParam(Context &ctx, const Request &req, cJSON *answer) {
  // Changes line settings alone; a "mode" in the request is not read.
  return SetLine(ctx, req, answer, false);
}

bool WorkMode(Context &ctx, const Request &req, cJSON *answer) {
  // Here "mode" is required, while "param" may be left out.
  return SetLine(ctx, req, answer, true);
}

bool UartInfo(Context &ctx, const Request &req, cJSON *answer) {
  const std::string name = PortOf(req);
  Json port = Load(ctx.store, kPorts, name);
  if (!port) return Status(answer, "PORT_NOT_EXIST");
  Status(answer, "OK");
  cJSON_AddStringToObject(answer, "port", name.c_str());
  // Copies are needed because port frees its whole tree when this function returns.
  for (const char *m : {"mode", "onlyAppName", "param"})
    if (const cJSON *v = cJSON_GetObjectItemCaseSensitive(port.get(), m))
      cJSON_AddItemToObject(answer, m, cJSON_Duplicate(v, 1));
  return true;
}

// The names come in order of registration; a port nobody registered on gives an empty list.
std::vector<std::string> Users(Store &store, const std::string &port) {
  std::vector<std::string> out;
  Json j = Load(store, kUsers, port);
  const cJSON *apps = j ? Array(j.get(), "apps") : nullptr;
  for (const cJSON *a = apps ? apps->child : nullptr; a; a = a->next)
    if (cJSON_IsString(a)) out.emplace_back(a->valuestring);
  return out;
}

bool AppRegister(Context &ctx, const Request &req, cJSON *answer) {
  const std::string name = PortOf(req);
  if (!ctx.store.get(kPorts, name)) return Status(answer, "PORT_NOT_EXIST");
  // The name registered comes from the payload, not from the requester in the topic.
  const char *app = Text(req.root, "appName");
  if (!app || !*app) return Status(answer, "PARAM_ERROR");
  std::vector<std::string> users = Users(ctx.store, name);
  // Registering again is answered "OK" without adding the name twice, so a push reaches each app
  // once.
  bool known = false;
  for (const std::string &u : users) known = known || u == app;
  if (!known) users.emplace_back(app);
  Json j(cJSON_CreateObject());
  cJSON *apps = cJSON_AddArrayToObject(j.get(), "apps");
  for (const std::string &u : users) cJSON_AddItemToArray(apps, cJSON_CreateString(u.c_str()));
  Save(ctx.store, kUsers, name, j.get());
  return Status(answer, "OK");
}

// Data on the port for app, as the manager pushes it.
void Push(Context &ctx, const std::string &prefix, const std::string &app, const std::string &port,
          const std::string &bytes) {
  Json msg(cJSON_CreateObject());
  char ts[32];
  FormatTimestamp(ts);
  cJSON_AddStringToObject(msg.get(), "token", OwnToken("push").c_str());
  cJSON_AddStringToObject(msg.get(), "timestamp", ts);
  cJSON_AddStringToObject(msg.get(), "status", "OK");
  cJSON_AddStringToObject(msg.get(), "port", port.c_str());
  cJSON_AddStringToObject(msg.get(), "data", Base64Encode(bytes).c_str());
  PublishFrom(ctx, kApp, prefix, app, "transparant", "notification", port + "/data", msg.get());
}

bool Transfer(Context &ctx, const Request &req, cJSON *answer) {
  const std::string name = PortOf(req);
  // Only the presence of "estSize" matters here; its value is not used.
  const bool waits = cJSON_HasObjectItem(req.root, "estSize");
  Json port = Load(ctx.store, kPorts, name);
  const char *data = Text(req.root, "data");
  std::string frame, reply;
  // The order matters: the port is tested for null before Occupied reads it, and the data is
  // decoded into frame only when the port is there and open to the app.
  const char *refusal = !port ? "PORT_NOT_EXIST"
                        : Occupied(port.get(), req.app)        ? "PORT_OCCUPIED"
                        : !data || !Base64Decode(data, &frame) ? "DATA_ERROR"
                                                               : nullptr;
  if (!refusal) {
    // The meter is found by the port's name and speaks hex text, so the frame is turned into hex
    // for it and its reply back into bytes below.
    const std::string hex = SimMeters().exchange(name, HexText(frame));
    ctx.log.info("METER %s (serial): got %s, answers %s", name.c_str(), HexText(frame).c_str(),
                 hex.c_str());
    if (!HexBytes(hex, &reply)) refusal = "METER_ERROR";
  }
  if (!waits) {  // a virtual port's write: no answer, the meter's reply is pushed
    if (refusal) {
      ctx.log.info("TRANSFER on %s from %.*s dropped: %s", name.c_str(),
                   static_cast<int>(req.app.size()), req.app.data(), refusal);
    } else if (!reply.empty()) {
      // The reply goes to the writer alone, whether or not it is registered on the port.
      Push(ctx, std::string(req.prefix), std::string(req.app), name, reply);
    }
    // False keeps the engine from publishing an answer, even when the transfer was refused.
    return false;
  }
  if (refusal) return Status(answer, refusal);
  Status(answer, "OK");
  cJSON_AddStringToObject(answer, "port", name.c_str());
  cJSON_AddStringToObject(answer, "data", Base64Encode(reply).c_str());
  return true;
}

// The "+" stands for one topic level, the port name. The null response column makes the answer
// repeat the request's own words, so A/uartManager/JSON/set/request/RS485-1/workMode is answered
// on uartManager/A/JSON/set/response/RS485-1/workMode.
constexpr Service kServices[] = {
    // name          op             request words     resp.op        response  handler
    {"commParam", "set", "+/commParam", "set", nullptr, CommParam},
    {"workMode", "set", "+/workMode", "set", nullptr, WorkMode},
    {"uartInfo", "get", "+/uartInfo", "get", nullptr, UartInfo},
    {"appRegister", "set", "+/appRegister", "set", nullptr, AppRegister},
    {"dataTrans", "transparant", "+/data", "transparant", nullptr, Transfer},
};

class UartManager : public CanonicalModule {
 public:
  // "notification" is accepted beside "request" because transfers arrive under that word. The
  // default ports are created only when the store has none, so ports kept in a database survive a
  // restart with their settings.
  explicit UartManager(Context &ctx)
      : CanonicalModule(ctx, kApp, kServices, std::size(kServices), {"request", "notification"}) {
    if (ctx.store.list(kPorts).empty())
      for (const char *p : kDefaultPorts) Save(ctx.store, kPorts, p, DefaultPort().get());
  }

  // {"cmd":"uart"[,"ports":[P..]][,"port":P,"push":HEX[,"app":A][,"prefix":..]]}
  bool command(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error) override {
    // False means the command is not for this module. Once the name matches, the result is true
    // even on failure, and *error carries the reason.
    if (name != "uart") return false;
    const cJSON *ports = cJSON_GetObjectItemCaseSensitive(cmd, "ports");
    if (ports) {
      bool ok = cJSON_IsArray(ports);
      // All names are checked before any port is created, so one bad name adds nothing. A slash
      // would split the name over topic levels, and + and # are MQTT wildcards.
      for (const cJSON *p = ok ? ports->child : nullptr; p; p = p->next)
        ok = ok && cJSON_IsString(p) && *p->valuestring && !strpbrk(p->valuestring, "/+#");
      if (!ok) {
        *error = "\"ports\" must be an array of port names (one topic level each)";
        return true;
      }
      // A port that already exists keeps its settings. This runs before the push, so one command
      // can create a port and push to it.
      for (const cJSON *p = ports->child; p; p = p->next)
        if (!ctx_.store.get(kPorts, p->valuestring))
          Save(ctx_.store, kPorts, p->valuestring, DefaultPort().get());
    }
    const char *hex = Text(cmd, "push");
    if (hex) {
      const char *port = Text(cmd, "port");
      std::string bytes;
      if (!port || !ctx_.store.get(kPorts, port)) {
        *error = "push needs \"port\", a port of the manager";
        return true;
      }
      if (!HexBytes(hex, &bytes)) {
        *error = "\"push\" must be pairs of hexadecimal digits";
        return true;
      }
      const char *prefix = Text(cmd, "prefix");
      // Push expects the prefix with its trailing slash: "x" becomes "x/", and none stays empty.
      const std::string pre = prefix && *prefix ? std::string(prefix) + "/" : std::string();
      std::vector<std::string> to;
      // A named app gets the data even if it is not registered; without one, it goes to all apps
      // registered on the port, which may be none, and "pushed" is then 0.
      if (const char *app = Text(cmd, "app"))
        to.emplace_back(app);
      else
        to = Users(ctx_.store, port);
      for (const std::string &app : to) Push(ctx_, pre, app, port, bytes);
      cJSON_AddNumberToObject(ack, "pushed", static_cast<double>(to.size()));
    }
    // Added whether or not ports or data were given, so a bare command simply lists the ports.
    cJSON *list = cJSON_AddArrayToObject(ack, "ports");
    for (auto &kv : ctx_.store.list(kPorts))
      cJSON_AddItemToArray(list, cJSON_CreateString(kv.first.c_str()));
    return true;
  }

 protected:
  void setStatus(cJSON *answer, const char *text) const override {
    // Adding does not replace a member of the same name, so the status the handler already wrote
    // has to be removed first.
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "status");
    cJSON_AddStringToObject(answer, "status", text);
  }
};

}  // namespace

std::unique_ptr<Module> MakeUartManager(Context &ctx) { return std::make_unique<UartManager>(ctx); }

}  // namespace ttusim
