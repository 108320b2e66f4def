// ttusim's acquisition services: files, tasks, schemes and status arrays
// kept and selected, refusals, the frame transfer to the simulated meters,
// and the commands that publish notifications and SOE requests as other apps.
#include <unistd.h>

#include <filesystem>

#include "sim_fixture.h"

namespace simtest {
namespace {

using std::chrono::seconds;

class SimAcquisition : public SimFixture {
 protected:
  // Sends {"token", "timestamp", members} from app1 and returns the answer on
  // the response words (null when none came).
  Json ask(const std::string &op, const std::string &request, const std::string &response,
           const std::string &members) {
    // Tokens run t1, t2 and so on within a test, so an answer to an earlier request cannot be
    // taken for the answer to this one.
    const std::string token = "t" + std::to_string(++n_);
    // members is pasted in as raw JSON text after a comma, so it must hold at least one complete
    // member and no trailing comma.
    peer_->publish("app1/dataCenter/JSON/" + op + "/request/" + request,
                   R"({"token":")" + token + R"(","timestamp":"x",)" + members + "}");
    // The response topic swaps the two application names of the request topic:
    // app1/dataCenter/JSON/set/request/AcqFiles is answered on
    // dataCenter/app1/JSON/set/response/AcqFiles.
    Msg m = answer(token, seconds(10), "dataCenter/app1/JSON/" + op + "/response/" + response);
    return m.topic.empty() ? nullptr : m.json();
  }
  // Short form for services that answer on the words they were asked with. The frame transfer
  // needs the long form, as its request and response words differ.
  Json ask(const std::string &op, const std::string &words, const std::string &members) {
    return ask(op, words, words, members);
  }
  // The key member of every object of an answer's "body".
  static std::vector<std::string> KeysOf(const Json &a, const char *key) {
    std::vector<std::string> out;
    // A null answer, or one without a body, gives an empty list instead of a null dereference.
    const cJSON *body = a ? cJSON_GetObjectItem(a.get(), "body") : nullptr;
    // The list keeps the order of the answer, so comparing it with a Keys value checks order and
    // duplicates as well as content.
    for (const cJSON *e = body ? body->child : nullptr; e; e = e->next) out.push_back(Str(e, key));
    return out;
  }
  int n_ = 0;
};

using Keys = std::vector<std::string>;

// One kind of kept object: its request words, key member and range selector.
struct Kind {
  // The last topic level of the set and get requests; with "Del" in front it names the delete
  // action.
  const char *words;
  const char *key;
  // The from and to members bound the range at both ends inclusively: 2 to 10 returns the objects
  // 2 and 10 too.
  const char *from;
  const char *to;
  const char *extra;  // another member every object carries
};

// The initializers follow the field order of Kind. The selector names do not follow from the key:
// tasks are keyed by TaskID but selected by StartCfgSN, and ComAcqSchs uses StartSchNo where the
// other two scheme kinds use StartAcqSchNo. The extra members are written without spaces because
// the test compares them with compactly printed JSON.
const Kind kKinds[] = {
    {"AcqFiles", "CfgSN", "StartCfgSN", "EndCfgSN", R"("Port":"P1","AcqAddr":"A1","RateCnt":"4")"},
    {"AcqTasks", "TaskID", "StartCfgSN", "EndCfgSN",
     R"("InvUnit":"min","EnableRun":[{"StartTime":"00:00","EnableEndTime":"23:59"}])"},
    {"ComAcqSchs", "SchNo", "StartSchNo", "EndSchNo", R"("DevType":["a","b"],"AcqID":["x"])"},
    {"EvtAcqSchs", "SchNo", "StartAcqSchNo", "EndAcqSchNo", R"("AcqContent":["e1"])"},
    {"TransAcqSchs", "SchNo", "StartAcqSchNo", "EndAcqSchNo",
     R"("AcqContent":[{"SN":"1","PacketData":[{"PacketSN":"1","Content":"68"}]}])"},
};

// For AcqFiles, Range(k, "2", "10") gives "body":[{"StartCfgSN":"2","EndCfgSN":"10"}]; the bounds
// travel as strings, like the keys.
std::string Range(const Kind &k, const char *from, const char *to) {
  return std::string(R"("body":[{")") + k.from + R"(":")" + from + R"(",")" + k.to + R"(":")" + to +
         R"("}])";
}

