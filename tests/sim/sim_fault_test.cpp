// ttusim fault injection: drop, delay, token, status, stale, garble, counts
// and the precedence of a service's own fault over the wildcard.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "sim_fixture.h"
#include "wire/json.h"

namespace simtest {
namespace {

using namespace std::chrono;
using SimFault = SimFixture;

TEST_F(SimFault, DropFromCommandLineLastsUntilCleared) {
  // Without a count the fault stays in force for every request until it is taken away.
  start({"--fault", "version:drop"});
  peer_->request(kVersionReq, "d1");
  peer_->request(kVersionReq, "d2");
  // Silence can only be judged once the requests have been worked through, hence settle() before
  // looking at the answers.
  settle();
  EXPECT_TRUE(peer_->answers().empty());
  Json ack = peer_->control(R"({"cmd":"fault","service":"version","mode":"none"})");
  ASSERT_TRUE(ack);
  EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")));
  peer_->request(kVersionReq, "d3");
  EXPECT_FALSE(answer("d3").topic.empty()) << sim_.output();
  // Just the answer to d3: d1 and d2 were dropped, not held back and sent later.
  EXPECT_EQ(peer_->answers().size(), 1u);
}

TEST_F(SimFault, CountedFaultExpires) {
  // Of four requests the first two use up the count, so c3 and c4 are answered: 4 received, 2
  // answered.
  start({"--fault", "version:drop:2"});
  for (const char *t : {"c1", "c2", "c3", "c4"}) peer_->request(kVersionReq, t);
  EXPECT_FALSE(answer("c3").topic.empty()) << sim_.output();
  EXPECT_FALSE(answer("c4").topic.empty());
  Json stats = settle();
  EXPECT_EQ(peer_->answers().size(), 2u);
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/version", "received"}), 4);
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/version", "answered"}), 2);
  // A fault whose count has run out disappears from the list; it does not stay there with a count
  // of zero.
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(stats.get(), "faults")), 0);
}

TEST_F(SimFault, TokenAndStatusChangeOnlyTheirMember) {
  struct Case {
    const char *fault;   // control command members
    // Without an argument the fault appends "_other" to the request's token, so "req" becomes
    // "req_other".
    const char *token;   // expected answer token; "" = the request's
    const char *status;  // expected status; "" = absent
  } cases[] = {
      {R"("service":"version","mode":"token")", "req_other", ""},
      {R"("service":"version","mode":"token","arg":"XYZ")", "XYZ", ""},
      {R"("service":"*","mode":"token")", "req_other", ""},
      {R"("service":"version","mode":"status")", "", "FAIL"},
      {R"("service":"dataCenter/version","mode":"status","arg":"BUSY")", "", "BUSY"},
  };
  // A version other than the default 1.0.0, so the check below shows that the fault left this
  // member alone.
  start({"--version", "9.9"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fault);
    // The count goes in front of the row's members, so each row must be a bare member list without
    // braces.
    Json ack = peer_->control(std::string(R"({"cmd":"fault","count":1,)") + c.fault + "}");
    ASSERT_TRUE(ack);
    ASSERT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok"))) << Str(ack.get(), "error");
    size_t before = peer_->answers().size();
    peer_->request(kVersionReq, "req");
    std::string want = *c.token ? c.token : "req";
    // Waits for the token the row expects, because the fixture's answer() looks for the token that
    // was requested.
    Msg m = peer_->waitTopic(kVersionResp, seconds(3),
                             [&](const Msg &x) { return x.str("token") == want; });
    ASSERT_FALSE(m.topic.empty()) << sim_.output();
    Json j = m.json();
    EXPECT_EQ(Str(j.get(), "version"), "9.9");
    EXPECT_EQ(Str(j.get(), "status"), c.status);
    // Str() gives "" for a missing member as well as an empty one; this tells the two apart.
    EXPECT_EQ(Has(j.get(), "status"), *c.status != 0);
    settle();
    // One more answer than before: the changed one replaces the true answer and is not sent in
    // addition to it.
    EXPECT_EQ(peer_->answers().size(), before + 1);
    // The count of 1 is used up: the next answer is plain again.
    peer_->request(kVersionReq, "plain");
    // Found by its own token, so the token is back to normal as well as the status.
    Msg p = answer("plain");
    ASSERT_FALSE(p.topic.empty());
    EXPECT_FALSE(Has(p.json().get(), "status"));
    peer_->control(R"({"cmd":"clear"})");
    // Drop what this case saw so the next case's waits start clean.
    connectPeer();
  }
}

