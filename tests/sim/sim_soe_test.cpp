// ttusim's data-center SOE and history services: the three forms of stored
// SOE records and the four queries, history records from frozen reports and
// the three history queries, refusals, and records surviving a restart.
#include <unistd.h>

#include <filesystem>

#include "sim_fixture.h"

namespace simtest {
namespace {

using std::chrono::seconds;

// Stores event records and frozen meter values in the data center and reads them back through its
// SOE and history queries. The ask helper sends a request and returns the answer with its token,
// while query and Records shorten the answered records to strings. The tests compare full lists,
// so they check the order of the records along with the filters. The last test stops the simulator
// and starts a second one on the same database file, with the fixture's broker and peer kept.
class SimSoe : public SimFixture {
 protected:
  // Adds just the token, so members must bring the timestamp where a request needs one, and must
  // not be empty because a comma comes before it.
  Json ask(const std::string &op, const std::string &words, const std::string &members) {
    const std::string token = "t" + std::to_string(++n_);
    peer_->publish("app1/dataCenter/JSON/" + op + "/request/" + words,
                   R"({"token":")" + token + R"(",)" + members + "}");
    Msg m = answer(token, seconds(3), "dataCenter/app1/JSON/" + op + "/response/" + words);
    return m.topic.empty() ? nullptr : m.json();
  }
  // "dev/event" of the records a query answered.
  std::vector<std::string> query(const std::string &members) {
    // A query with no matching records and one that got no answer both give an empty list.
    Json a = ask("get", "SOE", members);
    std::vector<std::string> out;
    const cJSON *body = a ? cJSON_GetObjectItem(a.get(), "body") : nullptr;
    for (const cJSON *e = body ? body->child : nullptr; e; e = e->next)
      out.push_back(Str(e, "dev") + "/" + Str(e, "event"));
    return out;
  }
  int n_ = 0;
};

// First form: body is a single object and its values are in data. The times of the four sample
// records, 10:00, 11:00 and 12:00 on 1 March and 12:00 on 2 March, matter to the queries with a
// time range or an upper count.
const char *kAppSoe =
    R"("timestamp":"x","ppeDataType":"soe","body":{"model":"brk","dev":"brk_1","event":"trip",)"
    R"("status":"1","timestamp":"2024-03-01T10:00:00.000+0800","endtimestamp":"e","occurnum":"7",)"
    R"("occursource":"relay","data":[{"type":"1","name":"Ia","val":"12","timestamp":"t"}]})";
// Second form: still one object, but with a DevType and with extdata given as a string.
const char *kAppSoe2 =
    R"("timestamp":"x","ppeDataType":"soe","body":{"model":"brk","dev":"brk_2","DevType":"vcb",)"
    R"("event":"close","status":"0","timestamp":"2024-03-01T11:00:00.000+0800","occurnum":"8",)"
    R"("data":[],"extdata":"{}"})";
// Third form: SourType is set and body is an array, so one message stores two records. Here data
// is an empty string and the values are in extdata.
const char *kQueued =
    R"("timestamp":"x","SourType":"104","body":[{"model":"sw","dev":"sw_1","event":"yx1","status":"1",)"
    R"("timestamp":"2024-03-01T12:00:00.000+0800","occurnum":"1","data":"",)"
    R"("extdata":[{"name":"U","val":"10","timestamp":"t"}]},)"
    R"({"model":"sw","dev":"sw_1","event":"yx2","status":"0","timestamp":"2024-03-02T12:00:00.000+0800",)"
    R"("occurnum":"1","data":"","extdata":[]}])";

TEST_F(SimSoe, StoredRecordsAnswerEveryQuery) {
  start();
  for (const char *r : {kAppSoe, kAppSoe2, kQueued}) {
    Json a = ask("set", "SOE", r);
    ASSERT_TRUE(a) << sim_.output();
    EXPECT_EQ(Str(a.get(), "status"), "OK");
  }
  // Empty start and end times set no limit on the time.
  const std::string any = R"("start_time":"","end_time":"","ppeDataType":"soe",)";
  EXPECT_EQ(query(any + R"("body":{"model":"","totaldev":"1","dev":[]})"),
            (std::vector<std::string>{"brk_1/trip", "brk_2/close", "sw_1/yx1", "sw_1/yx2"}));
  // sw_1 is in the list, but its model is sw, so the model filter drops it. The conditions are
  // combined, and brk_2 alone meets both.
  EXPECT_EQ(query(any + R"("body":{"model":"brk","totaldev":"0","dev":["brk_2","sw_1"]})"),
            std::vector<std::string>{"brk_2/close"});
  // The window of 10:30 to 23:00 on 1 March leaves out the trip at 10:00 and yx2 on the next day.
  // One limit is written with a space and the other with a T, and both must work against stored
  // times that have milliseconds and a zone.
  EXPECT_EQ(query(R"("start_time":"2024-03-01 10:30:00","end_time":"2024-03-01T23:00:00",)"
                  R"("ppeDataType":"soe","body":{"model":"","totaldev":"1","dev":[]})"),
            (std::vector<std::string>{"brk_2/close", "sw_1/yx1"}));
  // With totalevent the dev list holds event names, not devices. The records come in stored order,
  // trip first, although yx2 was asked for first.
  EXPECT_EQ(query(any + R"("body":{"model":"","totalevent":"0","dev":["yx2","trip"]})"),
            (std::vector<std::string>{"brk_1/trip", "sw_1/yx2"}));
  EXPECT_EQ(query(any + R"("body":{"model":"brk","dev":"brk_1","occurnum":"7","event":"trip"})"),
            std::vector<std::string>{"brk_1/trip"});
  // Occurrence 8 exists, but on brk_2, so asking for it on brk_1 must find nothing.
  EXPECT_TRUE(query(any + R"("body":{"model":"","dev":"brk_1","occurnum":"8","event":""})").empty());
  EXPECT_EQ(query(any + R"("body":{"model":"","dev":"sw_1","upperN":"1","event":""})"),
            std::vector<std::string>{"sw_1/yx2"});
  // upperN takes the newest records yet returns them oldest first: 3 of the 4 leaves out
  // brk_1/trip.
  EXPECT_EQ(query(any + R"("body":{"model":"","dev":"","upperN":"3","event":""})"),
            (std::vector<std::string>{"brk_2/close", "sw_1/yx1", "sw_1/yx2"}));

  // Answer members: the queued record's extra values come back as data.
  Json a = ask("get", "SOE", any + R"("body":{"model":"","totalevent":"0","dev":["yx1","trip"]})");
  ASSERT_TRUE(a);
  // trip is at index 0 although yx1 was named first, because the answer keeps the stored order.
  const cJSON *trip = cJSON_GetArrayItem(cJSON_GetObjectItem(a.get(), "body"), 0);
  EXPECT_EQ(Str(trip, "occursource"), "relay");
  EXPECT_EQ(Str(cJSON_GetArrayItem(cJSON_GetObjectItem(trip, "data"), 0), "val"), "12");
  const cJSON *yx1 = cJSON_GetArrayItem(cJSON_GetObjectItem(a.get(), "body"), 1);
  // yx1 was stored with an empty data and with U in extdata. The answer carries U under data, so a
  // reader finds the values in one place for both forms.
  EXPECT_EQ(Str(cJSON_GetArrayItem(cJSON_GetObjectItem(yx1, "data"), 0), "name"), "U");
}

TEST_F(SimSoe, RecordsWithoutDeviceAreRefused) {
  start();
  // One report has a body without a device, one an empty list of records, and one no body. None
  // names a device to store under.
  EXPECT_EQ(Str(ask("set", "SOE", R"("timestamp":"x","body":{"event":"e"})").get(), "status"), "FAIL");
  EXPECT_EQ(Str(ask("set", "SOE", R"("timestamp":"x","SourType":"104","body":[])").get(), "status"),
            "FAIL");
  EXPECT_EQ(Str(ask("set", "SOE", R"("timestamp":"x")").get(), "status"), "FAIL");
}

// The answer has two levels called body: the outer object names the device, and its inner body is
// the list of records. A record becomes its date and its points, such as
// "2024-03-02:Ep=20;Eq=21;", the date being the first ten characters of the timestamp.
std::vector<std::string> Records(const Json &a) {
  std::vector<std::string> out;
  const cJSON *body = a ? cJSON_GetObjectItem(cJSON_GetObjectItem(a.get(), "body"), "body") : nullptr;
  for (const cJSON *r = body ? body->child : nullptr; r; r = r->next) {
    std::string s = Str(r, "timestamp").substr(0, 10) + ":";
    for (const cJSON *v = cJSON_GetObjectItem(r, "body")->child; v; v = v->next)
      s += Str(v, "name") + "=" + Str(v, "val") + ";";
    out.push_back(s);
  }
  return out;
}

TEST_F(SimSoe, FrozenReportsAnswerTheHistoryQueries) {
  start();
  // Builds a report with one record of two points, Eq being one more than Ep. The loop passes d *
  // 10, so day 2 has Ep=20 and Eq=21, and an expected value shows which day it belongs to.
  auto frozen = [](const std::string &type, const std::string &day, int v) {
    return R"("timestamp":"x","data_row":"single","frozentype":")" + type + R"(","body":[)"
           R"({"timestamp":")" + day + R"(T00:00:00.000+0800","timestartgather":"s","timeendgather":"e",)"
           R"("additionalcheck":"c","body":[{"name":"Ep","val":")" + std::to_string(v) +
           R"("},{"name":"Eq","val":")" + std::to_string(v + 1) + R"("}]}])";
  };
  // The date is made by adding one digit to "2024-03-0", which holds for days 1 to 9.
  for (int d = 1; d <= 3; ++d)
    ASSERT_EQ(Str(ask("set", "meter/meter_1", frozen("day", "2024-03-0" + std::to_string(d), d * 10)).get(),
                  "status"),
              "OK");
  // The month record has the same device and date as the first day record, so frozentype alone
  // keeps the two apart.
  ASSERT_EQ(Str(ask("set", "meter/meter_1", frozen("month", "2024-03-01", 99)).get(), "status"), "OK");

  Json h1 = ask("get", "history",
                R"("time_type":"d","start_time":"2024-03-02 00:00:00","end_time":"2024-03-09 00:00:00",)"
                R"("time_span":"1","frozentype":"day","body":{"dev":"meter_1","body":["Eq"]})");
  ASSERT_TRUE(h1) << sim_.output();
  EXPECT_EQ(Str(cJSON_GetObjectItem(h1.get(), "body"), "dev"), "meter_1");
  // The record at the very start of the range is included, the one of 1 March is not. Eq was the
  // one point asked for, so Ep is missing from the records.
  EXPECT_EQ(Records(h1), (std::vector<std::string>{"2024-03-02:Eq=21;", "2024-03-03:Eq=31;"}));
  const std::string h2 = R"("timestamp":"x","dev":"meter_1","frozentype":"day","ppeDataType":"f",)";
  // orderNo counts from 1: of three day records, 2 is the middle one and 4 is past the end. The
  // month record is a fourth for this device but does not count among the day records.
  EXPECT_EQ(Records(ask("get", "history", h2 + R"("orderNo":"2","body":[])")),
            std::vector<std::string>{"2024-03-02:Ep=20;Eq=21;"});
  EXPECT_TRUE(Records(ask("get", "history", h2 + R"("orderNo":"4","body":[])")).empty());
  // The newest two of the three days, oldest first. Naming Ep cuts the records down to that point,
  // while the empty list above returned both.
  EXPECT_EQ(Records(ask("get", "history", h2 + R"("upperN":"2","body":["Ep"])")),
            (std::vector<std::string>{"2024-03-02:Ep=20;", "2024-03-03:Ep=30;"}));
  // Asking for up to 9 when one month record exists gives that one.
  EXPECT_EQ(Records(ask("get", "history",
                        R"("timestamp":"x","dev":"meter_1","frozentype":"month","upperN":"9","body":[])")),
            std::vector<std::string>{"2024-03-01:Ep=99;Eq=100;"});
  EXPECT_TRUE(Records(ask("get", "history",
                          R"("timestamp":"x","dev":"other","frozentype":"","upperN":"9","body":[])"))
                  .empty());
}

