// A data-center client connected to ttusim through a private broker, with
// the sniffer of the app's traffic, for the 104 and reference database
// calls: models told to ttusim, captured output, and the requests seen.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db104_helpers.h"
#include "upload_fixture.h"

namespace ttutest {

constexpr const char *kDevListRequest = "app1/dataCenter/JSON/set/request/devList";
constexpr const char *kDevListAnswer = "dataCenter/app1/JSON/set/response/devList";
constexpr const char *kDelDevListRequest = "app1/dataCenter/JSON/action/request/delDevList";
constexpr const char *kRealtimeRequest = "app1/dataCenter/JSON/get/request/realtime";
constexpr const char *kParamGetRequest = "app1/dataCenter/JSON/get/request/parameter";
constexpr const char *kParamSetRequest = "app1/dataCenter/JSON/set/request/parameter";

class Db104Test : public RdbFixture {
 protected:
  // Tells ttusim a model with the point names (each a float).
  void SetModel(const std::string &name, const std::vector<std::string> &points) {
    auto m = Zeroed<TDbcModel>();
    Set(m->szModel, name);
    m->nCount = static_cast<int32_t>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      Set(m->items[i].szName, points[i]);
      Set(m->items[i].szType, "float");
    }
    ASSERT_EQ(DBC_set_model(m.get(), 2000), 0);
  }

  // Runs a call with its standard output captured.
  template <class Call>
  std::string Printed(Call call) {
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
  }

  // The requests seen on a topic since the sniffer was cleared, parsed
  // (waits a little so that late ones arrive).
  std::vector<Json> Requests(const std::string &topic, size_t atLeast = 0) {
    WaitUntil([&] { return Seen(topic).size() >= atLeast; }, std::chrono::seconds(3));
    if (atLeast == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<Json> out;
    for (const Message &m : Seen(topic)) out.push_back(Parse(m.payload));
    return out;
  }

  // Sets the values ttusim answers for a device's points.
  void Values(const std::string &dev, const std::vector<std::pair<std::string, std::string>> &v) {
    std::string points;
    for (const auto &[name, val] : v)
      points += (points.empty() ? "" : ",") + std::string("{\"name\":\"") + name + "\",\"val\":\"" +
                val + "\"}";
    Control("{\"cmd\":\"realtime\",\"dev\":\"" + dev + "\",\"points\":[" + points + "]}");
  }
};

// The names of the devices of a read request, and their point names.
inline std::vector<std::pair<std::string, std::vector<std::string>>> ReadDevices(const cJSON *req) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  const cJSON *body = cJSON_GetObjectItem(req, "body");
  for (const cJSON *d = body ? body->child : nullptr; d; d = d->next)
    out.push_back({Text(d, "dev"), Texts(cJSON_GetObjectItem(d, "body"))});
  return out;
}

}  // namespace ttutest
