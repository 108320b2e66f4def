// ttusim's data-center parameter services: parameters kept per device and
// read by name or all at once, 698 parameters asked as "698parameter" and
// answered as "parameter698", refusals, and state that survives a restart.
#include <unistd.h>

#include <filesystem>

#include "sim_fixture.h"

namespace simtest {
namespace {

using std::chrono::seconds;

class SimParameters : public SimFixture {
 protected:
  // The last words of the request and answer topics are passed separately because they differ for
  // 698 parameters. members must not be empty here, as the comma before it is always written.
  Json ask(const std::string &op, const std::string &request, const std::string &response,
           const std::string &members) {
    const std::string token = "t" + std::to_string(++n_);
    peer_->publish("app1/dataCenter/JSON/" + op + "/request/" + request,
                   R"({"token":")" + token + R"(","timestamp":"x",)" + members + "}");
    Msg m = answer(token, seconds(3), "dataCenter/app1/JSON/" + op + "/response/" + response);
    return m.topic.empty() ? nullptr : m.json();
  }
  // For services that use the same words in both topics. A time-out gives a text that equals no
  // real status, so the comparison fails readably instead of reading a null answer.
  std::string status(const std::string &op, const std::string &words, const std::string &members) {
    Json a = ask(op, words, words, members);
    return a ? Str(a.get(), "status") : "<no answer>";
  }
  // A model and one registered device; returns the device name.
  std::string device() {
    // The steps build on each other: the model is set first, then a device of that model is
    // registered, then its name is looked up by the same model, port and address. EXPECT is used
    // because gtest's ASSERT macros work only in functions returning void.
    EXPECT_EQ(status("set", "model", R"("model":"meter","body":[])"), "OK") << sim_.output();
    EXPECT_EQ(status("set", "devRegister", R"("body":[{"model":"meter","port":"P1","addr":"1"}])"), "OK");
    Json g = ask("get", "guid", "guid", R"("body":[{"model":"meter","port":"P1","addr":"1"}])");
    return g ? Str(cJSON_GetArrayItem(cJSON_GetObjectItem(g.get(), "body"), 0), "dev") : "";
  }
  // name=val pairs of the first device block of a read answer.
  std::vector<std::string> read(const std::string &dev, const std::string &total,
                                const std::string &names = "") {
    // total "1" asks for every parameter and "0" for those in names, a fragment of quoted names
    // such as "Td","Ki". An empty names gives an empty array.
    Json a = ask("get", "parameter", "parameter",
                 R"("body":[{"dev":")" + dev + R"(","totalcall":")" + total + R"(","body":[)" + names + "]}]");
    std::vector<std::string> out;
    // No answer and an answer without device blocks both leave block null and return an empty
    // vector; callers cannot tell the two apart.
    const cJSON *block = a ? cJSON_GetArrayItem(cJSON_GetObjectItem(a.get(), "body"), 0) : nullptr;
    for (const cJSON *p = block ? cJSON_GetObjectItem(block, "body")->child : nullptr; p; p = p->next)
      out.push_back(Str(p, "name") + "=" + Str(p, "val") + ":" + Str(p, "dataType") + ":" + Str(p, "unit"));
    return out;
  }
  int n_ = 0;
};

// items holds complete JSON objects already joined by commas. The result is a members fragment
// without outer braces, ready for ask() or status().
std::string Params(const std::string &dev, const std::string &items) {
  return R"("body":[{"dev":")" + dev + R"(","body":[)" + items + "]}]";
}

const char *kThree =
    R"({"name":"Ki","val":"1.5","datatype":"Float","unit":"s"},)"
    R"({"name":"Kp","val":"2","datatype":"Int","unit":""},)"
    R"({"name":"Td","val":"0.1","datatype":"Float","unit":"ms"})";

TEST_F(SimParameters, KeptPerDeviceAndReadByNameOrAll) {
  start();
  const std::string dev = device();
  ASSERT_FALSE(dev.empty()) << sim_.output();
  ASSERT_EQ(status("set", "parameter", Params(dev, kThree)), "OK");
  EXPECT_EQ(read(dev, "1"), (std::vector<std::string>{"Ki=1.5:Float:s", "Kp=2:Int:", "Td=0.1:Float:ms"}));
  // Named reads answer in the order asked, Td before Ki, and skip the unknown name without failing
  // the request.
  EXPECT_EQ(read(dev, "0", R"("Td","nosuch","Ki")"), (std::vector<std::string>{"Td=0.1:Float:ms", "Ki=1.5:Float:s"}));

  // Sends Kp alone. Unlike setting a model again, this must leave the device's other parameters in
  // place: after Ki is deleted, Td is still read back below.
  ASSERT_EQ(status("set", "parameter", Params(dev, R"({"name":"Kp","val":"3","datatype":"Int","unit":""})")), "OK");
  ASSERT_EQ(status("action", "delParameter", R"("body":[{"dev":")" + dev + R"(","body":["Ki"]}])"), "OK");
  EXPECT_EQ(read(dev, "1"), (std::vector<std::string>{"Kp=3:Int:", "Td=0.1:Float:ms"}));
  // Ki is already gone, so deleting it again is refused.
  EXPECT_EQ(status("action", "delParameter", R"("body":[{"dev":")" + dev + R"(","body":["Ki"]}])"), "FAIL");
}

TEST_F(SimParameters, UnknownDevicesAreRefusedOrAnsweredEmpty) {
  start();
  // A registered device is needed so that the missing parameter name, and not the device, is what
  // gets refused below.
  const std::string dev = device();
  EXPECT_EQ(status("set", "parameter", Params("nosuch", kThree)), "FAIL");
  EXPECT_EQ(status("set", "parameter", Params(dev, R"({"val":"1"})")), "FAIL");  // no name
  EXPECT_EQ(status("set", "parameter", R"("body":[])"), "FAIL");
  EXPECT_EQ(status("action", "delParameter", R"("body":[{"dev":"nosuch","body":["Ki"]}])"), "FAIL");
  // Reads differ from writes: an unknown device gives an answer with no device block, not FAIL.
  Json a = ask("get", "parameter", "parameter", R"("body":[{"dev":"nosuch","totalcall":"1","body":[]}])");
  ASSERT_TRUE(a);
  // Checked separately because a missing body would also have size 0.
  EXPECT_TRUE(cJSON_IsArray(cJSON_GetObjectItem(a.get(), "body")));
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(a.get(), "body")), 0);
}

