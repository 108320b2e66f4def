// A local database with one instance, a data-center client connected to
// ttusim through a private broker, and a sniffer of the app's traffic.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rdb_helpers.h"
#include "tests/dbc/rt_helpers.h"

namespace ttutest {

constexpr const char *kReportRequest = "app1/dataCenter/JSON/set/request/meter/meter_1";
constexpr const char *kReportAnswers = "dataCenter/app1/JSON/set/response/meter/meter_1";
constexpr const char *kChangeReports = "app1/Broadcast/JSON/report/notification/meter/meter_1";

class RdbFixture : public DbcTest {
 protected:
  void StartAll(const std::vector<std::string> &simArgs = {}) {
    Start(simArgs);
    sniff = std::make_unique<Peer>(broker.address(), "sniffer");
    sniff->subscribe("app1/#");
    sniff->subscribe("dataCenter/app1/#");
  }

  // Instance 0 of a new database: devNo 1, instNo 1, model "meter".
  TDevInst &Make(const std::vector<rdbtest::Point> &points,
                 const std::vector<rdbtest::Setting> &settings = {},
                 const std::string &dev = "meter_1") {
    RDB_CreateLocalDB(1);
    const std::string pf = dir.File("points.json", rdbtest::PointsJson(points));
    const std::string sf = dir.File("settings.json", rdbtest::SettingsJson(settings));
    EXPECT_EQ(RDB_CreateDevInst(&g_localDB.items[0], 1, 1, "meter", dev.c_str(), pf.c_str(),
                                sf.c_str()),
              0);
    return g_localDB.items[0];
  }

  // Messages of the sniffer on topics matching filter, in arrival order.
  std::vector<Message> Seen(const std::string &filter) const {
    std::vector<Message> out;
    for (const Message &m : sniff->messages())
      if (TopicMatches(filter, m.topic)) out.push_back(m);
    return out;
  }

  // The number of "body" entries of each message on the topic.
  std::vector<int> BodySizes(const std::string &filter) const {
    std::vector<int> sizes;
    for (const Message &m : Seen(filter)) {
      Json j = Parse(m.payload);
      sizes.push_back(cJSON_GetArraySize(cJSON_GetObjectItem(j.get(), "body")));
    }
    return sizes;
  }

  rdbtest::ScratchDir dir;
  std::unique_ptr<Peer> sniff;
};

}  // namespace ttutest
