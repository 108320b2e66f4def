// ttusim's carrier router and serial-port manager on the wire: canonical
// answer topics (also in trans mode), reports after answers, topology pages,
// pushes to the apps registered on a port, and control commands.
#include "sim_fixture.h"

namespace simtest {
namespace {

using namespace std::chrono;
using SimField = SimFixture;

TEST_F(SimField, RouterAnswersThenReports) {
  start();
  // The second filter does not cover prefixed topics, whose first level is "U". The first request
  // uses the trans-mode levels and the later refusal does not, so the test needs both.
  peer_->subscribe("U/T/ccoRouter/#");
  peer_->subscribe("ccoRouter/#");
  peer_->publish("U/T/app9/ccoRouter/JSON/get/request/netTopoInfo",
                 R"({"token":41,"timestamp":"t","prio":1})");
  Msg answer = peer_->waitTopic("U/T/ccoRouter/app9/JSON/get/response/netTopoInfo", seconds(3));
  Msg report = peer_->waitTopic("U/T/ccoRouter/app9/JSON/report/notification/netTopoInfo", seconds(3));
  ASSERT_FALSE(answer.topic.empty()) << sim_.output();
  ASSERT_FALSE(report.topic.empty()) << sim_.output();
  // The arrival times decide the order. Equal times are allowed, since both messages may arrive
  // within one tick of the clock.
  EXPECT_LE(answer.at, report.at);
  Json a = answer.json(), r = report.json();
  EXPECT_EQ(Num(a.get(), {"token"}), 41);
  EXPECT_EQ(Num(a.get(), {"status"}), 0);
  // The call rfind with position 0 tests only the start of the text. A numeric token would make
  // Str return an empty text and fail here as well.
  EXPECT_EQ(Str(r.get(), "token").rfind("report-", 0), 0u);  // never a request's number
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(r.get(), "body")), 8);

  // A refusal: a number and a reason.
  peer_->publish("app9/ccoRouter/JSON/action/request/monitorNode",
                 R"({"token":42,"acqAddr":"999999999999","data":"aBEi"})");
  // This request has no trans-mode levels, so its refusal has none either. The address is not one
  // of the simulated nodes, which gives the numeric status 12 and a "reason" in place of data.
  Msg refused = peer_->waitTopic("ccoRouter/app9/JSON/action/response/monitorNode", seconds(3));
  Json j = refused.json();
  EXPECT_EQ(Num(j.get(), {"status"}), 12);
  EXPECT_EQ(Str(j.get(), "reason"), "node not in network");
}

TEST_F(SimField, TopologyComesInPagesPerApp) {
  start();
  peer_->subscribe("ccoRouter/#");
  // Five meters in pages of two make three pages, the last one short. The command must be
  // acknowledged before the first request, or that request could still see the default network.
  Json ack = peer_->control(R"({"cmd":"cco","meters":5,"page":2})");
  ASSERT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok"))) << sim_.output();
  EXPECT_EQ(Num(ack.get(), {"meters"}), 5);
  // Expected pages: entries 0-1, 2-3 and then 4 alone. The fourth request finds the list used up
  // and starts again at 0 with two entries.
  const int starts[] = {0, 2, 4, 0}, counts[] = {2, 2, 1, 2};
  for (int i = 0; i < 4; ++i) {
    peer_->publish("app9/ccoRouter/JSON/get/request/netTopoInfo", R"({"token":)" + std::to_string(i) + "}");
    // Each request is finished before the next is sent, so the reports come in the order of the
    // requests.
    settle();
  }
  // Another app has its own pages.
  peer_->publish("app8/ccoRouter/JSON/get/request/netTopoInfo", R"({"token":9})");
  settle();
  std::vector<Msg> reports = peer_->on("ccoRouter/app9/JSON/report/notification/netTopoInfo");
  // An assertion and not an expectation, because the loop below indexes four reports.
  ASSERT_EQ(reports.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    Json r = reports[static_cast<size_t>(i)].json();
    EXPECT_EQ(Num(r.get(), {"startIndex"}), starts[i]);
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(r.get(), "body")), counts[i]);
  }
  Json first = peer_->waitTopic("ccoRouter/app8/JSON/report/notification/netTopoInfo", seconds(3)).json();
  // The next page of app9 would start at 2 by now. A start of 0 for app8 shows that the position
  // is kept for each app.
  EXPECT_EQ(Num(first.get(), {"startIndex"}), 0);

  // Reports off: answers only.
  peer_->control(R"({"cmd":"cco","reports":false})");
  peer_->publish("app7/ccoRouter/JSON/get/request/networkSize", R"({"token":1})");
  EXPECT_FALSE(peer_->waitTopic("ccoRouter/app7/JSON/get/response/networkSize", seconds(3)).topic.empty());
  // The answer alone does not prove that no report follows it. After this round trip a report
  // would have arrived too, so the empty list below is a real result and not an early look.
  settle();
  EXPECT_TRUE(peer_->on("ccoRouter/app7/JSON/report/notification/networkSize").empty());
}