TEST_F(SimFault, DelayedAnswersDoNotHoldBackOthers) {
  start({"--fault", "version:delay=400"});
  auto sent = steady_clock::now();
  peer_->request(kVersionReq, "slow1");
  peer_->request(kVersionReq, "slow2");
  Msg a = answer("slow1", seconds(5));
  Msg b = answer("slow2", seconds(5));
  ASSERT_FALSE(a.topic.empty()) << sim_.output();
  ASSERT_FALSE(b.topic.empty());
  // 20 ms less than the delay, to leave room for timer and clock differences.
  EXPECT_GE(a.at - sent, milliseconds(380));
  EXPECT_LT(a.at - sent, milliseconds(3000));
  // Both waited side by side, not one after the other.
  EXPECT_LT(b.at - sent, milliseconds(780));

  // A counted delay from the control topic: the delayed answer comes after
  // the one asked later.
  peer_->control(R"({"cmd":"fault","service":"version","mode":"delay","arg":300,"count":1})");
  sent = steady_clock::now();
  peer_->request(kVersionReq, "late");
  // The new fault takes the place of the 400 ms one and its count covers only "late". "early" is
  // then answered at once. Were the old delay still there, it would come at about 400 ms, after
  // "late" at 300, and the order check would fail.
  peer_->request(kVersionReq, "early");
  Msg late = answer("late", seconds(5));
  Msg early = answer("early", seconds(5));
  ASSERT_FALSE(late.topic.empty());
  ASSERT_FALSE(early.topic.empty());
  EXPECT_LT(early.at, late.at);
  EXPECT_GE(late.at - sent, milliseconds(280));
}

TEST_F(SimFault, StaleAnswerComesFirstWithOtherTokenAndValues) {
  // A gap of 300 ms between the stale and the true answer, for one request.
  start({"--fault", "version:stale=300:1"});
  peer_->request(kVersionReq, "s1");
  // Looks for the token s1, so it passes over the stale answer; when it returns, both have arrived
  // and can be compared.
  Msg good = answer("s1", seconds(5));
  ASSERT_FALSE(good.topic.empty()) << sim_.output();
  std::vector<Msg> seen = peer_->on(kVersionResp);
  ASSERT_EQ(seen.size(), 2u);
  const Msg &stale = seen[0];
  // The token must differ from the request's and still be there, so that a receiver has something
  // to tell the answers apart by.
  EXPECT_NE(stale.str("token"), "s1");
  EXPECT_FALSE(stale.str("token").empty());
  EXPECT_EQ(stale.str("version"), "stale");
  EXPECT_EQ(stale.str("Compatible"), "stale");
  EXPECT_EQ(seen[1].str("token"), "s1");
  EXPECT_EQ(good.str("version"), "1.0.0");
  // The stale answer goes out first and the true one follows after the gap; 50 ms are allowed for
  // timing.
  EXPECT_GE(good.at - stale.at, milliseconds(250));
  // Count used up: the next request gets one plain answer.
  peer_->request(kVersionReq, "s2");
  ASSERT_FALSE(answer("s2").topic.empty());
  // Gives a second stale answer time to show up, so that 3 really means two for s1 and one for s2.
  settle();
  EXPECT_EQ(peer_->on(kVersionResp).size(), 3u);
}

