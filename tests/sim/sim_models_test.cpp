// ttusim's data-center model services: answer topics, kept models and child
// models, refusals, and state that survives a restart with --db.
#include <unistd.h>

#include <filesystem>

#include "sim_fixture.h"

namespace simtest {
namespace {

using std::chrono::seconds;

// Answers are matched by token: n_ grows with each ask(), so a late answer to one request is not
// taken for the answer to the next. gtest builds a new fixture per test, so counting starts again
// at "t1".
class SimModels : public SimFixture {
 protected:
  // Sends {"token", "timestamp", members} from app1 on the request words of
  // op and returns the answer on the response words (null when none came).
  Json ask(const std::string &op, const std::string &request, const std::string &response,
           const std::string &members) {
    const std::string token = "t" + std::to_string(++n_);
    // members is a JSON fragment without outer braces. The comma is added only when it is
    // non-empty, so an empty fragment still gives valid JSON: {"token":"t1","timestamp":"x"}.
    peer_->publish("app1/dataCenter/JSON/" + op + "/request/" + request,
                   R"({"token":")" + token + R"(","timestamp":"x")" +
                       (members.empty() ? "" : "," + members) + "}");
    // The answer topic has the two names swapped: app1/dataCenter/JSON/get/request/model is
    // answered on dataCenter/app1/JSON/get/response/model. The result is also null when the
    // payload does not parse as JSON.
    Msg m = answer(token, seconds(3), "dataCenter/app1/JSON/" + op + "/response/" + response);
    return m.topic.empty() ? nullptr : m.json();
  }
  Json ask(const std::string &op, const std::string &words, const std::string &members) {
    return ask(op, words, words, members);
  }
  int n_ = 0;
};

// Ua carries the full set of attributes and Ia only a name, so every test that sets this model
// also checks that a name alone is enough.
const char *kMeter =
    R"("model":"meter","body":[{"name":"Ua","type":"float","unit":"V","desc":"d","deadzone":"0.5",)"
    R"("ratio":"1","isReport":"1","userdefine":"","data_row":["single","single_p"]},{"name":"Ia"}])";

// Takes both arrays of strings and arrays of objects with a "name". A null array gives an empty
// vector, so a missing body shows up as a failed comparison.
std::vector<std::string> Names(const cJSON *array) {
  std::vector<std::string> out;
  for (const cJSON *e = array ? array->child : nullptr; e; e = e->next)
    out.push_back(cJSON_IsString(e) ? e->valuestring : Str(e, "name"));
  return out;
}

TEST_F(SimModels, KeptModelIsListedReadBackAndDeleted) {
  start();
  Json a = ask("set", "model", kMeter);
  ASSERT_TRUE(a) << sim_.output();
  EXPECT_EQ(Str(a.get(), "status"), "OK");
  ASSERT_TRUE(a = ask("set", "model", R"("model":"alpha","body":[])"));
  // alpha was set after meter but is expected first, so the list is checked to be in name order.
  // The temporary answer lives until the whole expression ends, long enough for Names to copy from
  // it.
  EXPECT_EQ(Names(cJSON_GetObjectItem(ask("get", "nameModel", R"("body":[])").get(), "body")),
            (std::vector<std::string>{"alpha", "meter"}));

  // got owns the tree that first and items point into; they are valid only until got is assigned
  // again.
  Json got = ask("get", "model", R"("body":["meter"])");
  ASSERT_TRUE(got);
  const cJSON *first = cJSON_GetArrayItem(cJSON_GetObjectItem(got.get(), "body"), 0);
  EXPECT_EQ(Str(first, "model"), "meter");
  const cJSON *items = cJSON_GetObjectItem(first, "body");
  EXPECT_EQ(Names(items), (std::vector<std::string>{"Ua", "Ia"}));
  EXPECT_EQ(Str(cJSON_GetArrayItem(items, 0), "deadzone"), "0.5");

  // Set again: replaced whole.
  ASSERT_TRUE(a = ask("set", "model", R"("model":"meter","body":[{"name":"Pt"}])"));
  got = ask("get", "model", R"("body":["meter"])");
  EXPECT_EQ(Names(cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(got.get(), "body"), 0), "body")),
            (std::vector<std::string>{"Pt"}));

