// ttusim's data-center real-time services: reported values read back by name
// and all at once, the member mask, the --load preset, value-event
// subscriptions fed by broadcast change reports, and refused reports.
#include <thread>

#include "sim_fixture.h"

namespace simtest {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Reports device values, reads them back and subscribes to their changes, all as JSON messages to
// the data center through the broker. The ask helper sends one request and returns the answer that
// carries its token; read puts a real-time query on top of it, and Points turns an answer into
// strings that can be compared at once. The change tests publish broadcast reports, wait for the
// forwarded events, and then count them after settling, so that repeated events show up as well as
// missing ones.
class SimRealtime : public SimFixture {
 protected:
  // Sends {"token", "timestamp", members} from app on op/request/words and
  // returns the answer on op/response/words (null when none came).
  Json ask(const std::string &op, const std::string &words, const std::string &members,
           const std::string &app = "app1") {
    // A fresh token for each request lets several requests on the same topic be told apart by
    // their answers.
    const std::string token = "t" + std::to_string(++n_);
    // members is pasted in as raw JSON text after a comma, so it must hold at least one member; an
    // empty string would make the request invalid JSON.
    peer_->publish(app + "/dataCenter/JSON/" + op + "/request/" + words,
                   R"({"token":")" + token + R"(","timestamp":"x",)" + members + "}");
    Msg m = answer(token, seconds(3), "dataCenter/" + app + "/JSON/" + op + "/response/" + words);
    // An empty topic means the wait ran out. Null lets the caller tell that from an answer that
    // came but was refused.
    return m.topic.empty() ? nullptr : m.json();
  }
  // devices is the complete JSON array of the query. An empty mask leaves the member out
  // altogether, which is a different request from mask "0".
  Json read(const std::string &devices, const std::string &mask = "") {
    return ask("get", "realtime",
               R"("data_row":"single",)" + (mask.empty() ? "" : R"("mask":")" + mask + R"(",)") +
                   R"("body":)" + devices);
  }
  int n_ = 0;
};

// "name=val/quality/timestamp" of every point of answer device i.
std::vector<std::string> Points(const Json &answer, int i = 0) {
  std::vector<std::string> out;
  const cJSON *dev = cJSON_GetArrayItem(cJSON_GetObjectItem(answer.get(), "body"), i);
  for (const cJSON *p = cJSON_GetObjectItem(dev, "body") ? cJSON_GetObjectItem(dev, "body")->child : nullptr;
       p; p = p->next) {
    std::string s = Str(p, "name") + "=";
    // The first member goes without a slash, hence the test for 'v'. A member that is absent
    // becomes "-", so the mask cases can tell it from one that is present but empty: quality and
    // timestamp without val give "Ua=-/0/T1".
    for (const char *m : {"val", "quality", "timestamp"})
      s += (m[0] == 'v' ? "" : "/") + (Has(p, m) ? Str(p, m) : std::string("-"));
    out.push_back(s);
  }
  return out;
}

// Three points that share the stamp T1, written without outer braces because ask adds them
// together with the token. The later report uses T2, so the stamp shows which report a value came
// from.
const char *kReport =
    R"("data_row":"single","body":[{"name":"Ua","val":"220","quality":"0","timestamp":"T1","secret":"0"},)"
    R"({"name":"Ub","val":"221","quality":"1","timestamp":"T1","secret":"0"},)"
    R"({"name":"sw","val":"1","quality":"0","timestamp":"T1","secret":"0"}])";

TEST_F(SimRealtime, ReportedValuesAreReadBackByNameAndAll) {
  start();
  Json a = ask("set", "meter/meter_1", kReport);
  ASSERT_TRUE(a) << sim_.output();
  EXPECT_EQ(Str(a.get(), "status"), "OK");
  // A later report updates in place and adds new points at the end.
  ASSERT_TRUE(a = ask("set", "meter/meter_1",
                      R"("data_row":"single","body":[{"name":"Ub","val":"230","quality":"0","timestamp":"T2"},)"
                      R"({"name":"Ic","val":"5","quality":"0","timestamp":"T2"}])"));

  Json all = read(R"([{"dev":"meter_1","totalcall":"1","body":[]}])");
  ASSERT_TRUE(all);
  const cJSON *dev = cJSON_GetArrayItem(cJSON_GetObjectItem(all.get(), "body"), 0);
  EXPECT_EQ(Str(dev, "dev"), "meter_1");
  // Ub keeps its second place but has the new value, quality and stamp. Ua and sw were not in the
  // second report and keep T1, so a report does not replace the device's whole set.
  EXPECT_EQ(Points(all), (std::vector<std::string>{"Ua=220/0/T1", "Ub=230/0/T2", "sw=1/0/T1",
                                                   "Ic=5/0/T2"}));

  Json named = read(R"([{"dev":"meter_1","totalcall":"0","body":["sw","nope","Ua"]},)"
                    R"({"dev":"unknown","totalcall":"1","body":[]}])");
  ASSERT_TRUE(named);
  // The points follow the order of the request, sw before Ua, and not the order they were stored
  // in. The unknown name is left out and gets no empty entry.
  EXPECT_EQ(Points(named, 0), (std::vector<std::string>{"sw=1/0/T1", "Ua=220/0/T1"}));
  // An unknown device still gets its entry, with its name and no points, so the entries of the
  // answer line up with those of the request.
  EXPECT_EQ(Str(cJSON_GetArrayItem(cJSON_GetObjectItem(named.get(), "body"), 1), "dev"), "unknown");
  EXPECT_TRUE(Points(named, 1).empty());

  // The mask is a sum of bits: 1 for val, 2 for quality, 4 for timestamp. So 6 = 2 + 4 gives
  // quality and timestamp without val. 0 is a special case and selects all three instead of none.
  struct Case {
    const char *mask;
    const char *point;
  } masks[] = {{"1", "Ua=220/-/-"}, {"2", "Ua=-/0/-"}, {"4", "Ua=-/-/T1"}, {"6", "Ua=-/0/T1"},
               {"0", "Ua=220/0/T1"}};
  for (const Case &c : masks) {
    Json m = read(R"([{"dev":"meter_1","totalcall":"0","body":["Ua"]}])", c.mask);
    ASSERT_TRUE(m);
    EXPECT_EQ(Points(m), std::vector<std::string>{c.point}) << "mask " << c.mask;
  }
}

TEST_F(SimRealtime, LoadOptionPresetsDevicesAndPoints) {
  start({"--load", "3x600"});
  Json all = read(R"([{"dev":"loadDev3","totalcall":"1","body":[]},{"dev":"loadDev1","totalcall":"0","body":["p600"]}])");
  ASSERT_TRUE(all) << sim_.output();
  const std::vector<std::string> points = Points(all, 0);
  // 3x600 is devices by points: loadDev3 exists and holds 600 points, and p600 is found on
  // loadDev1 below. ASSERT is needed because the next line indexes the list.
  ASSERT_EQ(points.size(), 600u);
  // Compares just the ten characters up to the slash, so the quality and timestamp of a preset
  // point are left open.
  EXPECT_EQ(points[0].substr(0, 10), "p1=300001/");
  EXPECT_EQ(Points(all, 1).size(), 1u);
}

TEST_F(SimRealtime, LoadOptionRejectsMalformedSizes) {
  // Covers a missing separator, a missing number on either side, a zero size, a third part and
  // letters in place of digits.
  for (const char *bad : {"3", "3x", "x5", "0x5", "2x512x1", "ax5"}) {
    ttutest::Process p;
    // Starts the program directly instead of through the fixture's start, since it is expected to
    // end by itself with status 2, as for other command-line errors.
    p.start(ttutest::SimPath(), {"--load", bad});
    EXPECT_EQ(p.stop(0), 2) << bad;
  }
}

TEST_F(SimRealtime, ChangeReportsReachSubscribersOfTheirPoints) {
  start();
  // An event goes to "dataCenter/", the subscriber's name, and its sub_topic. The single peer
  // speaks for app1 to app4, so the + lets it see the events of the different subscribers.
  peer_->subscribe("dataCenter/+/database/#");
  Json s = ask("get", "subscribe",
               R"("body":{"sub_topic":"database/notify/event/meter/change","timespan":"0",)"
               R"("body":[{"dev":"meter_1","body":["Ua"]}]})",
               "app2");
  ASSERT_TRUE(s) << sim_.output();
  EXPECT_EQ(Str(s.get(), "status"), "OK");
  // An empty body list asks for no particular device or point, and this subscriber then gets the
  // changes of both meter_1 and meter_9.
  ASSERT_EQ(Str(ask("get", "subscribe",
                    R"("body":{"sub_topic":"database/notify/event/all/x","body":[]})", "app3")
                    .get(),
                "status"),
            "OK");
  EXPECT_EQ(Str(ask("get", "subscribe", R"("body":{"body":[]})", "app4").get(), "status"),
            "FAIL");  // no sub_topic

  peer_->publish("app1/Broadcast/JSON/report/notification/meter/meter_1",
                 R"({"token":"c1","timestamp":"x","datatype":"0","body":[)"
                 R"({"name":"Ua","id":"1","val":"231","unit":"","quality":"0","timestamp":"T3"},)"
                 R"({"name":"Ub","id":"2","val":"232","unit":"","quality":"0","timestamp":"T3"}]})");
  Msg two = peer_->waitTopic("dataCenter/app2/database/notify/event/meter/change", seconds(3));
  ASSERT_FALSE(two.topic.empty()) << sim_.output();
  Json ev = two.json();
  EXPECT_EQ(Str(ev.get(), "model"), "meter");
  EXPECT_EQ(Str(ev.get(), "dev"), "meter_1");
  EXPECT_EQ(Str(ev.get(), "datatype"), "0");
  const cJSON *items = cJSON_GetObjectItem(ev.get(), "body");
  // The report held Ua and Ub, but app2 named just Ua, so the event is cut down to one item. app3
  // gets both from the same report.
  ASSERT_EQ(cJSON_GetArraySize(items), 1);
  EXPECT_EQ(Str(items->child, "name"), "Ua");
  Msg three = peer_->waitTopic("dataCenter/app3/database/notify/event/all/x", seconds(3));
  ASSERT_FALSE(three.topic.empty());
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(three.json().get(), "body")), 2);

  // Another device: app2 gets nothing; the reporter gets no answer at all.
  peer_->publish("app1/Broadcast/JSON/report/notification/meter/meter_9",
                 R"({"token":"c2","timestamp":"x","datatype":"0","body":[{"name":"Ua","val":"1"}]})");
  Json ack = settle();
  ASSERT_TRUE(ack);
  // Both broadcasts, c1 and c2, count as received and neither as answered: a change report is
  // forwarded, not replied to.
  EXPECT_EQ(Num(ack.get(), {"services", "dataCenter/changeReport", "received"}), 2);
  EXPECT_EQ(Num(ack.get(), {"services", "dataCenter/changeReport", "answered"}), 0);
  // Checked after settling, so a wrongly forwarded event for meter_9 had time to arrive. app2
  // keeps its one event for meter_1, while app3 has one per report, two in total.
  EXPECT_EQ(peer_->on("dataCenter/app2/database/notify/event/meter/change").size(), 1u);
  EXPECT_EQ(peer_->on("dataCenter/app3/database/notify/event/all/x").size(), 2u);
  // app1 sent the reports, so an answer to it would be on a topic starting with
  // "dataCenter/app1/".
  for (const Msg &m : peer_->answers()) EXPECT_EQ(m.topic.find("dataCenter/app1/"), std::string::npos) << m.topic;
}