TEST_F(SimFault, ServiceFaultBeatsWildcardAndClearRemovesAll) {
  // The wildcard is given first, so the service's own fault wins by being more specific and not by
  // being found earlier.
  start({"--fault", "*:drop", "--fault", "version:token=mine"});
  peer_->request(kVersionReq, "w1");
  // Any answer at all shows that the wildcard's drop was not applied, and the token shows which
  // fault was.
  EXPECT_FALSE(peer_->waitTopic(kVersionResp, seconds(3), [](const Msg &m) {
                      return m.str("token") == "mine";
                    }).topic.empty())
      << sim_.output();
  // Takes away only the fault set for this service; the wildcard remains.
  peer_->control(R"({"cmd":"fault","service":"version","mode":"none"})");
  peer_->request(kVersionReq, "w2");  // the wildcard drop applies again
  settle();
  // Still just the answer to w1, as w2 was dropped.
  EXPECT_EQ(peer_->answers().size(), 1u);
  Json ack = peer_->control(R"({"cmd":"clear"})");
  ASSERT_TRUE(ack);
  EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")));
  peer_->request(kVersionReq, "w3");
  EXPECT_FALSE(answer("w3").topic.empty());
}

// Each garbling of the information answer (a "body" object of texts and an
// "appstatus" array of objects, from a sandbox of two directories), as it
// goes over the wire: the token stays the request's wherever the payload is
// JSON at all. Without an argument the garblings come in turn.
TEST_F(SimFault, GarbleSendsEachGarblingWithTheRightToken) {
  namespace fs = std::filesystem;
  std::string box = testing::TempDir() + "garble_XXXXXX";
  // mkdtemp() writes the final name over the X characters, so it needs the string's own buffer,
  // and box holds the real path afterwards.
  ASSERT_TRUE(mkdtemp(box.data()));
  fs::create_directories(box + "/app1");
  fs::create_directories(box + "/app2");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // simulator starts.
  std::ofstream(box + "/app1/f") << "x";
  start({"--sandbox", box});
  const char *req = "app1/dataCenter/JSON/get/request/info";
  const char *resp = "dataCenter/app1/JSON/get/response/info";
  // The payload of one answer under the fault (the request's token "g").
  auto garbled = [&](const std::string &fault) {
    Json ack = peer_->control(R"({"cmd":"fault","service":"info","mode":"garble",)" + fault + "}");
    EXPECT_TRUE(ack && cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok"))) << fault;
    // The answers share one topic, so an earlier one must be removed before the wait below could
    // take it for the new one.
    peer_->clear();
    peer_->request(req, "g");
    // Waits by topic alone, because some garbled payloads have no token that could be read.
    Msg m = peer_->waitTopic(resp, seconds(10));
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
    EXPECT_FALSE(m.topic.empty()) << fault << sim_.output();
    return m.payload;
  };
  // Counts nested arrays along the first child: [[[]]] gives 3. The loop ends at a null or at
  // something that is not an array.
  auto depth = [](const cJSON *j) {
    int n = 0;
    for (; cJSON_IsArray(j); j = j->child) ++n;
    return n;
  };
  struct Case {
    const char *name;
    // Gets the raw payload and the parsed answer; the latter is null where the payload is not
    // JSON.
    std::function<void(const std::string &payload, const cJSON *answer)> check;
  } cases[] = {
      {"kinds",
       [](const std::string &, const cJSON *a) {
         // The top-level members change their kind: the object becomes an array, the array an
         // object and the text a number.
         EXPECT_TRUE(cJSON_IsArray(cJSON_GetObjectItem(a, "body")));
         EXPECT_TRUE(cJSON_IsObject(cJSON_GetObjectItem(a, "appstatus")));
         EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItem(a, "timestamp")));
       }},
      {"leaves",
       [](const std::string &, const cJSON *a) {
         const cJSON *body = cJSON_GetObjectItem(a, "body");
         // Here the containers keep their kind and the texts inside them become numbers.
         EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItem(body, "runtime")));
         const cJSON *app = cJSON_GetArrayItem(cJSON_GetObjectItem(a, "appstatus"), 0);
         EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItem(app, "appname")));
         EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItem(a, "timestamp")));  // the top level stays
       }},
      {"long",
       [](const std::string &, const cJSON *a) {
         EXPECT_EQ(Str(cJSON_GetObjectItem(a, "body"), "memory"), std::string(100000, 'L'));
         EXPECT_EQ(Str(a, "timestamp").size(), 100000u);
       }},
      {"wide",
       [](const std::string &, const cJSON *a) {
         const cJSON *apps = cJSON_GetObjectItem(a, "appstatus");
         EXPECT_EQ(cJSON_GetArraySize(apps), 100000);
         // The first and the last element agree, so the array was widened with copies of what it
         // held.
         EXPECT_EQ(Str(cJSON_GetArrayItem(apps, 99999), "appname"),
                   Str(cJSON_GetArrayItem(apps, 0), "appname"));
       }},
      {"deep",
       [&](const std::string &, const cJSON *a) {
         // Deep, but below the 1000 levels at which cJSON stops parsing by default, so the answer
         // can still be read.
         EXPECT_EQ(depth(cJSON_GetObjectItem(a, "body")), 900);
       }},
      {"nul",
       [](const std::string &p, const cJSON *a) {
         // Searched in the raw payload, since a C string ends at the NUL and would not show the
         // text behind it.
         EXPECT_NE(p.find("\"appname\":\"app1\\u0000FAIL\""), std::string::npos) << p;
         EXPECT_TRUE(ttu::wire::IsNulText(cJSON_GetObjectItem(a, "timestamp")));
       }},
      {"utf8",
       [](const std::string &p, const cJSON *) {
         // These bytes are not valid UTF-8, so the raw payload is searched and the parsed text is
         // not relied on.
         EXPECT_NE(p.find("app1\xff\xfe\xc0\""), std::string::npos) << p;
       }},
      {"root",
       [](const std::string &p, const cJSON *) {
         Json j = ttu::wire::Parse(p);
         ASSERT_TRUE(cJSON_IsArray(j.get()));
         // The whole answer sits inside an array. The loop below checks the token of objects only,
         // so it is checked here.
         EXPECT_EQ(Str(cJSON_GetArrayItem(j.get(), 0), "token"), "g");
       }},
      {"truncated",
       [](const std::string &p, const cJSON *) {
         EXPECT_FALSE(ttu::wire::Parse(p));
         // rfind() from position 0 tests for a prefix: the token comes first and survives the cut.
         EXPECT_EQ(p.rfind(R"({"token":"g")", 0), 0u) << p;
       }},
      {"empty", [](const std::string &p, const cJSON *) { EXPECT_TRUE(p.empty()); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // For "kinds" this gives "arg":"kinds","count":1. The count of one keeps a garbling from
    // reaching the next case.
    const std::string payload = garbled(std::string(R"("arg":")") + c.name + R"(","count":1)");
    Json answer = ttu::wire::Parse(payload);
    if (cJSON_IsObject(answer.get())) {
      EXPECT_EQ(Str(answer.get(), "token"), "g");
    }
    c.check(payload, answer.get());
    if (HasFailure()) {
      // Only the start of the payload is printed, as some run to more than 100000 characters.
      ADD_FAILURE() << payload.substr(0, 300) << "\n" << sim_.output().substr(0, 3000);
    }
  }
  // In turn: the first two garblings of the table, then the third.
  Json first = ttu::wire::Parse(garbled(R"("count":3)"));
  EXPECT_TRUE(cJSON_IsArray(cJSON_GetObjectItem(first.get(), "body")));  // kinds
  // The next request is sent by hand, because garbled() would set the fault again instead of going
  // on with the one that is running. The first answer is cleared so the wait cannot return it.
  peer_->clear();
  peer_->request(req, "g");
  Json second = ttu::wire::Parse(peer_->waitTopic(resp, seconds(10)).payload);
  const cJSON *body = cJSON_GetObjectItem(second.get(), "body");
  EXPECT_TRUE(cJSON_IsObject(body));  // leaves
  EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItem(body, "runtime")));
  Json bad = peer_->control(R"({"cmd":"fault","service":"info","mode":"garble","arg":"bogus"})");
  ASSERT_TRUE(bad);
  // An unknown garbling name is refused when the command comes in, not when the next request is
  // answered.
  EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItem(bad.get(), "ok")));
  fs::remove_all(box);
}

}  // namespace
}  // namespace simtest