TEST_F(SimField, SerialDataGoesToTheRegisteredApps) {
  start();
  peer_->subscribe("uartManager/#");
  for (const char *app : {"app8", "app9"})
    peer_->publish(std::string(app) + "/uartManager/JSON/set/request/RS485-1/appRegister",
                   R"({"token":1,"appName":")" + std::string(app) + R"(","port":"RS485-1"})");
  // Both registrations must have been taken in before the push, or the count of receivers below
  // could be less than 2.
  settle();
  Json ack = peer_->control(R"({"cmd":"uart","port":"RS485-1","push":"0102FF"})");
  // The count is of apps reached, not of bytes: three bytes go to two registered apps.
  EXPECT_EQ(Num(ack.get(), {"pushed"}), 2);
  for (const char *app : {"app8", "app9"}) {
    Msg m = peer_->waitTopic(std::string("uartManager/") + app + "/JSON/transparant/notification/RS485-1/data",
                             seconds(3));
    ASSERT_FALSE(m.topic.empty()) << app;
    EXPECT_EQ(m.str("status"), "OK");
    EXPECT_EQ(m.str("port"), "RS485-1");
    // The control command gives the bytes in hex, the apps get them in base64: 01 02 FF becomes
    // "AQL/".
    EXPECT_EQ(m.str("data"), "AQL/");
  }
  // A transfer without "estSize" is not answered; its reply is pushed.
  peer_->publish("app7/uartManager/JSON/transparant/notification/RS485-2/data",
                 R"({"token":5,"port":"RS485-2","data":"aBY="})");
  Msg pushed = peer_->waitTopic("uartManager/app7/JSON/transparant/notification/RS485-2/data", seconds(3));
  // The reply repeats the bytes that were sent: "aBY=" is 68 16 in base64. It comes on the
  // notification topic, with the two names exchanged.
  EXPECT_EQ(pushed.str("data"), "aBY=");
  // With it, the answer goes to the response topic.
  peer_->publish("app7/uartManager/JSON/transparant/notification/RS485-2/data",
                 R"({"token":6,"port":"RS485-2","estSize":8,"data":"aBY="})");
  Msg answer = peer_->waitTopic("uartManager/app7/JSON/transparant/response/RS485-2/data", seconds(3));
  EXPECT_EQ(answer.str("status"), "OK");
  EXPECT_EQ(Num(answer.json().get(), {"token"}), 6);
  settle();
  // The one message is the push for token 5. A second one would mean that the transfer with
  // "estSize" was both answered and pushed.
  EXPECT_EQ(peer_->on("uartManager/app7/JSON/transparant/notification/RS485-2/data").size(), 1u);
}

TEST_F(SimField, ControlCommandsCheckTheirMembers) {
  start();
  // The bad values are of several kinds: negative numbers, a text or a number where another type
  // belongs, half a hex byte, a port that does not exist yet, and a port name with a slash, which
  // would split into two topic levels.
  for (const char *bad : {R"({"cmd":"cco","meters":-1})", R"({"cmd":"cco","meters":"8"})",
                          R"({"cmd":"cco","page":-2})", R"({"cmd":"cco","reports":1})",
                          R"({"cmd":"cco","offline":"000000000001"})",
                          R"({"cmd":"uart","port":"COM9","push":"01"})",
                          R"({"cmd":"uart","port":"RS485-1","push":"0"})",
                          R"({"cmd":"uart","ports":["a/b"]})"}) {
    SCOPED_TRACE(bad);
    Json ack = peer_->control(bad);
    // A refused command is still acknowledged, with "ok" false and a reason, so a missing
    // acknowledgement is a failure of its own.
    ASSERT_TRUE(ack);
    EXPECT_TRUE(cJSON_IsFalse(cJSON_GetObjectItem(ack.get(), "ok")));
    EXPECT_FALSE(Str(ack.get(), "error").empty());
  }
  // The name COM9 was refused as the target of a push above, since no such port existed; here it
  // is added. The acknowledgement lists all ports, and a total of 5 also shows that "a/b" was not
  // taken in.
  Json ack = peer_->control(R"({"cmd":"uart","ports":["COM9"]})");
  EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")));
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(ack.get(), "ports")), 5);
}

}  // namespace
}  // namespace simtest
