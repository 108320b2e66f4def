// --trans USERID/TTUID: both connections put the user and terminal ids in
// front of what they publish and take them off what arrives.
#include <signal.h>

#include "ttuctl_fixture.h"

namespace ctltest {
namespace {

class TtuctlTrans : public TtuctlTest {
 protected:
  // The second peer listens to the raw topics, ids included, and must subscribe before ttuctl
  // runs. ctl is the app name that Ctl() passes; ctl-fw appears in the topics of the esdk
  // requests.
  void SetUp() override {
    StartSim();
    wire_ = std::make_unique<ttutest::Peer>(broker_.address(), "ttuctl-test-wire");
    wire_->subscribe("U1/T1/ctl/dataCenter/#");
    wire_->subscribe("U1/T1/ctl-fw/get/request/esdk/#");
  }
  std::unique_ptr<ttutest::Peer> wire_;
};

TEST_F(TtuctlTrans, RequestsCarryTheIdsAndAnswersArrive) {
  const Result v = Ctl({"--trans", "U1/T1", "--json", "version"});
  // Status 0 shows that the answer was matched although it came back under the prefix; the wire
  // check below shows that the request went out with it.
  EXPECT_EQ(v.status, 0) << v.err;
  Json doc(cJSON_Parse(v.out.c_str()));
  EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItemCaseSensitive(doc.get(), "version"))) << v.out;
  EXPECT_TRUE(wire_->waitFor("U1/T1/ctl/dataCenter/JSON/get/request/version", nullptr,
                             std::chrono::seconds(1)));

  const Result e = Ctl({"--trans", "U1/T1", "--json", "esdk", "deviceInfo"});
  EXPECT_EQ(e.status, 0) << e.err;
  doc.reset(cJSON_Parse(e.out.c_str()));
  EXPECT_TRUE(cJSON_IsObject(doc.get())) << e.out;
  EXPECT_TRUE(wire_->waitFor("U1/T1/ctl-fw/get/request/esdk/deviceInfo", nullptr,
                             std::chrono::seconds(1)));
}

TEST_F(TtuctlTrans, WatchTakesPrefixedArrivals) {
  ttutest::Process watch;
  std::vector<std::string> cmd = TtuctlCommand();
  // cmd[0] is the program to start; with an emulator in front, the path of ttuctl moves into the
  // arguments.
  std::vector<std::string> args(cmd.begin() + 1, cmd.end());
  args.insert(args.end(), {"--broker", broker_.address(), "--trans", "U1/T1", "watch",
                           "parameter", "report"});
  watch.start(cmd[0], args);
  // Publishing before this line appears could miss the subscription, and the arrivals would be
  // lost.
  ASSERT_TRUE(watch.waitFor("ttuctl: watching", std::chrono::seconds(10))) << watch.output();
  Control(R"({"cmd":"notify","kind":"parameter","model":"m1","dev":"d1","from":"app9",)"
          R"("prefix":"U1/T1"})");
  // The expected line takes its parts from the topic and the body: app9 follows the two ids, m1/d1
  // ends the topic, and Ua=230.1 is the name and val of the body.
  Publish("U1/T1/app9/Broadcast/JSON/report/notification/m1/d1",
          R"({"token":"r1","timestamp":"","body":[{"name":"Ua","val":"230.1"}]})");
  EXPECT_TRUE(watch.waitFor("  parameter  m1/d1", std::chrono::seconds(5))) << watch.output();
  EXPECT_TRUE(watch.waitFor("  report  m1/d1  Ua=230.1  (from app9)", std::chrono::seconds(5)))
      << watch.output();
  // Interrupting watch is its normal end, hence status 0.
  EXPECT_EQ(watch.stop(SIGINT), 0) << watch.output();
}

}  // namespace
}  // namespace ctltest