TEST_F(SimAcquisition, EachKindIsKeptSelectedByRangeAndDeleted) {
  start();
  for (const Kind &k : kKinds) {
    SCOPED_TRACE(k.words);
    // Builds an object with its key first and the extra members after it. The same text is sent
    // and later expected back, so member order matters.
    auto object = [&](const char *key) {
      return std::string(R"({")") + k.key + R"(":")" + key + R"(",)" + k.extra + "}";
    };
    // Sent as 10, 2, 3, so that neither arrival order nor text order, where "10" comes before "2",
    // gives the expected 2, 3, 10.
    const std::string body =
        R"("body":[)" + object("10") + "," + object("2") + "," + object("3") + "]";
    Json a = ask("set", k.words, body);
    ASSERT_TRUE(a) << sim_.output();
    EXPECT_EQ(Str(a.get(), "status"), "OK");

    // Ranges compare numbers by value; answers come in key order, whole.
    a = ask("get", k.words, Range(k, "2", "10"));
    // Compared as text, the range would be empty, since "2" sorts after "10"; all three keys show
    // that the bounds are compared as numbers.
    EXPECT_EQ(KeysOf(a, k.key), (Keys{"2", "3", "10"}));
    char *kept =
        cJSON_PrintUnformatted(cJSON_GetArrayItem(cJSON_GetObjectItem(a.get(), "body"), 0));
    // Printed without formatting, the first object must match what was sent character for
    // character, so a lost, added or reordered member fails here.
    EXPECT_EQ(std::string(kept), object("2"));
    cJSON_free(kept);
    // The bounds need not be kept keys themselves: no object 9 exists, and 3 is the one key
    // between 3 and 9.
    EXPECT_EQ(KeysOf(ask("get", k.words, Range(k, "3", "9")), k.key), (Keys{"3"}));

    a = ask("action", std::string("Del") + k.words, Range(k, "3", "10"));
    EXPECT_EQ(Str(a.get(), "status"), "OK");
    // The range 0 to 99 covers all three original keys, so a lone 2 shows that the delete took 3
    // and 10 and nothing else.
    EXPECT_EQ(KeysOf(ask("get", k.words, Range(k, "0", "99")), k.key), (Keys{"2"}));
    // Nothing left to delete in that range: refused.
    a = ask("action", std::string("Del") + k.words, Range(k, "3", "10"));
    EXPECT_EQ(Str(a.get(), "status"), "FAIL");
  }
}

TEST_F(SimAcquisition, FilesAreSelectedByPortAndAddressAndDeletedByPort) {
  start();
  // Port P1 has files 1 and 3 and port P2 has file 2, while the three addresses differ, so port
  // and address selections give different results.
  ASSERT_TRUE(
      ask("set", "AcqFiles",
          R"("body":[{"CfgSN":"1","Port":"P1","AcqAddr":"A1"},)"
          R"({"CfgSN":"2","Port":"P2","AcqAddr":"A2"},{"CfgSN":"3","Port":"P1","AcqAddr":"A3"}])"))
      << sim_.output();
  EXPECT_EQ(KeysOf(ask("get", "AcqFiles", R"("body":[{"Port":"P1"}])"), "CfgSN"), (Keys{"1", "3"}));
  EXPECT_EQ(
      KeysOf(ask("get", "AcqFiles", R"("body":[{"AcqAddr":"A2"},{"AcqAddr":"A3"}])"), "CfgSN"),
      (Keys{"2", "3"}));
  // Selectors of one request add up, without duplicates.
  EXPECT_EQ(KeysOf(ask("get", "AcqFiles", R"("body":[{"Port":"P1"},{"AcqAddr":"A1"}])"), "CfgSN"),
            (Keys{"1", "3"}));
  // Takes files 1 and 3 together; the range query that follows must find file 2 alone.
  EXPECT_EQ(Str(ask("action", "DelAcqFiles", R"("body":[{"Port":"P1"}])").get(), "status"), "OK");
  EXPECT_EQ(
      KeysOf(ask("get", "AcqFiles", R"("body":[{"StartCfgSN":"0","EndCfgSN":"9"}])"), "CfgSN"),
      (Keys{"2"}));
  // An address is not a delete selector.
  EXPECT_EQ(Str(ask("action", "DelAcqFiles", R"("body":[{"AcqAddr":"A2"}])").get(), "status"),
            "FAIL");
}

TEST_F(SimAcquisition, MalformedSetsAreRefusedAndKeepNothing) {
  start();
  // In order: an empty array, an object in place of the array, an object without its key, an empty
  // key, and an array element that is not an object.
  const char *bad[] = {
      R"("body":[])",
      R"("body":{"CfgSN":"1"})",
      R"("body":[{"CfgSN":"1"},{"Port":"P1"}])",  // second has no key
      R"("body":[{"CfgSN":""}])",
      R"("body":["1"])",
  };
  for (const char *b : bad) {
    Json a = ask("set", "AcqFiles", b);
    ASSERT_TRUE(a) << b;
    EXPECT_EQ(Str(a.get(), "status"), "FAIL") << b;
  }
  // The third case began with a valid object 1, which this range would find. An empty result shows
  // that one bad object refuses the whole set.
  EXPECT_TRUE(
      KeysOf(ask("get", "AcqFiles", R"("body":[{"StartCfgSN":"0","EndCfgSN":"9"}])"), "CfgSN")
          .empty());
}

TEST_F(SimAcquisition, StatusArraysAreSelectedByEachIdentityMember) {
  start();
  // A status array is set with its members beside the token, not inside a body array; its own body
  // is a plain string. The two share port and taskId and differ in mailAddr and orderNo, so a
  // selector can match one or both.
  for (const char *s : {R"("mailAddr":"m1","port":"1","taskId":"t1","orderNo":"o1","body":"b1")",
                        R"("mailAddr":"m2","port":"1","taskId":"t1","orderNo":"o2","body":"b2")"}) {
    Json a = ask("set", "statusArray", s);
    ASSERT_TRUE(a) << sim_.output();
    EXPECT_EQ(Str(a.get(), "status"), "OK");
  }
  EXPECT_EQ(KeysOf(ask("get", "statusArray", R"("body":[{"mailAddr":"m2"}])"), "body"),
            (Keys{"b2"}));
  EXPECT_EQ(KeysOf(ask("get", "statusArray", R"("body":[{"taskId":"t1"}])"), "body"),
            (Keys{"b1", "b2"}));
  EXPECT_EQ(KeysOf(ask("get", "statusArray", R"("body":[{"orderNo":"o1"}])"), "mailAddr"),
            (Keys{"m1"}));
  // Setting the same identity again replaces the body.
  ask("set", "statusArray",
      R"("mailAddr":"m1","port":"1","taskId":"t1","orderNo":"o1","body":"new")");
  // A single entry shows that the second set replaced o1's body and did not add another object
  // beside it.
  EXPECT_EQ(KeysOf(ask("get", "statusArray", R"("body":[{"orderNo":"o1"}])"), "body"),
            (Keys{"new"}));
  // A port alone, without the other identity members and a body, is refused.
  EXPECT_EQ(Str(ask("set", "statusArray", R"("port":"1")").get(), "status"), "FAIL");
}

TEST_F(SimAcquisition, EventReportSubscriptionTakesStringArraysOnly) {
  start();
  EXPECT_EQ(Str(ask("action", "SubEvtRpt", R"("body":["evt1","evt2"])").get(), "status"), "OK");
  EXPECT_EQ(Str(ask("action", "SubEvtRpt", R"("body":[{"e":1}])").get(), "status"), "FAIL");
  EXPECT_EQ(Str(ask("action", "SubEvtRpt", R"("body":"evt1")").get(), "status"), "FAIL");
}

TEST_F(SimAcquisition, FramesGoToTheMeterOfTheirAddress) {
  start();
  const std::string words = "AcqMgtApp/TransTxFrm";
  // Wraps one or more frame objects in a body array and waits on the response word TransRxFrm.
  auto transfer = [&](const std::string &frames) {
    return ask("action", words, "TransRxFrm", R"("body":[)" + frames + "]");
  };
  // Unprogrammed meters echo.
  Json a = transfer(R"({"DestAddr":"000001","TransData":"680102"})");
  ASSERT_TRUE(a) << sim_.output();
  const cJSON *rx = cJSON_GetArrayItem(cJSON_GetObjectItem(a.get(), "body"), 0);
  EXPECT_EQ(Str(rx, "SrcAddr"), "000001");
  EXPECT_EQ(Str(rx, "TransData"), "680102");

  // Gives meter 000002 a fixed answer through the control channel; 000001 stays unprogrammed and
  // goes on echoing.
  Json ack = peer_->control(R"({"cmd":"meter","addr":"000002","answer":"68AA16"})");
  ASSERT_TRUE(ack);
  EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")));
  // One request carries frames for two meters. The answers are expected in the order of the
  // frames: the echo 11 first, then the programmed 68AA16.
  a = transfer(R"({"DestAddr":"000001","TransData":"11"},{"DestAddr":"000002","TransData":"22"})");
  ASSERT_TRUE(a);
  const cJSON *body = cJSON_GetObjectItem(a.get(), "body");
  ASSERT_EQ(cJSON_GetArraySize(body), 2);
  EXPECT_EQ(Str(cJSON_GetArrayItem(body, 0), "TransData"), "11");
  EXPECT_EQ(Str(cJSON_GetArrayItem(body, 1), "SrcAddr"), "000002");
  EXPECT_EQ(Str(cJSON_GetArrayItem(body, 1), "TransData"), "68AA16");
  // Without an answer member the command reports on the meter: last is the frame it received, 22,
  // and not the 68AA16 it sent back.
  ack = peer_->control(R"({"cmd":"meter","addr":"000002"})");
  EXPECT_EQ(Str(ack.get(), "last"), "22");

  // A wildcard answer, then back to echoing.
  peer_->control(R"({"cmd":"meter","addr":"*","answer":"FF"})");
  // A null answer removes the meter's own one, so the next frame to 000002 gets the wildcard's FF.
  peer_->control(R"({"cmd":"meter","addr":"000002","answer":null})");
  a = transfer(R"({"DestAddr":"000002","TransData":"33"})");
  EXPECT_EQ(Str(cJSON_GetArrayItem(cJSON_GetObjectItem(a.get(), "body"), 0), "TransData"), "FF");

  // A frame without TransData is refused, and the refusal carries no body.
  a = transfer(R"({"DestAddr":"000001"})");
  ASSERT_TRUE(a);
  EXPECT_EQ(Str(a.get(), "status"), "FAIL");
  EXPECT_FALSE(Has(a.get(), "body"));
  ack = peer_->control(R"({"cmd":"meter"})");
  EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")));
}

TEST_F(SimAcquisition, KeptObjectsSurviveARestartWithDb) {
  const std::string db = testing::TempDir() + "ttusim_acq_" + std::to_string(getpid()) + ".db";
  // Removes a file left by an earlier process with the same id, so the first start finds no kept
  // objects.
  std::filesystem::remove(db);
  start({"--db", db});
  ASSERT_EQ(
      Str(ask("set", "ComAcqSchs", R"("body":[{"SchNo":"7","AcqMode":"m"}])").get(), "status"),
      "OK");
  // The first simulator must have ended cleanly before a second one opens the same database.
  ASSERT_EQ(sim_.stop(SIGTERM), 0);
  start({"--db", db});
  // Nothing is set after the restart, so the value m can come only from the database file.
  Json a = ask("get", "ComAcqSchs", R"("body":[{"StartSchNo":"7","EndSchNo":"7"}])");
  EXPECT_EQ(KeysOf(a, "AcqMode"), (Keys{"m"}));
  std::filesystem::remove(db);
}

TEST_F(SimAcquisition, NotifyAndSoeCommandsPublishAsAnotherApp) {
  start();
  // Subscribes to all topics before the first command, because a message published earlier would
  // be missed.
  peer_->subscribe("#");
  struct Case {
    const char *command;
    const char *topic;
    const char *payloadMembers;  // after token and timestamp
  } cases[] = {
      {R"({"cmd":"notify","kind":"parameter","model":"m1","dev":"d1"})",
       "dataCenter/notify/event/*/parameter/m1/d1", R"("body":[])"},
      {R"({"cmd":"notify","kind":"parameter_read","from":"app2","model":"m","dev":"d",)"
       R"("type":"response","body":[{"name":"n","value":"v"}]})",
       "app2/notify/event/*/parameter_read/m/d",
       R"("type":"response","body":[{"name":"n","value":"v"}])"},
      {R"({"cmd":"notify","kind":"control","model":"m","dev":"d","prefix":"U/T",)"
       R"("body":{"cmd_obj":"o","cmd_code":"c","result_code":5}})",
       "U/T/dataCenter/notify/event/*/control/m/d",
       R"("body":{"cmd_obj":"o","cmd_code":"c","result_code":5})"},
      {R"({"cmd":"soe","from":"app3","body":[{"dev":"d"}]})", "app3/set/request/database/SOE",
       R"("SourType":"104","body":[{"dev":"d"}])"},
      {R"({"cmd":"soe","SourType":"101","token":"tk","body":[]})",
       "dataCenter/set/request/database/SOE", R"("SourType":"101","body":[])"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    Json ack = peer_->control(c.command);
    ASSERT_TRUE(ack);
    ASSERT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok"))) << Str(ack.get(), "error");
    EXPECT_EQ(Str(ack.get(), "topic"), c.topic);
    // Most commands name no token, so the one used is read from the acknowledgement and then picks
    // out the matching message.
    const std::string token = Str(ack.get(), "token");
    Msg m = peer_->waitTopic(c.topic, seconds(3),
                             [&](const Msg &x) { return x.str("token") == token; });
    ASSERT_FALSE(m.topic.empty());
    Json j = m.json();
    // The envelope checks below read the first two members, so both must exist.
    ASSERT_TRUE(j && j->child && j->child->next);
    EXPECT_STREQ(j->child->string, "token");
    EXPECT_STREQ(j->child->next->string, "timestamp");
    // The members after the envelope, exactly.
    Json rest(cJSON_Duplicate(j.get(), 1));
    cJSON_DeleteItemFromObject(rest.get(), "token");
    cJSON_DeleteItemFromObject(rest.get(), "timestamp");
    char *text = cJSON_PrintUnformatted(rest.get());
    EXPECT_EQ(std::string(text), std::string("{") + c.payloadMembers + "}");
    cJSON_free(text);
  }
  EXPECT_EQ(Str(peer_->control(R"({"cmd":"soe","token":"tk","body":[]})").get(), "token"), "tk");

  // In order: an unknown kind, a model with a slash, which would add a topic level, a missing
  // model, a sender with the MQTT wildcard +, and an SOE body that is not an array.
  const char *refused[] = {
      R"({"cmd":"notify","kind":"other","model":"m","dev":"d"})",
      R"({"cmd":"notify","kind":"parameter","model":"m/x","dev":"d"})",
      R"({"cmd":"notify","kind":"parameter","dev":"d"})",
      R"({"cmd":"notify","kind":"parameter","model":"m","dev":"d","from":"a+"})",
      R"({"cmd":"soe","body":{}})",
  };
  for (const char *c : refused) {
    Json ack = peer_->control(c);
    ASSERT_TRUE(ack) << c;
    EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok"))) << c;
    EXPECT_FALSE(Str(ack.get(), "error").empty()) << c;
  }
}

}  // namespace
}  // namespace simtest