TEST_F(SimSoe, RecordsSurviveARestartWithDbInOrder) {
  // The process id keeps test runs going on at the same time from sharing a file. The remove that
  // follows clears a leftover, whose old records would otherwise appear in the result.
  const std::string db = "/tmp/ttusim_soe_" + std::to_string(getpid()) + ".db";
  std::filesystem::remove(db);
  start({"--db", db});
  ASSERT_EQ(Str(ask("set", "SOE", kAppSoe).get(), "status"), "OK");
  // The first simulator has to be gone before the second opens the same file.
  ASSERT_EQ(sim_.stop(SIGTERM), 0) << sim_.output();
  // The fixture's ask and query talk through the broker, so they reach this second process without
  // change.
  ttutest::Process again;
  ttutest::StartSim(again, broker_, {"--db", db});
  // A record added after the restart shows that new ones are placed behind the reloaded ones and
  // do not overwrite them.
  ASSERT_EQ(Str(ask("set", "SOE", kAppSoe2).get(), "status"), "OK") << again.output();
  EXPECT_EQ(query(R"("start_time":"","end_time":"","body":{"model":"","totaldev":"1","dev":[]})"),
            (std::vector<std::string>{"brk_1/trip", "brk_2/close"}));
  EXPECT_EQ(again.stop(SIGTERM), 0) << again.output();
  std::filesystem::remove(db);
}

}  // namespace
}  // namespace simtest