// Forwarded events that land on the change-report filter are ttusim's own
// (sent as dataCenter): taken again they would be forwarded without end.
TEST_F(SimRealtime, ForwardedEventsAreNotTakenAsChangeReports) {
  start();
  peer_->subscribe("dataCenter/+/Broadcast/#");
  peer_->subscribe("dataCenter/Broadcast/#");
  const std::string self = "JSON/report/notification/meter/meter_1";
  // Subscribing under the name "Broadcast" puts the event on
  // dataCenter/Broadcast/JSON/report/notification/meter/meter_1. That has the shape of a change
  // report sent by an application called dataCenter, which is the loop this test is after.
  ASSERT_EQ(Str(ask("get", "subscribe", R"("body":{"sub_topic":")" + self + R"(","body":[]})",
                    "Broadcast").get(), "status"), "OK") << sim_.output();
  ASSERT_EQ(Str(ask("get", "subscribe",
                    R"("body":{"sub_topic":"Broadcast/)" + self + R"(","body":[]})", "app2").get(),
                "status"), "OK");
  // Wildcards cannot be published, so they are no event topic.
  for (const char *bad : {"database/+/x", "database/#", "#", "+"})
    EXPECT_EQ(Str(ask("get", "subscribe", R"("body":{"sub_topic":")" + std::string(bad) +
                                             R"(","body":[]})", "app3").get(), "status"),
              "FAIL") << bad;

  peer_->publish("app1/Broadcast/JSON/report/notification/meter/meter_1",
                 R"({"token":"c1","timestamp":"x","datatype":"0","body":[{"name":"Ua","val":"1"}]})");
  const std::string one = "dataCenter/Broadcast/" + self, two = "dataCenter/app2/Broadcast/" + self;
  ASSERT_FALSE(peer_->waitTopic(one, seconds(3)).topic.empty()) << sim_.output();
  ASSERT_FALSE(peer_->waitTopic(two, seconds(3)).topic.empty());
  // The first copy has already arrived at this point. The pause gives further copies time to show
  // up, so that the counts of one below mean something.
  std::this_thread::sleep_for(milliseconds(300));
  settle();
  EXPECT_EQ(peer_->on(one).size(), 1u);
  EXPECT_EQ(peer_->on(two).size(), 1u);
}

