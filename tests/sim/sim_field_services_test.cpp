// ttusim's wireless modem manager, Bluetooth manager and acquisition
// manager seen by a raw peer: the canonical topic grammar (also with the
// trans-mode levels), numeric status answers and their faults, refusals of
// malformed requests; and the data center's data initialisation.
#include "sim_fixture.h"

namespace simtest {
namespace {

using namespace std::chrono;
using SimFieldServices = SimFixture;

// APP/PEER/JSON/OP/request/WORD -> PEER/APP/JSON/OP/response/WORD
std::string AnswerTopic(const std::string &request) {
  // The swap takes the first two levels whatever they are, so it fits topics without trans-mode
  // levels only: "U/T/app9/..." would have U and T exchanged.
  // "app9/btManager/JSON/set/request/portSet" has a = 4 and b = 14 and becomes
  // "btManager/app9/JSON/set/request/portSet" before the word is replaced.
  const size_t a = request.find('/'), b = request.find('/', a + 1);
  std::string t = request.substr(a + 1, b - a - 1) + "/" + request.substr(0, a) + request.substr(b);
  // The 9 is the length of "/request/" with both slashes. A topic without that level makes find
  // return npos, and replace then throws std::out_of_range.
  t.replace(t.find("/request/"), 9, "/response/");
  return t;
}

// The answer to a request published now, found by its token.
Json Ask(Peer &peer, const std::string &topic, const std::string &payload,
         const std::string &answerTopic) {
  // The payload is parsed again just to learn its token, so a caller writes the token once. A
  // payload without one can never be matched, because cJSON_Compare is false for a null item, and
  // the wait then runs its full three seconds.
  Json req(cJSON_Parse(payload.c_str()));
  const cJSON *token = cJSON_GetObjectItem(req.get(), "token");
  peer.publish(topic, payload);
  Msg m = peer.waitTopic(answerTopic, seconds(3), [&](const Msg &msg) {
    // The comparison covers the type as well as the value: the number 5 does not match the text
    // "5". An answer that turns a numeric token into text therefore counts as no answer.
    return cJSON_Compare(cJSON_GetObjectItem(msg.json().get(), "token"), token, 1);
  });
  // An empty topic means that the wait ran out. The null result lets callers use ASSERT_TRUE
  // before they look into the answer.
  return m.topic.empty() ? nullptr : m.json();
}

TEST_F(SimFieldServices, CanonicalTopicsPlainAndPrefixed) {
  start();
  // Two filters are needed because "+" stands for exactly one level: "+/app9/JSON/#" does not
  // match an answer that starts with "U/T/". Both are subscribed before the first request, so no
  // answer can pass unseen.
  for (const char *f : {"+/app9/JSON/#", "U/T/+/app9/JSON/#"}) peer_->subscribe(f);
  struct Case {
    const char *topic, *payload, *answerTopic, *member;
    // The value -1 is what Num gives for a member that is missing or not a number. The transTxFrm
    // row uses it to say that no number may stand in "TransType".
    double value;  // of the member ("statusCode" or "status")
  } cases[] = {
      {"app9/wirelessDCM/JSON/get/request/netInfo", R"({"token":5,"body":{"moduleNumber":2,"prio":0}})",
       "wirelessDCM/app9/JSON/get/response/netInfo", "statusCode", 0},
      {"U/T/app9/wirelessDCM/JSON/get/request/netInfo", R"({"token":"t6","body":{"moduleNumber":1}})",
       "U/T/wirelessDCM/app9/JSON/get/response/netInfo", "statusCode", 0},
      {"app9/btManager/JSON/get/request/paramGet", R"({"token":7})",
       "btManager/app9/JSON/get/response/paramGet", "status", 0},
      {"U/T/app9/btManager/JSON/get/request/connectInfo", R"({"token":8})",
       "U/T/btManager/app9/JSON/get/response/connectInfo", "status", 0},
      {"app9/acqMgtApp/JSON/action/request/transTxFrm",
       R"({"token":"9_1","TransType":"01","body":[{"DestAddr":"1"}],"TransData":"aGk="})",
       "acqMgtApp/app9/JSON/action/response/transTxFrm", "TransType", -1},
  };
  // Each answer topic is written out in the table and not built with AnswerTopic, which cannot
  // handle the prefixed rows. The tokens mix numbers and texts, so both kinds have to come back
  // unchanged.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.topic);
    Json a = Ask(*peer_, c.topic, c.payload, c.answerTopic);
    ASSERT_TRUE(a) << sim_.output();
    EXPECT_EQ(Num(a.get(), {c.member}), c.value);
    EXPECT_TRUE(Has(a.get(), "timestamp"));
  }
  // The status fault speaks each manager's own status member, as a number.
  ASSERT_TRUE(peer_->control(R"({"cmd":"fault","service":"netInfo","mode":"status","arg":"busy"})"));
  // This fault carries no "arg", the one before it does. The checks below show the difference: the
  // number is 1 in both answers, while the description is "busy" with the argument and "FAIL"
  // without.
  ASSERT_TRUE(peer_->control(R"({"cmd":"fault","service":"paramGet","mode":"status"})"));
  // The tokens 15 and 16 differ from those used in the table, so Ask cannot pick up an answer that
  // came before the faults were set.
  Json a = Ask(*peer_, "app9/wirelessDCM/JSON/get/request/netInfo", R"({"token":15,"body":{"moduleNumber":1}})",
               "wirelessDCM/app9/JSON/get/response/netInfo");
  ASSERT_TRUE(a);
  EXPECT_EQ(Num(a.get(), {"statusCode"}), 1);
  EXPECT_EQ(Str(a.get(), "statusDesc"), "busy");
  a = Ask(*peer_, "app9/btManager/JSON/get/request/paramGet", R"({"token":16})",
          "btManager/app9/JSON/get/response/paramGet");
  ASSERT_TRUE(a);
  EXPECT_EQ(Num(a.get(), {"status"}), 1);
  EXPECT_EQ(Str(a.get(), "statusDesc"), "FAIL");
}

TEST_F(SimFieldServices, MalformedRequestsAreRefused) {
  start();
  peer_->subscribe("+/app9/JSON/#");
  struct Case {
    const char *topic, *payload, *member;
    // The sign of the code selects the branch in the loop: 0 or more is compared as a number and
    // desc with "statusDesc", while a negative code makes desc the expected text of the member
    // itself.
    double code;       // numeric status, or -1 for a text status
    const char *desc;  // "statusDesc", or the text "status"
  } cases[] = {
      {"app9/wirelessDCM/JSON/set/request/setApn",
       R"({"token":1,"body":{"moduleNumber":1,"apnName":"a","user":"u","auth":0}})", "statusCode", 2,
       "setApn needs \"apnName\", \"user\", \"passwd\" and \"auth\""},
      {"app9/wirelessDCM/JSON/set/request/setApn",
       R"({"token":2,"body":{"moduleNumber":1,"apnName":"a","user":"u","passwd":"p","auth":4}})",
       "statusCode", 2, "\"auth\" must be 0..3"},
      {"app9/wirelessDCM/JSON/action/request/delApn",
       R"({"token":3,"body":{"moduleNumber":1,"apnName":"none"}})", "statusCode", 2,
       "no APN \"none\""},
      {"app9/wirelessDCM/JSON/get/request/moduleInfo", R"({"token":4,"body":{}})", "statusCode", 1,
       "no \"body\" with \"moduleNumber\""},
      {"app9/wirelessDCM/JSON/action/request/updateFw",
       R"({"token":5,"body":{"moduleNumber":1,"fwFilePath":""}})", "statusCode", 3, "no firmware file"},
      {"app9/btManager/JSON/set/request/paramSet",
       R"({"token":6,"name":"n","mac":"m","power":"1","Broadcastinterval":1,"scaninterval":1})",
       "status", 1,
       "paramSet needs \"name\", \"mac\", \"power\", \"Broadcastinterval\", \"scaninterval\""},
      {"app9/btManager/JSON/set/request/portSet",
       R"({"token":7,"port":-1,"mode":0,"mac":"m","pairmode":0,"password":""})", "status", 1,
       "\"port\" must not be negative"},
      {"app9/acqMgtApp/JSON/action/request/transTxFrm",
       R"({"token":"8","TransType":"01","body":[{"DestAddr":"1"}],"TransData":"a?=="})", "status",
       -1, "FAIL"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.payload);
    // None of these topics has trans-mode levels, so AnswerTopic can derive where the refusal must
    // arrive. A malformed request still has to be answered with its own token; silence fails the
    // assertion below.
    Json a = Ask(*peer_, c.topic, c.payload, AnswerTopic(c.topic));
    ASSERT_TRUE(a) << sim_.output();
    if (c.code < 0) {
      EXPECT_EQ(Str(a.get(), c.member), c.desc);
      // The refusal of a frame still carries the "TransType" of its request, here "01".
      EXPECT_EQ(Str(a.get(), "TransType"), "01");
    } else {
      EXPECT_EQ(Num(a.get(), {c.member}), c.code);
      EXPECT_EQ(Str(a.get(), "statusDesc"), c.desc);
    }
  }
}

// initData with "all" clears the model's real-time values, history and
// SOE records, and nothing of other models.
TEST_F(SimFieldServices, InitDataClearsTheModelsData) {
  start();
  // The lambda splits words at the first slash: "set/mA/d1" gives the operation "set" and the rest
  // "mA/d1", hence the request "app9/dataCenter/JSON/set/request/mA/d1" and the answer
  // "dataCenter/app9/JSON/set/response/mA/d1". The members are pasted in after the token, so they
  // must be valid JSON members without outer braces.
  auto send = [&](const std::string &words, const std::string &members, const char *token) {
    const std::string op = words.substr(0, words.find('/'));
    Json a = Ask(*peer_, "app9/dataCenter/JSON/" + op + "/request/" + words.substr(op.size() + 1),
                 R"({"token":")" + std::string(token) + R"(",)" + members + "}",
                 "dataCenter/app9/JSON/" + op + "/response/" + words.substr(op.size() + 1));
    // A timeout gets a text of its own, so a failed comparison shows whether the answer was
    // missing or had another status.
    return a ? Str(a.get(), "status") : std::string("(no answer)");
  };
  // The lambda above only defines the requests; this subscription has to come before its first
  // call, or the answers would not reach the peer.
  peer_->subscribe("dataCenter/app9/JSON/#");
  // Both devices get the same three kinds of data, one entry of each, under different models.
  // Device d2 is the control: its data must outlive the clearing of mA.
  for (const char *dev : {"d1", "d2"}) {
    const std::string model = std::string(dev) == "d1" ? "mA" : "mB";
    const std::string t = std::string("r") + dev;
    // The tokens are "rd1", "rd1f" and "rd1s" for the first device. The real-time and the frozen
    // report share one topic, so only the token tells their answers apart.
    ASSERT_EQ(send("set/" + model + "/" + dev, R"("body":[{"name":"Ua","val":"1"}])", t.c_str()), "OK");
    // The topic is the same as for the real-time values; the member "frozentype" and the nested,
    // time-stamped body make this a history entry.
    ASSERT_EQ(send("set/" + model + "/" + dev,
                   R"("frozentype":"day","body":[{"timestamp":"2024-01-01T00:00:00","body":[{"name":"E","val":"2"}]}])",
                   (t + "f").c_str()),
              "OK");
    ASSERT_EQ(send("set/SOE", R"("body":{"model":")" + model + R"(","dev":")" + dev + R"(","event":"e"})",
                   (t + "s").c_str()),
              "OK");
  }
  // Two refusals come before the real clearing: an unknown "data" word for a known model, and a
  // model that no report has named.
  EXPECT_EQ(send("action/initData", R"("model":"mA","Action":"clear","data":"bogus")", "i0"), "ERR");
  EXPECT_EQ(send("action/initData", R"("model":"mZ","Action":"clear","data":"all")", "i1"), "ERR");
  EXPECT_EQ(send("action/initData", R"("model":"mA","Action":"clear","data":"all")", "i2"), "OK");
  // Counts the SOE records of one device. The answer gives "size" as a text, so it is compared
  // with "0" and "1"; a missing answer gives an empty text, which matches neither.
  auto count = [&](const char *dev, const char *token) {
    Json a = Ask(*peer_, "app9/dataCenter/JSON/get/request/meterEventCount",
                 R"({"token":")" + std::string(token) + R"(","dev":")" + dev + R"(","eventType":""})",
                 "dataCenter/app9/JSON/get/response/meterEventCount");
    return a ? Str(cJSON_GetArrayItem(cJSON_GetObjectItem(a.get(), "body"), 0), "size") : "";
  };
  EXPECT_EQ(count("d1", "c1"), "0");
  EXPECT_EQ(count("d2", "c2"), "1");
  for (const char *dev : {"d1", "d2"}) {
    SCOPED_TRACE(dev);
    Json rt = Ask(*peer_, "app9/dataCenter/JSON/get/request/meterRealtime",
                  R"({"token":"q)" + std::string(dev) + R"(","body":[{"dev":")" + dev + R"("}]})",
                  "dataCenter/app9/JSON/get/response/meterRealtime");
    Json h = Ask(*peer_, "app9/dataCenter/JSON/get/request/meterHistory",
                 R"({"token":"h)" + std::string(dev) + R"(","body":[{"dev":")" + dev + R"("}]})",
                 "dataCenter/app9/JSON/get/response/meterHistory");
    ASSERT_TRUE(rt && h);
    // Device d1 belongs to the cleared model mA and must have no entries; d2 belongs to mB and
    // must keep its one. The d2 round matters for the d1 round too: cJSON_GetArraySize gives 0 for
    // a missing member, so zero alone would not prove that the body was looked up in the right
    // place.
    const int expected = std::string(dev) == "d1" ? 0 : 1;
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(rt.get(), "body")), expected);
    // The history answer nests its list one level deeper than the real-time answer: "body" is an
    // object here, and the entries are in its own "body".
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetObjectItem(h.get(), "body"), "body")),
              expected);
  }
}

}  // namespace
}  // namespace simtest
