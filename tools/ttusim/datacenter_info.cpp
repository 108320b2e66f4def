// Data-center services: its information summary (run time, memory, disk
// figures of the sandbox and per app directory), its interface statistics
// (from the request/answer totals), and the file commands, confined to the
// sandbox directory.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "datacenter.h"
#include "sandbox.h"
#include "sim_json.h"
#include "traffic.h"

namespace ttusim {

namespace {

const auto kStarted = std::chrono::steady_clock::now();
const time_t kStartedAt = time(nullptr);

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - kStarted).count();
}

// Resident memory of this process in kB.
long ResidentKb() {
  long pages = 0, resident = 0;
  if (FILE *f = fopen("/proc/self/statm", "r")) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// "body": {"runtime" s, "memory" kB, "flash" free kB, "loadsize" bytes};
// "appstatus": [{"appname", "writeflashsize" bytes}] per sandbox directory.
bool Info(Context &ctx, const Request &, cJSON *answer) {
  sandbox::Usage usage;
  sandbox::Measure(ctx.opt.sandbox, &usage);
  cJSON *body = cJSON_AddObjectToObject(answer, "body");
  cJSON_AddStringToObject(body, "runtime", std::to_string(static_cast<long>(Seconds())).c_str());
  cJSON_AddStringToObject(body, "memory", std::to_string(ResidentKb()).c_str());
  cJSON_AddStringToObject(body, "flash", std::to_string(usage.freeKb).c_str());
  cJSON_AddStringToObject(body, "loadsize", std::to_string(usage.bytes).c_str());
  cJSON *apps = cJSON_AddArrayToObject(answer, "appstatus");
  for (const auto &d : usage.dirs) {
    cJSON *a = cJSON_CreateObject();
    cJSON_AddStringToObject(a, "appname", d.first.c_str());
    cJSON_AddStringToObject(a, "writeflashsize", std::to_string(d.second).c_str());
    cJSON_AddItemToArray(apps, a);
  }
  return true;
}

// "body": start time, data-center requests and bytes so far, requests per second.
bool Statistics(Context &, const Request &, cJSON *answer) {
  const TrafficTotals t = Traffic("dataCenter");
  tm lt{};
  localtime_r(&kStartedAt, &lt);
  char started[32];
  strftime(started, sizeof started, "%Y-%m-%d %H:%M:%S", &lt);
  cJSON_AddStringToObject(answer, "status", "OK");
  cJSON *body = cJSON_AddObjectToObject(answer, "body");
  cJSON_AddStringToObject(body, "PowerOnTime", started);
  cJSON_AddNumberToObject(body, "APICallCount", static_cast<double>(t.requests));
  cJSON_AddNumberToObject(body, "TotalTxBytes", static_cast<double>(t.txBytes));
  cJSON_AddNumberToObject(body, "TotalRxBytes", static_cast<double>(t.rxBytes));
  const double s = Seconds();
  cJSON_AddNumberToObject(body, "APICallFreq", static_cast<double>(t.requests) / (s > 1 ? s : 1));
  return true;
}

// "body": {"cmd": GET_LIST | REMOVE | RENAME, "data": {"name"[, "new_name"]}}.
bool FileCommand(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(req.root, "body");
  const cJSON *data = cJSON_GetObjectItemCaseSensitive(body, "data");
  const std::string cmd = Text(body, "cmd") ? Text(body, "cmd") : "";
  const char *name = Text(data, "name");
  const char *newName = Text(data, "new_name");
  std::string error;
  std::vector<std::string> lines;
  bool ok = false;
  if (!name) {
    error = "no \"data\" with \"name\"";
  } else if (cmd == "GET_LIST") {
    ok = sandbox::List(ctx.opt.sandbox, name, &lines, &error);
  } else if (cmd == "REMOVE") {
    ok = sandbox::Remove(ctx.opt.sandbox, name, &error);
  } else if (cmd == "RENAME") {
    ok = newName ? sandbox::Rename(ctx.opt.sandbox, name, newName, &error)
                 : (error = "no \"new_name\"", false);
  } else {
    error = "unknown command '" + cmd + "'";
  }
  cJSON_AddStringToObject(answer, "status", ok ? "OK" : "FAIL");
  if (!ok) {
    ctx.log.info("file command %s refused: %s", cmd.c_str(), error.c_str());
    cJSON_AddStringToObject(answer, "error", error.c_str());
  } else if (cmd == "GET_LIST") {
    cJSON *out = cJSON_AddArrayToObject(answer, "body");
    for (const std::string &l : lines) cJSON_AddItemToArray(out, cJSON_CreateString(l.c_str()));
  }
  return true;
}

constexpr Service kRows[] = {
    // name, request operator and words, answer operator and words, handler
    {"info", "get", "info", "get", "info", Info},
    {"statistics", "get", "statistics", "get", "statistics", Statistics},
    {"file", "action", "file", "action", "file", FileCommand},
};

}  // namespace

ServiceTable DcInfoServices() { return TableOf(kRows); }

}  // namespace ttusim