  EXPECT_EQ(Str(ask("action", "delModel", R"("body":["meter"])").get(), "status"), "OK");
  // The same request a second time finds nothing left to delete, which must be reported as FAIL.
  EXPECT_EQ(Str(ask("action", "delModel", R"("body":["meter"])").get(), "status"), "FAIL");
  got = ask("get", "model", R"("body":["meter"])");
  // Needed before the size check, because cJSON reports size 0 for a null array too and a missing
  // answer would pass.
  ASSERT_TRUE(got);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(got.get(), "body")), 0);
}

TEST_F(SimModels, MalformedOrUnknownRequestsAreRefusedNotIgnored) {
  start();
  struct Case {
    const char *op, *words, *members;
  } refused[] = {
      {"set", "model", R"("body":[])"},                           // no model name
      {"set", "model", R"("model":"","body":[])"},                // empty name
      {"set", "model", R"("model":"m","body":{}})"},              // items not an array
      {"set", "model", R"("model":"m","body":[{"type":"x"}])"},   // item without a name
      {"action", "delModel", R"("body":[])"},
      {"action", "delModel", R"("body":["nosuch"])"},
      {"set", "childModel", R"("body":[])"},
      {"action", "delChildModel", R"("modelname":"nosuch")"},
  };
  for (const Case &c : refused) {
    Json a = ask(c.op, c.words, c.members);
    ASSERT_TRUE(a) << c.members << "\n" << sim_.output();
    EXPECT_EQ(Str(a.get(), "status"), "FAIL") << c.members;
  }
  // Reading an unknown model is not a refusal: the answer comes with an empty array as its body.
  Json got = ask("get", "model", R"("body":["nosuch"])");
  ASSERT_TRUE(got);
  EXPECT_TRUE(cJSON_IsArray(cJSON_GetObjectItem(got.get(), "body")));
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(got.get(), "body")), 0);
}

TEST_F(SimModels, ChildModelSetAndDeleted) {
  start();
  Json a = ask("set", "childModel",
               R"("modelname":"sel","body":[{"dev":"d1","totalcall":"1","body":[]}])");
  ASSERT_TRUE(a) << sim_.output();
  EXPECT_EQ(Str(a.get(), "status"), "OK");
  EXPECT_EQ(Str(ask("action", "delChildModel", R"("modelname":"sel")").get(), "status"), "OK");
  EXPECT_EQ(Str(ask("action", "delChildModel", R"("modelname":"sel")").get(), "status"), "FAIL");
}

TEST_F(SimModels, ModelsSurviveARestartWithDbAndNotWithout) {
  const std::string db = "/tmp/ttusim_models_" + std::to_string(getpid()) + ".db";
  // Clears a file left by an aborted run with the same process id; a file that does not exist is
  // no error here.
  std::filesystem::remove(db);
  start({"--db", db});
  ASSERT_EQ(Str(ask("set", "model", kMeter).get(), "status"), "OK");
  ASSERT_EQ(Str(ask("set", "childModel", R"("modelname":"sel","body":[])").get(), "status"), "OK");
  // The first simulator must be gone before the next one starts, as both use the same broker and
  // database file. The peer stays connected, so ask() then reaches the new process.
  ASSERT_EQ(sim_.stop(SIGTERM), 0) << sim_.output();

  ttutest::Process again;
  ttutest::StartSim(again, broker_, {"--db", db});
  Json got = ask("get", "model", R"("body":["meter"])");
  ASSERT_TRUE(got) << again.output();
  const cJSON *first = cJSON_GetArrayItem(cJSON_GetObjectItem(got.get(), "body"), 0);
  EXPECT_EQ(Names(cJSON_GetObjectItem(first, "body")), (std::vector<std::string>{"Ua", "Ia"}));
  // No read request is used for child models here, so the deletion serves as proof: it gives OK
  // only if "sel" was loaded, and FAIL for an absent one.
  EXPECT_EQ(Str(ask("action", "delChildModel", R"("modelname":"sel")").get(), "status"), "OK");
  EXPECT_EQ(again.stop(SIGTERM), 0) << again.output();

  ttutest::Process memory;
  // The database file still exists at this point, but without --db the list must be empty.
  ttutest::StartSim(memory, broker_);
  got = ask("get", "nameModel", R"("body":[])");
  ASSERT_TRUE(got);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(got.get(), "body")), 0);
  EXPECT_EQ(memory.stop(SIGTERM), 0) << memory.output();
  std::filesystem::remove(db);
}

}  // namespace
}  // namespace simtest
