// The data center (dataCenter) module: its topic grammar and its service
// tables. Services live in one file per family (datacenter_*.cpp), each with
// its rows and handlers; adding a service is a row plus a handler there.
#include "datacenter.h"

#include <cstdio>
#include <vector>

#include "service_module.h"

namespace ttusim {

namespace {

constexpr const char *kApp = "dataCenter";

bool GetVersion(Context &ctx, const Request &, cJSON *answer) {
  cJSON_AddStringToObject(answer, "version", ctx.opt.version.c_str());
  cJSON_AddStringToObject(answer, "Compatible", ctx.opt.compatible.c_str());
  return true;
}

constexpr Service kVersionServices[] = {
    // name       op     request    resp.op  response   handler
    {"version", "get", "version", "get", "version", GetVersion},
};

// Every family's rows in lookup order (first match wins, so each family puts
// rows with "+" words after its exact ones).
const std::vector<Service> &AllServices() {
  static const std::vector<Service> all = [] {
    std::vector<Service> v(std::begin(kVersionServices), std::end(kVersionServices));
    for (ServiceTable t : {DcModelServices(), DcDeviceServices(), DcParameterServices(),
                           DcRealtimeServices(), DcSoeServices(), DcAcquisitionServices(),
                           DcInfoServices(), DcMeterServices()})
      v.insert(v.end(), t.rows, t.rows + t.count);
    return v;
  }();
  return all;
}

struct ViewRow {
  const char *name;
  void (*fill)(Context &ctx, const ViewQuery &query, cJSON *out);
};

constexpr ViewRow kViews[] = {
    {"devices", DcDevicesView},
    {"values", DcValuesView},
    {"soe", DcSoeView},
};

class DataCenter : public ServiceModule {
 public:
  explicit DataCenter(Context &ctx)
      : ServiceModule(ctx, kApp, AllServices().data(), AllServices().size()),
        objects_(MakeDcObjects(ctx)) {}

  std::vector<std::string> views() const override {
    std::vector<std::string> names;
    for (const ViewRow &v : kViews) names.emplace_back(v.name);
    return names;
  }

  bool view(std::string_view name, const ViewQuery &query, cJSON *out) const override {
    for (const ViewRow &v : kViews) {
      if (name != v.name) continue;
      v.fill(ctx_, query, out);
      return true;
    }
    return false;
  }

  // Requests to the data center, and the change reports apps broadcast
  // (which it forwards to value-event subscribers); the A-XDR object
  // transfer's own.
  std::vector<std::string> filters() const override {
    std::vector<std::string> f{"+/dataCenter/JSON/+/request/#", "+/+/+/dataCenter/JSON/+/request/#",
                               "+/Broadcast/JSON/report/notification/#",
                               "+/+/+/Broadcast/JSON/report/notification/#"};
    for (std::string &o : objects_->filters()) f.push_back(std::move(o));
    return f;
  }

  bool onMessage(std::string_view topic, std::string_view payload) override {
    return objects_->onMessage(topic, payload) || ServiceModule::onMessage(topic, payload);
  }

  void stats(cJSON *services, Totals *totals) const override {
    ServiceModule::stats(services, totals);
    objects_->stats(services, totals);
  }

  bool command(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error) override {
    return DcRealtimeCommand(ctx_, name, cmd, ack, error) ||
           objects_->command(name, cmd, ack, error);
  }

 protected:
  // APP/dataCenter/JSON/OP/request/WORDS, or in trans mode
  // USER/TERMINAL/APP/dataCenter/JSON/OP/request/WORDS.
  bool parse(std::string_view topic, Request *req) const override {
    std::string_view lv[7], tail;
    size_t n = SplitTopic(topic, lv, 5, &tail);
    if (n == 5 && lv[1] == kApp && lv[2] == "JSON" && lv[4] == "request") {
      req->app = lv[0];
      req->op = lv[3];
    } else if (SplitTopic(topic, lv, 7, &tail) == 7 && lv[3] == kApp && lv[4] == "JSON" &&
               lv[6] == "request") {
      req->prefix = topic.substr(0, lv[0].size() + lv[1].size() + 2);
      req->app = lv[2];
      req->op = lv[5];
    } else {
      return parseBroadcast(topic, req);
    }
    req->words = tail;
    return !req->app.empty();
  }

  // [USER/TERMINAL/]APP/Broadcast/JSON/report/notification/MODEL/DEV: a
  // request of operator "report" with the words "notification/MODEL/DEV".
  static bool parseBroadcast(std::string_view topic, Request *req) {
    std::string_view lv[7], tail;
    size_t n = SplitTopic(topic, lv, 7, &tail);
    size_t at = n >= 5 && lv[1] == "Broadcast" ? 0 : n == 7 && lv[3] == "Broadcast" ? 2 : 7;
    if (at == 7 || lv[at + 2] != "JSON" || lv[at + 3] != "report" || lv[at + 4] != "notification")
      return false;
    if (at == 2) req->prefix = topic.substr(0, lv[0].size() + lv[1].size() + 2);
    req->app = lv[at];
    req->op = lv[at + 3];
    req->words = topic.substr(static_cast<size_t>(lv[at + 4].data() - topic.data()));
    return !req->app.empty();
  }
 private:
  std::unique_ptr<Module> objects_;
};

}  // namespace

std::unique_ptr<Module> MakeDataCenter(Context &ctx) { return std::make_unique<DataCenter>(ctx); }

}  // namespace ttusim
