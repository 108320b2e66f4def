// ttusim's "realtime" control command: values set for a device are what the
// data center's real-time reads answer, updated in place, forgotten with
// "clear"; malformed commands are refused and change nothing.
#include "sim_fixture.h"

namespace simtest {
namespace {

using std::chrono::seconds;

// Sets device points with a control command and reads them back over the request topic that
// applications use, so both directions are checked through real messages. The read helper flattens
// an answer into a list of strings, and the tests compare whole lists, which fixes the order of
// the points as well as their values. The points live in the running simulator, so the steps of a
// test build on one another.
class SimRealtimeControl : public SimFixture {
 protected:
  // "name=val" of the points a read of dev answers.
  std::vector<std::string> read(const std::string &dev) {
    // The counter makes the tokens r1, r2 and so on, so a late answer to an earlier read is not
    // taken for this one.
    const std::string token = "r" + std::to_string(++n_);
    peer_->publish("app1/dataCenter/JSON/get/request/realtime",
                   R"({"token":")" + token + R"(","timestamp":"x","data_row":"single","body":[{"dev":")" +
                       dev + R"(","totalcall":"1","body":[]}]})");
    Msg m = answer(token, seconds(3), "dataCenter/app1/JSON/get/response/realtime");
    std::vector<std::string> out;
    Json a = m.json();
    // cJSON lookups pass null along, so an answer without a body or a device gives an empty list
    // and not a crash.
    const cJSON *d = cJSON_GetArrayItem(cJSON_GetObjectItem(a.get(), "body"), 0);
    const cJSON *points = cJSON_GetObjectItem(d, "body");
    for (const cJSON *p = points ? points->child : nullptr; p; p = p->next)
      out.push_back(Str(p, "name") + "=" + Str(p, "val"));
    return out;
  }
  int n_ = 0;
};

TEST_F(SimRealtimeControl, SetValuesAreAnsweredAndCanBeCleared) {
  start();
  Json ack = peer_->control(
      R"({"cmd":"realtime","dev":"m1","model":"meter","points":[{"name":"Ua","val":"231.5"},)"
      R"({"name":"Ia","val":"12","quality":"1"}]})");
  ASSERT_TRUE(ack) << sim_.output();
  EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")));
  EXPECT_EQ(Num(ack.get(), {"points"}), 2);
  EXPECT_EQ(read("m1"), (std::vector<std::string>{"Ua=231.5", "Ia=12"}));

  ack = peer_->control(R"({"cmd":"realtime","dev":"m1","points":[{"name":"Ia","val":"13"},{"name":"P"}]})");
  // The count is what the device now holds, not what was sent: two points were sent, but Ia
  // replaces its old value and P is new, so 2 becomes 3.
  EXPECT_EQ(Num(ack.get(), {"points"}), 3);
  EXPECT_EQ(read("m1"), (std::vector<std::string>{"Ua=231.5", "Ia=13", "P="}));

  ack = peer_->control(R"({"cmd":"realtime","dev":"m1","clear":true})");
  EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")));
  EXPECT_TRUE(read("m1").empty());
}

TEST_F(SimRealtimeControl, MalformedCommandsAreRefused) {
  start();
  // Ua is stored first so that the last read can show the refused commands left it alone; one of
  // them tries to set it to the number 2 instead of a string.
  ASSERT_TRUE(peer_->control(R"({"cmd":"realtime","dev":"m1","points":[{"name":"Ua","val":"1"}]})"));
  const char *bad[] = {
      R"({"cmd":"realtime","points":[]})",
      R"({"cmd":"realtime","dev":"","points":[]})",
      R"({"cmd":"realtime","dev":"m1"})",
      R"({"cmd":"realtime","dev":"m1","points":[{"val":"2"}]})",
      R"({"cmd":"realtime","dev":"m1","points":[{"name":"Ua","val":2}]})",
      R"({"cmd":"realtime","dev":"m1","model":7,"points":[]})",
  };
  for (const char *cmd : bad) {
    Json ack = peer_->control(cmd);
    ASSERT_TRUE(ack) << cmd;
    // cJSON_IsFalse is false for null, so a reply without "ok" fails here as well.
    EXPECT_TRUE(cJSON_IsFalse(cJSON_GetObjectItem(ack.get(), "ok"))) << cmd;
    EXPECT_FALSE(Str(ack.get(), "error").empty()) << cmd;
  }
  EXPECT_EQ(read("m1"), std::vector<std::string>{"Ua=1"});
}

}  // namespace
}  // namespace simtest