// Member names are case-sensitive: "FrozenType" does not make a frozen report.
TEST_F(SimRealtime, MembersAreTestedCaseSensitively) {
  start();
  Json a = ask("set", "meter/meter_1",
               R"("FrozenType":"day","data_row":"single","body":[{"name":"Ua","val":"7","quality":"0","timestamp":"T"}])");
  ASSERT_TRUE(a) << sim_.output();
  EXPECT_EQ(Str(a.get(), "status"), "OK");
  // The status alone would not settle it, since a frozen report is answered with OK too. Reading
  // Ua back shows that the report went into the real-time values.
  EXPECT_EQ(Points(read(R"([{"dev":"meter_1","totalcall":"1","body":[]}])")),
            std::vector<std::string>{"Ua=7/0/T"});
}

TEST_F(SimRealtime, ReportsWithoutValuesAreRefused) {
  start();
  // A body that is an object, no body at all, and a frozen report whose body is a string: each
  // must be answered with FAIL and not left without an answer.
  EXPECT_EQ(Str(ask("set", "meter/meter_1", R"("data_row":"single","body":{})").get(), "status"),
            "FAIL");
  EXPECT_EQ(Str(ask("set", "meter/meter_1", R"("data_row":"single")").get(), "status"), "FAIL");
  EXPECT_EQ(Str(ask("set", "meter/meter_1", R"("frozentype":"day","body":"x")").get(), "status"),
            "FAIL");
}

}  // namespace
}  // namespace simtest