TEST_F(SimParameters, Param698AskedAs698parameterAnsweredAsParameter698) {
  start();
  // Stores two entries under one SourType, so the read that follows must pick by ParaType and
  // return "AA", not "0102".
  Json a = ask("set", "698parameter", "parameter698",
               R"("SourType":"terminal","body":[{"ParaType":"40000200","body":"0102"},{"ParaType":"40010200","body":"AA"}])");
  ASSERT_TRUE(a) << sim_.output();
  EXPECT_EQ(Str(a.get(), "status"), "OK");
  a = ask("get", "698parameter", "parameter698", R"("SourType":"terminal","ParaType":"40010200")");
  ASSERT_TRUE(a);
  EXPECT_EQ(Str(a.get(), "SourType"), "terminal");
  EXPECT_EQ(Str(a.get(), "ParaType"), "40010200");
  EXPECT_EQ(Str(a.get(), "body"), "AA");
  // An unknown ParaType is still answered, with no text in the body.
  a = ask("get", "698parameter", "parameter698", R"("SourType":"terminal","ParaType":"nosuch")");
  ASSERT_TRUE(a);
  EXPECT_EQ(Str(a.get(), "body"), "");
  // The entry has a ParaType but no body, which must refuse the request.
  a = ask("set", "698parameter", "parameter698", R"("SourType":"terminal","body":[{"ParaType":"x"}])");
  ASSERT_TRUE(a);
  EXPECT_EQ(Str(a.get(), "status"), "FAIL");
  settle();
  // Looks through everything received since the test began: no read may have been answered under
  // the request's own word.
  EXPECT_TRUE(peer_->on("dataCenter/app1/JSON/get/response/698parameter").empty());
}

TEST_F(SimParameters, ParametersSurviveARestartWithDb) {
  const std::string db = "/tmp/ttusim_params_" + std::to_string(getpid()) + ".db";
  std::filesystem::remove(db);
  start({"--db", db});
  // This name is used again after the restart without registering anew, so the read there also
  // needs the device itself to have been kept.
  const std::string dev = device();
  ASSERT_EQ(status("set", "parameter", Params(dev, kThree)), "OK");
  ASSERT_TRUE(ask("set", "698parameter", "parameter698",
                  R"("SourType":"s","body":[{"ParaType":"p","body":"B"}])"));
  // Stopping first ends the old process's use of the database and keeps two simulators from
  // answering on one broker.
  ASSERT_EQ(sim_.stop(SIGTERM), 0) << sim_.output();

  ttutest::Process again;
  ttutest::StartSim(again, broker_, {"--db", db});
  EXPECT_EQ(read(dev, "1").size(), 3u) << again.output();
  Json a = ask("get", "698parameter", "parameter698", R"("SourType":"s","ParaType":"p")");
  ASSERT_TRUE(a);
  EXPECT_EQ(Str(a.get(), "body"), "B");
  EXPECT_EQ(again.stop(SIGTERM), 0) << again.output();
  std::filesystem::remove(db);
}

}  // namespace
}  // namespace simtest
